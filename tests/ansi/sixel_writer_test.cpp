// The sixel writer, its images decoded onto a screen of pixels: every
// picture pixel where the layout puts it, and a frame sending only the box of
// cells that changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "ansi/picture_scene.h"
#include "ansi/sixel_screen.h"
#include "platform/ansi/sixel_writer.h"

namespace {

using ansi_test::kHeight;
using ansi_test::kWidth;
using ansi_test::PlasmaScene;
using ansi_test::Scene;
using pc_ansi::LayoutSixel;
using pc_ansi::SixelLayout;
using pc_ansi::SixelPictureWriter;
using sixel_test::kUnpainted;
using sixel_test::Rgb;
using sixel_test::SixelScreen;


// The colour a register should hold for a DAC entry, on the same percent scale that SixelScreen
// decodes.
Rgb Expected(const Scene& scene, int entry) {
    // Six bits to percent, rounded to nearest by adding 31, half of 63: 63 gives 6331 / 63 = 100,
    // 32 gives 3231 / 63 = 51, and 1 gives 131 / 63 = 2.
    const auto percent = [](int v) { return (v * 100 + 31) / 63; };
    return {percent(scene.dac[entry * 3] & 63), percent(scene.dac[entry * 3 + 1] & 63),
            percent(scene.dac[entry * 3 + 2] & 63)};
}

::testing::AssertionResult ShowsScene(const SixelScreen& screen, const Scene& scene, const SixelLayout& layout) {
    // Decoding errors come first: a malformed stream could still leave the right pixels behind.
    if (!screen.Errors().empty()) return ::testing::AssertionFailure() << "screen: " << screen.Errors().front();
    const int originX = layout.left * layout.cellWidth;
    const int originY = layout.top * layout.cellHeight;
    int wrong = 0;
    std::string first;
    for (int y = 0; y < layout.height; ++y) {
        for (int x = 0; x < layout.width; ++x) {
            // Each image pixel is traced back to the picture pixel the layout scales it from.
            // Colours are compared, not entry numbers, so two entries of one colour are
            // interchangeable.
            const int entry = scene.picture[static_cast<std::size_t>(layout.SourceRow(y) * kWidth + layout.SourceColumn(x))];
            // The count goes up only on a mismatch, because && skips its right side otherwise, so
            // just the first wrong pixel is recorded.
            if (screen.At(originX + x, originY + y) != Expected(scene, entry) && wrong++ == 0) {
                first = std::to_string(x) + "," + std::to_string(y);
            }
        }
    }
    if (wrong > 0) return ::testing::AssertionFailure() << wrong << " pixels wrong, the first at " << first;
    return ::testing::AssertionSuccess();
}

TEST(SixelAttributes, SixelAmongTheDeviceAttributes) {
    EXPECT_TRUE(pc_ansi::AttributesOfferSixel("\x1b[?62;4;6;22c"));  // a VT340-like xterm
    EXPECT_TRUE(pc_ansi::AttributesOfferSixel("\x1b[?63;1;2;4c"));
    EXPECT_FALSE(pc_ansi::AttributesOfferSixel("\x1b[?4;6c"));  // 4 is the class here, not sixel
    // Parameters have to be compared whole: 44 contains the digit 4 but is not the parameter 4.
    EXPECT_FALSE(pc_ansi::AttributesOfferSixel("\x1b[?62;44;6c"));
    EXPECT_FALSE(pc_ansi::AttributesOfferSixel("\x1b[?1;2c"));  // a VT100 with options
    EXPECT_FALSE(pc_ansi::AttributesOfferSixel("\x1b[?62;4"));  // cut short
    EXPECT_FALSE(pc_ansi::AttributesOfferSixel(""));
}

constexpr int kHuge = std::numeric_limits<int>::max();

TEST(SixelLayout, LargestFourToThreeImageAboveTheLastRow) {
    struct Case {
        int columns, rows, cellWidth, cellHeight;
        SixelLayout expected;
    };
    // Expected values run left, top, width, height, then the cell size. For 200 by 60 cells of 8
    // by 16 there are 1600 by 944 pixels above the last row. Three times the picture is 960 by
    // 720, and centring it leaves 320 pixels on the left, 40 cells, and 112 above, 7 cells.
    const Case cases[] = {
        {80, 25, 10, 20, {8, 0, 640, 480, 10, 20}},       // 480 pixel rows above the last text row
        {80, 25, 0, 0, {8, 0, 640, 480, 10, 20}},         // cell size not known
        {200, 60, 8, 16, {40, 7, 960, 720, 8, 16}},       // three image pixels a picture pixel
        {300, 100, 10, 20, {86, 25, 1280, 960, 10, 20}},  // four times the picture at most
        {40, 10, 9, 18, {8, 0, 216, 162, 9, 18}},        // less than the picture: scaled down
        {32, 13, 10, 20, {0, 0, 320, 240, 10, 20}},       // every pixel, rows doubled 1 in 5
        {80, 1, 10, 20, {0, 0, 0, 0, 10, 20}},            // no row above the last
        {0, 25, 10, 20, {0, 0, 0, 0, 10, 20}},
        // Sizes no terminal has: taken as cells of 65536 pixels, the largest
        // image, nothing wrapped.
        {80, 25, kHuge, kHuge, {39, 11, 1280, 960, kHuge, kHuge}},
        {kHuge, kHuge, kHuge, kHuge, {32767, 32767, 1280, 960, kHuge, kHuge}},
        {kHuge, kHuge, 10, 20, {32704, 32744, 1280, 960, 10, 20}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LayoutSixel(c.columns, c.rows, c.cellWidth, c.cellHeight), c.expected)
            << c.columns << "x" << c.rows << " cells of " << c.cellWidth << "x" << c.cellHeight;
    }
    // 640 image columns for 320 picture columns: each one is shown twice.
    const SixelLayout doubled = LayoutSixel(80, 25, 10, 20);
    for (int x = 0; x < doubled.width; ++x) EXPECT_EQ(doubled.SourceColumn(x), x / 2);
    const SixelLayout exact = LayoutSixel(32, 13, 10, 20);
    for (int x = 0; x < kWidth; ++x) EXPECT_EQ(exact.SourceColumn(x), x);
    // At 240 image rows the picture is stretched unevenly, so the mapping is collected and
    // searched for each picture row; none may be skipped.
    std::vector<int> rows;
    for (int y = 0; y < exact.height; ++y) rows.push_back(exact.SourceRow(y));
    for (int y = 0; y < kHeight; ++y) EXPECT_NE(std::find(rows.begin(), rows.end(), y), rows.end()) << y;
}

TEST(SixelWriter, DrawsEveryPixelThenNothingForAStillPicture) {
    const Scene scene = PlasmaScene();
    // The three sizes cover an even doubling of columns, a larger scale, and a screen only 41 * 7
    // = 287 pixels wide, where the picture has to be scaled down.
    for (const auto& size : {std::array{80, 25, 10, 20}, std::array{200, 60, 8, 16}, std::array{41, 17, 7, 15}}) {
        // A new writer for each size has no earlier frame to compare with, so it must send
        // everything.
        SixelPictureWriter writer;
        SixelScreen screen(size[0], size[1], size[2], size[3]);
        screen.Feed(writer.Frame(scene.Picture(), scene.dac, size[0], size[1], size[2], size[3]));
        EXPECT_TRUE(ShowsScene(screen, scene, writer.Layout())) << size[0] << "x" << size[1];
        // Same picture, colours and size as the frame before, so there is nothing left to send.
        EXPECT_EQ(writer.Frame(scene.Picture(), scene.dac, size[0], size[1], size[2], size[3]), "");
    }
}

TEST(SixelWriter, ColourCycleSendsTheBoxOfItsCellsOnly) {
    Scene scene = PlasmaScene();
    SixelPictureWriter writer;
    SixelScreen screen(80, 25, 10, 20);
    const std::string first = writer.Frame(scene.Picture(), scene.dac, 80, 25, 10, 20);
    screen.Feed(first);
    const SixelLayout layout = writer.Layout();
    // Turns entries 192 to 255 by one place, three bytes to an entry: 193's colour moves to 192,
    // and 192's to 255. The picture bytes stay the same, so the writer has to notice the change
    // from the colours alone.
    std::rotate(scene.dac.begin() + 192 * 3, scene.dac.begin() + 193 * 3, scene.dac.end());
    const std::string cycle = writer.Frame(scene.Picture(), scene.dac, 80, 25, 10, 20);
    // Fed to the same screen: the second frame is only a part, and the pixels outside it must
    // survive from the first.
    screen.Feed(cycle);
    EXPECT_TRUE(ShowsScene(screen, scene, layout));
    // The lower right quarter of the image, to the cell.
    const int originX = layout.left * 10;
    EXPECT_EQ(screen.Painted(), (std::array{originX + 320, 240, originX + 640, 480}));
    // The box is a quarter of the image's area, so its bytes should come to less than a third of
    // the full frame.
    EXPECT_LT(cycle.size() * 3, first.size());
}

TEST(SixelWriter, LonePixelSendsOneCell) {
    Scene scene = PlasmaScene();
    SixelPictureWriter writer;
    SixelScreen screen(80, 25, 10, 20);
    screen.Feed(writer.Frame(scene.Picture(), scene.dac, 80, 25, 10, 20));
    // Flipping bits with XOR gives a different entry whatever the pixel held before.
    scene.Pixel(33, 77) = static_cast<std::uint8_t>(scene.Pixel(33, 77) ^ 0x81);
    screen.Feed(writer.Frame(scene.Picture(), scene.dac, 80, 25, 10, 20));
    EXPECT_TRUE(ShowsScene(screen, scene, writer.Layout()));
    // Pixel 33,77 shows at image pixels 66-67, 184-186: the cell at image
    // column 6, row 9.
    const int originX = writer.Layout().left * 10;
    // With the image starting at cell 8, originX is 80 and the box runs from 140 to 150 across and
    // from 180 to 200 down, exactly one cell of 10 by 20.
    EXPECT_EQ(screen.Painted(), (std::array{originX + 60, 180, originX + 70, 200}));
}

TEST(SixelWriter, ResizeAndForgetDrawTheWholeImage) {
    const Scene scene = PlasmaScene();
    SixelPictureWriter writer;
    writer.Frame(scene.Picture(), scene.dac, 80, 25, 10, 20);
    // One writer goes through both sizes: first the columns and rows change, then only the cell
    // size. Either must bring a full redraw.
    for (const auto& size : {std::array{120, 40, 10, 20}, std::array{120, 40, 8, 16}}) {
        // The screen is new and unpainted, so any part the writer left out shows up as wrong
        // pixels.
        SixelScreen screen(size[0], size[1], size[2], size[3]);
        const std::string bytes = writer.Frame(scene.Picture(), scene.dac, size[0], size[1], size[2], size[3]);
        // rfind from position 0 can match only at the very start. Attributes are reset, the cursor
        // hidden and the display erased before any image.
        EXPECT_EQ(bytes.rfind("\x1b[0m\x1b[?25l\x1b[2J", 0), 0u);
        screen.Feed(bytes);
        EXPECT_TRUE(ShowsScene(screen, scene, writer.Layout()));
    }
    // The size stays as in the last frame, so without this call the writer would send nothing and
    // the new screen would stay unpainted.
    writer.Forget();
    SixelScreen screen(120, 40, 8, 16);
    screen.Feed(writer.Frame(scene.Picture(), scene.dac, 120, 40, 8, 16));
    EXPECT_TRUE(ShowsScene(screen, scene, writer.Layout()));
    // A single row leaves no room above the last one, so the old image is erased and none is
    // drawn.
    EXPECT_EQ(writer.Frame(scene.Picture(), scene.dac, 1, 1, 8, 16), "\x1b[0m\x1b[?25l\x1b[2J");
}

TEST(SixelWriter, RegistersAreTheDacEntriesOneToOne) {
    Scene scene = PlasmaScene();
    scene.SetEntry(200, 1, 2, 3);
    scene.SetEntry(201, 1, 2, 3);  // the same colour as 200: drawn with 200's register
    SixelPictureWriter writer;
    const std::string bytes = writer.Frame(scene.Picture(), scene.dac, 80, 25, 10, 20);
    int defined = 0;
    for (std::size_t at = bytes.find('#'); at != std::string::npos; at = bytes.find('#', at + 1)) {
        // Steps over the register number. A semicolon after it starts a definition; anything else
        // means the register was only selected.
        const std::size_t semicolon = bytes.find_first_not_of("0123456789", at + 1);
        if (bytes[semicolon] != ';') continue;  // a register chosen, not defined
        const int reg = std::stoi(bytes.substr(at + 1, semicolon - at - 1));
        Rgb rgb{};
        // The percents are read from the bytes themselves, since SixelScreen shows colours but not
        // the register they came from.
        std::sscanf(bytes.c_str() + semicolon, ";2;%d;%d;%d", &rgb[0], &rgb[1], &rgb[2]);
        // The register number serves directly as the DAC index, which is what ties the two
        // together.
        EXPECT_EQ(rgb, Expected(scene, reg)) << "register " << reg;
        EXPECT_NE(reg, 201);
        ++defined;
    }
    // Definitions are counted, so a register defined twice would count twice. More than 200 shows
    // that the picture's colours were not reduced to a small palette.
    EXPECT_GT(defined, 200);
    EXPECT_LE(defined, 256);
}

TEST(SixelWriter, OnlyTheRowsOfCellsThatChangedAreSent) {
    Scene scene = PlasmaScene();
    SixelPictureWriter writer;
    SixelScreen screen(80, 25, 10, 20);
    screen.Feed(writer.Frame(scene.Picture(), scene.dac, 80, 25, 10, 20));
    // Changing the full width of two distant rows makes each box as wide as the image, so only the
    // rows between them can be saved.
    for (int x = 0; x < kWidth; ++x) {
        scene.Pixel(x, 5) = static_cast<std::uint8_t>(scene.Pixel(x, 5) ^ 0x40);
        scene.Pixel(x, 150) = static_cast<std::uint8_t>(scene.Pixel(x, 150) ^ 0x40);
    }
    const std::string bytes = writer.Frame(scene.Picture(), scene.dac, 80, 25, 10, 20);
    screen.Feed(bytes);
    EXPECT_TRUE(ShowsScene(screen, scene, writer.Layout()));
    // Two images of one row of cells each (picture rows 5 and 150 at image
    // rows 12 and 360: cell rows 0 and 18), nothing between them.
    std::vector<std::string> images;
    for (std::size_t at = bytes.find("\x1bP"); at != std::string::npos; at = bytes.find("\x1bP", at + 1)) {
        // The piece from the quote to the first '#' is the image's declared size. A quote cannot
        // occur among the sixels, whose bytes start at 63.
        const std::size_t size = bytes.find('"', at);
        images.push_back(bytes.substr(size, bytes.find('#', size) - size));
    }
    EXPECT_EQ(images, (std::vector<std::string>{"\"1;1;640;20", "\"1;1;640;20"}));
    // Cell row 0 and column 8 are sent counting from one as 1;9, and row 18 as 19;9, each directly
    // before its image.
    EXPECT_NE(bytes.find("\x1b[1;9H\x1bP"), std::string::npos);
    EXPECT_NE(bytes.find("\x1b[19;9H\x1bP"), std::string::npos);
}

// A cell as large as an int goes (a terminal's reply can say so): the whole
// picture in one image at the cell of the layout.
TEST(SixelWriter, HugeCellsGiveOneImageOfTheLayout) {
    // These frames are checked as text: a SixelScreen would need a buffer for the whole screen,
    // and 80 * kHuge does not even fit an int.
    const Scene scene = PlasmaScene();
    for (const auto& size : {std::array{80, 25, kHuge, kHuge}, std::array{80, 25, kHuge, 20}, std::array{80, 25, 10, kHuge}}) {
        SixelPictureWriter writer;
        const std::string bytes = writer.Frame(scene.Picture(), scene.dac, size[0], size[1], size[2], size[3]);
        const SixelLayout layout = writer.Layout();
        // An empty layout has no image to look for, so the test stops here.
        ASSERT_GT(layout.width, 0);
        const std::string at = "\x1b[" + std::to_string(layout.top + 1) + ";" + std::to_string(layout.left + 1) + "H\x1bP";
        EXPECT_NE(bytes.find(at), std::string::npos) << size[2] << "x" << size[3];
        // The first and the last image start are the same one, so there is exactly one image.
        EXPECT_EQ(bytes.find("\x1bP"), bytes.rfind("\x1bP")) << size[2] << "x" << size[3];
        EXPECT_NE(bytes.find("\"1;1;" + std::to_string(layout.width) + ";"), std::string::npos);
        EXPECT_EQ(writer.Frame(scene.Picture(), scene.dac, size[0], size[1], size[2], size[3]), "");
    }
}

}  // namespace
