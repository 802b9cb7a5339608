// The screen writer byte for byte on small changes, and through a model
// terminal on long runs of random changes.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/ansi/screen_writer.h"
#include "screen_test_support.h"
#include "vt_model.h"

namespace {

using ansi_test::Screen;
using pc_ansi::ScreenCaps;
using pc_ansi::ScreenWriter;

// Tests the writer in two ways: exact bytes for small changes, and the resulting picture on a
// model terminal for long random runs. The writer sends only what differs from its earlier output,
// so most tests call Update once to settle it, change the Screen, and judge the bytes of the next
// Update. Without the settling call those bytes would be a full drawing. Parameterised cases carry
// their inputs and expected bytes. Printable turns control bytes and those from 0x7f up into
// visible escapes on both sides of a comparison, which keeps failure messages from acting on the
// developer's own terminal.
std::string Printable(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == 0x1b) {
            out += "\\e";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\b') {
            out += "\\b";
        } else if (c < 0x20 || c >= 0x7f) {
            char hex[8];
            // The loop variable is an unsigned char, so a byte such as 0x9b prints as two digits
            // and isn't sign-extended. The longest result, four characters and the closing NUL,
            // fits in the eight bytes.
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// ---- exact bytes of small changes, from a settled form ----

struct ChangeCase {
    const char* name;
    std::function<void(Screen&)> before;  // after the form is drawn and settled
    std::function<void(Screen&)> change;
    // The raw bytes the last Update must return, complete. An empty string means that the change
    // must send nothing.
    std::string expected;
};

// GoogleTest finds this by the argument's type and uses it when it prints a parameter. Without it
// the failure message would show the struct as a dump of its bytes.
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class SmallChanges : public ::testing::TestWithParam<ChangeCase> {};

// Only the last Update is checked. The first draws the form, and the optional second brings pen
// and cursor to the state the case starts from.
TEST_P(SmallChanges, SendTheFewestBytes) {
    const auto& c = GetParam();
    ScreenWriter writer(ScreenCaps::Xterm256Color());
    Screen s;
    ansi_test::DrawForm(s);
    writer.Update(s.View());
    // An empty std::function throws when called, so cases that start from the freshly drawn form
    // pass nullptr and skip this step.
    if (c.before) {
        c.before(s);
        writer.Update(s.View());
    }
    c.change(s);
    const auto bytes = writer.Update(s.View());
    EXPECT_EQ(Printable(bytes), Printable(c.expected));
}

// Leaves cursorRow alone, so EditAt must have put the cursor in row 10 first. A letter in column
// 79 sets cursorColumn to 80, one past the last column.
void Type(Screen& s, int column, char letter) {
    s.Put(column, 10, std::string(1, letter), 0x07);
    s.cursorColumn = static_cast<std::uint8_t>(column + 1);
}

// 0x0607 is a visible shape, which the cases below expect as an underline, \x1b[3 q. A new Screen
// starts with the cursor hidden.
void EditAt(Screen& s, int column) {
    s.cursorShape = 0x0607;
    s.cursorRow = 10;
    s.cursorColumn = static_cast<std::uint8_t>(column);
}

// Typing where the editor's cursor is: the character before was typed just
// now, so the pen is the field's already.
ChangeCase Typed(const char* name, int column, std::string expected) {
    return {name,
            [column](Screen& s) {
                // The case names count columns from one, the argument from zero. For
                // TypedAtColumn29 the column is 28: 'z' goes into cell 27 and the cursor comes to
                // 28. The 'a' then costs a single byte, because printing it also moves the cursor
                // to 29.
                EditAt(s, column - 1);
                if (column > 0) Type(s, column - 1, 'z');
            },
            [column](Screen& s) { Type(s, column, 'a'); }, std::move(expected)};
}

// The move starts in row 10, and toRow is an absolute row. No cell changes, so the expected bytes
// are the movement alone, in a short form: three backspaces for three columns left, where \x1b[3D
// would take four bytes.
ChangeCase CursorMove(const char* name, int fromColumn, int toColumn, int toRow, std::string expected) {
    return {name, [fromColumn](Screen& s) { EditAt(s, fromColumn); },
            [toColumn, toRow](Screen& s) {
                s.cursorColumn = static_cast<std::uint8_t>(toColumn);
                s.cursorRow = static_cast<std::uint8_t>(toRow);
            },
            std::move(expected)};
}

// Escape sequences count rows and columns from one, Put and Paint from zero, so cell 40,12 is
// addressed as \x1b[13;41H. Moving straight down is expected as \x1b[1B and not as a line feed,
// which may also return the cursor to column 0.
INSTANTIATE_TEST_SUITE_P(
    Xterm, SmallChanges,
    ::testing::Values(
        ChangeCase{"NothingChanged", nullptr, [](Screen&) {}, ""},
        // The full screen ended with the frame's last cell, the cursor in
        // the wrap-pending column: the way back is absolute.
        ChangeCase{"OneCell", nullptr, [](Screen& s) { s.Put(40, 12, "x", 0x07); }, "\x1b[13;41H\x1b[37;40mx"},
        ChangeCase{"AttributeOnlyOfABlank", nullptr, [](Screen& s) { s.Paint(40, 12, 1, 0x70); },
                   "\x1b[13;41H\x1b[47m "},
        ChangeCase{"BlankInAnotherForegroundSendsNothing", nullptr, [](Screen& s) { s.Paint(40, 12, 1, 0x0E); }, ""},
        ChangeCase{"TwoCellsApartRewriteTheOneBetween", [](Screen& s) { s.Put(40, 12, "x", 0x07); },
                   [](Screen& s) {
                       // Printing 'x' left the terminal's cursor at column 41, just where 'y'
                       // goes. The unchanged blank in column 42 is sent again because one byte is
                       // shorter than a three-byte move over it.
                       s.Put(41, 12, "y", 0x07);
                       s.Put(43, 12, "w", 0x07);
                   },
                   "y w"},
        ChangeCase{"FirstTypedCharacterSetsThePen", [](Screen& s) { EditAt(s, 0); }, [](Screen& s) { Type(s, 0, 'a'); },
                   "\x1b[37;40ma"},
        Typed("TypedAtColumn2", 1, "a"), Typed("TypedAtColumn29", 28, "a"), Typed("TypedAtColumn79", 78, "a"),
        // The cursor leaves the screen: hidden, as the PC's would be.
        Typed("TypedAtColumn80", 79, "\x1b[?25la"),
        ChangeCase{"HighlightMoved", nullptr,
                   [](Screen& s) {
                       // Both attributes have foreground 15, so only the background is sent: 5
                       // stays 5 and gives 45, PC red 4 becomes ANSI 1 and gives 41. Blanks are
                       // sent too, as their background changes.
                       s.Paint(3, 4, 30, 0x5F);
                       s.Paint(3, 5, 30, 0x4F);
                   },
                   "\x1b[5;4H\x1b[45m 1. Question number 1  \xc3\xa9t\xc3\xa9:   "
                   "\x1b[6;4H\x1b[41m 2. Question number 2  \xc3\xa9t\xc3\xa9:   "},
        ChangeCase{"CursorShownAsUnderline", nullptr, [](Screen& s) { EditAt(s, 34); },
                   "\x1b[11;35H\x1b[?12l\x1b[?25h\x1b[3 q"},
        ChangeCase{"CursorHidden", [](Screen& s) { EditAt(s, 34); }, [](Screen& s) { s.cursorShape = 0x2000; },
                   "\x1b[?25l"},
        ChangeCase{"CursorAsBlock", [](Screen& s) { EditAt(s, 34); }, [](Screen& s) { s.cursorShape = 0x000F; },
                   "\x1b[1 q"},
        CursorMove("CursorOneRight", 34, 35, 10, "\x1b[C"), CursorMove("CursorFewRight", 34, 38, 10, "\x1b[4C"),
        CursorMove("CursorFarRight", 34, 70, 10, "\x1b[36C"), CursorMove("CursorOneLeft", 34, 33, 10, "\b"),
        CursorMove("CursorFewLeft", 34, 31, 10, "\b\b\b"), CursorMove("CursorFarLeft", 70, 36, 10, "\x1b[34D"),
        CursorMove("CursorRowStart", 34, 0, 10, "\r"), CursorMove("CursorRowDown", 34, 34, 11, "\x1b[1B"),
        CursorMove("CursorRowUp", 34, 34, 9, "\x1b[A"), CursorMove("CursorNextRowStart", 34, 2, 11, "\r\n\x1b[2C"),
        CursorMove("CursorFar", 34, 60, 20, "\x1b[21;61H"), CursorMove("CursorHome", 34, 0, 0, "\x1b[H")),
    [](const auto& test) { return std::string(test.param.name); });

// ---- colours and attributes on each kind of terminal ----

ScreenCaps WithColours(int colours) {
    auto caps = ScreenCaps::Xterm256Color();
    caps.colours = colours;
    // A terminal without colours has no strings to set them either. For the other depths the
    // strings stay and only the number of colours changes.
    if (colours == 0) {
        caps.setForeground.clear();
        caps.setBackground.clear();
    }
    return caps;
}

struct PenCase {
    const char* name;
    int colours;
    // The low four bits are the foreground, bits 4 to 6 the background, and the top bit blinks:
    // 0x87 is 0x07 blinking.
    std::uint8_t attribute;
    std::string expected;  // after a blank screen, the cursor at home
};

void PrintTo(const PenCase& c, std::ostream* os) { *os << c.name; }

class Pens : public ::testing::TestWithParam<PenCase> {};

// Drawing the blank screen leaves the pen at 37;40, the look of 0x07, and the cursor at the first
// cell. The expected bytes therefore hold no move and only the differing parts of the pen. With 8
// colours, 0x4F is bold white on red: white is already set, which leaves 1;41.
TEST_P(Pens, SetOnlyWhatDiffers) {
    const auto& c = GetParam();
    ScreenWriter writer(WithColours(c.colours));
    Screen s;
    writer.Update(s.View());
    s.Put(0, 0, "x", c.attribute);
    EXPECT_EQ(Printable(writer.Update(s.View())), Printable(c.expected));
}

// With no colours, a bright foreground turns bold and a coloured ground turns into reverse. The
// highlight 0x4F is also underlined, which tells it from the label 0x5F. Foreground 1 is
// underlined, while 0x02 looks just like 0x07 and needs no sequence.
INSTANTIATE_TEST_SUITE_P(
    Depths, Pens,
    ::testing::Values(PenCase{"Same256", 256, 0x07, "x"}, PenCase{"BrightOn256", 256, 0x4F, "\x1b[97;41mx"},
                      PenCase{"BrightOn16", 16, 0x4F, "\x1b[97;41mx"},
                      PenCase{"BrightOnDirect", pc_ansi::kDirectColour, 0x4F, "\x1b[97;41mx"},
                      PenCase{"BoldFor8", 8, 0x4F, "\x1b[1;41mx"}, PenCase{"BrownOn8", 8, 0x16, "\x1b[33;44mx"},
                      PenCase{"Blink", 256, 0x87, "\x1b[5mx"},
                      PenCase{"NoColoursHighlight", 0, 0x4F, "\x1b[1;4;7mx"},
                      PenCase{"NoColoursLabel", 0, 0x5F, "\x1b[1;7mx"},
                      PenCase{"NoColoursBright", 0, 0x0C, "\x1b[1mx"},
                      PenCase{"NoColoursBlueText", 0, 0x01, "\x1b[4mx"},
                      PenCase{"NoColoursPlain", 0, 0x02, "x"}),
    [](const auto& test) { return std::string(test.param.name); });

// After 'x' the pen is bold, underlined and reversed. For 'y' only the underline goes, and
// \x1b[24m is shorter than a reset followed by bold and reverse. For 'z' everything goes, and
// \x1b[m is shorter than switching off bold and reverse one by one.
TEST(Pens, GoingBackToFewerAttributesTakesTheShorterOfResetAndOff) {
    ScreenWriter writer(WithColours(0));
    Screen s;
    s.Put(0, 0, "x", 0x4F);
    writer.Update(s.View());
    s.Put(1, 0, "y", 0x5F);  // underline off
    s.Put(2, 0, "z", 0x07);  // all off
    EXPECT_EQ(Printable(writer.Update(s.View())), Printable("\x1b[24my\x1b[mz"));
}

// These are the three attributes DrawForm uses. Without colours only bold, underline and reverse
// can keep them apart, so a change to the mapping in PenOf must leave all three pens different.
TEST(Pens, WithoutColoursTheCurrentQuestionStandsOutFromTheOtherLabels) {
    const auto highlight = pc_ansi::PenOf(0x4F, 0, false);
    const auto label = pc_ansi::PenOf(0x5F, 0, false);
    const auto answer = pc_ansi::PenOf(0x07, 0, false);
    EXPECT_NE(highlight, label);
    EXPECT_NE(label, answer);
    EXPECT_NE(highlight, answer);
}

// ---- the terminal's geometry ----

TEST(Geometry, LargerTerminalShowsTheScreenCentredOnBlack) {
    // The spare 20 columns and 6 rows are halved, giving the origin 10,3. Cell 79,24 then lands at
    // row 24 + 3 + 1 = 28 and column 79 + 10 + 1 = 90. The erase runs with the black pen already
    // set, so the margin needs no bytes of its own.
    ScreenWriter writer(ScreenCaps::Xterm256Color());
    writer.Resize(100, 31);
    Screen s;
    s.Put(0, 0, "a", 0x07);
    s.Put(79, 24, "b", 0x07);
    EXPECT_EQ(writer.OriginColumn(), 10);
    EXPECT_EQ(writer.OriginRow(), 3);
    EXPECT_EQ(Printable(writer.Update(s.View())), Printable("\x1b[?25l\x1b[0;37;40m\x1b[H\x1b[2J\x1b[4;11Ha\x1b[28;90Hb"));
}

// vt100's entry pads its moves and attributes: the padding goes, the
// parameters stay to be filled in.
TEST(Geometry, PaddedCapabilitiesKeepTheirParameters) {
    auto caps = ScreenCaps::Xterm256Color();
    // In terminfo's notation %i makes both parameters count from one, so row 5, column 40 comes
    // out as 6;41. The $<5> is a delay for the sender to carry out and must not reach the terminal
    // as text.
    caps.cursorAddress = "\x1b[%i%p1%d;%p2%dH$<5>";
    caps.cursorRight = "\x1b[%p1%dC$<2*/>";
    ScreenWriter writer(caps);
    Screen s;
    writer.Update(s.View());
    s.Put(40, 5, "X", 0x07);
    s.Put(20, 12, "Y", 0x07);
    const auto out = writer.Update(s.View());
    EXPECT_EQ(out.find("$<"), std::string::npos) << Printable(out);
    EXPECT_NE(out.find("\x1b[6;41HX"), std::string::npos) << Printable(out);
    EXPECT_NE(out.find("\x1b[13;21HY"), std::string::npos) << Printable(out);
}

TEST(Geometry, BottomRightCellOfATerminalThatWrapsAtOnceIsPushedIntoPlace) {
    auto caps = ScreenCaps::Xterm256Color();
    // Without this behaviour a character printed in the last column moves the cursor on at once,
    // and in the bottom right cell that scrolls the whole screen up. So 'z' is printed in column
    // 78 and pushed into column 79 by an insertion.
    caps.newlineGlitch = false;
    ScreenWriter writer(caps);
    Screen s;
    writer.Update(s.View());
    s.Put(78, 24, "yz", 0x07);
    // y, then z one to the left, back, a blank inserted before z, y again.
    EXPECT_EQ(Printable(writer.Update(s.View())), Printable("\x1b[25;79Hy\bz\b\x1b[1@y"));
}

TEST(Geometry, BottomRightCellIsLeftWhereNothingCanBeInserted) {
    auto caps = ScreenCaps::Xterm256Color();
    caps.newlineGlitch = false;
    // Both ways of inserting are removed, so no way to fill the cell without scrolling is left.
    // The writer must then send nothing at all, not even a cursor move or a pen.
    caps.insertCharacter.clear();
    caps.enterInsert.clear();
    ScreenWriter writer(caps);
    Screen s;
    writer.Update(s.View());
    s.Put(79, 24, "z", 0x07);
    EXPECT_EQ(writer.Update(s.View()), "");
}

TEST(Geometry, TooSmallTerminalShowsTheNoticeOnceAndTheScreenAfterIt) {
    ScreenWriter writer(ScreenCaps::Xterm256Color());
    // The notice is broken after 29 characters, which leaves the last of the 30 columns free.
    writer.Resize(30, 10);
    Screen s;
    DrawForm(s);
    EXPECT_EQ(Printable(writer.Update(s.View())),
              Printable("\x1b[0;37;40m\x1b[H\x1b[2JPlease enlarge the terminal t\r\no at least 80x24\x1b[?25l"));
    // The notice counts as drawn, so an unchanged screen doesn't send it again.
    EXPECT_EQ(writer.Update(s.View()), "");
    // 80x24 is the smallest size the notice asks for, though the PC screen has 25 rows. The Update
    // after the resize has to clear the notice away and draw the form.
    writer.Resize(80, 24);
    const auto redraw = writer.Update(s.View());
    EXPECT_NE(redraw.find("\x1b[2J"), std::string::npos);
    EXPECT_EQ(redraw.find("Please"), std::string::npos);
}

TEST(Geometry, ResizeRedrawsInFull) {
    ScreenWriter writer(ScreenCaps::Xterm256Color());
    Screen s;
    writer.Update(s.View());
    EXPECT_EQ(writer.Update(s.View()), "");
    // The other tests draw in this size without calling Resize, yet a full redraw is expected. The
    // clear leaves blanks in the look of 0x07, so a blank screen needs nothing after it.
    writer.Resize(80, 25);
    EXPECT_EQ(Printable(writer.Update(s.View())), Printable("\x1b[0;37;40m\x1b[H\x1b[2J"));
}

// ---- glyphs on a terminal that is not UTF-8 ----

ScreenCaps NotUtf8(bool latin1) {
    auto caps = ScreenCaps::Xterm256Color();
    caps.utf8 = false;
    if (latin1) {
        caps.encode = [](char32_t c) -> std::optional<std::string> {
            if (c < 0x100) return std::string(1, static_cast<char>(c));
            return std::nullopt;
        };
    }
    return caps;
}

struct GlyphCase {
    const char* name;
    bool latin1;
    std::uint8_t byte;  // code page 437
    std::string bytes;
    // True when the byte is to be read in the terminal's line drawing set, where 'l' is a corner,
    // 'q' a horizontal line and 'x' a vertical one.
    bool acs;
};

void PrintTo(const GlyphCase& c, std::ostream* os) { *os << c.name; }

class NonUtf8Glyphs : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(NonUtf8Glyphs, LocaleThenLinesThenStandIn) {
    const auto& c = GetParam();
    const auto glyphs = pc_ansi::TerminalGlyphs(&PcGlyphOf, PcCodePageId::k437, NotUtf8(c.latin1));
    EXPECT_EQ(Printable(glyphs[c.byte].bytes), Printable(c.bytes));
    EXPECT_EQ(glyphs[c.byte].acs, c.acs);
}

// The degree sign shows the order of choice: Latin-1 has it as \xb0, while the C locale has to
// take 'f' from the line drawing set. An accented letter isn't in that set, so without Latin-1 it
// becomes '?'. Byte 0x7F is a picture on the PC but DEL to a terminal, so it must never go out as
// it is.
INSTANTIATE_TEST_SUITE_P(
    Locales, NonUtf8Glyphs,
    ::testing::Values(GlyphCase{"AsciiLetter", false, 'A', "A", false},
                      GlyphCase{"DoubleCornerAsLineDrawing", false, 0xC9, "l", true},
                      GlyphCase{"DoubleHorizontal", false, 0xCD, "q", true},
                      GlyphCase{"SingleVertical", false, 0xB3, "x", true},
                      GlyphCase{"ShadeAsCheckerBoard", false, 0xB1, "a", true},
                      GlyphCase{"HalfBlockStandIn", false, 0xDF, "#", false},
                      GlyphCase{"AccentInCLocale", false, 0x82, "?", false},
                      GlyphCase{"AccentInLatin1", true, 0x82, "\xe9", false},
                      GlyphCase{"DegreeInLatin1", true, 0xF8, "\xb0", false},
                      GlyphCase{"DegreeInCLocale", false, 0xF8, "f", true},
                      GlyphCase{"FrameInLatin1StillLineDrawing", true, 0xBA, "x", true},
                      GlyphCase{"SmileyStandIn", true, 0x01, "?", false},
                      GlyphCase{"ArrowStandInWithoutDrawing", true, 0x1D, "-", false},
                      GlyphCase{"HouseIsNeverDel", false, 0x7F, "?", false},
                      GlyphCase{"NulIsBlank", false, 0x00, " ", false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(NonUtf8Glyphs, FramesGoInAndOutOfTheLineDrawingSetOnlyWhereNeeded) {
    ScreenWriter writer(NotUtf8(false));
    Screen s;
    writer.Update(s.View());
    // The line drawing set replaces lower-case letters but not the blank or 'A', so these two go
    // out without leaving it. 'z' would show as another sign there, hence the \x1b(B just before
    // it.
    s.Put(0, 0, "\xC9\xCD A\xCDz", 0x07);
    EXPECT_EQ(Printable(writer.Update(s.View())), Printable("\x1b(0lq Aq\x1b(Bz"));
}

TEST(NonUtf8Glyphs, UnsafeLocaleBytesAreNotSent) {
    auto caps = NotUtf8(false);
    // 0x9b alone is the 8-bit form of ESC [. A terminal that honours it would swallow the text
    // after it as a control sequence, so no entry of the table may hold it, whatever the locale's
    // encoder returns.
    caps.encode = [](char32_t) -> std::optional<std::string> { return std::string("\x9b"); };
    const auto glyphs = pc_ansi::TerminalGlyphs(&PcGlyphOf, PcCodePageId::k437, caps);
    for (const auto& g : glyphs) EXPECT_EQ(g.bytes.find('\x9b'), std::string::npos);
}

// A terminal whose keys came as UTF-8 in a C locale: drawn in UTF-8, though
// the locale knows no widths and no encoding for what lies beyond ASCII.
TEST(Utf8Glyphs, ReplaceTheLocalesOnceTheKeysShowUtf8) {
    // Starts from the Latin-1 encoder on purpose: if WithUtf8Glyphs kept it, 0x82 would come out
    // as \xe9 and not as \xc3\xa9. The width function below would likewise rule out everything
    // beyond ASCII.
    auto caps = NotUtf8(true);
    caps.cellWidth = [](char32_t c) { return c < 0x80 ? 1 : -1; };  // wcwidth in a C locale
    const auto utf8 = pc_ansi::WithUtf8Glyphs(caps);
    EXPECT_TRUE(utf8.utf8);
    struct Glyph {
        std::uint8_t byte;
        std::string_view bytes;
    };
    const auto glyphs = pc_ansi::TerminalGlyphs(&PcGlyphOf, PcCodePageId::k850, utf8);
    for (const auto& [byte, bytes] : std::vector<Glyph>{{0x82, "\xc3\xa9"}, {0xC9, "\xe2\x95\x94"}, {0xB1, "\xe2\x96\x92"}, {'A', "A"}}) {
        EXPECT_EQ(Printable(glyphs[byte].bytes), Printable(std::string(bytes))) << int{byte};
        EXPECT_FALSE(glyphs[byte].acs) << int{byte};
    }
    // The same through the writer: a corner, a line and an accented letter go out as plain UTF-8,
    // with no switch to the line drawing set.
    ScreenWriter writer(utf8);
    Screen s;
    writer.Update(s.View());
    s.Put(0, 0, "\xC9\xCD\x82", 0x07);
    EXPECT_EQ(Printable(writer.Update(s.View())), Printable("\xe2\x95\x94\xe2\x95\x90\xc3\xa9"));
}

// What others wrote to the terminal (a message, its colours, a hidden
// cursor) is gone after a repaint: every cell and the cursor drawn anew.
TEST(Repaint, DrawsEveryCellAndTheCursorOverWhatOthersWrote) {
    const auto caps = ScreenCaps::Xterm256Color();
    ScreenWriter writer(caps);
    vt::Options options;
    // The model must wrap and erase just as the capabilities tell the writer, or the pictures
    // would differ although the bytes are right.
    options.autoMargins = caps.autoMargins;
    options.newlineGlitch = caps.newlineGlitch;
    options.backColourErase = caps.backColourErase;
    // A line feed in the model also goes to column 0, as it does behind a tty that translates
    // newlines. A writer that relied on it to keep the column would be caught.
    options.newlineAddsReturn = true;
    vt::Terminal terminal(options);
    Screen s;
    DrawForm(s);
    s.cursorColumn = 14;
    s.cursorRow = 8;
    // The cursor is made visible so that ExpectShows also checks its position, which the foreign
    // text below changes and hides.
    s.cursorShape = 0x0607;
    terminal.Feed(writer.Update(s.View()));
    ExpectShows(terminal, s, caps.colours, 80, 25, writer, "before");
    terminal.Feed("\x1b[1;31;44m\r\n\r\nBroadcast message from the night shift\r\n\x1b[?25l\x1b[3;9Htape drive free");
    EXPECT_EQ(writer.Update(s.View()), "") << "only changes are sent until told";
    // The writer knows only its own output and can't notice the foreign text. After this call the
    // next Update may assume nothing about cells, pen or cursor.
    writer.Invalidate();
    terminal.Feed(writer.Update(s.View()));
    ExpectShows(terminal, s, caps.colours, 80, 25, writer, "after the repaint");
}

// ---- giving back, and nothing that makes the terminal answer ----

TEST(Leaving, GivesDefaultAttributesAVisibleCursorAndTheUsersStyle) {
    ScreenWriter writer(ScreenCaps::Xterm256Color());
    Screen s;
    // A visible cursor makes Update send a style, and only then does Leave owe the closing \x1b[0
    // q. The \x1b(B and \x1b[m before it restore the ASCII set and the default attributes.
    EditAt(s, 3);
    writer.Update(s.View());
    EXPECT_EQ(Printable(writer.Leave()), Printable("\x1b(B\x1b[m\x1b[?12l\x1b[?25h\x1b[0 q"));
    // Afterwards all is drawn anew.
    EXPECT_NE(writer.Update(s.View()).find("\x1b[2J"), std::string::npos);
}

TEST(Leaving, WithoutAStyleSentTheStyleIsLeftAlone) {
    ScreenWriter writer(ScreenCaps::Xterm256Color());
    // The cursor of a new Screen is hidden, so Update has no reason to send a style and Leave none
    // to reset it.
    Screen s;
    writer.Update(s.View());
    EXPECT_EQ(Printable(writer.Leave()), Printable("\x1b(B\x1b[m\x1b[?12l\x1b[?25h"));
}

TEST(Queries, AreRecognised) {
    // A terminal's answer arrives as if it had been typed, so a query in the output would put
    // stray characters into the program's input. The list includes control sequences, longer
    // strings such as \x1b]10;?\x07, and the single byte 0x05.
    for (const char* query : {"\x1b[6n", "\x1b[c", "\x1b[>c", "\x1b[0c", "\x1bZ", "\x05", "\x1b]10;?\x07", "\x1bP$qm\x1b\\",
                              "\x1b[?1$p", "\x1b[14t", "\x1b[>q", "\x1b[?u", "\x1b[x"}) {
        EXPECT_TRUE(pc_ansi::AsksForAnswer(query)) << Printable(query);
    }
    // These end like queries but ask nothing, so the final letter alone can't decide: \x1b[23;0;0t
    // restores a title where \x1b[14t reports a size, and \x1b[3 q sets a style where \x1b[>q asks
    // for a version.
    for (const char* plain : {"\x1b[?25l\x1b[?1c", "\x1b[3 q", "\x1b[23;0;0t", "\x1b[31m", "\x1b(0", "\x1b[2J"}) {
        EXPECT_FALSE(pc_ansi::AsksForAnswer(plain)) << Printable(plain);
    }
}

TEST(Queries, ACapabilityThatAsksIsNeverSent) {
    auto caps = ScreenCaps::Xterm256Color();
    caps.setCursorStyle = "\x1b[%p1%d q\x1b[6n";
    caps.showCursor = "\x1b[?25h\x1b[c";
    ScreenWriter writer(caps);
    Screen s;
    // With a visible cursor Update has a use for both altered strings, and Leave shows the cursor
    // as well. A hidden one would leave the style untested.
    EditAt(s, 3);
    auto bytes = writer.Update(s.View());
    bytes += writer.Leave();
    EXPECT_FALSE(pc_ansi::AsksForAnswer(bytes)) << Printable(bytes);
}

// ---- long runs of random changes through a model terminal ----

struct Variant {
    const char* name;
    // Applied to the xterm capabilities before the writer is built. It is called without a check,
    // so a variant that changes nothing still passes an empty lambda.
    std::function<void(ScreenCaps&)> adjust;
    int columns;
    int rows;
};

void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

class RandomChanges : public ::testing::TestWithParam<Variant> {};

// Each step makes one change and compares the whole terminal, not just the changed cells. Writer,
// terminal and screen live through all 300 steps, so a wrong idea the writer has of pen or cursor
// shows up in a later step.
TEST_P(RandomChanges, LeaveExactlyTheScreen) {
    const auto& v = GetParam();
    auto caps = ScreenCaps::Xterm256Color();
    v.adjust(caps);
    ScreenWriter writer(caps);
    writer.Resize(v.columns, v.rows);
    vt::Options options;
    options.columns = v.columns;
    options.rows = v.rows;
    options.autoMargins = caps.autoMargins;
    options.newlineGlitch = caps.newlineGlitch;
    options.backColourErase = caps.backColourErase;
    options.newlineAddsReturn = true;
    vt::Terminal terminal(options);
    // Where the writer leaves a cell alone, the model cannot show it.
    const bool bottomRightLeft = caps.autoMargins && !caps.newlineGlitch && caps.insertCharacter.empty() &&
                                 caps.insertCharacter1.empty() && caps.enterInsert.empty();

    // The seed is fixed and the standard defines mt19937's output, so a failing step can be
    // repeated. Plain remainder is used because the library's distributions may differ between
    // implementations. Adding or removing a pick changes all steps after it.
    std::mt19937 random(1234);
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    Screen s;
    DrawForm(s);
    static constexpr std::uint8_t kAttributes[] = {0x07, 0x1F, 0x4F, 0x5F, 0x70, 0x0C, 0x8E, 0x10, 0x01, 0x3B};
    for (int step = 0; step < 300; ++step) {
        switch (pick(6)) {
            case 0: {  // a typed character, the cursor following
                // Stops at column 78, so the cursor after the letter is still on the screen, in
                // column 79 at most.
                const int column = pick(79);
                const int row = pick(25);
                s.Put(column, row, std::string(1, static_cast<char>('a' + pick(26))), 0x07);
                s.cursorColumn = static_cast<std::uint8_t>(column + 1);
                s.cursorRow = static_cast<std::uint8_t>(row);
                s.cursorShape = pick(2) == 0 ? 0x0607 : 0x000F;
                break;
            }
            case 1: {  // a run of cells in one attribute
                const int column = pick(80);
                const int row = pick(25);
                // Between one cell and the rest of the row: from column 79 the count can only be
                // 1. Paint itself doesn't stop at the row's end.
                const int count = 1 + pick(80 - column);
                s.Paint(column, row, count, kAttributes[pick(10)]);
                break;
            }
            case 2: {  // any bytes at all
                for (int k = 0; k < 1 + pick(40); ++k) {
                    // Even offsets from 0 to 3998, one for each cell, so characters and attributes
                    // take any value, NUL and control codes included.
                    const auto at = static_cast<std::size_t>(pick(2000) * 2);
                    s.text[at] = static_cast<std::uint8_t>(pick(256));
                    s.text[at + 1] = static_cast<std::uint8_t>(pick(256));
                }
                break;
            }
            case 3:  // the cursor moves or hides
                s.cursorColumn = static_cast<std::uint8_t>(pick(81));
                // Row 25 lies just below the screen, and the cursor must then be hidden whatever
                // its shape.
                s.cursorRow = static_cast<std::uint8_t>(pick(26));
                s.cursorShape = pick(3) == 0 ? 0x2000 : 0x0607;
                break;
            // No byte of the screen changes here, yet cells whose character differs between the
            // two code pages have to be redrawn.
            case 4: s.codePage = pick(2) == 0 ? PcCodePageId::k437 : PcCodePageId::k850; break;
            default: DrawForm(s, pick(2) == 0 ? ' ' : '\xB1'); break;
        }
        // The writer never fills this cell on such a terminal, so the screen is given the blank
        // that the clear left there. With 24 rows the last one shown is row 23.
        if (bottomRightLeft) s.Put(79, v.rows == 24 ? 23 : 24, " ", 0x07);
        terminal.Feed(writer.Update(s.View()));
        const auto context = std::string(v.name) + " step " + std::to_string(step);
        // ExpectShows compares Unicode characters, but without UTF-8 the terminal holds single
        // bytes whose meaning depends on the character set. The other branch therefore checks byte
        // and set, and takes the picture to start at the terminal's first cell.
        if (caps.utf8) {
            ExpectShows(terminal, s, caps.colours, v.columns, v.rows, writer, context);
        } else {
            // Each cell shows the byte the glyph table gives, in its set.
            const auto glyphs = pc_ansi::TerminalGlyphs(&PcGlyphOf, s.codePage, caps);
            for (int row = 0; row < 25 && !::testing::Test::HasFailure(); ++row) {
                for (int column = 0; column < 80; ++column) {
                    const auto& want = glyphs[s.Character(column, row)];
                    const auto& got = terminal.At(column, row);
                    EXPECT_EQ(got.glyph, static_cast<char32_t>(static_cast<unsigned char>(want.bytes[0])))
                        << context << " cell " << column << "," << row;
                    // A neutral glyph looks the same in both sets, so the writer may send it in
                    // whichever is active, as with the blank and 'A' in the frame test.
                    if (!want.neutral) {
                        EXPECT_EQ(got.lineDrawing, want.acs) << context << " cell " << column << "," << row;
                    }
                }
            }
            EXPECT_TRUE(terminal.Faults().empty()) << context;
        }
        // A wrong cell usually stays wrong, so going on would only repeat the same report.
        if (::testing::Test::HasFailure()) break;
    }
    // Whatever the last step left behind, the terminal must end with a visible cursor and outside
    // the line drawing set.
    terminal.Feed(writer.Leave());
    EXPECT_TRUE(terminal.CursorVisible());
    EXPECT_FALSE(terminal.LineDrawing());
}

// Each variant takes one ability away or changes the size. At 80x24 the PC's last row isn't shown,
// and 103 columns leave an odd margin of 23. Without background colour erase, a clear can't be
// relied on to blacken the margin.
INSTANTIATE_TEST_SUITE_P(
    Terminals, RandomChanges,
    ::testing::Values(
        Variant{"Xterm", [](ScreenCaps&) {}, 80, 25},
        Variant{"Xterm80x24", [](ScreenCaps&) {}, 80, 24},
        Variant{"Centred", [](ScreenCaps&) {}, 103, 31},
        Variant{"EightColours", [](ScreenCaps& c) { c.colours = 8; }, 80, 25},
        Variant{"SixteenColours", [](ScreenCaps& c) { c.colours = 16; }, 80, 25},
        Variant{"NoColours",
                [](ScreenCaps& c) {
                    c.colours = 0;
                    c.setForeground.clear();
                    c.setBackground.clear();
                },
                80, 25},
        Variant{"NoBackColourErase", [](ScreenCaps& c) { c.backColourErase = false; }, 90, 27},
        Variant{"WrapsAtOnce", [](ScreenCaps& c) { c.newlineGlitch = false; }, 80, 25},
        Variant{"WrapsAtOnceNoInsert",
                [](ScreenCaps& c) {
                    // With wrapping at once and no insertion, the run sets bottomRightLeft and
                    // keeps the last cell blank.
                    c.newlineGlitch = false;
                    c.insertCharacter.clear();
                    c.enterInsert.clear();
                },
                80, 25},
        Variant{"NoAutoMargins", [](ScreenCaps& c) { c.autoMargins = false; }, 80, 25},
        Variant{"PlainAnsiNoRelativeMoves",
                [](ScreenCaps& c) {
                    // Every string for moving the cursor is emptied, and the picture must still
                    // come out right.
                    c.cursorAddress.clear();
                    c.cursorRight.clear();
                    c.cursorLeft.clear();
                    c.cursorUp.clear();
                    c.cursorDown.clear();
                    c.columnAddress.clear();
                    c.rowAddress.clear();
                    c.repeatCharacter.clear();
                },
                80, 25},
        Variant{"TerminfoAttributes",
                [](ScreenCaps& c) {
                    // The reset in the middle wipes any colours set before it, so the picture is
                    // right only if the writer allows for that when it sends the string.
                    c.bold = "\x1b[1m\x1b[m\x1b[1m";  // not the plain ECMA-48 form: sent as given
                }, 80, 25},
        Variant{"NotUtf8", [](ScreenCaps& c) { c.utf8 = false; }, 80, 25}),
    [](const auto& test) { return std::string(test.param.name); });
}  // namespace
