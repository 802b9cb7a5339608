// The text image kept between frames: after any sequence of frames it holds
// what a whole drawing of the last one gives, and reports exactly the lines
// (and the columns in them) where that differs from what it held before.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/monitor/text_image.h"
#include "platform/monitor/vga_fonts.h"

namespace {

using pc_detail::BlinkPhase;
using pc_detail::TextFrame;
using pc_detail::TextImage;

// Draws the frame from nothing, with no memory of earlier frames, so the test has a reference that
// does not depend on what TextImage kept.
std::vector<std::uint8_t> Whole(const TextFrame& text, BlinkPhase phase) {
    std::vector<std::uint8_t> pixels(pc_detail::kTextScreenPixels);
    pc_detail::RenderText(text, pc_detail::VgaFont(text.codePage), phase, pc_detail::TextPixels(pixels));
    return pixels;
}

TextFrame Screen() {
    TextFrame text;
    for (std::size_t cell = 0; cell < 2000; ++cell) {
        // Each cell is two bytes, the character and then its attribute. As 80 % 26 is 2, every row
        // starts two letters further on: row 0 with A, row 1 with C.
        text.cells[cell * 2] = static_cast<std::uint8_t>('A' + cell % 26);
        text.cells[cell * 2 + 1] = 0x1F;
    }
    // Cell 5 * 80 + 10 = 410, so its attribute is byte 821. Bit 7 of 0x9E is the one that means
    // blinking while the frame's blink is on, and a bright background when it is off.
    text.cells[(5 * 80 + 10) * 2 + 1] = 0x9E;  // a blinking character on row 5
    text.cursorColumn = 3;
    text.cursorRow = 12;
    return text;
}

// The change is made to the frame the step before left, so changes add up over a case.
struct Step {
    std::function<void(TextFrame&)> change;
    BlinkPhase phase;
};

struct ImageCase {
    std::string name;
    std::vector<Step> steps;  // after a first whole frame of Screen()
};

// GoogleTest finds this by argument lookup and prints the case's name in place of its raw bytes.
void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.name; }

class TextImageTest : public ::testing::TestWithParam<ImageCase> {};

TEST_P(TextImageTest, HoldsTheWholeDrawingAndReportsWhatDiffers) {
    TextImage image;
    TextFrame text = Screen();
    BlinkPhase phase;
    EXPECT_EQ(image.Update(text, phase).size(), pc_detail::kTextScreenHeight);  // the first: all of it
    for (const auto& step : GetParam().steps) {
        // Copied before Update, since afterwards the image holds the new frame and the old pixels
        // could not be compared.
        const std::vector<std::uint8_t> before(image.Pixels().begin(), image.Pixels().end());
        step.change(text);
        phase = step.phase;
        const auto lines = image.Update(text, phase);
        const auto expected = Whole(text, phase);
        // Fatal on purpose: the checks below read expected in place of the image, which is right
        // only once the two are equal.
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), image.Pixels().begin()));
        // Every line reported differs, in its columns alone; every other is as it was.
        std::vector<bool> reported(pc_detail::kTextScreenHeight, false);
        for (const auto& line : lines) {
            reported[static_cast<std::size_t>(line.y)] = true;
            for (int x = 0; x < static_cast<int>(pc_detail::kTextScreenWidth); ++x) {
                const auto at = static_cast<std::size_t>(line.y) * pc_detail::kTextScreenWidth + static_cast<std::size_t>(x);
                // The columns run from first up to but not including end.
                if (x < line.first || x >= line.end) {
                    EXPECT_EQ(expected[at], before[at]) << line.y << "," << x;
                }
            }
            const auto at = static_cast<std::size_t>(line.y) * pc_detail::kTextScreenWidth;
            // Both end columns must differ, so the range is as narrow as it can be; columns
            // between them may be unchanged. It also means that a line reported for an unchanged
            // picture fails here.
            EXPECT_NE(expected[at + static_cast<std::size_t>(line.first)], before[at + static_cast<std::size_t>(line.first)]);
            EXPECT_NE(expected[at + static_cast<std::size_t>(line.end - 1)], before[at + static_cast<std::size_t>(line.end - 1)]);
        }
        for (std::size_t y = 0; y < reported.size(); ++y) {
            if (reported[y]) continue;
            const auto at = y * pc_detail::kTextScreenWidth;
            EXPECT_TRUE(std::equal(expected.begin() + static_cast<std::ptrdiff_t>(at),
                                   expected.begin() + static_cast<std::ptrdiff_t>(at + pc_detail::kTextScreenWidth),
                                   before.begin() + static_cast<std::ptrdiff_t>(at)))
                << "line " << y << " changed and was not reported";
        }
    }
}

// Leaves the frame alone, so that only the step's blink phase can alter the picture.
const auto kSame = [](TextFrame&) {};

// In OneCellTyped the cell is 20 * 80 + 40 = 1640, and 1640 % 26 is 2, so '#' replaces a C.
INSTANTIATE_TEST_SUITE_P(
    Frames, TextImageTest,
    ::testing::Values(
        ImageCase{"StillScreen", {{kSame, {}}, {kSame, {}}}},
        ImageCase{"CursorBlinks", {{kSame, {false, true}}, {kSame, {true, true}}}},
        ImageCase{"CharactersBlink", {{kSame, {true, false}}, {kSame, {true, true}}}},
        ImageCase{"OneCellTyped", {{[](TextFrame& frame) { frame.cells[(20 * 80 + 40) * 2] = '#'; }, {}}}},
        ImageCase{"CursorMoves", {{[](TextFrame& frame) { frame.cursorRow = 2; }, {}}}},
        ImageCase{"CodePageChanges", {{[](TextFrame& frame) { frame.codePage = PcCodePageId::k437; }, {}}}},
        ImageCase{"MonochromeAdapter", {{[](TextFrame& frame) { frame.monochrome = true; }, {}}}},
        ImageCase{"BrightBackgrounds", {{[](TextFrame& frame) { frame.blink = false; }, {true, false}}}},
        ImageCase{"EverythingAtOnce",
                  {{[](TextFrame& frame) {
                        // Row 0 and the cursor's row 12 change in one update; the second step
                        // keeps both changes and alters only the phase.
                        frame.cells[0] = '!';
                        frame.cursorColumn = 79;
                    },
                    {false, false}},
                   {kSame, {true, true}}}}),
    [](const ::testing::TestParamInfo<ImageCase>& param) { return param.param.name; });

}  // namespace
