// The canvas's image, kept up to date a changed part at a time: after any
// run of frames it holds exactly what drawing the last frame whole gives,
// and the part it reports takes in every pixel that changed.
#include "platform/web/canvas_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/picture_png.h"
#include "platform/vga.h"

namespace {

using pc_detail::BlinkPhase;
using pc_detail::CanvasImage;
using pc_detail::CanvasRect;
using pc_detail::PictureFrame;
using pc_detail::TextFrame;

// Drives one CanvasImage through a series of small changes and, after each, compares its pixels
// with those of a fresh CanvasImage shown the same frame just once. The rectangle returned by each
// call is checked as well: for text it must cover the pixels that changed and, for some steps,
// stay small; for pictures it must match exactly. Steps change one shared frame in turn, so each
// starts from what the earlier ones left. The last test switches between text and picture on a
// single image.
TextFrame Screen() {
    TextFrame text;
    for (std::size_t cell = 0; cell < 80 * 25; ++cell) {
        text.cells[cell * 2] = static_cast<std::uint8_t>('A' + cell % 26);
        // Attributes run from 0x10 to 0x16, so bit 7 is clear and no character blinks until a step
        // sets it.
        text.cells[cell * 2 + 1] = static_cast<std::uint8_t>(0x10 + cell % 7);
    }
    text.cursorColumn = 10;
    text.cursorRow = 4;
    return text;
}

// Returns a copy, so the pixels taken before a step can still be compared after the image is
// redrawn.
std::vector<std::uint8_t> Bytes(const CanvasImage& image) {
    const auto rgba = image.Rgba();
    return {rgba.begin(), rgba.end()};
}

// Pixels of two images of one size that differ outside a rectangle.
int ChangedOutside(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after, int width,
                   CanvasRect rect) {
    int outside = 0;
    for (std::size_t pixel = 0; pixel * 4 < after.size(); ++pixel) {
        const int x = static_cast<int>(pixel) % width;
        const int y = static_cast<int>(pixel) / width;
        // The right and bottom edges are exclusive, so an empty rectangle holds no pixel and any
        // change at all counts as outside.
        const bool in = x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
        if (!in && std::memcmp(before.data() + pixel * 4, after.data() + pixel * 4, 4) != 0) ++outside;
    }
    return outside;
}

TEST(CanvasImage, TextDrawnInPartsIsTextDrawnWhole) {
    struct Step {
        const char* what;
        std::function<void(TextFrame&, BlinkPhase&)> change;
        int widestRect;  // pixels; 0: the whole screen may change; -1: nothing may
    };
    // Order matters: the step for the blink's off half relies on the attribute 0x8F set just
    // before it, whose bit 7 makes that character blink.
    const Step steps[] = {
        {"the cursor blinks off", [](TextFrame&, BlinkPhase& phase) { phase.cursorShown = false; }, 8},
        {"and on", [](TextFrame&, BlinkPhase& phase) { phase.cursorShown = true; }, 8},
        {"a character typed at the cursor",
         [](TextFrame& text, BlinkPhase&) {
             // The cursor's own cell, number 330, held S until now. With the cursor moving on to
             // column 11, two neighbouring cells of 8 pixels change, hence the limit of 16.
             text.cells[(4 * 80 + 10) * 2] = 'z';
             text.cursorColumn = 11;
         },
         16},
        {"the cursor moves down a row", [](TextFrame& text, BlinkPhase&) { text.cursorRow = 9; }, 0},
        {"a cell far away takes another colour", [](TextFrame& text, BlinkPhase&) { text.cells[(20 * 80 + 70) * 2 + 1] = 0x4E; }, 0},
        {"a blinking character", [](TextFrame& text, BlinkPhase&) { text.cells[(2 * 80 + 3) * 2 + 1] = 0x8F; }, 0},
        {"its blink's off half",
         [](TextFrame&, BlinkPhase& phase) { phase.charactersShown = false; }, 0},
        {"the cursor hidden by its shape", [](TextFrame& text, BlinkPhase&) { text.cursorShape = 0x2000; }, 0},
        {"the cursor back as a block", [](TextFrame& text, BlinkPhase&) { text.cursorShape = 0x000F; }, 0},
        {"another code page", [](TextFrame& text, BlinkPhase&) { text.codePage = PcCodePageId::k437; }, 0},
        {"bright backgrounds for bit 7", [](TextFrame& text, BlinkPhase&) { text.blink = false; }, 0},
        {"monochrome", [](TextFrame& text, BlinkPhase&) { text.monochrome = true; }, 0},
        {"nothing at all", [](TextFrame&, BlinkPhase&) {}, -1},
    };
    TextFrame text = Screen();
    BlinkPhase phase;
    CanvasImage image;
    // Nothing was shown before, so the whole screen is reported: 80 columns of 8 pixels by 25 rows
    // of 16.
    EXPECT_EQ(image.ShowText(text, phase), (CanvasRect{0, 0, 640, 400}));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const auto before = Bytes(image);
        step.change(text, phase);
        const CanvasRect rect = image.ShowText(text, phase);
        CanvasImage whole;
        whole.ShowText(text, phase);
        ASSERT_EQ(image.Width(), 640);
        ASSERT_EQ(image.Height(), 400);
        const auto after = Bytes(image);
        EXPECT_TRUE(after == Bytes(whole));
        // A rectangle that is too large would pass this check, which is why the steps with a known
        // small change also have their size limited below.
        EXPECT_EQ(ChangedOutside(before, after, 640, rect), 0);
        if (step.widestRect > 0) {
            EXPECT_LE(rect.width, step.widestRect);
            EXPECT_LE(rect.height, 16);
        }
        if (step.widestRect < 0) {
            EXPECT_TRUE(rect.Empty());
        }
    }
}

PictureFrame Picture() {
    PictureFrame picture;
    for (std::size_t pixel = 0; pixel < picture.pixels.size(); ++pixel) {
        // As 320 is not a multiple of 251, each row starts at a different value from the one
        // above, so a row drawn in the wrong place would show.
        picture.pixels[pixel] = static_cast<std::uint8_t>(pixel % 251);
    }
    for (std::size_t entry = 0; entry < 256; ++entry) {
        // Levels stay within 0 to 63, and the three together differ for each entry: 70 gives 6,
        // 57, 17, while 6 gives 6, 57, 1.
        picture.dac[entry * 3] = static_cast<std::uint8_t>(entry % 64);
        picture.dac[entry * 3 + 1] = static_cast<std::uint8_t>(63 - entry % 64);
        picture.dac[entry * 3 + 2] = static_cast<std::uint8_t>(entry / 4);
    }
    return picture;
}

TEST(CanvasImage, PictureThroughTheDac) {
    PictureFrame picture = Picture();
    CanvasImage image;
    EXPECT_EQ(image.ShowPicture(picture), (CanvasRect{0, 0, 320, 200}));
    ASSERT_EQ(image.Width(), 320);
    ASSERT_EQ(image.Height(), 200);
    // Pixel 2245, at column 5 of row 7, holds entry 237, whose DAC levels are 45, 18 and 59.
    const std::size_t pixel = 7 * 320 + 5;
    const std::uint8_t entry = picture.pixels[pixel];
    const auto rgba = image.Rgba();
    EXPECT_EQ(rgba[pixel * 4], PcDacLevel(picture.dac[entry * 3]));
    EXPECT_EQ(rgba[pixel * 4 + 1], PcDacLevel(picture.dac[entry * 3 + 1]));
    EXPECT_EQ(rgba[pixel * 4 + 2], PcDacLevel(picture.dac[entry * 3 + 2]));
    EXPECT_EQ(rgba[pixel * 4 + 3], 0xFF);

    struct Step {
        const char* what;
        std::function<void(PictureFrame&)> change;
        CanvasRect rect;
    };
    // The rectangle is the smallest one around all changed pixels, so two opposite corners give
    // the full picture. A DAC change reports the full picture too, though dac[9] is only the red
    // level of entry 3. The line's 20 pixels held 197 to 216 before, so each of them really
    // changes to 3.
    const Step steps[] = {
        {"nothing", [](PictureFrame&) {}, {}},
        {"one pixel", [](PictureFrame& frame) { frame.pixels[100 * 320 + 40] ^= 1; }, {40, 100, 1, 1}},
        {"two corners",
         [](PictureFrame& frame) {
             frame.pixels[0] ^= 1;
             frame.pixels[199 * 320 + 319] ^= 1;
         },
         {0, 0, 320, 200}},
        {"a line", [](PictureFrame& frame) { std::memset(frame.pixels.data() + 50 * 320 + 10, 3, 20); }, {10, 50, 20, 1}},
        {"one DAC entry", [](PictureFrame& frame) { frame.dac[9] ^= 1; }, {0, 0, 320, 200}},
        {"every pixel", [](PictureFrame& frame) { frame.pixels.fill(17); }, {0, 0, 320, 200}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(picture);
        EXPECT_EQ(image.ShowPicture(picture), step.rect);
        CanvasImage whole;
        whole.ShowPicture(picture);
        EXPECT_TRUE(Bytes(image) == Bytes(whole));
    }
}

TEST(CanvasImage, ModesTakeTurns) {
    CanvasImage image;
    const TextFrame text = Screen();
    const PictureFrame picture = Picture();
    image.ShowText(text, {});
    EXPECT_EQ(image.ShowPicture(picture), (CanvasRect{0, 0, 320, 200}));
    // The text is the same as in the first call, yet all of it must be reported, since the picture
    // has replaced it in between and the image changes size again.
    EXPECT_EQ(image.ShowText(text, {}), (CanvasRect{0, 0, 640, 400}));
    CanvasImage whole;
    whole.ShowText(text, {});
    EXPECT_TRUE(Bytes(image) == Bytes(whole));
}

}  // namespace
