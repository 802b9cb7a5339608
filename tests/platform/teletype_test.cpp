// Standard output on the text screen as DOS's teletype put it there.
#include "platform/teletype.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

namespace {

using Text = std::array<std::uint8_t, PC_TEXT_MEMORY_SIZE>;

// A screen whose rows are filled with their row letter ('a' for row 0) in
// attribute 10h + row, so that scrolling and kept attributes show.
Text Lettered() {
    // Cells are two bytes, the character first and its attribute second, so the loop counts cells
    // and doubles the index. Cell 165 is in row 165 / 80 = 2 and gets 'c' with attribute 12h.
    Text text{};
    for (std::size_t cell = 0; cell < text.size() / 2; ++cell) {
        const auto row = static_cast<std::uint8_t>(cell / 80);
        text[cell * 2] = static_cast<std::uint8_t>('a' + row);
        text[cell * 2 + 1] = static_cast<std::uint8_t>(0x10 + row);
    }
    return text;
}

// Collects character bytes only, skipping attributes. Nothing stops at the row's end: a count
// reaching past column 79 reads on into the next row.
std::string Row(const Text& text, int row, int from = 0, int count = 80) {
    std::string out;
    for (int column = from; column < from + count; ++column) {
        out += static_cast<char>(text[static_cast<std::size_t>(row * 80 + column) * 2]);
    }
    return out;
}

// Takes the column before the row, the other way round from Row. Column 10 of row 24 is byte (24 *
// 80 + 10) * 2 + 1 = 3861.
std::uint8_t Attribute(const Text& text, int column, int row) {
    return text[static_cast<std::size_t>(row * 80 + column) * 2 + 1];
}

struct WriteCase {
    const char* what;
    std::uint8_t column, row;  // the cursor before
    std::string written;
    int checkRow;  // after
    int checkFrom;
    // Its length also sets how many cells are compared, so a trailing row letter proves that the
    // write stopped there.
    std::string expected;
    std::uint8_t endColumn, endRow;
};

// Literals such as "\x82" "a" are split because a hex escape would otherwise take the following
// 'a' as another digit. In the TAB case the cursor goes from column 2 to 8, blanking six cells,
// and T leaves it at 9. In the wrapping case x and y fill columns 78 and 79 of row 1, and z opens
// row 2.
const WriteCase kWrites[] = {
    {"plain text at the cursor", 3, 2, "Bye", 2, 0, "cccByecc", 6, 2},
    {"LF is a new line", 5, 0, "ab\nxy", 1, 0, "xybbb", 2, 1},
    {"CR goes back to the start", 5, 0, "ab\rX", 0, 0, "XaaaaabZ", 1, 0},
    {"BS steps back, not past the start", 1, 4, "\b\bQ", 4, 0, "Qeee", 1, 4},
    {"TAB to the next stop of eight", 2, 3, "\tT", 3, 0, "dd      Td", 9, 3},
    {"BEL shows nothing", 0, 0, "\aZ", 0, 0, "Za", 1, 0},
    {"the end of a row wraps", 78, 1, "xyz", 2, 0, "zc", 1, 2},
    {"UTF-8 becomes the code page's byte", 0, 0, "\xc3\xa9", 0, 0, "\x82" "a", 1, 0},
    {"a character the code page lacks is '?'", 0, 0, "\xe2\x82\xac", 0, 0, "?a", 1, 0},
    {"a byte that is no UTF-8 goes in as it is", 0, 0, "\x82z", 0, 0, "\x82za", 2, 0},
    {"a code page byte near the end is not held back", 0, 0, "Gru\xe1\n", 0, 0, "Gru\xe1" "a", 0, 1},
    // Refused as the keyboard refuses them: each byte goes in as it is.
    {"an overlong form is no character", 0, 0, "\xe0\x81\x81", 0, 0, "\xe0\x81\x81" "a", 3, 0},
    {"an overlong two byte form is no character", 0, 0, "\xc1\x81", 0, 0, "\xc1\x81" "a", 2, 0},
    {"an overlong four byte form is no character", 0, 0, "\xf0\x8f\xbf\xbf", 0, 0, "\xf0\x8f\xbf\xbf" "a", 4, 0},
    {"a surrogate is no character", 0, 0, "\xed\xa0\x80", 0, 0, "\xed\xa0\x80" "a", 3, 0},
    {"a value past U+10FFFF is no character", 0, 0, "\xf4\x90\x80\x80", 0, 0, "\xf4\x90\x80\x80" "a", 4, 0},
    {"the largest value is a character", 0, 0, "\xf4\x8f\xbf\xbf", 0, 0, "?a", 1, 0},
    {"the smallest three byte value is a character", 0, 0, "\xe0\xa0\x80", 0, 0, "?a", 1, 0},
};

class TeletypeWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(TeletypeWrite, PutsTextAsDosDid) {
    const auto& c = GetParam();
    auto text = Lettered();
    // Rows 0 and 1 start with a mark, to see a CR land.
    text[10] = 'b';
    // Byte 14 is the character of cell 7 in row 0. In the CR case "ab" lands in cells 5 and 6 and
    // X in cell 0, so Z must still follow the b. The other cases that check row 0 compare at most
    // its first five cells and never meet the marks.
    text[14] = 'Z';
    pc_detail::Teletype teletype;
    pc_detail::Teletype::Cursor cursor{c.column, c.row};
    teletype.Write(text, cursor, PcCodePageId::k437, c.written);
    EXPECT_EQ(Row(text, c.checkRow, c.checkFrom, static_cast<int>(c.expected.size())), c.expected);
    EXPECT_EQ(cursor.column, c.endColumn);
    EXPECT_EQ(cursor.row, c.endRow);
}

// GoogleTest wants unique names without spaces or punctuation, so only letters and digits are
// kept: "LF is a new line" becomes LFisanewline. Descriptions that differ only in punctuation
// would clash.
INSTANTIATE_TEST_SUITE_P(Cases, TeletypeWrite, ::testing::ValuesIn(kWrites), [](const auto& param) {
    std::string name;
    for (const char* c = param.param.what; *c; ++c) {
        // The cast matters because isalnum is undefined for negative values other than EOF, which
        // a signed char can hold.
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    }
    return name;
});

TEST(Teletype, KeepsTheAttributeOfEachCell) {
    auto text = Lettered();
    pc_detail::Teletype teletype;
    pc_detail::Teletype::Cursor cursor{0, 7};
    teletype.Write(text, cursor, PcCodePageId::k437, "Hi");
    // Row 7 was filled with 10h + 7 = 17h, so a write that set an attribute of its own would show
    // here.
    EXPECT_EQ(Attribute(text, 0, 7), 0x17);
    EXPECT_EQ(Attribute(text, 1, 7), 0x17);
}

TEST(Teletype, ScrollsUpAtTheFootInTheAttributeOfTheCursorsCell) {
    auto text = Lettered();
    pc_detail::Teletype teletype;
    pc_detail::Teletype::Cursor cursor{2, 24};
    teletype.Write(text, cursor, PcCodePageId::k437, "\nend");
    EXPECT_EQ(Row(text, 0, 0, 3), "bbb");    // row 0 scrolled away
    EXPECT_EQ(Row(text, 23, 0, 3), "yyy");   // the old foot one up
    EXPECT_EQ(Row(text, 24, 0, 5), "end  "); // a blank foot row
    // Column 10 lies beyond "end", so this cell was filled by the scroll alone and shows which
    // attribute the blank row took.
    EXPECT_EQ(Attribute(text, 10, 24), 0x10 + 24);
    EXPECT_EQ(cursor.column, 3);
    EXPECT_EQ(cursor.row, 24);
}

TEST(Teletype, ACharacterCutOffAtTheEndOfOneWriteEndsInTheNext) {
    auto text = Lettered();
    // One object must serve both writes, since it carries the unfinished C3h from the first to the
    // second; the cursor stays put until the character is complete.
    pc_detail::Teletype teletype;
    pc_detail::Teletype::Cursor cursor{0, 0};
    teletype.Write(text, cursor, PcCodePageId::k850, "\xc3");
    EXPECT_EQ(cursor.column, 0);
    teletype.Write(text, cursor, PcCodePageId::k850, "\xb8!");  // U+00F8, 9Bh in code page 850
    EXPECT_EQ(Row(text, 0, 0, 3), "\x9b!a");
}

TEST(Teletype, ACursorOffTheScreenStartsAtItsEdge) {
    auto text = Lettered();
    pc_detail::Teletype teletype;
    // Column 200 is taken as 79 and row 90 as 24.
    pc_detail::Teletype::Cursor cursor{200, 90};
    teletype.Write(text, cursor, PcCodePageId::k437, "Q");
    // Written in the last cell, which then wraps and scrolls the screen up.
    EXPECT_EQ(Row(text, 23, 0, 1), "y");
    EXPECT_EQ(Row(text, 23, 79, 1), "Q");
    EXPECT_EQ(cursor.column, 0);
    EXPECT_EQ(cursor.row, 24);
}

// The screen as lines for a terminal: rows written into a blank screen.
struct LinesCase {
    const char* what;
    std::vector<std::pair<int, std::string>> rows;  // row, bytes from column 0
    bool utf8;
    std::string expected;
};

// Each row that is kept ends in CR LF. With text in rows 0 and 3, rows 1 and 2 give a bare CR LF
// each and the rows below 3 give nothing.
const LinesCase kLines[] = {
    {"a blank screen leaves nothing", {}, true, ""},
    {"blanks after the last glyph go", {{0, "Bye   "}}, true, "Bye\r\n"},
    {"blank rows between stay, those at the foot go", {{0, "one"}, {3, "four"}}, true, "one\r\n\r\n\r\nfour\r\n"},
    {"blanks before a glyph stay", {{1, "  in"}}, true, "\r\n  in\r\n"},
    {"a code page glyph in UTF-8", {{0, "Caf\x82"}}, true, "Caf\xc3\xa9\r\n"},
    {"a code page glyph is '?' without UTF-8", {{0, "Caf\x82"}}, false, "Caf?\r\n"},
};

class ScreenLines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(ScreenLines, AreWhatTheTerminalKeeps) {
    const auto& c = GetParam();
    Text text{};
    // Here the index counts bytes, two to a cell. The zeroed array has to be filled with spaces
    // first, as the cases are about blanks and not zero bytes.
    for (std::size_t cell = 0; cell < text.size(); cell += 2) {
        text[cell] = ' ';
        text[cell + 1] = 0x07;
    }
    for (const auto& [row, bytes] : c.rows) {
        for (std::size_t column = 0; column < bytes.size(); ++column) {
            // Only the character is replaced and 07h stays. Bytes beyond column 79 would run into
            // the next row.
            text[(static_cast<std::size_t>(row) * 80 + column) * 2] = static_cast<std::uint8_t>(bytes[column]);
        }
    }
    EXPECT_EQ(pc_detail::ScreenAsLines(text, PcCodePageId::k437, c.utf8), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenLines, ::testing::ValuesIn(kLines), [](const auto& param) {
    std::string name;
    for (const char* c = param.param.what; *c; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    }
    return name;
});

}  // namespace
