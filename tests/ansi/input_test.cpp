/*
 * Feeds terminal bytes to a TerminalInputParser and compares the events it gives with the expected
 * PC keys, pastes and untypable characters. Table rows run through Parse, which makes a fresh
 * parser, feeds the pieces, applies the time-outs the row asks for and only then drains the
 * events. The single tests cover what a row can't hold: state asked for between feeds, limits,
 * events taken midway, and the free functions for composition, encoding names and the escape
 * delay. A last test feeds random bytes and checks rules that hold for whatever comes.
 */
#include "platform/ansi/input.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using Event = TerminalInputEvent;
using Events = std::vector<Event>;

// The initialisers follow the event's fields: kind, key bytes, paste text, truncated, character.
// What a kind doesn't use is left empty, so an untypable character has a key count of 0, which the
// random test checks too.
Event K(PcKey key) { return Event{Event::Kind::kKey, PcKeyBytesOf(key), {}, false}; }
// The byte is the code page's, not Unicode's: é arrives as C3h A9h or E9h but is expected as
// C(0x82).
Event C(std::uint8_t byte) { return Event{Event::Kind::kKey, PcKeyBytesOfCharacter(byte), {}, false}; }
// The text is in code page bytes as well, so a pasted "été" is expected as "\x82t\x82".
Event P(std::string text, bool truncated = false) {
    return Event{Event::Kind::kPaste, {}, std::move(text), truncated};
}
// Takes the Unicode code point, since the code page has no byte to name the character by.
Event U(char32_t character) { return Event{Event::Kind::kUntypable, {}, {}, false, character}; }

// Readable failures: keys as bytes, pastes as their text.
std::string Describe(const Events& events) {
    std::string out;
    char buffer[32];
    for (const auto& e : events) {
        if (e.kind == Event::Kind::kPaste) {
            out += "paste(" + e.text + (e.truncated ? ",cut" : "") + ") ";
        } else if (e.kind == Event::Kind::kUntypable) {
            // The longest text here, with eight hex digits, is 22 characters and its end, so the
            // buffer of 32 holds it. The cast gives %X the unsigned int it requires.
            std::snprintf(buffer, sizeof buffer, "untypable(U+%04X) ", static_cast<unsigned>(e.character));
            out += buffer;
        } else if (e.key.count == 2) {
            // A key of two bytes starts with a 0, so only the second byte tells such keys apart.
            std::snprintf(buffer, sizeof buffer, "0,%02Xh ", e.key.bytes[1]);
            out += buffer;
        } else {
            std::snprintf(buffer, sizeof buffer, "%02Xh ", e.key.bytes[0]);
            out += buffer;
        }
    }
    return out.empty() ? "nothing" : out;
}

// Takes the events that are complete and leaves the parser's open state alone. A test can
// therefore drain, feed more and drain again, and a sequence begun before the first drain still
// goes on.
Events Drain(TerminalInputParser& parser) {
    Events events;
    while (auto event = parser.Next()) events.push_back(std::move(*event));
    return events;
}

// kQuiet: nothing more came for as long as a paste's end may take.
enum class End { kWait, kTimeOut, kQuiet };

// With kWait an unfinished sequence stays unfinished and gives no event: a single ESC yields
// nothing, while the same byte with kTimeOut yields the Escape key. The time-outs run once, after
// the last piece, so pieces count as arriving without a pause between them.
Events Parse(TerminalInputOptions options, const std::vector<std::string_view>& feeds, End end = End::kWait) {
    TerminalInputParser parser(options);
    for (const auto feed : feeds) parser.Feed(feed);
    // Runs for kTimeOut and kQuiet alike, since a silence long enough to end a paste is also long
    // enough to end an escape sequence. It settles more than escapes: in an 8-bit locale a lone
    // E9h waits here too, and becomes é.
    if (end != End::kWait && parser.EscapePending()) parser.EscapeTimedOut();
    // PasteOpen is true for an unfinished terminal string as well as for a paste. That is how the
    // row CutShortAtQuiet gets rid of a graphics reply whose end never came.
    if (end == End::kQuiet && parser.PasteOpen()) parser.PasteTimedOut();
    return Drain(parser);
}

// One row of a table. The fields are positional, so a row that sets an encoding must spell out its
// end first, even when that is kWait, and one that sets a code page must spell out both.
struct Case {
    const char* name;
    // A literal converts to a view up to its first zero byte. Input with a NUL inside must
    // therefore give its length, as in string_view("a\0b", 3); without it only "a" would be
    // tested. The view doesn't own its bytes, which is fine for literals, as they last for the
    // whole run.
    std::string_view bytes;
    Events expected;
    End end = End::kWait;
    TerminalEncoding encoding = TerminalEncoding::kUtf8;
    PcCodePageId codePage = PcCodePageId::k850;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name; without it, a
// failing parameter would be shown as the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
// The row's name becomes part of the test's name, so it must be made of ASCII letters and digits
// and be unique within its table. Two tables may share a name, as AltEuroDropped does in Alt and
// Text, because the table's own name goes before it.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

class Sequences : public ::testing::TestWithParam<Case> {};

// Every case gives the same, whole or split anywhere: a read may end at any
// byte of a sequence.
TEST_P(Sequences, GiveThePcKeysInAnySplit) {
    const auto& c = GetParam();
    const TerminalInputOptions options{c.encoding, c.codePage};
    const auto whole = Parse(options, {c.bytes}, c.end);
    EXPECT_EQ(whole, c.expected) << "got " << Describe(whole) << ", expected " << Describe(c.expected);
    // Both pieces are non-empty: the three bytes of "\x1b[A" are cut after 1 and after 2, and an
    // input of one byte has no split at all. Parse makes a new parser each time, so no split
    // inherits state from the one before.
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
        const auto split = Parse(options, {c.bytes.substr(0, cut), c.bytes.substr(cut)}, c.end);
        EXPECT_EQ(split, c.expected) << "split at " << cut << ": got " << Describe(split);
    }
    // The hardest split: the parser must keep its state across each byte boundary, not just across
    // one. The views point into the row's bytes, so nothing is copied.
    std::vector<std::string_view> bytes;
    for (std::size_t i = 0; i < c.bytes.size(); ++i) bytes.push_back(c.bytes.substr(i, 1));
    const auto single = Parse(options, bytes, c.end);
    EXPECT_EQ(single, c.expected) << "byte by byte: got " << Describe(single);
}

using enum PcKey;
constexpr auto kTimeOut = End::kTimeOut;
constexpr auto kLatin1 = TerminalEncoding::kLatin1;
constexpr auto kLatin9 = TerminalEncoding::kLatin9;
constexpr auto kAscii = TerminalEncoding::kAscii;
constexpr auto k437 = PcCodePageId::k437;

// CR and LF both give Enter, and 7Fh and 08h both give Backspace, since terminals differ in which
// they send. Other controls keep their byte, such as 13h for Ctrl-S. A NUL gives no event, and the
// b after it shows that it doesn't end the input.
INSTANTIATE_TEST_SUITE_P(
    Controls, Sequences,
    ::testing::Values(
        Case{"Return", "\r", {K(kEnter)}}, Case{"LineFeed", "\n", {K(kEnter)}},
        Case{"Delete127", "\x7f", {K(kBackspace)}}, Case{"CtrlH", "\x08", {K(kBackspace)}},
        Case{"Tab", "\t", {K(kTab)}}, Case{"CtrlA", "\x01", {C(1)}}, Case{"CtrlS", "\x13", {C(0x13)}},
        Case{"CtrlBackslash", "\x1c", {C(0x1C)}}, Case{"CtrlSpaceDropped", std::string_view("a\0b", 3), {C('a'), C('b')}},
        Case{"Printable", "Zorro 7~", {C('Z'), C('o'), C('r'), C('r'), C('o'), C(' '), C('7'), C('~')}}),
    CaseName);

// ESC is both a key and the start of sequences, so a lone one is decided only by the time-out.
// What has come by then matters: "\x1b[" is still Alt-[, but "\x1b[1;" can only be a cut sequence
// and is dropped. A control or a new ESC inside a sequence drops what came before and is then read
// itself, so "\x1b[12\r" gives just Enter.
INSTANTIATE_TEST_SUITE_P(
    Escape, Sequences,
    ::testing::Values(
        Case{"LoneEscapeWaits", "\x1b", {}},
        Case{"LoneEscapeTimedOut", "\x1b", {K(kEscape)}, kTimeOut},
        Case{"EscapeEscapeIsAltEscape", "\x1b\x1b", {K(kAltEscape)}, kTimeOut},
        Case{"EscapeEscapeThenLetter", "\x1b\x1bq", {K(kAltEscape), C('q')}},
        Case{"EscapeEscapeArrowIsAltUp", "\x1b\x1b[A", {K(kAltUp)}},
        Case{"EscapeEscapeSs3IsAltF1", "\x1b\x1bOP", {K(kAltF1)}},
        Case{"EscapeBracketAloneIsAltBracket", "\x1b[", {K(kAltLeftBracket)}, kTimeOut},
        Case{"EscapeOAloneIsAltO", "\x1bO", {K(kAltO)}, kTimeOut},
        Case{"CutSequenceDropped", "\x1b[1;", {}, kTimeOut},
        Case{"CutSs3Dropped", "\x1bO5", {}, kTimeOut},
        Case{"CutMouseDropped", "\x1b[M ", {}, kTimeOut},
        Case{"ControlEndsCutSequence", "\x1b[12\r", {K(kEnter)}},
        Case{"EscapeEndsCutSequence", "\x1b[12\x1b[A", {K(kUp)}},
        Case{"ControlEndsCutSs3", "\x1bO\t", {K(kTab)}}),
    CaseName);

// Literals such as "\x1b" "a" are split because a hex escape takes every hex digit that follows,
// and "\x1ba" would be a single number too large for a char. In the dropped rows the x at the end
// shows how much was consumed: after ESC and the three bytes of €, exactly x is left. Alt-] needs
// the time-out, since ESC ] also begins a terminal string.
INSTANTIATE_TEST_SUITE_P(
    Alt, Sequences,
    ::testing::Values(
        Case{"AltY", "\x1by", {K(kAltY)}}, Case{"AltShiftY", "\x1bY", {K(kAltY)}},
        Case{"AltA", "\x1b" "a", {K(kAltA)}}, Case{"AltZ", "\x1bz", {K(kAltZ)}},
        Case{"AltS", "\x1bs", {K(kAltS)}}, Case{"AltQ", "\x1bq", {K(kAltQ)}},
        Case{"Alt1", "\x1b" "1", {K(kAlt1)}}, Case{"Alt0", "\x1b" "0", {K(kAlt0)}},
        Case{"AltEnter", "\x1b\r", {K(kAltEnter)}}, Case{"AltEnterLineFeed", "\x1b\n", {K(kAltEnter)}},
        Case{"AltBackspace", "\x1b\x7f", {K(kAltBackspace)}}, Case{"AltCtrlH", "\x1b\x08", {K(kAltBackspace)}},
        Case{"AltTab", "\x1b\t", {K(kAltTab)}}, Case{"AltSpaceIsSpace", "\x1b ", {C(' ')}},
        Case{"AltMinus", "\x1b-", {K(kAltMinus)}}, Case{"AltEquals", "\x1b=", {K(kAltEquals)}},
        Case{"AltSlash", "\x1b/", {K(kAltSlash)}}, Case{"AltRightBracket", "\x1b]", {K(kAltRightBracket)}, kTimeOut},
        Case{"AltBangDropped", "\x1b!x", {C('x')}}, Case{"AltCtrlADropped", "\x1b\x01x", {C('x')}},
        Case{"AltNulDropped", std::string_view("\x1b\0x", 3), {C('x')}},
        Case{"AltAccentDropped", "\x1b\xc3\xa9x", {C('x')}},
        Case{"AltEuroDropped", "\x1b\xe2\x82\xacx", {C('x')}},
        Case{"AltLatin1AccentDropped", "\x1b\xe9x", {C('x')}, End::kWait, kLatin1},
        Case{"AltLettersInARow", "\x1bs\x1bq", {K(kAltS), K(kAltQ)}}),
    CaseName);

// xterm's modifier number is 1 plus a sum of bits: Shift 1, Alt 2, Ctrl 4, Meta 8, Caps Lock 64.
// So 5 is Ctrl; 7 is 1+2+4, Alt with Ctrl, where Alt wins; 9 is Meta, taken as Alt; and 69 is
// 1+4+64, which is Ctrl once Caps Lock is ignored. rxvt marks modifiers by the last character
// instead: ^ for Ctrl, $ for Shift and @ for both. A combination without a PC key, such as
// Ctrl-Shift-Tab, gives nothing.
INSTANTIATE_TEST_SUITE_P(
    CursorAndFunctionKeys, Sequences,
    ::testing::Values(
        // xterm and vt100 in normal and application cursor mode.
        Case{"Up", "\x1b[A", {K(kUp)}}, Case{"Down", "\x1b[B", {K(kDown)}},
        Case{"Right", "\x1b[C", {K(kRight)}}, Case{"Left", "\x1b[D", {K(kLeft)}},
        Case{"Ss3Up", "\x1bOA", {K(kUp)}}, Case{"Ss3Left", "\x1bOD", {K(kLeft)}},
        Case{"CsiHome", "\x1b[H", {K(kHome)}}, Case{"CsiEnd", "\x1b[F", {K(kEnd)}},
        Case{"Ss3Home", "\x1bOH", {K(kHome)}}, Case{"Ss3End", "\x1bOF", {K(kEnd)}},
        Case{"Vt220Find", "\x1b[1~", {K(kHome)}}, Case{"Vt220Select", "\x1b[4~", {K(kEnd)}},
        Case{"RxvtHome", "\x1b[7~", {K(kHome)}}, Case{"RxvtEnd", "\x1b[8~", {K(kEnd)}},
        Case{"Insert", "\x1b[2~", {K(kInsert)}}, Case{"Delete", "\x1b[3~", {K(kDelete)}},
        Case{"PageUp", "\x1b[5~", {K(kPageUp)}}, Case{"PageDown", "\x1b[6~", {K(kPageDown)}},
        Case{"ShiftTab", "\x1b[Z", {K(kShiftTab)}},
        Case{"F1", "\x1bOP", {K(kF1)}}, Case{"F4", "\x1bOS", {K(kF4)}},
        Case{"F1Tilde", "\x1b[11~", {K(kF1)}}, Case{"F5", "\x1b[15~", {K(kF5)}},
        Case{"F6", "\x1b[17~", {K(kF6)}}, Case{"F10", "\x1b[21~", {K(kF10)}},
        Case{"F11", "\x1b[23~", {K(kF11)}}, Case{"F12", "\x1b[24~", {K(kF12)}},
        Case{"LinuxF1", "\x1b[[A", {K(kF1)}}, Case{"LinuxF5", "\x1b[[E", {K(kF5)}},
        // xterm's modifiers: Shift leaves a cursor key as it is; Ctrl and Alt
        // give the PC's codes, Alt before Ctrl as its BIOS reads them.
        Case{"ShiftUp", "\x1b[1;2A", {K(kUp)}}, Case{"ShiftHome", "\x1b[1;2H", {K(kHome)}},
        Case{"CtrlLeft", "\x1b[1;5D", {K(kCtrlLeft)}}, Case{"CtrlRight", "\x1b[1;5C", {K(kCtrlRight)}},
        Case{"CtrlUp", "\x1b[1;5A", {K(kCtrlUp)}}, Case{"CtrlHome", "\x1b[1;5H", {K(kCtrlHome)}},
        Case{"CtrlEnd", "\x1b[1;5F", {K(kCtrlEnd)}}, Case{"CtrlPageUp", "\x1b[5;5~", {K(kCtrlPageUp)}},
        Case{"CtrlPageDown", "\x1b[6;5~", {K(kCtrlPageDown)}}, Case{"CtrlDelete", "\x1b[3;5~", {K(kCtrlDelete)}},
        Case{"AltDown", "\x1b[1;3B", {K(kAltDown)}}, Case{"AltInsert", "\x1b[2;3~", {K(kAltInsert)}},
        Case{"MetaIsAlt", "\x1b[1;9D", {K(kAltLeft)}}, Case{"CtrlAltIsAlt", "\x1b[1;7C", {K(kAltRight)}},
        Case{"ShiftCtrlIsCtrl", "\x1b[1;6D", {K(kCtrlLeft)}}, Case{"CapsLockBitIgnored", "\x1b[1;69D", {K(kCtrlLeft)}},
        Case{"OldCtrlRight", "\x1b[5C", {K(kCtrlRight)}}, Case{"Ss3CtrlRight", "\x1bO5C", {K(kCtrlRight)}},
        Case{"ShiftF1", "\x1b[1;2P", {K(kShiftF1)}}, Case{"CtrlF2", "\x1b[1;5Q", {K(kCtrlF2)}},
        Case{"AltF3", "\x1b[1;3R", {K(kAltF3)}}, Case{"Ss3ShiftF4", "\x1bO2S", {K(kShiftF4)}},
        Case{"ShiftF5", "\x1b[15;2~", {K(kShiftF5)}}, Case{"CtrlF11", "\x1b[23;5~", {K(kCtrlF11)}},
        Case{"AltF12", "\x1b[24;3~", {K(kAltF12)}}, Case{"ShiftTabWithShift", "\x1b[1;2Z", {K(kShiftTab)}},
        Case{"CtrlShiftTabDropped", "\x1b[1;6Zx", {C('x')}},
        // rxvt's own forms.
        Case{"RxvtShiftUp", "\x1b[a", {K(kUp)}}, Case{"RxvtCtrlLeft", "\x1bOd", {K(kCtrlLeft)}},
        Case{"RxvtCtrlDelete", "\x1b[3^", {K(kCtrlDelete)}}, Case{"RxvtShiftF2", "\x1b[12$", {K(kShiftF2)}},
        Case{"RxvtCtrlShiftHome", "\x1b[7@", {K(kCtrlHome)}}),
    CaseName);

// In application mode most keypad letters stand 40h above the character they mean: j is 6Ah and
// gives 2Ah, *, p is 70h and gives 30h, 0, and M is 4Dh and gives 0Dh, Enter. X for = doesn't fit
// that pattern. Shift leaves the character as it is, while Ctrl has no PC key here and drops it.
INSTANTIATE_TEST_SUITE_P(
    Keypad, Sequences,
    ::testing::Values(
        Case{"Times", "\x1bOj", {C('*')}}, Case{"Plus", "\x1bOk", {C('+')}},
        Case{"Comma", "\x1bOl", {C(',')}}, Case{"Minus", "\x1bOm", {C('-')}},
        Case{"Period", "\x1bOn", {C('.')}}, Case{"Divide", "\x1bOo", {C('/')}},
        Case{"Zero", "\x1bOp", {C('0')}}, Case{"Five", "\x1bOu", {C('5')}}, Case{"Nine", "\x1bOy", {C('9')}},
        Case{"Enter", "\x1bOM", {K(kEnter)}}, Case{"Equals", "\x1bOX", {C('=')}},
        Case{"KeypadTab", "\x1bOI", {K(kTab)}}, Case{"KeypadSpace", "\x1bO ", {C(' ')}},
        Case{"ShiftPlus", "\x1bO2k", {C('+')}}, Case{"CtrlPlusDropped", "\x1bO5kx", {C('x')}},
        Case{"KeypadFiveDropped", "\x1bOEx", {C('x')}}),
    CaseName);

// Sequences that are no PC key must vanish to their last byte, or their tail would be typed into
// the program; the x after them must be the first event. The same final letter can go either way:
// "\x1b[1;3R" is Alt-F3 in the table above, but "\x1b[1;80R" is a cursor report. HugeNumber has
// twenty digits, more than 64 bits hold, and mustn't wrap round to the number of a real key.
INSTANTIATE_TEST_SUITE_P(
    DroppedWhole, Sequences,
    ::testing::Values(
        Case{"MenuKey", "\x1b[29~x", {C('x')}}, Case{"F13", "\x1b[25~x", {C('x')}},
        Case{"F20", "\x1b[34~x", {C('x')}}, Case{"ShiftF13", "\x1b[25;2~x", {C('x')}},
        Case{"KeypadFiveXterm", "\x1b[Ex", {C('x')}}, Case{"KeypadFiveLinux", "\x1b[Gx", {C('x')}},
        Case{"FocusIn", "\x1b[Ix", {C('x')}}, Case{"FocusOut", "\x1b[Ox", {C('x')}},
        Case{"CursorReport", "\x1b[24;80Rx", {C('x')}}, Case{"CursorReportTopRow", "\x1b[1;80Rx", {C('x')}},
        Case{"PasteEndAlone", "\x1b[201~x", {C('x')}},
        Case{"UnknownFinal", "\x1b[5;5yx", {C('x')}}, Case{"UnknownTilde", "\x1b[99~x", {C('x')}},
        Case{"TooManyParameters", "\x1b[1;5;1;1A", {}}, Case{"SubParameters", "\x1b[1;5:1Ax", {C('x')}},
        Case{"PrivateReport", "\x1b[?1;2cx", {C('x')}}, Case{"SecondaryReport", "\x1b[>41;354;0cx", {C('x')}},
        Case{"ModeReport", "\x1b[2;1$yx", {C('x')}}, Case{"KittyKey", "\x1b[97;5ux", {C('x')}},
        Case{"ModifyOtherKeys", "\x1b[27;5;13~x", {C('x')}},
        Case{"LinuxBracketOther", "\x1b[[Zx", {C('x')}},
        Case{"TooLong", "\x1b[1111111111111111111111111111111111111111111111111111A", {}},
        Case{"TooLongThenKey", "\x1b[11111111111111111111111111111111111111111111111111;5Ax", {C('x')}},
        Case{"LongSs3", "\x1bO111111111111111111111111111111111111111111111Ax", {C('x')}},
        Case{"HugeNumber", "\x1b[99999999999999999999~x", {C('x')}}),
    CaseName);

// After "\x1b[M" exactly three raw bytes belong to the report, whatever they are. In X10RawBytes
// they are ESC, 7Fh and FFh, so reading that ESC as the start of a sequence would lose the x. The
// SGR and urxvt forms have decimal parameters and end at their final letter, M or m.
INSTANTIATE_TEST_SUITE_P(
    Mouse, Sequences,
    ::testing::Values(
        Case{"X10Press", "\x1b[M !!x", {C('x')}},
        Case{"X10RawBytes", "\x1b[M\x1b\x7f\xffx", {C('x')}},  // raw coordinates may be any byte
        Case{"X10ThenKey", "\x1b[M#AB\x1b[A", {K(kUp)}},
        Case{"SgrPress", "\x1b[<0;12;5Mx", {C('x')}}, Case{"SgrRelease", "\x1b[<0;12;5mx", {C('x')}},
        Case{"SgrWheel", "\x1b[<64;200;100M\x1b[<65;200;100Mx", {C('x')}},
        Case{"Urxvt", "\x1b[32;12;5Mx", {C('x')}}),
    CaseName);

// Inside a paste, ESC is dropped and what follows it is text, so "\x1b[A" leaves "[A" and no
// arrow; only the full end mark closes it. A dropped control doesn't break a run of line breaks:
// "a\n\x01\nb" gives "a b". Real blanks are kept, so blank, tab, blank gives three. A character
// the code page lacks is left out of the text without an untypable event. A half UTF-8 character
// at the end mark is lost in a UTF-8 locale but is a Latin-1 letter in an 8-bit one.
INSTANTIATE_TEST_SUITE_P(
    Paste, Sequences,
    ::testing::Values(
        Case{"Text", "\x1b[200~Zorro\x1b[201~", {P("Zorro")}},
        Case{"Empty", "\x1b[200~\x1b[201~", {P("")}},
        Case{"KeysAroundIt", "a\x1b[200~bc\x1b[201~d", {C('a'), P("bc"), C('d')}},
        // A line break or a tab keeps the words apart; a run of them is one blank.
        Case{"LineBreaksAreBlanks", "\x1b[200~one\r\ntwo\nthree\x1b[201~", {P("one two three")}},
        Case{"TabIsABlank", "\x1b[200~Kestrel\tWave\x1b[201~", {P("Kestrel Wave")}},
        Case{"RunOfBreaksIsOneBlank", "\x1b[200~a\t\t\r\n\r\n\tb\x1b[201~", {P("a b")}},
        Case{"BreaksAroundAControlAreOneBlank", "\x1b[200~a\n\x01\nb\x1b[201~", {P("a b")}},
        Case{"BreakAtTheEnds", "\x1b[200~\nWave\r\n\x1b[201~", {P(" Wave ")}},
        Case{"BlanksAroundABreakKept", "\x1b[200~a \t b\x1b[201~", {P("a   b")}},
        Case{"ControlsDropped", "\x1b[200~a\tb\x7f\x08\x01" "c\x1b[201~", {P("a bc")}},
        Case{"EscapeIsNoKey", "\x1b[200~\x1b[A\x1bq\x1b\x1b[201~", {P("[Aq")}},
        Case{"AlmostTheEnd", "\x1b[200~x\x1b[201y\x1b[20\x1b[201~", {P("x[201y[20")}},
        Case{"NestedStart", "\x1b[200~a\x1b[200~b\x1b[201~", {P("a[200~b")}},
        Case{"Utf8", "\x1b[200~\xc3\xa9t\xc3\xa9 \xe2\x82\xac\xe6\xbc\xa2\x1b[201~", {P("\x82t\x82 ")}},
        Case{"Utf8CutByEnd", "\x1b[200~a\xc3\x1b[201~b", {P("a"), C('b')}},
        Case{"Latin1", "\x1b[200~\xe9\x9b\x1b[201~", {P("\x82")}, End::kWait, kLatin1},
        Case{"Latin1CutByEnd", "\x1b[200~t\xe9\x1b[201~", {P("t\x82")}, End::kWait, kLatin1},
        Case{"Utf8InLatin1", "\x1b[200~\xc3\xa9t\xc3\xa9\x1b[201~", {P("\x82t\x82")}, End::kWait, kLatin1},
        Case{"Utf8InCLocale", "\x1b[200~L\xc3\xa9ger\x1b[201~", {P("L\x82ger")}, End::kWait, kAscii},
        Case{"Latin1InCLocale", "\x1b[200~L\xe9ger\x1b[201~", {P("L\x82ger")}, End::kWait, kAscii},
        Case{"Decomposed", "\x1b[200~Le\xcc\x81ger\x1b[201~", {P("L\x82ger")}},
        Case{"MarkAfterABreakDropped", "\x1b[200~a\n\xcc\x81" "b\x1b[201~", {P("a b")}},
        Case{"AltPrefixed", "\x1b\x1b[200~x\x1b[201~", {P("x")}}),
    CaseName);

// In an 8-bit locale a byte that could lead a UTF-8 character waits for the next one: E9h gives
// nothing until a letter or the time-out follows, while A4h can lead none and comes at once. Bytes
// that fail as UTF-8 are then read singly: E0h 80h AFh in Latin-1 gives 85h for à, nothing for the
// control 80h, and EEh for the macron. In a UTF-8 locale the same three bytes give nothing. 9Bh
// starts a sequence in Latin-1 only, not in UTF-8 or the C locale.
INSTANTIATE_TEST_SUITE_P(
    Text, Sequences,
    ::testing::Values(
        Case{"Utf8Accent", "\xc3\xa9", {C(0x82)}}, Case{"Utf8Pound", "\xc2\xa3", {C(0x9C)}},
        Case{"Utf8Oslash850", "\xc3\xb8", {C(0x9B)}},
        Case{"Utf8Oslash437Lacks", "\xc3\xb8x", {U(U'ø'), C('x')}, End::kWait, TerminalEncoding::kUtf8, k437},
        Case{"Utf8EuroLacks", "\xe2\x82\xacx", {U(U'€'), C('x')}}, Case{"Utf8HanLacks", "\xe6\xbc\xa2x", {U(U'漢'), C('x')}},
        Case{"Utf8FourBytesLacks", "\xf0\x9f\x8e\xb5x", {U(U'\U0001F3B5'), C('x')}},
        // A character the code page lacks is no key, but is told in its place.
        Case{"Utf8CheckMarkBetweenKeys", "a\xe2\x9c\x93" "b", {C('a'), U(U'✓'), C('b')}},
        Case{"Utf8EuroInCLocale", "\xe2\x82\xac", {U(U'€')}, End::kWait, kAscii},
        Case{"AltEuroDropped", "\x1b\xe2\x82\xacx", {C('x')}},
        Case{"Utf8C1Dropped", "\xc2\x9b" "Ax", {C('A'), C('x')}},
        Case{"Utf8LoneContinuation", "\xa9x", {C('x')}}, Case{"Utf8Overlong", "\xc0\xafx", {C('x')}},
        Case{"Utf8OverlongThree", "\xe0\x80\xafx", {C('x')}}, Case{"Utf8Surrogate", "\xed\xa0\x80x", {C('x')}},
        Case{"Utf8BeyondUnicode", "\xf4\x90\x80\x80x", {C('x')}}, Case{"Utf8F5", "\xf5x", {C('x')}},
        Case{"Utf8CutByAscii", "\xc3x", {C('x')}}, Case{"Utf8CutByEnter", "\xe2\x82\r", {K(kEnter)}},
        Case{"Utf8CutByEscape", "\xc3\x1b[A", {K(kUp)}},
        Case{"Utf8CutByLead", "\xc3\xc3\xa9", {C(0x82)}},
        Case{"Latin1Accent", "\xe9", {C(0x82)}, kTimeOut, kLatin1},
        Case{"Latin1AccentWaitsForMore", "\xe9", {}, End::kWait, kLatin1},
        Case{"Latin1AccentThenLetter", "\xe9t", {C(0x82), C('t')}, End::kWait, kLatin1},
        Case{"Latin1AccentsInARow", "\xe9\xe9", {C(0x82), C(0x82)}, kTimeOut, kLatin1},
        Case{"Latin1CutThreeBytes", "\xe0\x80x", {C(0x85), C('x')}, End::kWait, kLatin1},
        Case{"Latin1OverlongIsItsBytes", "\xe0\x80\xafx", {C(0x85), C(0xEE), C('x')}, End::kWait, kLatin1},
        Case{"Latin1Currency", "\xa4", {C(0xCF)}, End::kWait, kLatin1},
        Case{"Latin1C1Dropped", "\x85x", {C('x')}, End::kWait, kLatin1},
        Case{"Latin1C1Csi", "\x9b" "A", {K(kUp)}, End::kWait, kLatin1},
        Case{"Latin1C1Ss3", "\x8fP", {K(kF1)}, End::kWait, kLatin1},
        Case{"Latin1C1CsiAloneDropped", "\x9b", {}, kTimeOut, kLatin1},
        Case{"Latin9Euro437Lacks", "\xa4x", {U(U'€'), C('x')}, End::kWait, kLatin9, k437},
        Case{"Latin9SCaron850Lacks", "\xa6x", {U(U'Š'), C('x')}, End::kWait, kLatin9},
        Case{"Latin9Accent", "\xe9", {C(0x82)}, kTimeOut, kLatin9},
        // Bytes that form UTF-8 are UTF-8 whatever the locale says.
        Case{"Utf8InCLocale", "L\xc3\xa9ger", {C('L'), C(0x82), C('g'), C('e'), C('r')}, End::kWait, kAscii},
        Case{"Utf8ThreeBytesInCLocale", "\xe2\x96\x91x", {C(0xB0), C('x')}, End::kWait, kAscii, k437},
        Case{"Utf8InLatin1", "\xc3\xa9\xc3\x9f", {C(0x82), C(0xE1)}, End::kWait, kLatin1},
        Case{"Utf8InLatin9", "\xc3\xa7", {C(0x87)}, End::kWait, kLatin9},
        Case{"AltUtf8InLatin1Dropped", "\x1b\xc3\xa9x", {C('x')}, End::kWait, kLatin1},
        // What is no UTF-8 is Latin-1 in a C locale from A0h up, as a real
        // 8-bit terminal sends it there; 80h-9Fh are no characters.
        Case{"AsciiLatin1Accent", "\xe9x", {C(0x82), C('x')}, End::kWait, kAscii},
        Case{"AsciiLatin1AccentAlone", "\xe9", {C(0x82)}, kTimeOut, kAscii},
        Case{"AsciiLatin1AccentWaitsForMore", "\xe9", {}, End::kWait, kAscii},
        Case{"AsciiLatin1Accent437", "\xe9\xe8", {C(0x82), C(0x8A)}, kTimeOut, kAscii, k437},
        Case{"AsciiCutThenUtf8", "\xe9\xc3\xa9x", {C(0x82), C(0x82), C('x')}, End::kWait, kAscii},
        Case{"AsciiLoneContinuation", "\xa9x", {C(0xB8), C('x')}, End::kWait, kAscii},
        Case{"AsciiOverlong", "\xc0\xafx", {C(0xB7), C(0xEE), C('x')}, End::kWait, kAscii},
        Case{"AsciiSurrogate", "\xed\xa0\x80x", {C(0xA1), C(0xFF), C('x')}, End::kWait, kAscii},
        Case{"AsciiLeadAlone", "\xc3", {C(0xC7)}, kTimeOut, kAscii},
        Case{"AsciiLatin1Lacks437", "\xf8x", {U(U'ø'), C('x')}, End::kWait, kAscii, k437},
        Case{"AsciiC1Dropped", "\x85\x9dx", {C('x')}, End::kWait, kAscii},
        Case{"AsciiNoC1Csi", "\x9b" "A", {C('A')}, End::kWait, kAscii},
        Case{"Utf8NoC1Csi", "\x9b" "A", {C('A')}}),
    CaseName);

// A terminal's strings, as its replies to queries come however late: read
// to their end, no key from them, and what follows them typed as ever.
INSTANTIATE_TEST_SUITE_P(
    Strings, Sequences,
    ::testing::Values(
        Case{"KittyReply", "\x1b_Gi=1900320;OK\x1b\\q", {C('q')}},
        Case{"KittyError", "\x1b_Gi=31;ENOENT:no such image\x1b\\q", {C('q')}},
        Case{"DcsReply", "\x1bP1$r0;1m\x1b\\q", {C('q')}},
        Case{"DcsVersion", "\x1bP>|xterm(390)\x1b\\q", {C('q')}},
        Case{"OscColourBel", "\x1b]11;rgb:0000/0000/0000\aq", {C('q')}},
        Case{"OscColourSt", "\x1b]10;rgb:ffff/ffff/ffff\x1b\\q", {C('q')}},
        Case{"OscTitleUtf8", "\x1b]lCaf\xc3\xa9\x1b\\q", {C('q')}},
        Case{"Pm", "\x1b^private\x1b\\q", {C('q')}},
        Case{"Sos", "\x1bXstring\x1b\\q", {C('q')}},
        Case{"BelEndsOnlyOsc", "\x1bP1$r\a\r\x1b\\q", {C('q')}},
        Case{"RepliesInARow", "\x1b_Gi=1;OK\x1b\\\x1b[6;20;10t\x1b[?62;4c\x1bP1$r\x1b\\a", {C('a')}},
        Case{"KeysAround", "a\x1b]11;rgb:0/0/0\x1b\\\x1b[A", {C('a'), K(kUp)}},
        Case{"CanCancels", "\x1bP1$r\x18q", {C('q')}},
        Case{"SubCancels", "\x1b]4;1\x1aq", {C('q')}},
        // A string cut short by another sequence: the sequence is a key.
        Case{"EscapeCutsItShort", "\x1b_Gi=1;O\x1b[A", {K(kUp)}},
        Case{"EscapeEscapeCutsItShort", "\x1bP1$\x1b\x1b", {K(kAltEscape)}, kTimeOut},
        Case{"CutShortAtQuiet", "\x1b_Gi=1900320;O", {}, End::kQuiet},
        Case{"OpenWaits", "\x1b]11;rgb", {}},
        // Shift-Alt with an introducer's letter, alone or before a key that
        // no reply begins with, is the Alt key.
        Case{"AltShiftP", "\x1bP", {K(kAltP)}, kTimeOut},
        Case{"AltShiftPThenLetter", "\x1bPa", {K(kAltP), C('a')}},
        Case{"AltShiftPThenEnter", "\x1bP\r", {K(kAltP), K(kEnter)}},
        Case{"AltShiftPThenEscape", "\x1bP\x1b", {K(kAltP), K(kEscape)}, kTimeOut},
        Case{"AltShiftX", "\x1bX", {K(kAltX)}, kTimeOut},
        Case{"AltShiftXThenControl", "\x1bX\x01", {K(kAltX), C(1)}},
        Case{"AltUnderscoreThenLetter", "\x1b_x", {C('x')}},
        Case{"AltRightBracketThenLetter", "\x1b]x", {K(kAltRightBracket), C('x')}},
        Case{"AltCaretThenEnter", "\x1b^\r", {K(kEnter)}},
        // 8-bit controls, where the locale is 8-bit.
        Case{"C1Dcs", "\x90" "1$r\x9cq", {C('q')}, End::kWait, kLatin1},
        Case{"C1Apc", "\x9fGi=1;OK\x1b\\q", {C('q')}, End::kWait, kLatin1},
        Case{"C1OscBel", "\x9d" "11;rgb:0/0/0\aq", {C('q')}, End::kWait, kLatin9},
        Case{"C1NotInUtf8", "\x90q", {C('q')}}),
    CaseName);

TEST(TerminalInput, AStringPastItsLimitEndsThereAndTheRestIsTyped) {
    TerminalInputParser parser;
    parser.Feed("\x1b]11;");
    // The introducer doesn't count towards the limit but "11;" does, as three bytes, so this fills
    // the string exactly. It is still open then, and nothing has been typed.
    parser.Feed(std::string(TerminalInputParser::kStringLimit - 3, 'x'));
    EXPECT_TRUE(parser.PasteOpen());
    EXPECT_FALSE(parser.HasEvents());
    parser.Feed("yz");
    EXPECT_FALSE(parser.PasteOpen());
    // The first byte past the limit is typed, not swallowed: y is there as well as z.
    EXPECT_EQ(Drain(parser), (Events{C('y'), C('z')}));
}

// A letter followed by a combining mark, as some input methods and pastes
// send it, is the accented letter.
INSTANTIATE_TEST_SUITE_P(
    Composition, Sequences,
    ::testing::Values(
        Case{"Acute", "Le\xcc\x81ger", {C('L'), C(0x82), C('g'), C('e'), C('r')}},
        Case{"InCLocale", "e\xcc\x81", {C(0x82)}, End::kWait, kAscii},
        Case{"CedillaCapital", "C\xcc\xa7", {C(0x80)}},
        Case{"Diaeresis437", "u\xcc\x88", {C(0x81)}, End::kWait, TerminalEncoding::kUtf8, k437},
        Case{"Tilde850", "A\xcc\x83", {C(0xC7)}},
        Case{"Tilde437Lacks", "A\xcc\x83x", {C('A'), C('x')}, End::kWait, TerminalEncoding::kUtf8, k437},
        Case{"NoSuchLetter", "x\xcc\x81", {C('x')}},
        Case{"MarkAlone", "\xcc\x81x", {C('x')}},
        Case{"MarkAfterAKey", "\x1b[A\xcc\x81", {K(kUp)}},
        Case{"MarkAfterEnter", "e\r\xcc\x81", {C('e'), K(kEnter)}},
        Case{"MarkAfterAnUntypableCharacter", "e\xe2\x82\xac\xcc\x81", {C('e'), U(U'€')}},
        Case{"SecondMarkDropped", "e\xcc\x81\xcc\x81", {C(0x82)}},
        Case{"MarkAfterAccentedLetter", "\xc3\xa9\xcc\x88", {C(0x82)}},
        Case{"MarkAfterAltLetter", "\x1b" "e\xcc\x81", {K(kAltE)}}),
    CaseName);

// A paste that never ends gives its text at the limit, drops its tail, and
// hands the keyboard back when the end comes or the terminal falls silent.
TEST(Paste, LongerThanTheLimitIsCutAndItsTailNeverTyped) {
    // The third option is the paste limit, here 8 bytes. "abcdefgh" fills it; i, j, the ESC, q, S
    // and the CR are then discarded while the paste stays open. Were it closed at the limit, they
    // would reach the program as keys, Enter among them.
    TerminalInputParser parser({TerminalEncoding::kUtf8, PcCodePageId::k850, 8});
    parser.Feed("\x1b[200~abcdefghij\x1bqS\r");
    EXPECT_TRUE(parser.PasteOpen());
    // The end mark is still looked for in the discarded tail, and typing resumes right after it
    // with x.
    parser.Feed("\x1b[201~x");
    EXPECT_FALSE(parser.PasteOpen());
    EXPECT_EQ(Drain(parser), (Events{P("abcdefgh", true), C('x')}));
}

TEST(Paste, WhoseEndNeverComesEndsWhenTheTerminalFallsSilent) {
    TerminalInputParser parser;
    // Ends in the middle of what may be the end mark.
    parser.Feed("\x1b[200~Zorro\x1b[20");
    EXPECT_TRUE(parser.PasteOpen());
    // The short escape time-out doesn't apply inside a paste, even with half an end mark read;
    // only the longer silence ends it.
    EXPECT_FALSE(parser.EscapePending());
    EXPECT_EQ(Drain(parser), Events{});
    parser.PasteTimedOut();
    EXPECT_FALSE(parser.PasteOpen());
    parser.Feed("s");
    // The half end mark turns out to be text, without its ESC: "Zorro" and "[20" make "Zorro[20".
    // The s that follows is an ordinary key again.
    EXPECT_EQ(Drain(parser), (Events{P("Zorro[20"), C('s')}));
}

TEST(Paste, AtTheDefaultLimitStillEnds) {
    TerminalInputParser parser;
    parser.Feed("\x1b[200~");
    const std::string chunk(4096, 'a');
    // 20 times 4096 is 81920 bytes, 16384 more than the 65536 that the text may hold.
    for (int i = 0; i < 20; ++i) parser.Feed(chunk);  // 80 KiB, no end
    const auto events = Drain(parser);
    // The event is there although no end mark came and no time-out ran, so reaching the limit is
    // what releases it. The assertion stops the test before events[0] is read from an empty list.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text.size(), 64u * 1024u);
    EXPECT_TRUE(events[0].truncated);
}

TEST(Escape, PendingOnlyWhileASequenceIsOpen) {
    TerminalInputParser parser;
    EXPECT_FALSE(parser.EscapePending());
    parser.Feed("\x1b");
    EXPECT_TRUE(parser.EscapePending());
    parser.Feed("[1;");
    EXPECT_TRUE(parser.EscapePending());
    parser.Feed("5");
    EXPECT_TRUE(parser.EscapePending());
    parser.Feed("C");
    EXPECT_FALSE(parser.EscapePending());
    parser.Feed("\xc3");  // half a character waits for its other half, not for a time-out
    // True for the UTF-8 locale only: there C3h can be nothing but a lead byte, so no time-out
    // could give it a meaning. The 8-bit locales differ, as the next test shows.
    EXPECT_FALSE(parser.EscapePending());
    parser.Feed("\xa9");
    parser.EscapeTimedOut();  // with nothing pending, nothing happens
    // The pieces "\x1b", "[1;", "5" and "C" join into Ctrl-Right, and C3h with A9h into é, 82h.
    // Draining only here shows that the questions asked in between changed nothing.
    EXPECT_EQ(Drain(parser), (Events{K(kCtrlRight), C(0x82)}));
}

TEST(Escape, EightBitLocaleWaitsForTheRestOfAUtf8Character) {
    TerminalInputParser parser({TerminalEncoding::kLatin1, PcCodePageId::k850});
    parser.Feed("\xc3");
    // C3h is a letter of its own in Latin-1, Ã, so the time-out has something to decide and the
    // byte counts as pending.
    EXPECT_TRUE(parser.EscapePending());
    parser.Feed("\xa9");
    EXPECT_FALSE(parser.EscapePending());
    parser.Feed("\xc3");
    parser.EscapeTimedOut();  // none came: the locale's own character
    EXPECT_FALSE(parser.EscapePending());
    // The same byte is read both ways: with A9h after it, it is é, 82h in code page 850; alone at
    // the time-out it is Ã, C7h.
    EXPECT_EQ(Drain(parser), (Events{C(0x82), C(0xC7)}));
}

// The composition ends in a letter taken: a mark that comes after it changes
// nothing already handed on.
TEST(Composition, OnlyOfALetterStillToBeTaken) {
    TerminalInputParser parser;
    parser.Feed("e");
    // Taking the e closes it to composition. Left in the queue, it would have become é when the
    // mark came.
    EXPECT_EQ(Drain(parser), Events{C('e')});
    // The acute accent finds no letter waiting and is dropped without an event; the grave joins
    // the a still in the queue and makes à, 85h. The literal is split because a is a hex digit.
    parser.Feed("\xcc\x81" "a\xcc\x80");
    EXPECT_EQ(Drain(parser), Events{C(0x85)});
}

// One table serves every code page: each accented letter of 437 and 850 is
// reachable from its letter and a mark, and the table makes nothing else.
TEST(Composition, ReachesEveryAccentedLetterOfTheCodePages) {
    // Characters between U+00C0 and U+00FF that aren't a letter with a mark: the two signs, and
    // letters such as Æ, Ø and ß, which Unicode doesn't decompose. They can't be asked of the
    // table.
    const std::u32string noDecomposition = U"×÷ÆæÐðØøÞþß";
    std::u32string composable;
    // Tries all pairs of 58 bases and 112 combining marks. The range from A to z also takes in the
    // six signs between Z and a; if one of them composed to something outside code page 850, the
    // check below would show it.
    for (char32_t base = 'A'; base <= 'z'; ++base) {
        for (char32_t mark = 0x300; mark <= 0x36F; ++mark) {
            const auto letter = ComposedCharacterOf(base, mark);
            if (!letter) continue;
            // Checked against 850 alone, since it has the accented letters of 437 and more, such
            // as Ã. The table may thus give a letter that 437 lacks; the row Tilde437Lacks shows
            // that the bare A stays in that case.
            EXPECT_TRUE(PcByteOf(PcCodePageId::k850, *letter)) << "U+" << std::hex << static_cast<std::uint32_t>(*letter);
            composable += *letter;
        }
    }
    // The base must be a plain letter, so marks don't stack, and the second character must be a
    // mark.
    EXPECT_FALSE(ComposedCharacterOf(U'é', 0x301));
    EXPECT_FALSE(ComposedCharacterOf('e', 'e'));
    for (const auto codePage : {PcCodePageId::k437, PcCodePageId::k850}) {
        // An int, since a std::uint8_t could never exceed FFh and the loop wouldn't end.
        for (int byte = 0x80; byte <= 0xFF; ++byte) {
            const char32_t glyph = PcGlyphOf(codePage, static_cast<std::uint8_t>(byte));
            // Leaves out the frames, Greek letters and signs that fill the rest of a code page's
            // upper half; only the letters from U+00C0 to U+00FF are expected to compose.
            if (glyph < 0xC0 || glyph > 0xFF || noDecomposition.find(glyph) != std::u32string::npos) continue;
            EXPECT_NE(composable.find(glyph), std::u32string::npos)
                << static_cast<int>(codePage) << " byte " << byte << " cannot be composed";
        }
    }
}

TEST(Utf8Seen, OnceACharacterCameAsUtf8) {
    struct Seen {
        std::string_view bytes;
        TerminalEncoding encoding;
        bool seen;
    };
    // The bytes must form a valid character to count. E9h before g isn't one, and E0h 80h AFh has
    // the shape of three-byte UTF-8 but is overlong, so neither counts. One inside a paste does,
    // and the locale's own encoding makes no difference to that.
    for (const auto& [bytes, encoding, seen] : std::vector<Seen>{
             {"Leger\x1b[A", TerminalEncoding::kAscii, false},
             {"L\xc3\xa9ger", TerminalEncoding::kAscii, true},
             {"L\xe9ger", TerminalEncoding::kLatin1, false},
             {"\xe0\x80\xaf", TerminalEncoding::kLatin1, false},
             {"\x1b[200~\xc3\xa9\x1b[201~", TerminalEncoding::kAscii, true},
             {"\xe2\x82\xac", TerminalEncoding::kLatin9, true}}) {
        TerminalInputParser parser({encoding, PcCodePageId::k850});
        parser.Feed(bytes);
        // Asked before any event is taken, so it depends on what was fed, not on what was read.
        // The drain belongs to the failure message and runs only if the check fails.
        EXPECT_EQ(parser.Utf8Seen(), seen) << Describe(Drain(parser));
    }
}

TEST(Escape, TimedOutEscapeBeforeTheNextKeys) {
    TerminalInputParser parser;
    parser.Feed("\x1b");
    // Without this call the ESC would still be open and join the y, giving Alt-Y as in the Alt
    // table. The time-out makes it a key of its own, queued ahead of the y.
    parser.EscapeTimedOut();
    parser.Feed("y");
    EXPECT_EQ(Drain(parser), (Events{K(kEscape), C('y')}));
}

TEST(EncodingNames, OfTheLocales) {
    struct Name {
        const char* codeset;
        TerminalEncoding encoding;
    };
    // Spelling varies between systems, so "UTF-8" and "utf8" must agree, and so must "ISO-8859-1"
    // and "iso88591". "ISO-8859-15" has the Latin-1 name as its beginning and mustn't be taken for
    // it. ANSI_X3.4-1968 is glibc's name for the C locale's set; an encoding the parser doesn't
    // know, such as KOI8-R, is treated the same way.
    for (const auto& [codeset, encoding] : std::vector<Name>{{"UTF-8", TerminalEncoding::kUtf8},
                                                             {"utf8", TerminalEncoding::kUtf8},
                                                             {"ISO-8859-1", TerminalEncoding::kLatin1},
                                                             {"iso88591", TerminalEncoding::kLatin1},
                                                             {"ISO-8859-15", TerminalEncoding::kLatin9},
                                                             {"ANSI_X3.4-1968", TerminalEncoding::kAscii},
                                                             {"KOI8-R", TerminalEncoding::kAscii},
                                                             {"", TerminalEncoding::kAscii}}) {
        EXPECT_EQ(TerminalEncodingOf(codeset), encoding) << codeset;
    }
}

TEST(EscapeDelay, FromTheSetting) {
    struct Setting {
        const char* value;
        int delay;
    };
    // The value must be digits throughout: "25ms" and " 50" give the default of 25 as a whole, not
    // the number that could be picked out of them, and so does "-5". Numbers over 10000 are
    // capped, including the one of twenty digits, which would overflow a 64-bit integer. 0 is a
    // valid setting, not a missing one.
    for (const auto& [value, delay] : std::vector<Setting>{{nullptr, 25},
                                                          {"", 25},
                                                          {"0", 0},
                                                          {"100", 100},
                                                          {"10000", 10000},
                                                          {"10001", 10000},
                                                          {"99999999999999999999", 10000},
                                                          {"-5", 25},
                                                          {"25ms", 25},
                                                          {" 50", 25}}) {
        EXPECT_EQ(TerminalEscapeDelayMsOf(value), delay) << (value ? value : "unset");
    }
}

// Whatever comes, in whatever pieces: no crash, no event from nowhere, and
// what the parser holds stays small.
TEST(RandomInput, NeverCrashesAndStaysBounded) {
    // A fixed seed, so that a failure can be repeated. The generator runs on through the three
    // encodings, so each gets different bytes, and changing the draws for one changes the input of
    // those after it.
    std::mt19937 random(20240517);
    // Bytes that start and steer sequences are drawn more often than others.
    const std::string_view steering = "\x1b[O;0123456789~ABCDHFMPRSZ<?$^@\r\n\x7f\x9b\x8f\xc3\xe2\xa9\x82\xac";
    for (const auto encoding : {TerminalEncoding::kUtf8, TerminalEncoding::kLatin1, TerminalEncoding::kAscii}) {
        // A limit of 4096 is small enough for an open paste to reach it within the run, so the cut
        // is exercised as well.
        TerminalInputParser parser({encoding, PcCodePageId::k437, 4096});
        std::size_t fed = 0;
        std::size_t pasted = 0;
        for (int round = 0; round < 4000; ++round) {
            // The length may be 0, so empty feeds are tried too.
            std::string bytes(std::uniform_int_distribution<int>(0, 64)(random), '\0');
            for (auto& b : bytes) {
                // Half of the bytes come from the steering set and half from all 256 values.
                // Uniform bytes alone would seldom get past the start of a sequence.
                b = random() % 2 == 0 ? steering[random() % steering.size()] : static_cast<char>(random() % 256);
            }
            // The six bytes of a paste's start would hardly ever come together by chance. They are
            // added in rounds 0, 97, 194 and so on up to 3977, 42 times for each encoding.
            if (round % 97 == 0) bytes += "\x1b[200~";
            parser.Feed(bytes);
            fed += bytes.size();
            // One draw, so a round has at most one kind of time-out: each has a chance of one in
            // five, and otherwise a sequence or paste stays open into the next round's bytes.
            switch (random() % 5) {
                case 0: if (parser.EscapePending()) parser.EscapeTimedOut(); break;
                case 1: if (parser.PasteOpen()) parser.PasteTimedOut(); break;
                default: break;
            }
            // Drained every round, so only unfinished input carries over from one round to the
            // next.
            while (auto event = parser.Next()) {
                if (event->kind == Event::Kind::kPaste) {
                    // The limit holds for the text handed on, after conversion to the code page.
                    EXPECT_LE(event->text.size(), 4096u);
                    pasted += event->text.size();
                } else if (event->kind == Event::Kind::kUntypable) {
                    EXPECT_GE(event->character, 0x80u) << "ASCII always has a byte";
                    EXPECT_EQ(event->key.count, 0);
                } else {
                    EXPECT_GE(event->key.count, 1);
                    EXPECT_LE(event->key.count, 2);
                    if (event->key.count == 2) {
                        // Matches the PC's form for extended keys: two bytes only ever come with a
                        // 0 first, so a program can tell them from a character.
                        EXPECT_EQ(event->key.bytes[0], 0);
                    }
                }
            }
        }
        // Text in a paste can only shrink: a UTF-8 character of two or more bytes becomes one
        // byte, a run of breaks becomes one blank, and controls go. More text than bytes fed would
        // mean that some was handed on twice.
        EXPECT_LE(pasted, fed);
    }
}

}  // namespace
