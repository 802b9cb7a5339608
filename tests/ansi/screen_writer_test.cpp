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
    std::string expected;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class SmallChanges : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(SmallChanges, SendTheFewestBytes) {
    const auto& c = GetParam();
    ScreenWriter writer(ScreenCaps::Xterm256Color());
    Screen s;
    ansi_test::DrawForm(s);
    writer.Update(s.View());
    if (c.before) {
        c.before(s);
        writer.Update(s.View());
    }
    c.change(s);
    const auto bytes = writer.Update(s.View());
    EXPECT_EQ(Printable(bytes), Printable(c.expected));
}

void Type(Screen& s, int column, char letter) {
    s.Put(column, 10, std::string(1, letter), 0x07);
    s.cursorColumn = static_cast<std::uint8_t>(column + 1);
}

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
                EditAt(s, column - 1);
                if (column > 0) Type(s, column - 1, 'z');
            },
            [column](Screen& s) { Type(s, column, 'a'); }, std::move(expected)};
}

ChangeCase CursorMove(const char* name, int fromColumn, int toColumn, int toRow, std::string expected) {
    return {name, [fromColumn](Screen& s) { EditAt(s, fromColumn); },
            [toColumn, toRow](Screen& s) {
                s.cursorColumn = static_cast<std::uint8_t>(toColumn);
                s.cursorRow = static_cast<std::uint8_t>(toRow);
            },
            std::move(expected)};
}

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

}  // namespace
