/*
 * Draws frames with KQ_Box on a screen filled with dots and reads the cells back, so that both
 * what the box wrote and what it left alone can be checked. The fixture resets the library, lays
 * the dots and sets the box's colours; the tests then draw, compare rows as UTF-8 text and look at
 * where the writer's position ended up. One test covers an ordinary menu box with its colours, and
 * a table covers the edge sizes, cut titles and wrapping at the right border.
 */
#include <string>
#include <utility>
#include <vector>

#include "platform/codepage.h"
#include "support/textpage_fixture.h"

namespace {

class Box : public TextPageTest {
protected:
    // The base reset must come first, as it would undo the rest. The dots are laid in 2 on 0, and
    // the colour set last, 14 on 1, is the one the box takes: attribute 0x1E.
    void SetUp() override {
        TextPageTest::SetUp();
        KQ_InitScreen();
        KQ_SetColor(2, 0);
        KQ_GotoXY(0, 0);
        KQ_Print(std::string(KQ_COLUMNS * KQ_ROWS, '.').c_str());
        KQ_SetColor(14, 1);
    }

    // One screen row from a column on, as the display shows it.
    static std::string Shown(int column, int row, int count) {
        // The count is in screen cells; the UTF-8 result can be longer in bytes.
        return PcToUtf8(PcCodePageId::k437, ScreenText(column, row, count));
    }
};

TEST_F(Box, FrameCharsAreTheDoubleLineSet) {
    EXPECT_EQ(PcToUtf8(PcCodePageId::k437,
                       std::string(reinterpret_cast<const char*>(KQ_FrameChars.data()), KQ_FrameChars.size())),
              "╔╗╚╝═║╣╠ ");
}

TEST_F(Box, MenuBoxCellForCell) {
    KQ_Box(10, 5, 20, 5, "Menu");
    EXPECT_EQ(Shown(9, 4, 22), "......................");
    EXPECT_EQ(Shown(9, 5, 22), ".╔═╣ Menu ╠═════════╗.");
    for (int row = 6; row <= 8; ++row) EXPECT_EQ(Shown(9, row, 22), ".║                  ║.") << "row " << row;
    EXPECT_EQ(Shown(9, 9, 22), ".╚══════════════════╝.");
    EXPECT_EQ(Shown(9, 10, 22), "......................");
    for (int row = 5; row <= 9; ++row)
        for (int column = 10; column < 30; ++column) ASSERT_EQ(AttrAt(column, row), 0x1E);
    // A titled box leaves the position just behind the title's right bracket on the top row: 10 +
    // 10 cells gives column 20.
    EXPECT_EQ(KQ_Column, 20);
    EXPECT_EQ(KQ_Row, 5);
}

struct BoxCase {
    const char* name;
    std::int16_t column, row, width, height;
    const char* title;
    std::vector<std::pair<int, std::string>> rows;  // row, then what it shows from shownFrom on
    int shownFrom;
    std::int16_t endColumn, endRow;
};

void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class BoxShapes : public Box, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(BoxShapes, DrawsTheFrame) {
    const auto& c = GetParam();
    KQ_Box(c.column, c.row, c.width, c.height, c.title);
    for (const auto& [row, text] : c.rows) {
        int glyphs = 0;
        // Counts each UTF-8 character once by skipping continuation bytes (10xxxxxx), so a
        // six-byte pair of corners asks for two cells.
        for (const char byte : text) glyphs += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
        EXPECT_EQ(Shown(c.shownFrom, row, glyphs), text) << "row " << row;
    }
    EXPECT_EQ(KQ_Column, c.endColumn);
    EXPECT_EQ(KQ_Row, c.endRow);
}

// A title gets width - 8 letters: 4 at width 12, none at width 8. Without a title the position
// ends behind the last corner, so width 4 and height 2 from column 0, row 1 end at column 4, row
// 2. The bottom goes to row + height - 1 after the top, so it covers the top at height 1 and lies
// above it at height 0. In the wrapping cases 76 + 6 = 82 becomes column 2 of the next row.
INSTANTIATE_TEST_SUITE_P(
    Table, BoxShapes,
    ::testing::Values(
        BoxCase{"LongTitleIsCut", 0, 1, 12, 3, "Application",
                {{1, "╔═╣ Appl ╠═╗"}, {2, "║          ║"}, {3, "╚══════════╝"}}, 0, 10, 1},
        BoxCase{"EmptyTitleStillFramed", 0, 1, 10, 3, "", {{1, "╔═╣  ╠═══╗.."}}, 0, 6, 1},
        BoxCase{"WidthEightShowsNoTitle", 0, 1, 8, 3, "Hi", {{1, "╔═╣  ╠═╗...."}}, 0, 6, 1},
        BoxCase{"NoTitle", 0, 1, 5, 3, nullptr, {{1, "╔═══╗......."}, {3, "╚═══╝......."}}, 0, 5, 3},
        BoxCase{"WidthTwoIsCornersAndEdges", 0, 1, 2, 3, nullptr,
                {{1, "╔╗.........."}, {2, "║║.........."}, {3, "╚╝.........."}}, 0, 2, 3},
        BoxCase{"WidthZeroCountsNothing", 0, 1, 0, 3, nullptr,
                {{1, "╔╗.........."}, {2, "║║.........."}, {3, "╚╝.........."}}, 0, 2, 3},
        BoxCase{"HeightTwoHasNoInside", 0, 1, 4, 2, nullptr,
                {{1, "╔══╗........"}, {2, "╚══╝........"}, {3, "............"}}, 0, 4, 2},
        BoxCase{"HeightOneBottomOverTop", 0, 1, 4, 1, nullptr,
                {{0, "............"}, {1, "╚══╝........"}, {2, "............"}}, 0, 4, 1},
        BoxCase{"HeightZeroBottomAboveTop", 0, 5, 4, 0, nullptr,
                {{4, "╚══╝........"}, {5, "╔══╗........"}, {6, "............"}}, 0, 4, 4},
        BoxCase{"PastColumn79TheWriterWraps", 76, 2, 6, 3, nullptr,
                {{2, "╔═══"}, {3, "║   "}, {4, "╚═══"}}, 76, 2, 5},
        BoxCase{"WrappedCellsLandOnTheNextRow", 76, 2, 6, 3, nullptr,
                {{3, "═╗.........."}, {4, " ║.........."}, {5, "═╝.........."}}, 0, 2, 5}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
