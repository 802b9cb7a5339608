/*
 * Checks how printed text becomes character and attribute bytes, and how the writing position
 * moves while it does. Colour, position and output target are shared library state: a test sets
 * them, prints, then reads back the cells or the position. The hardware cursor is separate from
 * the writing position and is checked on its own.
 */
#include "support/textpage_fixture.h"

namespace {

class Writer : public TextPageTest {
protected:
    void SetUp() override {
        // The base class resets the library, so it has to run before KQ_InitScreen points the
        // output at the screen.
        TextPageTest::SetUp();
        KQ_InitScreen();
    }
};

// The colours as passed in, the values the library keeps for them, and the attribute byte that a
// printed cell gets.
struct ColourCase {
    std::int16_t foreground, background;
    std::int16_t storedForeground, storedBackground;
    std::uint8_t attribute;
};

class WriterColours : public Writer, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(WriterColours, ColourPairGivesItsAttribute) {
    const auto& c = GetParam();
    KQ_SetColor(c.foreground, c.background);
    EXPECT_EQ(KQ_Foreground, c.storedForeground);
    EXPECT_EQ(KQ_Background, c.storedBackground);
    KQ_GotoXY(0, 0);
    KQ_Print("x");
    EXPECT_EQ(AttrAt(0, 0), c.attribute);
}

// Where the foreground is above 15, 16 comes off it and 8 goes onto the background: 30 on 1 is
// kept as 14 on 9, giving 9 * 16 + 14 = 9Eh. The attribute keeps only the low byte: 20 on 9
// becomes 4 on 17, and 17 * 16 + 4 = 114h is written as 14h.
INSTANTIATE_TEST_SUITE_P(Table, WriterColours,
                         ::testing::Values(ColourCase{7, 0, 7, 0, 0x07}, ColourCase{12, 0, 12, 0, 0x0C},
                                           ColourCase{15, 4, 15, 4, 0x4F}, ColourCase{30, 1, 14, 9, 0x9E},
                                           ColourCase{16, 0, 0, 8, 0x80}, ColourCase{7, 8, 7, 8, 0x87},
                                           ColourCase{20, 9, 4, 17, 0x14}),
                         [](const auto& each) {
                             return "Colour" + std::to_string(each.param.foreground) + "On" +
                                    std::to_string(each.param.background);
                         });

TEST_F(Writer, LineFeedStartsTheNextRow) {
    KQ_SetColor(7, 0);
    KQ_GotoXY(5, 3);
    KQ_Print("A\nB");
    EXPECT_EQ(CharAt(5, 3), 'A');
    EXPECT_EQ(CharAt(0, 4), 'B');
    EXPECT_EQ(KQ_Column, 1);
    EXPECT_EQ(KQ_Row, 4);
}

struct WrapCase {
    std::int16_t column, row;
    const char* text;
    std::int16_t endColumn, endRow;
};

class WriterWrap : public Writer, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(WriterWrap, PositionWrapsWithoutScrolling) {
    const auto& c = GetParam();
    KQ_GotoXY(c.column, c.row);
    KQ_Print(c.text);
    EXPECT_EQ(KQ_Column, c.endColumn);
    EXPECT_EQ(KQ_Row, c.endRow);
}

// From column 78 of the last row, "abc" puts 'a' and 'b' in the last two cells and 'c' at the top
// left, so the position ends at column 1, row 0.
INSTANTIATE_TEST_SUITE_P(Table, WriterWrap,
                         ::testing::Values(WrapCase{79, 10, "x", 0, 11}, WrapCase{79, 24, "x", 0, 0},
                                           WrapCase{3, 24, "\n", 0, 0}, WrapCase{78, 24, "abc", 1, 0},
                                           WrapCase{10, 10, "", 10, 10}),
                         [](const auto& each) {
                             // Test names may hold only letters, digits and underscores, so the
                             // line feed and the empty text get words instead.
                             const std::string text = each.param.text;
                             return "At" + std::to_string(each.param.column) + "x" + std::to_string(each.param.row) +
                                    "_" + (text.empty() ? "Nothing" : text == "\n" ? "NewLine" : text);
                         });

TEST_F(Writer, EveryByteButLineFeedIsACharacter) {
    KQ_SetColor(7, 0);
    KQ_GotoXY(0, 2);
    KQ_Print("\r\t\x07\x80\xFF");
    EXPECT_EQ(ScreenText(0, 2, 5), "\r\t\x07\x80\xFF");
}

TEST_F(Writer, LastCellThenTopLeft) {
    KQ_SetColor(7, 0);
    KQ_GotoXY(79, 24);
    KQ_Print("YZ");
    // The 'Y' is still in the last cell after the wrap, so the screen did not scroll.
    EXPECT_EQ(CharAt(79, 24), 'Y');
    EXPECT_EQ(CharAt(0, 0), 'Z');
}

TEST_F(Writer, WritesIntoTheOutputTargetAndKeepsThePositionAcrossTargets) {
    TextPage page;
    KQ_AllocPage(&page);
    KQ_OutputToPage(&page);
    KQ_SetColor(14, 1);
    KQ_GotoXY(2, 2);
    KQ_Print("pg");
    EXPECT_EQ(PageChar(page, 2, 2), 'p');
    EXPECT_EQ(PageAttr(page, 3, 2), 0x1E);
    EXPECT_EQ(CharAt(2, 2), ' ');  // the screen is not written
    // Output leaves the page before it is freed. The position stays at column 4, where "pg" ended,
    // so "sc" goes on from there.
    KQ_OutputToScreen();
    KQ_Print("sc");
    EXPECT_EQ(CharAt(4, 2), 's');
    KQ_FreePage(&page);
}

TEST_F(Writer, CursorFollowsOnlyWhenAsked) {
    PcSetCursorPos(0, 0);
    KQ_GotoXY(10, 5);
    KQ_Print("abc");
    EXPECT_EQ(PcHeadlessCursorPos(), (PcCursorPos{0, 0}));
    KQ_CursorFollowOn();
    KQ_GotoXY(10, 5);
    EXPECT_EQ(PcHeadlessCursorPos(), (PcCursorPos{10, 5}));
    KQ_Print("abc");
    EXPECT_EQ(PcHeadlessCursorPos(), (PcCursorPos{13, 5}));
    KQ_Print("d\n");  // the line feed moves the writer, not the cursor
    EXPECT_EQ(PcHeadlessCursorPos(), (PcCursorPos{14, 5}));
    EXPECT_EQ(KQ_Row, 6);
    // The writer now stands at the start of row 6, but an empty print writes no cell and so does
    // not bring the cursor there.
    KQ_Print("");
    EXPECT_EQ(PcHeadlessCursorPos(), (PcCursorPos{14, 5}));
    KQ_CursorFollowOff();
    KQ_GotoXY(1, 1);
    EXPECT_EQ(PcHeadlessCursorPos(), (PcCursorPos{14, 5}));
}

TEST_F(Writer, ColoursTakeEffectAtTheNextPrintForTheWholeString) {
    KQ_SetColor(7, 0);
    KQ_GotoXY(0, 1);
    KQ_Print("ab");
    KQ_SetColor(12, 0);
    // A new colour must not repaint cells that are already written.
    EXPECT_EQ(AttrAt(0, 1), 0x07);
    KQ_Print("cd");
    EXPECT_EQ(AttrAt(2, 1), 0x0C);
    EXPECT_EQ(AttrAt(3, 1), 0x0C);
}

TEST_F(Writer, PositionsOffTheScreenWriteNothing) {
    KQ_SetColor(7, 0);
    // Without a range check, column -3 of row 2 would be byte 2 * 160 - 6 = 314, which is column
    // 77 of the row above. Row 40 would lie beyond the page's 4000 bytes.
    KQ_GotoXY(-3, 2);
    KQ_Print("ab");
    KQ_GotoXY(5, 40);
    KQ_Print("c");
    for (std::size_t i = 0; i < KQ_PAGE_SIZE; i += 2) ASSERT_EQ(PcHeadlessTextMemory()[i], ' ');
}

TEST_F(Writer, CursorShapePassesThrough) {
    KQ_SetCursorShape(0x0009);
    EXPECT_EQ(KQ_GetCursorShape(), 0x0009);
    EXPECT_EQ(PcGetCursorType(), 0x0009);
}

}  // namespace
