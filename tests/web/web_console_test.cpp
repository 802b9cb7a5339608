// What a program prints after giving the display back, on the text screen.
#include "platform/web/web_console.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A cell is two bytes, the character and then its attribute, so column c of a row is at (row * 80
// + c) * 2. Trailing blanks are cut; on a row of blanks alone find_last_not_of gives npos, npos +
// 1 is 0, and the text comes back empty.
std::string Row(const pc_detail::TextFrame& screen, int row) {
    std::string text;
    for (int column = 0; column < 80; ++column) text += static_cast<char>(screen.cells[(row * 80 + column) * 2]);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The cursor goes in unchecked, so a case can start it on row 200, below the screen.
pc_detail::TextFrame Blank(std::uint8_t column, std::uint8_t row) {
    pc_detail::TextFrame screen;
    for (std::size_t i = 0; i < screen.cells.size(); i += 2) {
        screen.cells[i] = ' ';
        screen.cells[i + 1] = 0x07;
    }
    screen.cursorColumn = column;
    screen.cursorRow = row;
    return screen;
}

TEST(WebConsole, PrintsAsDosDid) {
    struct Case {
        const char* what;
        std::uint8_t column, row;
        std::string bytes;
        int checkedRow;
        std::string rowText;
        std::uint8_t endColumn, endRow;
    };
    const std::string eighty(80, 'x');
    // With 80 x's and a z from row 24, the x's end up on row 23 and the z begins row 24, which
    // leaves the cursor at column 1.
    const Case cases[] = {
        {"text at the cursor", 4, 2, "Thanks", 2, "    Thanks", 10, 2},
        {"a newline goes to the next row's start", 0, 2, "one\ntwo", 3, "two", 3, 3},
        {"a carriage return to this row's start", 0, 5, "abcdef\rXY", 5, "XYcdef", 2, 5},
        {"the 80th column wraps", 0, 7, eighty + "y", 8, "y", 1, 8},
        {"a newline on the last row scrolls", 0, 24, "last\nnext", 23, "last", 4, 24},
        {"wrapping on the last row scrolls", 0, 24, eighty + "z", 24, "z", 1, 24},
        {"a cursor past the screen starts on the last row", 0, 200, "here", 24, "here", 4, 24},
    };
    for (const auto& c : cases) {
        auto screen = Blank(c.column, c.row);
        WebConsolePrint(screen, c.bytes);
        EXPECT_EQ(Row(screen, c.checkedRow), c.rowText) << c.what;
        EXPECT_EQ(screen.cursorColumn, c.endColumn) << c.what;
        EXPECT_EQ(screen.cursorRow, c.endRow) << c.what;
    }
}

// From row 23 the first newline only reaches row 24; the second scrolls once, so "first" ends on
// row 22.
TEST(WebConsole, ScrollingKeepsTheRowsAboveAndClearsTheLast) {
    auto screen = Blank(0, 23);
    WebConsolePrint(screen, "first\nsecond\nthird");
    EXPECT_EQ(Row(screen, 22), "first");
    EXPECT_EQ(Row(screen, 23), "second");
    EXPECT_EQ(Row(screen, 24), "third");
    // Column 10 is past the five letters of "third", so this is the attribute of a cell the scroll
    // had to clear.
    EXPECT_EQ(screen.cells[24 * 160 + 2 * 10 + 1], 0x07);
}

}  // namespace
