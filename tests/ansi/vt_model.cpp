/*
 * Runs a byte stream through a small state machine and keeps the screen it leaves: a grid of
 * cells, the cursor, the pen and a list of faults. Feed takes a byte at a time and carries its
 * state between calls, so a sequence or UTF-8 character may be split across them. Control bytes go
 * to Control, finished sequences to Csi and characters to Print, which puts the pen that Sgr
 * maintains into the cell at the cursor. Unexpected input is noted through Fault and the stream
 * goes on, so a test must check the faults as well as the cells.
 */
#include "vt_model.h"

#include <algorithm>

namespace vt {

// The grid is one vector, row after row: on 80 columns, column 3 of row 2 is cell 163.
Terminal::Terminal(Options options) : options_(options), cells_(static_cast<std::size_t>(options.columns * options.rows)) {}

// An empty number becomes 0 and the result has at least one entry, so front() may be used on it:
// "5;;7" gives {5, 0, 7} and "" gives {0}. Bytes other than digits and semicolons are skipped,
// such as the space before a final q.
std::vector<int> Terminal::Numbers(std::string_view params) const {
    std::vector<int> values;
    int value = 0;
    bool any = false;
    for (char c : params) {
        if (c >= '0' && c <= '9') {
            // The cap keeps a long run of digits from overflowing: the largest value before it is
            // applied is 100000 * 10 + 9.
            value = std::min(value * 10 + (c - '0'), 100000);
            any = true;
        } else if (c == ';') {
            values.push_back(any ? value : 0);
            value = 0;
            any = false;
        }
    }
    values.push_back(any ? value : 0);
    return values;
}

void Terminal::Feed(std::string_view bytes) {
    for (char ch : bytes) {
        // char may be signed, so the range tests below need the unsigned value.
        const auto b = static_cast<unsigned char>(ch);
        switch (state_) {
            case State::kEscape:
                if (ch == '[') {
                    state_ = State::kCsi;
                    sequence_.clear();
                } else if (ch == '(' || ch == ')') {
                    charsetSlot_ = ch;
                    state_ = State::kCharset;
                } else {
                    Fault(std::string("ESC ") + ch);
                    state_ = State::kGround;
                }
                continue;
            case State::kCharset:
                // 0 selects line drawing and B plain ASCII. Another set is a fault and leaves the
                // slot on plain characters.
                if (ch != '0' && ch != 'B') Fault(std::string("charset ") + ch);
                (charsetSlot_ == '(' ? g0Drawing_ : g1Drawing_) = ch == '0';
                state_ = State::kGround;
                continue;
            case State::kCsi:
                if (b >= 0x40 && b <= 0x7E) {
                    state_ = State::kGround;
                    Csi(sequence_, ch);
                } else {
                    sequence_ += ch;
                    // A sequence without its final byte would swallow the rest of the stream.
                    // After 65 bytes it is dropped, and what follows is read as ordinary input.
                    if (sequence_.size() > 64) {
                        Fault("overlong CSI");
                        state_ = State::kGround;
                    }
                }
                continue;
            case State::kGround: break;
        }
        if (utf8Left_ > 0) {
            if ((b & 0xC0) != 0x80) {
                // The character is given up, but the byte that broke it is not: it goes on to the
                // tests below, so an Escape there still starts its sequence.
                Fault("broken UTF-8");
                utf8Left_ = 0;
            } else {
                // Six bits are added for each continuation byte: E2 96 80 goes from 0x2 to 0x96 to
                // 0x2580, and is printed when none are left.
                utf8Value_ = utf8Value_ << 6 | (b & 0x3F);
                if (--utf8Left_ == 0) Print(static_cast<char32_t>(utf8Value_));
                continue;
            }
        }
        if (b == 0x1B) {
            state_ = State::kEscape;
        } else if (b < 0x20 || b == 0x7F) {
            Control(ch);
        } else if (b < 0x80 || !options_.utf8) {
            // Without UTF-8 a byte is a character by itself. Those from 0x80 to 0x9F are control
            // codes in Latin-1, hence the fault, though a cell is still written.
            if (b >= 0x80 && b < 0xA0) Fault("C1 byte " + std::to_string(b));
            Print(static_cast<char32_t>(b));
        } else if ((b & 0xE0) == 0xC0) {
            utf8Value_ = b & 0x1F;
            utf8Left_ = 1;
        } else if ((b & 0xF0) == 0xE0) {
            utf8Value_ = b & 0x0F;
            utf8Left_ = 2;
        } else if ((b & 0xF8) == 0xF0) {
            utf8Value_ = b & 0x07;
            utf8Left_ = 3;
        } else {
            Fault("broken UTF-8");
        }
    }
}

// Moves down and keeps the column; callers that want the left edge set it first.
void Terminal::LineFeed() {
    if (row_ + 1 < options_.rows) {
        ++row_;
        return;
    }
    Fault("scrolled");
    // The rotation brings the top row to the end, where it is blanked: on 80 by 25, cells 1920 to
    // 1999.
    std::rotate(cells_.begin(), cells_.begin() + options_.columns, cells_.end());
    const auto size = static_cast<int>(cells_.size());
    Erase(size - options_.columns, size);
}

void Terminal::Print(char32_t glyph) {
    // Line drawing replaces only the codes 0x5F to 0x7E. The cell keeps the code sent and marks it
    // with a flag.
    const bool drawing = (shifted_ ? g1Drawing_ : g0Drawing_) && glyph >= 0x5F && glyph <= 0x7E;
    // The wrap put off at the last column happens now that another glyph follows. Filling the
    // bottom right cell therefore does not scroll by itself.
    if (pending_ && options_.autoMargins) {
        column_ = 0;
        LineFeed();
    }
    pending_ = false;
    const auto at = static_cast<std::size_t>(row_ * options_.columns + column_);
    // Turning the rest of the row by one brings its last cell to the cursor, where the new glyph
    // overwrites it: the row moves right and loses its end.
    if (insert_) {
        const auto end = static_cast<std::size_t>((row_ + 1) * options_.columns);
        std::rotate(cells_.begin() + static_cast<long>(at), cells_.begin() + static_cast<long>(end) - 1,
                    cells_.begin() + static_cast<long>(end));
    }
    Cell cell = pen_;
    cell.glyph = glyph;
    cell.lineDrawing = drawing;
    cells_[at] = cell;
    // Kept for the repeat sequence, and not cleared by cursor moves.
    last_ = glyph;
    if (column_ + 1 < options_.columns) {
        ++column_;
    } else if (options_.autoMargins) {
        // With the glitch the cursor waits on the last column; without it the wrap comes at once
        // and may scroll from the last row. Without automatic margins the cursor stays, and the
        // next glyph overwrites this one.
        if (options_.newlineGlitch) {
            pending_ = true;
        } else {
            column_ = 0;
            LineFeed();
        }
    }
}

void Terminal::Control(char c) {
    switch (c) {
        case '\r': column_ = 0; pending_ = false; break;
        case '\n':
            // Stands for a line discipline that sends a return with the newline.
            if (options_.newlineAddsReturn) column_ = 0;
            pending_ = false;
            LineFeed();
            break;
        case '\b':
            column_ = std::max(0, column_ - 1);  // from the last column also when a wrap is pending, as xterm
            pending_ = false;
            break;
        case '\x0e': shifted_ = true; break;
        case '\x0f': shifted_ = false; break;
        case '\x05': Fault("ENQ: the answerback"); break;
        default: Fault("control " + std::to_string(static_cast<unsigned char>(c))); break;
    }
}

// Blanks the cells from from up to but not including to, cut to the grid, and leaves the cursor
// alone. Of the pen, the background alone carries over, and that only with back colour erase.
void Terminal::Erase(int from, int to) {
    Cell blank;
    if (options_.backColourErase) blank.background = pen_.background;
    for (int i = std::max(0, from); i < std::min(to, static_cast<int>(cells_.size())); ++i) {
        cells_[static_cast<std::size_t>(i)] = blank;
    }
}

void Terminal::Csi(std::string_view params, char final) {
    const bool dec = !params.empty() && params.front() == '?';
    // A space before the final byte belongs to the cursor style sequence, as in "CSI 2 SP q".
    const bool space = !params.empty() && params.back() == ' ';
    const auto n = Numbers(dec ? params.substr(1) : params);
    const int first = n.front();
    // count reads a missing number or 0 as 1, for moves and repeats; first keeps the 0, which
    // means something of its own to J.
    const int count = std::max(1, first);
    const int columns = options_.columns;
    const int rows = options_.rows;
    if (dec) {
        if (final != 'h' && final != 'l') {
            Fault("CSI ?" + std::string(params.substr(1)) + final);
            return;
        }
        for (int mode : n) {
            // Mode 12 is accepted without effect.
            if (mode == 25) cursorVisible_ = final == 'h';
            else if (mode != 12) Fault("DEC mode " + std::to_string(mode));
        }
        return;
    }
    if (space) {
        if (final != 'q') Fault("CSI space " + std::string(1, final));
        cursorStyle_ = first;
        return;
    }
    // Colour changes must not cancel a pending wrap, since the next glyph still has to go to the
    // next row, and a repeat prints through that same wrap. The other sequences that get here drop
    // it.
    if (final != 'm' && final != 'b') pending_ = false;
    switch (final) {
        case 'H': case 'f':
            row_ = std::clamp((n.size() > 0 ? std::max(1, n[0]) : 1) - 1, 0, rows - 1);
            column_ = std::clamp((n.size() > 1 ? std::max(1, n[1]) : 1) - 1, 0, columns - 1);
            break;
        case 'A': row_ = std::max(0, row_ - count); break;
        case 'B': row_ = std::min(rows - 1, row_ + count); break;
        case 'C': column_ = std::min(columns - 1, column_ + count); break;
        case 'D': column_ = std::max(0, column_ - count); break;
        case 'G': column_ = std::clamp(count - 1, 0, columns - 1); break;
        case 'd': row_ = std::clamp(count - 1, 0, rows - 1); break;
        case 'J':
            if (first == 2) Erase(0, rows * columns);
            else if (first == 0) Erase(row_ * columns + column_, rows * columns);
            else Fault("ED " + std::to_string(first));
            break;
        case 'K': Erase(row_ * columns + column_, (row_ + 1) * columns); break;
        // Erasing stops at the row's end: 20 cells from column 70 of 80 blank columns 70 to 79.
        case 'X': Erase(row_ * columns + column_, row_ * columns + std::min(columns, column_ + count)); break;
        case '@': {
            const auto at = static_cast<long>(row_ * columns + column_);
            const auto end = static_cast<long>((row_ + 1) * columns);
            // Each turn shifts the rest of the row right by one, drops its last cell and puts a
            // blank at the cursor, which does not move.
            for (int i = 0; i < count && at < end; ++i) {
                std::rotate(cells_.begin() + at, cells_.begin() + end - 1, cells_.begin() + end);
                Cell blank;
                if (options_.backColourErase) blank.background = pen_.background;
                cells_[static_cast<std::size_t>(at)] = blank;
            }
            break;
        }
        case 'b':
            if (last_ == 0) Fault("REP with nothing before");
            // Going through Print, the repeats take the present pen, wrap and insert just as
            // glyphs sent one by one.
            for (int i = 0; i < count; ++i) Print(last_);
            break;
        case 'm': Sgr(n); break;
        case 'h': case 'l':
            if (first == 4) insert_ = final == 'h';
            else Fault("mode " + std::to_string(first));
            break;
        case 'n': case 'c': case 'x': Fault("query CSI " + std::string(params) + final); break;
        default: Fault("CSI " + std::string(params) + final); break;
    }
}

void Terminal::Sgr(const std::vector<int>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int v = values[i];
        // The reset also covers the pen's glyph and line-drawing flag, which Print sets anew for
        // the cell it writes.
        if (v == 0) pen_ = Cell{};
        else if (v == 1) pen_.bold = true;
        else if (v == 4) pen_.underline = true;
        else if (v == 5) pen_.blink = true;
        else if (v == 7) pen_.reverse = true;
        else if (v == 22) pen_.bold = false;
        else if (v == 24) pen_.underline = false;
        else if (v == 25) pen_.blink = false;
        else if (v == 27) pen_.reverse = false;
        else if (v >= 30 && v <= 37) pen_.foreground = v - 30;
        else if (v == 39) pen_.foreground = -1;
        else if (v >= 40 && v <= 47) pen_.background = v - 40;
        else if (v == 49) pen_.background = -1;
        else if (v >= 90 && v <= 97) pen_.foreground = v - 90 + 8;
        else if (v >= 100 && v <= 107) pen_.background = v - 100 + 8;
        else if ((v == 38 || v == 48) && i + 2 < values.size() && values[i + 1] == 5) {
            (v == 38 ? pen_.foreground : pen_.background) = values[i + 2];
            // Steps over the 5 and the index; the loop passes the 38 or 48 itself.
            i += 2;
        } else {
            // A 24-bit colour ends up here too, and its remaining numbers are then read as SGR
            // codes of their own.
            Fault("SGR " + std::to_string(v));
        }
    }
}

std::string Terminal::Dump() const {
    std::string out;
    for (int row = 0; row < options_.rows; ++row) {
        for (int column = 0; column < options_.columns; ++column) {
            const auto g = At(column, row).glyph;
            // One character for each cell keeps the columns aligned in a message, whatever the
            // glyph's length in UTF-8.
            out += g < 0x80 ? static_cast<char>(g) : '*';
        }
        out += '\n';
    }
    return out;
}

}  // namespace vt
