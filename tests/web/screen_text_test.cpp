// The text screen as the page's readable copy gets it.
#include "platform/web/screen_text.h"

#include <gtest/gtest.h>

namespace {

// Checks how a text frame is turned into readable characters, colours and a cursor, and how much
// room is left at that cursor. OneCell fills just the first cell, a character byte followed by its
// attribute byte, for the table of single-cell cases run through ScreenTextOf. The other tests
// fill frames themselves to check cell positions, cursor visibility and the width that
// RoomAtCursor finds from the colours.
pc_detail::TextFrame OneCell(std::uint8_t byte, std::uint8_t attribute, bool blink, PcCodePageId codePage) {
    pc_detail::TextFrame frame;
    frame.cells[0] = byte;
    frame.cells[1] = attribute;
    frame.blink = blink;
    frame.codePage = codePage;
    return frame;
}

TEST(ScreenText, EachCellAsItReads) {
    struct Case {
        const char* what;
        std::uint8_t byte, attribute;
        bool blink;
        PcCodePageId codePage;
        char16_t glyph;
        std::uint8_t colour;
    };
    // With blinking on, bit 7 of the attribute is dropped from the colour, so 0x8C reads as 0x0C;
    // with it off, 0x8C stays whole. Byte 0xF5 is listed under both code pages because its glyph
    // depends on the page.
    const Case cases[] = {
        {"a letter in its colours", 'Q', 0x4F, true, PcCodePageId::k850, u'Q', 0x4F},
        {"an accent by the code page", 0x82, 0x07, true, PcCodePageId::k850, u'\u00e9', 0x07},
        {"a byte the two code pages draw apart, 850", 0xF5, 0x07, true, PcCodePageId::k850, u'\u00a7', 0x07},
        {"a byte the two code pages draw apart, 437", 0xF5, 0x07, true, PcCodePageId::k437, u'\u2321', 0x07},
        {"byte 0 reads as a blank", 0x00, 0x07, true, PcCodePageId::k850, u' ', 0x07},
        {"a control byte's symbol reads as a blank", 0x01, 0x07, true, PcCodePageId::k850, u' ', 0x07},
        {"blinking is no colour", 'x', 0x8C, true, PcCodePageId::k850, u'x', 0x0C},
        {"without blinking bit 7 is the bright background", 'x', 0x8C, false, PcCodePageId::k850, u'x', 0x8C},
    };
    for (const auto& c : cases) {
        const ScreenText text = ScreenTextOf(OneCell(c.byte, c.attribute, c.blink, c.codePage));
        EXPECT_EQ(text.glyphs[0], c.glyph) << c.what;
        EXPECT_EQ(text.colours[0], c.colour) << c.what;
    }
}

TEST(ScreenText, RowsInOrderAndTheCursor) {
    pc_detail::TextFrame frame;
    // Cells run row by row, 80 to a row and two bytes each: this is cell 239, whose character byte
    // is at 478.
    frame.cells[(2 * 80 + 79) * 2] = 'z';  // the last cell of row 2
    frame.cursorColumn = 5;
    frame.cursorRow = 3;
    frame.cursorShape = 0x0607;
    ScreenText text = ScreenTextOf(frame);
    EXPECT_EQ(text.glyphs[2 * 80 + 79], u'z');
    EXPECT_EQ(text.cursorColumn, 5);
    EXPECT_EQ(text.cursorRow, 3);
    EXPECT_TRUE(text.cursorShown);
    frame.cursorShape = 0x2607;  // bit 13 hides it
    EXPECT_FALSE(ScreenTextOf(frame).cursorShown);
}

}  // namespace

namespace {

TEST(ScreenText, RoomAtTheCursorIsItsColoursRun) {
    struct Case {
        const char* what;
        std::uint8_t areaStart, areaEnd;  // the answer's area, columns [start, end)
        std::uint8_t cursorColumn;
        std::size_t room;
    };
    // The room is counted from the cursor, its own cell included, to the end of the area: 45 - 24
    // = 21 for the half-typed answer, and 1 on the last cell.
    const Case cases[] = {
        {"an empty answer", 14, 45, 14, 31},
        {"an answer half typed", 14, 45, 24, 21},
        {"a full answer: its last cell", 18, 20, 19, 1},
        {"an area to the row's end", 48, 80, 60, 20},
    };
    for (const auto& c : cases) {
        pc_detail::TextFrame frame;
        // Gives every cell another attribute first, so that the answer's area stands out as a run
        // of its own.
        for (std::size_t cell = 0; cell < 80 * 25; ++cell) frame.cells[cell * 2 + 1] = 0x1F;  // blue
        // Sets only attribute bytes, in row 8: column 14 is cell 654, with its attribute at 1309.
        // No characters are written, so the expected room has to come from the colours and the
        // cursor.
        for (std::size_t column = c.areaStart; column < c.areaEnd; ++column) frame.cells[(8 * 80 + column) * 2 + 1] = 0x07;
        frame.cursorRow = 8;
        frame.cursorColumn = c.cursorColumn;
        EXPECT_EQ(RoomAtCursor(frame), c.room) << c.what;
    }
}

}  // namespace
