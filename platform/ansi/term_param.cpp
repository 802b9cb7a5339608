/*
 * Expands a terminfo capability string with its integer parameters into the bytes to send. A
 * single pass copies plain characters to the output and drops padding marks, while each %
 * directive works on a stack of numbers: some push parameters, variables or constants, operators
 * replace operands with a result, and output directives pop what they print. Conditionals move the
 * read position forward past the branch not taken, so there is no parse tree and no going back. A
 * malformed directive ends the evaluation, and the caller gets whatever was produced up to there,
 * with no sign of the error.
 */
#include "platform/ansi/term_param.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace pc_ansi {
namespace {

// Terminfo arithmetic is on C ints; it is done in 64 bits and cut back to 32
// (wrapping), so that no string can overflow a signed int.
using Value = std::int64_t;
// The unsigned steps drop the high bits, so 2147483648 becomes -2147483648.
Value Wrap(Value v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v))); }

// Holds the state of one evaluation. The text is only viewed, so it must outlive the object.
class Evaluator {
public:
    // Parameters not given stay 0 and those past the ninth are ignored. None is put on the stack:
    // a directive that pops without a push before it gets 0.
    Evaluator(std::string_view text, std::initializer_list<int> parameters) : text_(text) {
        std::size_t i = 0;
        for (int p : parameters) {
            if (i < params_.size()) params_[i++] = p;
        }
    }

    std::string Run() {
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            // Padding such as $<5> yields no output; without a closing > the rest of the text is
            // dropped. A $ not followed by < is an ordinary character.
            if (c == '$' && at_ < text_.size() && text_[at_] == '<') {
                SkipPadding();
                continue;
            }
            if (c != '%') {
                out_ += c;
                continue;
            }
            if (at_ >= text_.size()) break;
            if (!Step()) break;
        }
        return out_;
    }

private:
    void Push(Value v) { stack_.push_back(Wrap(v)); }
    Value Pop() {
        if (stack_.empty()) return 0;
        const Value v = stack_.back();
        stack_.pop_back();
        return v;
    }

    void SkipPadding() {
        const auto end = text_.find('>', at_);
        at_ = end == std::string_view::npos ? text_.size() : end + 1;
    }

    // One % directive; false on a fault that ends the evaluation.
    bool Step() {
        const char c = text_[at_++];
        switch (c) {
            case '%': out_ += '%'; return true;
            case 'c': out_ += static_cast<char>(Pop() & 0xFF); return true;
            case 'p': {
                if (at_ >= text_.size()) return false;
                // Parameters are numbered from 1, so %p1 reads index 0, and %p0 gives -1 and is
                // refused.
                const int n = text_[at_++] - '1';
                if (n < 0 || n >= static_cast<int>(params_.size())) return false;
                Push(params_[static_cast<std::size_t>(n)]);
                return true;
            }
            case 'P':
            case 'g': {
                if (at_ >= text_.size()) return false;
                const char name = text_[at_++];
                // Lower and upper case names have separate slots. Both sets start at 0 in every
                // evaluation, as TermParam builds a new Evaluator for each call.
                Value* slot = nullptr;
                if (name >= 'a' && name <= 'z') slot = &dynamic_[static_cast<std::size_t>(name - 'a')];
                if (name >= 'A' && name <= 'Z') slot = &static_[static_cast<std::size_t>(name - 'A')];
                if (slot == nullptr) return false;
                if (c == 'P') {
                    *slot = Pop();
                } else {
                    Push(*slot);
                }
                return true;
            }
            case '\'': {
                if (at_ + 1 >= text_.size()) return false;
                Push(static_cast<unsigned char>(text_[at_]));
                at_ += 2;  // the character and the closing quote
                return true;
            }
            case '{': {
                Value v = 0;
                bool negative = false;
                if (at_ < text_.size() && text_[at_] == '-') {
                    negative = true;
                    ++at_;
                }
                while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_])) != 0) {
                    // Wrapping after each digit keeps v within 32 bits, so the next multiplication
                    // by 10 cannot overflow 64.
                    v = Wrap(v * 10 + (text_[at_++] - '0'));
                }
                if (at_ >= text_.size() || text_[at_] != '}') return false;
                ++at_;
                Push(negative ? -v : v);
                return true;
            }
            case 'l':
                Pop();
                Push(0);
                return true;  // string lengths: no string parameters here
            case 'i':
                // Changes the stored parameters, not values already pushed, so it has to come
                // before the %p directives it is meant for.
                params_[0] += 1;
                params_[1] += 1;
                return true;
            case '+':
            case '-':
            case '*':
            case '/':
            case 'm':
            case '&':
            case '|':
            case '^':
            case '=':
            case '>':
            case '<':
            case 'A':
            case 'O': {
                // The right operand is on top: %p1%p2%- with 7 and 2 pushes 5.
                const Value b = Pop();
                const Value a = Pop();
                Push(Binary(c, a, b));
                return true;
            }
            case '!': Push(Pop() == 0 ? 1 : 0); return true;
            case '~': Push(~Pop()); return true;
            case '?': return true;
            case 't':
                // A true condition just reads on into the then part, whose %e then skips the rest.
                // In an else-if chain the skip stops at the first %e, so the next condition is
                // evaluated in its turn.
                if (Pop() == 0) SkipTo(true);
                return true;
            case 'e': SkipTo(false); return true;
            case ';': return true;
            default: break;
        }
        // Steps back so that Format reads this character again as a flag, digit or conversion.
        --at_;
        return Format();
    }

    static Value Binary(char op, Value a, Value b) {
        switch (op) {
            case '+': return a + b;
            case '-': return a - b;
            case '*': return a * b;
            // Division and remainder by zero give 0 instead of trapping. The lowest int divided by
            // -1 fits in 64 bits, and Push wraps it.
            case '/': return b == 0 ? 0 : a / b;
            case 'm': return b == 0 ? 0 : a % b;
            case '&': return a & b;
            case '|': return a | b;
            case '^': return a ^ b;
            case '=': return a == b;
            case '>': return a > b;
            case '<': return a < b;
            case 'A': return a != 0 && b != 0;
            case 'O': return a != 0 || b != 0;
            default: return 0;
        }
    }

    // After a false condition: on to the matching %e (its else part runs) or
    // %;. After a then part: past the matching %;.
    void SkipTo(bool elseCounts) {
        int depth = 0;
        while (at_ < text_.size()) {
            if (text_[at_++] != '%' || at_ >= text_.size()) continue;
            const char c = text_[at_++];
            if (c == '\'') {
                // Passes the quoted character and its closing quote, so that the % in %'%' is not
                // taken for a directive.
                at_ += 2;
            } else if (c == '?') {
                // Nested conditionals are counted, so their %e and %; do not end the skip. With no
                // match it runs to the end of the text.
                ++depth;
            } else if (c == ';') {
                if (depth == 0) return;
                --depth;
            } else if (c == 'e' && depth == 0 && elseCounts) {
                return;
            }
        }
    }

    // %[[:]flags][width[.precision]][doxXs]
    bool Format() {
        std::string format = "%";
        // The colon lets - and + be flags: straight after the % Step takes them as operators.
        if (text_[at_] == ':') ++at_;
        while (at_ < text_.size() && std::string_view("-+# ").find(text_[at_]) != std::string_view::npos)
            format += text_[at_++];
        int digits = 0;
        while (at_ < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[at_])) != 0 || text_[at_] == '.')) {
            if (++digits > 6) return false;  // no width worth a terminal's while
            format += text_[at_++];
        }
        if (at_ >= text_.size()) return false;
        const char conversion = text_[at_++];
        if (conversion == 's') {
            // Prints nothing, but still pops to keep the stack in step.
            Pop();
            return true;
        }
        if (std::string_view("doxX").find(conversion) == std::string_view::npos) return false;
        format += conversion;
        std::array<char, 64> buffer{};
        const Value v = Pop();
        const int length = conversion == 'd'
                               ? std::snprintf(buffer.data(), buffer.size(), format.c_str(), static_cast<int>(v))
                               : std::snprintf(buffer.data(), buffer.size(), format.c_str(), static_cast<unsigned>(v));
        // snprintf returns the full length even when it cuts the text, so a width of 100 appends
        // only the 63 characters the buffer holds.
        if (length > 0) out_.append(buffer.data(), std::min(static_cast<std::size_t>(length), buffer.size() - 1));
        return true;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::array<Value, 9> params_{};
    std::array<Value, 26> dynamic_{};
    std::array<Value, 26> static_{};
    std::vector<Value> stack_;
    std::string out_;
};

}  // namespace

// For example, "%i%p1%d;%p2%d" with 4 and 9 gives "5;10".
std::string TermParam(std::string_view capability, std::initializer_list<int> parameters) {
    return Evaluator(capability, parameters).Run();
}

}  // namespace pc_ansi
