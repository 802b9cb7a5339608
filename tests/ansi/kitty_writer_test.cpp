// The kitty graphics writer against a decoder of the protocol written here:
// its commands' base64 chunks joined, their PNGs inflated and their
// rectangles put into the image must give back the picture exactly, and a
// frame must send only the rectangles that changed.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "ansi/picture_scene.h"
#include "ansi/kitty_terminal.h"
#include "platform/ansi/kitty_writer.h"

namespace {

using ansi_test::kHeight;
using ansi_test::kWidth;
using ansi_test::PlasmaScene;
using ansi_test::Scene;
using pc_ansi::KittyLayout;
using pc_ansi::KittyPictureWriter;
using pc_ansi::LayoutKitty;
using kitty_test::KittyTerminal;
using kitty_test::Rgb;
using pc_ansi::PictureRect;


// The top two bits of a DAC byte are masked off, then the highest two of the six left are repeated
// at the bottom, so the range ends at full white: 63 gives 252 | 3 = 255, 32 gives 128 | 2 = 130,
// 0 stays 0.
std::uint8_t Level(std::uint8_t six) { return static_cast<std::uint8_t>((six & 63) << 2 | (six & 63) >> 4); }

// The expected colour is worked out from the scene alone, pixel to DAC entry to three levels, so a
// mistake in the writer cannot hide in the expectation.
Rgb ColourOf(const Scene& scene, int x, int y) {
    const int entry = scene.picture[static_cast<std::size_t>(y * kWidth + x)];
    return {Level(scene.dac[entry * 3]), Level(scene.dac[entry * 3 + 1]), Level(scene.dac[entry * 3 + 2])};
}


::testing::AssertionResult ShowsScene(const KittyTerminal& terminal, const Scene& scene) {
    // A protocol error is reported before any pixel is compared, since the pixel differences that
    // follow from it would only hide the cause.
    if (!terminal.Errors().empty()) return ::testing::AssertionFailure() << "terminal: " << terminal.Errors().front();
    if (!terminal.HasImage()) return ::testing::AssertionFailure() << "no image";
    int wrong = 0;
    std::string first;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // The && keeps wrong++ from running for a matching pixel, so wrong counts the
            // mismatches alone and the position is kept for the first of them only.
            if (terminal.Shown().pixels[static_cast<std::size_t>(y * kWidth + x)] != ColourOf(scene, x, y) && wrong++ == 0) {
                first = std::to_string(x) + "," + std::to_string(y);
            }
        }
    }
    if (wrong > 0) return ::testing::AssertionFailure() << wrong << " pixels wrong, the first at " << first;
    return ::testing::AssertionSuccess();
}

// The largest int: multiplying cells by cell size with it would overflow unless the layout limits
// its inputs first.
constexpr int kHuge = std::numeric_limits<int>::max();

// The pixels the rectangles cover, each once at most.
::testing::AssertionResult CoverEachOnce(const std::vector<PictureRect>& rects, std::vector<std::uint8_t>& covered) {
    // The map is cleared here, so a caller may pass a vector of any size or content.
    covered.assign(PC_PICTURE_SIZE, 0);
    for (const PictureRect& r : rects) {
        for (int y = r.y; y < r.y + r.height; ++y) {
            for (int x = r.x; x < r.x + r.width; ++x) {
                // The count before the increment is tested: 0 means first cover, anything else an
                // overlap. On success every entry is therefore 0 or 1, which lets callers count
                // ones or compare maps; on failure the map is left half filled.
                if (covered[static_cast<std::size_t>(y * kWidth + x)]++ != 0) {
                    return ::testing::AssertionFailure() << "pixel " << x << "," << y << " sent twice";
                }
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Turns a list of rectangles into a map of pixels, so two lists that cut the same area differently
// compare equal. An overlap fails the running test but does not stop it.
std::vector<std::uint8_t> Covered(const std::vector<PictureRect>& rects) {
    std::vector<std::uint8_t> covered;
    EXPECT_TRUE(CoverEachOnce(rects, covered));
    return covered;
}

TEST(KittyLayout, LargestBoxOfWholeCellsNearestFourToThree) {
    struct Case {
        int columns, rows, cellWidth, cellHeight;
        KittyLayout expected;
    };
    // Expected values are left, top, columns, rows. For 80x25 cells of 10x20 the height is 500
    // pixels, 4:3 asks for 666.7 across, which is 67 columns, and half of the 13 left over,
    // rounded down, gives 6. With cells of 8x15, 375 high asks for 500 across, 62.5 columns, taken
    // as 63.
    const Case cases[] = {
        {80, 25, 10, 20, {6, 0, 67, 25}},     // 670x500 pixels
        {80, 25, 8, 15, {8, 0, 63, 25}},      // 504x375
        {200, 60, 8, 16, {20, 0, 160, 60}},   // 1280x960
        {80, 25, 0, 0, {6, 0, 67, 25}},       // not known: 10x20
        {100, 10, 9, 18, {36, 0, 27, 10}},    // the height decides
        {1, 1, 10, 20, {0, 0, 1, 1}},
        {0, 25, 10, 20, {0, 0, 0, 0}},
        // Sizes no terminal has, taken as 65536 a side: nothing wrapped.
        {80, 25, kHuge, kHuge, {23, 0, 33, 25}},
        {kHuge, kHuge, kHuge, kHuge, {1073709055, 1073717247, 65536, 49152}},
        {kHuge, kHuge, 10, 20, {1073709055, 1073729535, 65536, 24576}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LayoutKitty(c.columns, c.rows, c.cellWidth, c.cellHeight), c.expected)
            << c.columns << "x" << c.rows << " cells of " << c.cellWidth << "x" << c.cellHeight;
    }
    // The shape within a cell of 4:3 wherever it fits.
    for (int columns = 20; columns <= 240; columns += 7) {
        for (int rows = 8; rows <= 80; rows += 5) {
            const KittyLayout got = LayoutKitty(columns, rows, 9, 19);
            const double width = got.columns * 9.0;
            const double height = got.rows * 19.0;
            EXPECT_LE(got.columns, columns);
            EXPECT_LE(got.rows, rows);
            // Whole cells seldom hit 4:3 exactly, so a cell's height plus a cell's width is
            // allowed. For example 20 columns are 180 pixels and ask for 135 high, which lies
            // between 7 rows (133) and 8 (152).
            EXPECT_NEAR(width * 3 / 4, height, 19.0 + 9.0) << columns << "x" << rows;
        }
    }
}

TEST(KittyBase64, AsTheStandardHasIt) {
    // Lengths of one, two and three bytes past a multiple of three give two, one and no padding
    // signs. The last case needs its length spelled out because it holds a zero byte, and its high
    // bits reach the slash at the end of the alphabet.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string_view("\xff\xfe\x00", 3), "//4A"}};
    for (const auto& [plain, coded] : cases) EXPECT_EQ(pc_ansi::Base64(std::string(plain.data(), plain.size())), coded);
}

TEST(KittyWriter, FirstFrameIsThePictureExactlyThenAStillPictureSendsNothing) {
    const Scene scene = PlasmaScene();
    // The terminal's image is compared at 320x200 whatever the size; the cells and their pixels
    // only decide where it is placed.
    for (const auto& size : {std::array{80, 25, 10, 20}, std::array{200, 60, 8, 16}, std::array{41, 17, 7, 15}}) {
        KittyPictureWriter writer;
        KittyTerminal terminal;
        terminal.Feed(writer.Frame(scene.Picture(), scene.dac, size[0], size[1], size[2], size[3]));
        EXPECT_TRUE(ShowsScene(terminal, scene)) << size[0] << "x" << size[1];
        EXPECT_TRUE(terminal.Cleared());
        const KittyLayout layout = writer.Layout();
        EXPECT_EQ(terminal.Placement(), (std::array{layout.left, layout.top, layout.columns, layout.rows}));
        // The same picture, DAC and size again must give an empty string, which works only if the
        // writer remembers what the last frame showed.
        EXPECT_EQ(writer.Frame(scene.Picture(), scene.dac, size[0], size[1], size[2], size[3]), "");
    }
}

TEST(KittyWriter, ChangesSendOnlyTheirRectangles) {
    struct Case {
        const char* what;
        void (*change)(Scene&);
        std::vector<PictureRect> rects;
    };
    const Case cases[] = {
        {"a colour cycle over the lower right quarter",
         [](Scene& s) { std::rotate(s.dac.begin() + 192 * 3, s.dac.begin() + 193 * 3, s.dac.end()); },
         {{160, 100, 160, 100}}},
        {"one pixel", [](Scene& s) { s.Pixel(33, 77) = static_cast<std::uint8_t>(s.Pixel(33, 77) ^ 0x81); }, {{33, 77, 1, 1}}},
        {"two boxes apart",
         [](Scene& s) {
             for (int y = 10; y < 20; ++y) {
                 for (int x = 5; x < 40; ++x) s.Pixel(x, y) = 7;
             }
             for (int y = 150; y < 190; ++y) {
                 for (int x = 250; x < 260; ++x) s.Pixel(x, y) = 9;
             }
         },
         {}},
        {"the DAC entry of the one colour of a line",
         [](Scene& s) {
             for (int x = 0; x < kWidth; ++x) s.Pixel(x, 123) = 0;  // entry 0 nowhere else after this
             s.SetEntry(0, 63, 63, 63);
         },
         {}},
    };
    for (const auto& c : cases) {
        Scene scene = PlasmaScene();
        KittyPictureWriter writer;
        KittyTerminal terminal;
        const std::string first = writer.Frame(scene.Picture(), scene.dac, 80, 25, 10, 20);
        terminal.Feed(first);
        // Drops what the first frame left, so the edits compared below belong to the change alone.
        terminal.ClearEdits();
        c.change(scene);
        const std::string bytes = writer.Frame(scene.Picture(), scene.dac, 80, 25, 10, 20);
        terminal.Feed(bytes);
        EXPECT_TRUE(ShowsScene(terminal, scene)) << c.what;
        // The edits decoded from the bytes must match the writer's own account in number, order
        // and size, not just in the area covered.
        EXPECT_EQ(terminal.Edits(), writer.Sent()) << c.what;
        // An empty list means the case names no exact area; the pixel check and the comparison
        // with Sent() still apply to it.
        if (!c.rects.empty()) {
            EXPECT_EQ(Covered(writer.Sent()), Covered(c.rects)) << c.what;
        }
        EXPECT_EQ(terminal.Redraws(), 1) << c.what;
        EXPECT_LT(bytes.size() * 3, first.size()) << c.what;
        // The second frame's own bytes are searched, because the first frame has already cleared
        // the screen: a change must not erase it again.
        EXPECT_FALSE(terminal.Cleared() && bytes.find("\x1b[2J") != std::string::npos) << c.what;
    }
}

TEST(KittyWriter, ChangedRectanglesHoldEveryChangeAndNoMoreThanTheirTiles) {
    // A fixed seed makes each run draw the same boxes, so a failing round can be repeated.
    std::mt19937 random(19);
    for (int round = 0; round < 40; ++round) {
        std::vector<std::uint8_t> changed(PC_PICTURE_SIZE);
        // The first 20 rounds take 1 to 8 boxes, leaving wide gaps; the later ones take up to 400,
        // which crowd the picture and press on the limit of 32 rectangles.
        const int count = 1 + static_cast<int>(random() % (round < 20 ? 8 : 400));
        for (int i = 0; i < count; ++i) {
            const int x = static_cast<int>(random() % kWidth);
            const int y = static_cast<int>(random() % kHeight);
            const int w = 1 + static_cast<int>(random() % 30);
            const int h = 1 + static_cast<int>(random() % 30);
            for (int yy = y; yy < std::min(kHeight, y + h); ++yy) {
                for (int xx = x; xx < std::min(kWidth, x + w); ++xx) changed[static_cast<std::size_t>(yy * kWidth + xx)] = 1;
            }
        }
        // The span has a fixed extent, so the vector must hold exactly PC_PICTURE_SIZE bytes; the
        // constructor does not resize or check it for the caller.
        const auto rects = pc_ansi::ChangedRectangles(std::span<const std::uint8_t, PC_PICTURE_SIZE>(changed));
        EXPECT_LE(rects.size(), 32u);
        std::vector<std::uint8_t> covered(PC_PICTURE_SIZE);
        for (const PictureRect& r : rects) {
            // Asserted rather than expected: the loops below index covered with these values, and
            // a rectangle past the edge would write outside the vector.
            ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0 && r.x + r.width <= kWidth &&
                        r.y + r.height <= kHeight);
            for (int y = r.y; y < r.y + r.height; ++y) {
                for (int x = r.x; x < r.x + r.width; ++x) covered[static_cast<std::size_t>(y * kWidth + x)] = 1;
            }
            // Tight: every edge of a rectangle touches a changed pixel.
            const auto anyIn = [&](int x0, int y0, int x1, int y1) {
                for (int y = y0; y < y1; ++y) {
                    for (int x = x0; x < x1; ++x) {
                        if (changed[static_cast<std::size_t>(y * kWidth + x)]) return true;
                    }
                }
                return false;
            };
            // Each strip is one pixel thick with its end excluded: for x 10 and width 5 the right
            // edge is the column from 14 up to 15.
            EXPECT_TRUE(anyIn(r.x, r.y, r.x + 1, r.y + r.height));
            EXPECT_TRUE(anyIn(r.x + r.width - 1, r.y, r.x + r.width, r.y + r.height));
            EXPECT_TRUE(anyIn(r.x, r.y, r.x + r.width, r.y + 1));
            EXPECT_TRUE(anyIn(r.x, r.y + r.height - 1, r.x + r.width, r.y + r.height));
        }
        // Only one direction is checked: a changed pixel must be covered, while unchanged pixels
        // inside a rectangle are allowed.
        for (std::size_t i = 0; i < PC_PICTURE_SIZE; ++i) {
            if (changed[i]) {
                ASSERT_TRUE(covered[i]) << "round " << round << " pixel " << i;
            }
        }
    }
}

TEST(KittyWriter, ManyScatteredChangesStillGiveThePictureBack) {
    Scene scene = PlasmaScene();
    KittyPictureWriter writer;
    KittyTerminal terminal;
    // One writer and one terminal serve all the frames, so an edit lost in one frame would still
    // show as a wrong pixel later.
    terminal.Feed(writer.Frame(scene.Picture(), scene.dac, 120, 40, 9, 18));
    std::mt19937 random(7);
    for (int frame = 0; frame < 6; ++frame) {
        // The compiler may evaluate the two arguments in either order, so the points can differ
        // between builds. The check reads the scene itself and does not depend on which were hit.
        for (int i = 0; i < 300; ++i) scene.Pixel(static_cast<int>(random() % kWidth), static_cast<int>(random() % kHeight)) =
            static_cast<std::uint8_t>(random());
        // Recolours every pixel using that entry without touching its picture byte, so changes
        // must be found by colour as well as by index.
        scene.SetEntry(static_cast<int>(random() % 256), 1, 2, 3);
        terminal.Feed(writer.Frame(scene.Picture(), scene.dac, 120, 40, 9, 18));
        ASSERT_TRUE(ShowsScene(terminal, scene)) << "frame " << frame;
    }
}

TEST(KittyWriter, ResizeAndForgetSendTheImageAnewAndLeaveDeletesIt) {
    const Scene scene = PlasmaScene();
    KittyPictureWriter writer;
    KittyTerminal terminal;
    terminal.Feed(writer.Frame(scene.Picture(), scene.dac, 80, 25, 10, 20));
    // The first size changes the cell counts, the second only the cell width from 10 to 8; either
    // alone must bring the whole image again.
    for (const auto& size : {std::array{120, 40, 10, 20}, std::array{120, 40, 8, 20}}) {
        const std::string bytes = writer.Frame(scene.Picture(), scene.dac, size[0], size[1], size[2], size[3]);
        // Searching backwards from position 0 can match only at the start, so this tests a prefix:
        // attributes reset, cursor hidden, screen erased, then the old image deleted before the
        // new one comes.
        EXPECT_EQ(bytes.rfind("\x1b[0m\x1b[?25l\x1b[2J" + KittyPictureWriter::Leave(), 0), 0u);
        terminal.Feed(bytes);
        EXPECT_TRUE(ShowsScene(terminal, scene));
        const KittyLayout layout = writer.Layout();
        EXPECT_EQ(terminal.Placement(), (std::array{layout.left, layout.top, layout.columns, layout.rows}));
    }
    writer.Forget();
    terminal.Feed(writer.Frame(scene.Picture(), scene.dac, 120, 40, 8, 16));
    EXPECT_TRUE(ShowsScene(terminal, scene));
    terminal.Feed(KittyPictureWriter::Leave());
    EXPECT_FALSE(terminal.HasImage());
    EXPECT_TRUE(terminal.Errors().empty());
    // Too small for any cell: the screen cleared and the image gone.
    EXPECT_EQ(writer.Frame(scene.Picture(), scene.dac, 0, 0, 8, 16), "\x1b[0m\x1b[?25l\x1b[2J" + KittyPictureWriter::Leave());
}

// A change too big for one command goes as bands of rows, each edit in one
// command, together the whole change once; one over most of the picture
// (a new picture of noise) as the image again, where that is smaller.
TEST(KittyWriter, BigChangesGoAsEditsOfOneCommandEachOrAsTheImageAgain) {
    Scene scene = PlasmaScene();
    KittyPictureWriter writer;
    KittyTerminal terminal;
    terminal.Feed(writer.Frame(scene.Picture(), scene.dac, 80, 25, 10, 20));
    std::mt19937 random(74);
    const PictureRect whole{0, 0, kWidth, kHeight};
    // A block reaching the right and bottom edges, a single column of full height, then the whole
    // picture. Each is drawn over the result of the one before.
    for (const PictureRect& noise : {PictureRect{3, 150, 317, 50}, PictureRect{100, 0, 1, kHeight}, whole}) {
        for (int y = noise.y; y < noise.y + noise.height; ++y) {
            // Random bytes leave deflate little to shorten, which is what makes the block too big
            // for one command.
            for (int x = noise.x; x < noise.x + noise.width; ++x) scene.Pixel(x, y) = static_cast<std::uint8_t>(random());
        }
        const std::string bytes = writer.Frame(scene.Picture(), scene.dac, 80, 25, 10, 20);
        terminal.ClearEdits();
        terminal.Feed(bytes);
        ASSERT_TRUE(ShowsScene(terminal, scene)) << noise.width << "x" << noise.height;
        // Sent() still reports one rectangle of the whole picture, but the terminal must have seen
        // no edit, as the image was transmitted again. The checks on edits further down therefore
        // do not apply.
        if (noise == whole) {
            EXPECT_EQ(writer.Sent(), std::vector{whole});
            EXPECT_TRUE(terminal.Edits().empty());
            const KittyLayout layout = writer.Layout();
            EXPECT_EQ(terminal.Placement(), (std::array{layout.left, layout.top, layout.columns, layout.rows}));
            continue;
        }
        EXPECT_EQ(terminal.Edits(), writer.Sent());
        std::vector<std::uint8_t> covered;
        EXPECT_TRUE(CoverEachOnce(writer.Sent(), covered));
        // With no overlap the ones add up to the area: 317 x 50 = 15850 pixels, then 200. A random
        // byte can equal the one it replaces, and a match at an edge could shrink a rectangle, so
        // this exact count leans on the seed.
        EXPECT_EQ(std::count(covered.begin(), covered.end(), 1), noise.width * noise.height);
        // The wide block must be split into at least three bands; the one-pixel column is small
        // and carries no such demand.
        if (noise.width > 1) {
            EXPECT_GT(writer.Sent().size(), 2u);
        }
    }
}

}  // namespace
