#include "platform/ansi/input.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kC1Csi = 0x9B;
constexpr std::uint8_t kC1Ss3 = 0x8F;
constexpr std::uint8_t kBel = 0x07;
constexpr std::uint8_t kCan = 0x18;  // CAN and SUB cancel a string
constexpr std::uint8_t kSub = 0x1A;
constexpr std::uint8_t kC1St = 0x9C;

// The 7-bit introducers of a terminal's strings, and their 8-bit controls.
constexpr bool IsStringIntroducer(std::uint8_t byte) {
    return byte == 'P' || byte == 'X' || byte == ']' || byte == '^' || byte == '_';
}
constexpr bool IsC1StringIntroducer(std::uint8_t byte) {
    return byte == 0x90 || byte == 0x98 || byte == 0x9D || byte == 0x9E || byte == 0x9F;
}
constexpr bool IsOsc(std::uint8_t introducer) { return introducer == ']' || introducer == 0x9D; }

// Whether the byte after ESC and an introducer begins a string. Replies
// begin so (DCS with parameters or intermediates, as in "1$r" or ">|"; OSC
// with a number, or l or L for a title; APC with kitty's G), while a Shift-Alt
// key typed just before a letter does not.
constexpr bool BeginsString(std::uint8_t introducer, std::uint8_t byte) {
    switch (introducer) {
        case 'P': return byte >= 0x20 && byte <= 0x3F;
        case ']': return (byte >= '0' && byte <= '9') || byte == 'l' || byte == 'L';
        case '_': return byte == 'G';
        default: return byte >= 0x20 && byte <= 0x7E;  // PM and SOS: no reply of any terminal
    }
}

constexpr std::string_view kPasteEnd = "\x1b[201~";

constexpr PcKey Offset(PcKey base, int steps) { return static_cast<PcKey>(static_cast<int>(base) + steps); }

constexpr bool InRange(PcKey key, PcKey first, PcKey last) {
    return static_cast<int>(key) >= static_cast<int>(first) && static_cast<int>(key) <= static_cast<int>(last);
}

// xterm's modifier parameter is 1 plus a bit set: 1 Shift, 2 Alt, 4 Ctrl,
// 8 Meta (read as Alt). Higher bits (Caps Lock, Num Lock) do not change
// the key.
struct Modifiers {
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
};

constexpr Modifiers ModifiersOf(int parameter) {
    const int bits = (parameter > 1 ? parameter - 1 : 0) & 0x0F;
    return Modifiers{(bits & 1) != 0, (bits & (2 | 8)) != 0, (bits & 4) != 0};
}

struct CursorKey {
    PcKey plain, ctrl, alt;
};

constexpr std::array<CursorKey, 10> kCursorKeys = {{
    {PcKey::kUp, PcKey::kCtrlUp, PcKey::kAltUp},
    {PcKey::kDown, PcKey::kCtrlDown, PcKey::kAltDown},
    {PcKey::kLeft, PcKey::kCtrlLeft, PcKey::kAltLeft},
    {PcKey::kRight, PcKey::kCtrlRight, PcKey::kAltRight},
    {PcKey::kHome, PcKey::kCtrlHome, PcKey::kAltHome},
    {PcKey::kEnd, PcKey::kCtrlEnd, PcKey::kAltEnd},
    {PcKey::kPageUp, PcKey::kCtrlPageUp, PcKey::kAltPageUp},
    {PcKey::kPageDown, PcKey::kCtrlPageDown, PcKey::kAltPageDown},
    {PcKey::kInsert, PcKey::kCtrlInsert, PcKey::kAltInsert},
    {PcKey::kDelete, PcKey::kCtrlDelete, PcKey::kAltDelete},
}};

// The key the PC gives for a cursor or function key with shift keys held.
// Its BIOS looks at Alt first, then Ctrl, then Shift; Shift leaves a cursor
// key as it is, while the function keys have codes of their own for each.
PcKey WithModifiers(PcKey plain, Modifiers held) {
    if (InRange(plain, PcKey::kF1, PcKey::kF12)) {
        const int index = static_cast<int>(plain) - static_cast<int>(PcKey::kF1);
        if (held.alt) return Offset(PcKey::kAltF1, index);
        if (held.ctrl) return Offset(PcKey::kCtrlF1, index);
        if (held.shift) return Offset(PcKey::kShiftF1, index);
        return plain;
    }
    for (const auto& key : kCursorKeys) {
        if (key.plain != plain) continue;
        if (held.alt) return key.alt;
        if (held.ctrl) return key.ctrl;
        return plain;
    }
    return plain;
}

// Alt with a key that carries no letter or digit, on the enhanced keyboard.
std::optional<PcKey> AltPunctuationOf(std::uint8_t character) {
    switch (character) {
        case '-': return PcKey::kAltMinus;
        case '=': return PcKey::kAltEquals;
        case '[': return PcKey::kAltLeftBracket;
        case ']': return PcKey::kAltRightBracket;
        case ';': return PcKey::kAltSemicolon;
        case '\'': return PcKey::kAltApostrophe;
        case '`': return PcKey::kAltBackquote;
        case '\\': return PcKey::kAltBackslash;
        case ',': return PcKey::kAltComma;
        case '.': return PcKey::kAltPeriod;
        case '/': return PcKey::kAltSlash;
        default: return std::nullopt;
    }
}

// The key of a "CSI n ~" sequence (vt220, xterm, rxvt, Linux console).
std::optional<PcKey> TildeKeyOf(int code) {
    switch (code) {
        case 1: case 7: return PcKey::kHome;  // Find on a vt220, Home on rxvt
        case 4: case 8: return PcKey::kEnd;   // Select on a vt220, End on rxvt
        case 2: return PcKey::kInsert;
        case 3: return PcKey::kDelete;
        case 5: return PcKey::kPageUp;
        case 6: return PcKey::kPageDown;
        case 23: return PcKey::kF11;
        case 24: return PcKey::kF12;
        default: break;
    }
    if (code >= 11 && code <= 15) return Offset(PcKey::kF1, code - 11);
    if (code >= 17 && code <= 21) return Offset(PcKey::kF6, code - 17);
    return std::nullopt;  // F13 and up, Help, Menu (29), and the rest
}

std::optional<PcKey> CursorFinalOf(std::uint8_t final) {
    switch (final) {
        case 'A': return PcKey::kUp;
        case 'B': return PcKey::kDown;
        case 'C': return PcKey::kRight;
        case 'D': return PcKey::kLeft;
        case 'H': return PcKey::kHome;
        case 'F': return PcKey::kEnd;
        default: return std::nullopt;
    }
}

std::optional<PcKey> FunctionFinalOf(std::uint8_t final) {
    if (final >= 'P' && final <= 'S') return Offset(PcKey::kF1, final - 'P');
    return std::nullopt;
}

// rxvt sends Shift with the arrows as CSI a-d and Ctrl with them as SS3 a-d.
std::optional<PcKey> RxvtArrowOf(std::uint8_t final) {
    if (final >= 'a' && final <= 'd') return CursorFinalOf(static_cast<std::uint8_t>(final - 'a' + 'A'));
    return std::nullopt;
}

// The character of a keypad key in application mode (SS3 final).
std::optional<std::uint8_t> KeypadCharacterOf(std::uint8_t final) {
    switch (final) {
        case 'j': return '*';
        case 'k': return '+';
        case 'l': return ',';
        case 'm': return '-';
        case 'n': return '.';
        case 'o': return '/';
        case 'X': return '=';
        case 'M': return 13;  // keypad Enter
        case 'I': return 9;   // keypad Tab
        case ' ': return ' ';
        default: break;
    }
    if (final >= 'p' && final <= 'y') return static_cast<std::uint8_t>('0' + (final - 'p'));
    return std::nullopt;
}

// The parameters of a control sequence: numbers split by ';'. Each is
// clipped at kMax, which no key uses, so that a long run of digits cannot
// overflow.
struct Parameters {
    static constexpr int kMax = 10000;
    std::array<int, 8> values{};
    std::size_t count = 0;
    bool valid = true;

    int operator[](std::size_t i) const { return i < count ? values[i] : 0; }
};

Parameters ParametersOf(std::span<const std::uint8_t> bytes) {
    Parameters result;
    if (bytes.empty()) return result;
    result.count = 1;
    for (const auto byte : bytes) {
        if (byte == ';') {
            if (result.count == result.values.size()) {
                result.valid = false;
                return result;
            }
            ++result.count;
        } else if (byte >= '0' && byte <= '9') {
            int& value = result.values[result.count - 1];
            value = std::min(value * 10 + (byte - '0'), Parameters::kMax);
        } else {
            result.valid = false;  // sub-parameters, markers or intermediates: no key of the PC's
            return result;
        }
    }
    return result;
}

constexpr std::array<char32_t, 8> kLatin9Changes = {U'€', U'Š', U'š', U'Ž', U'ž', U'Œ', U'œ', U'Ÿ'};
constexpr std::array<std::uint8_t, 8> kLatin9Bytes = {0xA4, 0xA6, 0xA8, 0xB4, 0xB8, 0xBC, 0xBD, 0xBE};

char32_t Latin9Of(std::uint8_t byte) {
    for (std::size_t i = 0; i < kLatin9Bytes.size(); ++i) {
        if (kLatin9Bytes[i] == byte) return kLatin9Changes[i];
    }
    return byte;
}

bool IsPasteBreak(char32_t character) { return character == '\t' || character == '\r' || character == '\n'; }

struct Composition {
    char32_t base;
    char32_t mark;
    char32_t letter;
};

constexpr char32_t kGrave = 0x300, kAcute = 0x301, kCircumflex = 0x302, kTilde = 0x303, kDiaeresis = 0x308,
                   kRing = 0x30A, kCedilla = 0x327;

// Every accented letter of code pages 437 and 850 (all of Latin-1's), as
// its letter and combining mark.
constexpr auto kCompositions = std::to_array<Composition>({
    {'A', kGrave, U'À'}, {'A', kAcute, U'Á'}, {'A', kCircumflex, U'Â'}, {'A', kTilde, U'Ã'},
    {'A', kDiaeresis, U'Ä'}, {'A', kRing, U'Å'}, {'C', kCedilla, U'Ç'}, {'E', kGrave, U'È'},
    {'E', kAcute, U'É'}, {'E', kCircumflex, U'Ê'}, {'E', kDiaeresis, U'Ë'}, {'I', kGrave, U'Ì'},
    {'I', kAcute, U'Í'}, {'I', kCircumflex, U'Î'}, {'I', kDiaeresis, U'Ï'}, {'N', kTilde, U'Ñ'},
    {'O', kGrave, U'Ò'}, {'O', kAcute, U'Ó'}, {'O', kCircumflex, U'Ô'}, {'O', kTilde, U'Õ'},
    {'O', kDiaeresis, U'Ö'}, {'U', kGrave, U'Ù'}, {'U', kAcute, U'Ú'}, {'U', kCircumflex, U'Û'},
    {'U', kDiaeresis, U'Ü'}, {'Y', kAcute, U'Ý'},
    {'a', kGrave, U'à'}, {'a', kAcute, U'á'}, {'a', kCircumflex, U'â'}, {'a', kTilde, U'ã'},
    {'a', kDiaeresis, U'ä'}, {'a', kRing, U'å'}, {'c', kCedilla, U'ç'}, {'e', kGrave, U'è'},
    {'e', kAcute, U'é'}, {'e', kCircumflex, U'ê'}, {'e', kDiaeresis, U'ë'}, {'i', kGrave, U'ì'},
    {'i', kAcute, U'í'}, {'i', kCircumflex, U'î'}, {'i', kDiaeresis, U'ï'}, {'n', kTilde, U'ñ'},
    {'o', kGrave, U'ò'}, {'o', kAcute, U'ó'}, {'o', kCircumflex, U'ô'}, {'o', kTilde, U'õ'},
    {'o', kDiaeresis, U'ö'}, {'u', kGrave, U'ù'}, {'u', kAcute, U'ú'}, {'u', kCircumflex, U'û'},
    {'u', kDiaeresis, U'ü'}, {'y', kAcute, U'ý'}, {'y', kDiaeresis, U'ÿ'},
});

constexpr bool CompositionsAreOnce() {
    for (std::size_t i = 0; i < kCompositions.size(); ++i) {
        for (std::size_t j = i + 1; j < kCompositions.size(); ++j) {
            const auto& a = kCompositions[i];
            const auto& b = kCompositions[j];
            if ((a.base == b.base && a.mark == b.mark) || a.letter == b.letter) return false;
        }
    }
    return true;
}
static_assert(CompositionsAreOnce(), "each letter and mark makes one letter, each letter comes once");

}  // namespace

std::optional<char32_t> ComposedCharacterOf(char32_t base, char32_t mark) {
    for (const auto& composition : kCompositions) {
        if (composition.base == base && composition.mark == mark) return composition.letter;
    }
    return std::nullopt;
}

TerminalEncoding TerminalEncodingOf(std::string_view codeset) {
    std::string name;
    for (const char c : codeset) {
        if (c == '-' || c == '_') continue;
        name.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    if (name == "UTF8") return TerminalEncoding::kUtf8;
    if (name == "ISO88591" || name == "LATIN1" || name == "ISO885919871") return TerminalEncoding::kLatin1;
    if (name == "ISO885915" || name == "LATIN9") return TerminalEncoding::kLatin9;
    return TerminalEncoding::kAscii;
}

int TerminalEscapeDelayMsOf(const char* value) {
    if (value == nullptr || *value == '\0') return kTerminalEscapeDelayMs;
    int delay = 0;
    for (const char* c = value; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return kTerminalEscapeDelayMs;
        delay = std::min(delay * 10 + (*c - '0'), kTerminalEscapeDelayLimitMs);  // clipped, never wrapped
    }
    return delay;
}

TerminalInputParser::TerminalInputParser(TerminalInputOptions options) : options_(options) {
    options_.pasteLimit = std::max<std::size_t>(options_.pasteLimit, 1);
}

void TerminalInputParser::Feed(std::span<const std::uint8_t> bytes) {
    for (const auto byte : bytes) Byte(byte);
}

void TerminalInputParser::Feed(std::string_view bytes) {
    for (const char c : bytes) Byte(static_cast<std::uint8_t>(c));
}

std::optional<TerminalInputEvent> TerminalInputParser::Next() {
    if (events_.empty()) return std::nullopt;
    auto event = std::move(events_.front());
    events_.pop_front();
    if (events_.empty()) composeBase_ = 0;  // taken: a mark can no longer change it
    return event;
}

bool TerminalInputParser::EightBitLocale() const {
    return options_.encoding == TerminalEncoding::kLatin1 || options_.encoding == TerminalEncoding::kLatin9;
}

bool TerminalInputParser::EscapePending() const {
    // In a locale that is not UTF-8, a byte that began a UTF-8 character is
    // the locale's own (or Latin-1) character if nothing follows it.
    if (state_ == State::kGround) return text_.needed != 0 && options_.encoding != TerminalEncoding::kUtf8;
    return state_ != State::kPaste && state_ != State::kString && state_ != State::kStringEscape;
}

void TerminalInputParser::EscapeTimedOut() {
    const bool bare = sequenceLength_ == 0 && !sequenceTooLong_ && !viaC1_ && !alt_;
    switch (state_) {
        case State::kEscape: Key(PcKey::kEscape); break;
        case State::kEscapeEscape: Key(PcKey::kAltEscape); break;
        // ESC [ and ESC O alone are Alt with [ and with Shift-O.
        case State::kCsi:
            if (bare) Key(PcKey::kAltLeftBracket);
            break;
        case State::kSs3:
            if (bare) Key(PcKey::kAltO);
            break;
        case State::kStringStart: AltCharacter(stringIntroducer_); break;
        case State::kCsiBracket:
        case State::kMouse: break;  // cut short: dropped
        case State::kGround:
            if (text_.needed != 0) {
                Decoded decoded;
                Undecodable(text_, decoded);
                TextDecoded(decoded, dropCharacter_);
                dropCharacter_ = false;
            }
            return;
        case State::kPaste:
        case State::kString:
        case State::kStringEscape: return;
    }
    state_ = State::kGround;
    alt_ = false;
}

bool TerminalInputParser::PasteOpen() const {
    return state_ == State::kPaste || state_ == State::kString || state_ == State::kStringEscape;
}

void TerminalInputParser::PasteTimedOut() {
    if (state_ == State::kString || state_ == State::kStringEscape) {
        state_ = State::kGround;  // a string cut short: dropped
        return;
    }
    if (state_ != State::kPaste) return;
    // A part of the end marker that came is the paste's own text.
    for (std::size_t i = 0; i < pasteEndMatched_; ++i) PasteContent(static_cast<std::uint8_t>(kPasteEnd[i]));
    EndPaste();
}

void TerminalInputParser::Byte(std::uint8_t byte) {
    switch (state_) {
        case State::kGround: Ground(byte); break;
        case State::kEscape: Escape(byte); break;
        case State::kEscapeEscape: EscapeEscape(byte); break;
        case State::kCsi: Csi(byte); break;
        case State::kCsiBracket: CsiBracket(byte); break;
        case State::kSs3: Ss3(byte); break;
        case State::kMouse: Mouse(); break;
        case State::kPaste: Paste(byte); break;
        case State::kStringStart: StringStart(byte); break;
        case State::kString: String(byte); break;
        case State::kStringEscape: StringEscape(byte); break;
    }
}

std::optional<char32_t> TerminalInputParser::LocaleCharacterOf(std::uint8_t byte) const {
    if (byte < 0x80) return byte;
    switch (options_.encoding) {
        case TerminalEncoding::kLatin1: return byte;
        case TerminalEncoding::kLatin9: return Latin9Of(byte);
        case TerminalEncoding::kAscii:
            if (byte >= 0xA0) return byte;  // Latin-1, as an 8-bit terminal sends it in a C locale
            break;
        case TerminalEncoding::kUtf8: break;
    }
    return std::nullopt;  // not a character on its own
}

void TerminalInputParser::Undecodable(Decoder& decoder, Decoded& out) const {
    for (std::uint8_t i = 0; i < decoder.got; ++i) {
        if (const auto character = LocaleCharacterOf(decoder.bytes[i])) out.characters[out.count++] = *character;
    }
    decoder = Decoder{};
}

TerminalInputParser::Decoded TerminalInputParser::Decode(Decoder& decoder, std::uint8_t byte) const {
    Decoded out;
    if (decoder.needed != 0) {
        if ((byte & 0xC0) != 0x80) {
            Undecodable(decoder, out);  // the sequence broke off; this byte starts afresh
            out.again = true;
            return out;
        }
        decoder.bytes[decoder.got++] = byte;
        decoder.value = (decoder.value << 6) | (byte & 0x3F);
        if (--decoder.needed != 0) return out;
        const char32_t value = decoder.value;
        const auto length = decoder.length;
        const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
        const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
        if (overlong || surrogate || value > 0x10FFFF) {
            Undecodable(decoder, out);
            return out;
        }
        decoder = Decoder{};
        out.characters[out.count++] = value;
        out.utf8 = true;
        return out;
    }
    if (byte >= 0xC2 && byte <= 0xDF) {
        decoder = Decoder{static_cast<char32_t>(byte & 0x1F), 1, 2, {byte}, 1};
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        decoder = Decoder{static_cast<char32_t>(byte & 0x0F), 2, 3, {byte}, 1};
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        decoder = Decoder{static_cast<char32_t>(byte & 0x07), 3, 4, {byte}, 1};
    } else if (const auto character = LocaleCharacterOf(byte)) {
        out.characters[out.count++] = *character;  // ASCII, or an 8-bit character that begins no UTF-8
    }
    return out;
}

void TerminalInputParser::TextDecoded(const Decoded& decoded, bool dropFirst) {
    utf8Seen_ = utf8Seen_ || decoded.utf8;
    for (std::uint8_t i = dropFirst ? 1 : 0; i < decoded.count; ++i) Text(decoded.characters[i]);
}

void TerminalInputParser::Ground(std::uint8_t byte) {
    if (text_.needed != 0) {
        const auto decoded = Decode(text_, byte);
        if (text_.needed != 0) return;
        TextDecoded(decoded, dropCharacter_);
        dropCharacter_ = false;
        if (!decoded.again) return;
    }
    switch (byte) {
        case kEsc: state_ = State::kEscape; return;
        case 0: return;  // Ctrl-Space: no ASCII key on the PC
        case '\r': case '\n': Key(PcKey::kEnter); return;        // Enter, whichever the terminal sends
        case 0x7F: case 0x08: Key(PcKey::kBackspace); return;    // Backspace, likewise
        default: break;
    }
    if (byte < 0x20) {
        Character(byte);  // controls agree everywhere
        return;
    }
    if (EightBitLocale() && byte == kC1Csi) return StartSequence(State::kCsi, true);
    if (EightBitLocale() && byte == kC1Ss3) return StartSequence(State::kSs3, true);
    if (EightBitLocale() && IsC1StringIntroducer(byte)) return OpenString(byte);
    const auto decoded = Decode(text_, byte);
    if (text_.needed == 0) TextDecoded(decoded, false);
}

void TerminalInputParser::Escape(std::uint8_t byte) {
    switch (byte) {
        case '[': return StartSequence(State::kCsi);
        case 'O': return StartSequence(State::kSs3);
        case kEsc: state_ = State::kEscapeEscape; return;
        default: break;
    }
    if (IsStringIntroducer(byte)) {
        state_ = State::kStringStart;
        stringIntroducer_ = byte;
        return;
    }
    state_ = State::kGround;
    AltCharacter(byte);
}

void TerminalInputParser::OpenString(std::uint8_t introducer) {
    state_ = State::kString;
    stringIntroducer_ = introducer;
    stringBytes_ = 0;
}

void TerminalInputParser::StringStart(std::uint8_t byte) {
    if (BeginsString(stringIntroducer_, byte)) {
        OpenString(stringIntroducer_);
        return String(byte);
    }
    // Alt with the introducer's character, and a key of its own after it.
    state_ = State::kGround;
    AltCharacter(stringIntroducer_);
    Byte(byte);
}

void TerminalInputParser::String(std::uint8_t byte) {
    if (byte == kEsc) {
        state_ = State::kStringEscape;
        return;
    }
    if ((byte == kBel && IsOsc(stringIntroducer_)) || byte == kCan || byte == kSub ||
        (byte == kC1St && EightBitLocale())) {
        state_ = State::kGround;
        return;
    }
    if (++stringBytes_ > kStringLimit) {
        state_ = State::kGround;
        Byte(byte);
    }
}

void TerminalInputParser::StringEscape(std::uint8_t byte) {
    // ESC \ is the string's end; any other ESC cuts it short and begins
    // afresh (a key typed after a string that never ended is not lost).
    if (byte == '\\') {
        state_ = State::kGround;
        return;
    }
    Escape(byte);
}

void TerminalInputParser::EscapeEscape(std::uint8_t byte) {
    // Terminals that send Alt as an ESC prefix put it before a whole
    // sequence too (ESC ESC [ A is Alt-Up); anything else after ESC ESC
    // follows an Alt-Escape.
    alt_ = true;
    if (byte == '[') return StartSequence(State::kCsi);
    if (byte == 'O') return StartSequence(State::kSs3);
    alt_ = false;
    state_ = State::kGround;
    Key(PcKey::kAltEscape);
    Byte(byte);
}

void TerminalInputParser::AltCharacter(std::uint8_t byte) {
    switch (byte) {
        case '\r': case '\n': return Key(PcKey::kAltEnter);
        case 0x7F: case 0x08: return Key(PcKey::kAltBackspace);
        case '\t': return Key(PcKey::kAltTab);
        case ' ': return Character(' ');  // the PC's Alt-Space is a space
        default: break;
    }
    if (byte < 0x20) return;  // Ctrl-Alt with a letter: the PC gives nothing
    if (byte < 0x80) {
        const auto letter = PcAltKeyOf(static_cast<char32_t>(byte));
        return Key(letter ? letter : AltPunctuationOf(byte));
    }
    // Alt with a character beyond ASCII has no key on the PC: the whole
    // character is dropped. An 8-bit sequence begins afresh.
    if (EightBitLocale() && (byte == kC1Csi || byte == kC1Ss3)) return Ground(byte);
    composeBase_ = 0;  // a mark after it belongs to no letter typed
    (void)Decode(text_, byte);
    if (text_.needed != 0) dropCharacter_ = true;
}

void TerminalInputParser::StartSequence(State state, bool viaC1) {
    state_ = state;
    viaC1_ = viaC1;
    sequenceLength_ = 0;
    sequenceTooLong_ = false;
}

void TerminalInputParser::Gather(std::uint8_t byte) {
    if (sequenceLength_ == sequence_.size()) {
        sequenceTooLong_ = true;  // read on to its end, then dropped
        return;
    }
    sequence_[sequenceLength_++] = byte;
}

void TerminalInputParser::Csi(std::uint8_t byte) {
    const bool empty = sequenceLength_ == 0 && !sequenceTooLong_;
    if (byte == '[' && empty) {
        state_ = State::kCsiBracket;
        return;
    }
    // rxvt ends Shift with an editing or function key on '$', which is an
    // intermediate byte elsewhere; after digits alone it is taken as the end.
    const bool digitsOnly =
        !sequenceTooLong_ && sequenceLength_ > 0 &&
        std::all_of(sequence_.begin(), sequence_.begin() + static_cast<std::ptrdiff_t>(sequenceLength_),
                    [](std::uint8_t b) { return b >= '0' && b <= '9'; });
    if (byte >= 0x20 && byte <= 0x3F && !(byte == '$' && digitsOnly)) return Gather(byte);
    if ((byte >= 0x40 && byte <= 0x7E) || byte == '$') {
        state_ = State::kGround;
        if (byte == 'M' && empty) {  // an X10 mouse report: three raw bytes follow
            state_ = State::kMouse;
            mouseBytes_ = 0;
            return;
        }
        if (!sequenceTooLong_) CsiFinal(byte);
        alt_ = false;
        return;
    }
    // A control or a byte beyond ASCII cuts the sequence short: it is
    // dropped and the byte read afresh (a typed Enter is never lost).
    state_ = State::kGround;
    alt_ = false;
    Byte(byte);
}

void TerminalInputParser::CsiFinal(std::uint8_t final) {
    const auto parameters = ParametersOf(std::span(sequence_.data(), sequenceLength_));
    if (!parameters.valid) return;  // private markers (SGR mouse), intermediates, sub-parameters
    const auto count = parameters.count;
    Modifiers held{};
    bool known = true;
    std::optional<PcKey> key;
    switch (final) {
        case '~': case '^': case '@': case '$':
            if (count > 2) return;
            if (final == '~' && count == 1 && parameters[0] == 200) {
                state_ = State::kPaste;
                paste_ = PasteTyping{};
                pasteDecoder_ = Decoder{};
                pasteBytes_ = 0;
                pasteEndMatched_ = 0;
                pasteGivenUp_ = false;
                return;
            }
            key = TildeKeyOf(parameters[0]);
            if (final == '~') held = ModifiersOf(count == 2 ? parameters[1] : 1);
            if (count == 2 && final != '~') return;
            // rxvt: ^ is Ctrl, $ Shift, @ Ctrl and Shift.
            if (final == '^' || final == '@') held.ctrl = true;
            if (final == '$' || final == '@') held.shift = true;
            break;
        default:
            known = false;
            break;
    }
    if (!known) {
        if (const auto cursor = CursorFinalOf(final)) {
            // CSI A, CSI 1;5A, and the older CSI 5A.
            if (count > 2 || (count == 2 && parameters[0] > 1)) return;
            key = cursor;
            held = ModifiersOf(count == 2 ? parameters[1] : parameters[0]);
        } else if (const auto function = FunctionFinalOf(final)) {
            // xterm's F1-F4 with modifiers (CSI 1;2P); a cursor position
            // report (CSI row;column R) has another row or no modifier range.
            if (count != 2 || parameters[0] != 1 || parameters[1] < 2 || parameters[1] > 16) return;
            key = function;
            held = ModifiersOf(parameters[1]);
        } else if (final == 'Z') {
            // Shift-Tab; with Ctrl or Alt as well the PC gives nothing.
            if (count > 2) return;
            held = ModifiersOf(count == 2 ? parameters[1] : 1);
            if (!held.ctrl && !held.alt && !alt_) Key(PcKey::kShiftTab);
            return;
        } else if (const auto arrow = RxvtArrowOf(final)) {
            if (count != 0) return;
            key = arrow;  // Shift leaves a cursor key as it is
        } else {
            return;  // keypad 5 (E, G), focus (I, O), reports and the rest
        }
    }
    if (!key) return;
    held.alt = held.alt || alt_;
    Key(WithModifiers(*key, held));
}

void TerminalInputParser::CsiBracket(std::uint8_t byte) {
    if (byte >= 0x40 && byte <= 0x7E) {
        state_ = State::kGround;
        if (byte >= 'A' && byte <= 'E') {
            Modifiers held{};
            held.alt = alt_;
            Key(WithModifiers(Offset(PcKey::kF1, byte - 'A'), held));
        }
        alt_ = false;
        return;
    }
    state_ = State::kGround;
    alt_ = false;
    Byte(byte);
}

void TerminalInputParser::Ss3(std::uint8_t byte) {
    if ((byte >= '0' && byte <= '9') || byte == ';') return Gather(byte);
    if ((byte >= 0x40 && byte <= 0x7E) || byte == ' ') {
        state_ = State::kGround;
        if (!sequenceTooLong_) Ss3Final(byte);
        alt_ = false;
        return;
    }
    state_ = State::kGround;
    alt_ = false;
    Byte(byte);
}

void TerminalInputParser::Ss3Final(std::uint8_t final) {
    const auto parameters = ParametersOf(std::span(sequence_.data(), sequenceLength_));
    if (!parameters.valid) return;
    // Modifiers come as the last number: ESC O 5 C, ESC O 1;5 P.
    auto held = ModifiersOf(parameters.count == 0 ? 1 : parameters[parameters.count - 1]);
    held.alt = held.alt || alt_;
    if (const auto character = KeypadCharacterOf(final)) {
        // The keypad types its characters, with or without Shift.
        if (held.ctrl || held.alt) return;
        if (*character == 13) return Key(PcKey::kEnter);
        return Character(*character);
    }
    std::optional<PcKey> key = CursorFinalOf(final);
    if (!key) key = FunctionFinalOf(final);
    if (!key) {
        key = RxvtArrowOf(final);
        if (key) held.ctrl = true;  // rxvt's Ctrl with the arrows
    }
    if (key) Key(WithModifiers(*key, held));
    // SS3 E is keypad 5 without Num Lock: no key on the PC.
}

void TerminalInputParser::Mouse() {
    if (++mouseBytes_ == 3) state_ = State::kGround;
}

void TerminalInputParser::Paste(std::uint8_t byte) {
    if (byte == static_cast<std::uint8_t>(kPasteEnd[pasteEndMatched_])) {
        if (++pasteEndMatched_ == kPasteEnd.size()) EndPaste();
        return;
    }
    // What looked like the end marker was the paste's own text.
    for (std::size_t i = 0; i < pasteEndMatched_; ++i) PasteContent(static_cast<std::uint8_t>(kPasteEnd[i]));
    pasteEndMatched_ = 0;
    if (byte == kEsc) {
        pasteEndMatched_ = 1;
        return;
    }
    PasteContent(byte);
}

void TerminalInputParser::PasteContent(std::uint8_t byte) {
    if (pasteGivenUp_) return;
    for (bool again = true; again;) {
        const auto decoded = Decode(pasteDecoder_, byte);
        again = decoded.again;
        utf8Seen_ = utf8Seen_ || decoded.utf8;
        for (std::uint8_t i = 0; i < decoded.count; ++i) paste_.Add(decoded.characters[i], options_.codePage);
    }
    if (++pasteBytes_ < options_.pasteLimit) return;
    // Long enough: hand the paste over now and drop the rest of it, so that
    // its tail is never read as keys.
    TerminalInputEvent event;
    event.kind = TerminalInputEvent::Kind::kPaste;
    event.text = paste_.Take();
    event.truncated = true;
    Push(std::move(event));
    pasteGivenUp_ = true;
}

void PasteTyping::Add(char32_t character, PcCodePageId codePage) {
    if (IsPasteBreak(character)) {
        if (!inBreak_) bytes_.push_back(' ');
        inBreak_ = true;
        base_ = 0;
        return;
    }
    if (PcIsCombiningMark(character)) {
        const auto letter = base_ != 0 ? ComposedCharacterOf(base_, character) : std::nullopt;
        const auto pcByte = letter ? PcByteOf(codePage, *letter) : std::nullopt;
        if (pcByte && !bytes_.empty()) {
            bytes_.back() = static_cast<char>(*pcByte);
            base_ = *letter;
        }
        return;
    }
    if (PcIsControlCharacter(character)) return;
    const auto pcByte = character < 0x80 ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(character))
                                         : PcByteOf(codePage, character);
    if (!pcByte) {
        base_ = 0;
        return;
    }
    bytes_.push_back(static_cast<char>(*pcByte));
    base_ = character;
    inBreak_ = false;
}

std::string PasteTyping::Take() {
    std::string bytes = std::move(bytes_);
    *this = PasteTyping{};
    return bytes;
}

void TerminalInputParser::EndPaste() {
    if (!pasteGivenUp_) {
        // A character cut short by the end: in an 8-bit locale, its bytes.
        Decoded rest;
        Undecodable(pasteDecoder_, rest);
        for (std::uint8_t i = 0; i < rest.count; ++i) paste_.Add(rest.characters[i], options_.codePage);
        TerminalInputEvent event;
        event.kind = TerminalInputEvent::Kind::kPaste;
        event.text = paste_.Take();
        Push(std::move(event));
    }
    paste_ = PasteTyping{};
    pasteDecoder_ = Decoder{};
    pasteBytes_ = 0;
    pasteEndMatched_ = 0;
    pasteGivenUp_ = false;
    state_ = State::kGround;
    alt_ = false;
}

void TerminalInputParser::Text(char32_t character) {
    if (PcIsCombiningMark(character)) {
        // Decomposed input (e and U+0301): the letter typed just before, if
        // it is still to be taken, becomes the accented letter.
        const auto letter = composeBase_ != 0 ? ComposedCharacterOf(composeBase_, character) : std::nullopt;
        const auto pcByte = letter ? PcByteOf(options_.codePage, *letter) : std::nullopt;
        if (pcByte && !events_.empty()) {
            events_.back().key = PcKeyBytesOfCharacter(*pcByte);
            composeBase_ = *letter;
        }
        return;
    }
    if (PcIsControlCharacter(character)) {  // C1 controls are no characters
        composeBase_ = 0;
        return;
    }
    const auto pcByte = character < 0x80 ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(character))
                                         : PcByteOf(options_.codePage, character);
    if (!pcByte) return Untypable(character);
    Character(*pcByte);
    composeBase_ = character;
}

void TerminalInputParser::Key(PcKey key) {
    TerminalInputEvent event;
    event.key = PcKeyBytesOf(key);
    Push(std::move(event));
}

void TerminalInputParser::Key(std::optional<PcKey> key) {
    if (key) Key(*key);
}

void TerminalInputParser::Character(std::uint8_t byte) {
    TerminalInputEvent event;
    event.key = PcKeyBytesOfCharacter(byte);
    Push(std::move(event));
}

void TerminalInputParser::Untypable(char32_t character) {
    TerminalInputEvent event;
    event.kind = TerminalInputEvent::Kind::kUntypable;
    event.character = character;
    Push(std::move(event));
}

void TerminalInputParser::Push(TerminalInputEvent event) {
    events_.push_back(std::move(event));
    composeBase_ = 0;
}
