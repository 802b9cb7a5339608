// The picture writer on a virtual terminal: where the picture lands, which
// pixel each cell shows, the colours, and that a frame sends only what
// changed, through the cursor moves and colour codes it picks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "ansi/picture_scene.h"
#include "ansi/virtual_terminal.h"
#include "platform/ansi/picture_writer.h"

namespace {

using ansi_test::ColourOf;
using ansi_test::Expected;
using ansi_test::GradientScene;
using ansi_test::kDefault;
using ansi_test::kHeight;
using ansi_test::kWidth;
using ansi_test::PlasmaScene;
using ansi_test::Scene;
using ansi_test::ShowsScene;
using ansi_test::VirtualTerminal;
using pc_ansi::LayoutPicture;
using pc_ansi::PictureLayout;
using pc_ansi::PictureWriter;
using pc_ansi::TerminalColour;
using pc_ansi::TerminalColourOf;
using pc_ansi::TerminalColours;

constexpr std::array kAllColours = {TerminalColours::kDirect, TerminalColours::k256, TerminalColours::k16};

// ---- Where the picture lands ----

TEST(PictureLayout, LargestFourToThreeBoxCentred) {
    struct Case {
        int columns, rows;
        PictureLayout expected;
    };
    const Case cases[] = {
        {80, 25, {6, 0, 67, 25}},       // rows limit: 67 x 50 half cells
        {200, 60, {20, 0, 160, 60}},    // 160 x 120
        {80, 60, {0, 15, 80, 30}},      // columns limit: 80 x 60
        {100, 100, {0, 31, 100, 38}},   //
        {320, 100, {0, 0, 320, 100}},   // every pixel, though not 4:3
        {330, 110, {5, 0, 320, 110}},   // every pixel, as near 4:3 as the rows allow
        {400, 150, {0, 0, 400, 150}},   // 4:3 again, rows doubled
        {640, 200, {53, 0, 533, 200}},  //
        {319, 200, {0, 40, 319, 120}},  // a column short: 4:3
        {2000, 700, {200, 50, 1600, 600}},  // five times the picture at most
        {1'000'000, 1'000'000, {499'200, 499'700, 1600, 600}},
        {1, 1, {0, 0, 1, 1}},           // the least that shows anything
        {3, 1, {0, 0, 3, 1}},
        {0, 0, {0, 0, 0, 0}},
        {-5, 10, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LayoutPicture(c.columns, c.rows), c.expected) << c.columns << "x" << c.rows;
    }
}

TEST(PictureLayout, NearestSamplingSpreadsEvenly) {
    // Samples at cell centres: the first and last cells are as far from the
    // picture's edges as the cells are apart, and no pixel is repeated while
    // others are dropped.
    struct Case {
        int columns, rows;
        int firstX, lastX, firstY, lastY;
    };
    const Case cases[] = {
        {80, 25, 2, 317, 2, 198},    // 67 columns, 50 half rows: every 4.8th pixel, every 4th row
        {200, 60, 1, 319, 0, 199},   // 160 columns, 120 half rows: every second pixel, 5 rows in 3
        {320, 100, 0, 319, 0, 199},  // one to one
    };
    for (const auto& c : cases) {
        const PictureLayout layout = LayoutPicture(c.columns, c.rows);
        EXPECT_EQ(layout.SourceColumn(0), c.firstX);
        EXPECT_EQ(layout.SourceColumn(layout.columns - 1), c.lastX);
        EXPECT_EQ(layout.SourceRow(0), c.firstY);
        EXPECT_EQ(layout.SourceRow(2 * layout.rows - 1), c.lastY);
        const double stepX = static_cast<double>(kWidth) / layout.columns;
        for (int column = 1; column < layout.columns; ++column) {
            const int step = layout.SourceColumn(column) - layout.SourceColumn(column - 1);
            EXPECT_GE(step, static_cast<int>(stepX)) << c.columns << "x" << c.rows << " column " << column;
            EXPECT_LE(step, static_cast<int>(stepX) + 1) << c.columns << "x" << c.rows << " column " << column;
        }
        const double stepY = static_cast<double>(kHeight) / (2 * layout.rows);
        for (int half = 1; half < 2 * layout.rows; ++half) {
            const int step = layout.SourceRow(half) - layout.SourceRow(half - 1);
            EXPECT_GE(step, static_cast<int>(stepY)) << c.columns << "x" << c.rows << " half row " << half;
            EXPECT_LE(step, static_cast<int>(stepY) + 1) << c.columns << "x" << c.rows << " half row " << half;
        }
    }
    const PictureLayout full = LayoutPicture(320, 100);
    for (int x = 0; x < kWidth; ++x) EXPECT_EQ(full.SourceColumn(x), x);
    for (int y = 0; y < kHeight; ++y) EXPECT_EQ(full.SourceRow(y), y);
}

// Each cell shows the pixel the layout names: pictures whose colours give
// away their column, then their row, read back off the terminal.
TEST(PictureWriter, EachCellShowsItsSourcePixel) {
    for (const auto& [columns, rows] : {std::pair{80, 25}, std::pair{200, 60}, std::pair{320, 100}}) {
        for (const bool byColumn : {true, false}) {
            Scene scene = GradientScene();
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    scene.Pixel(x, y) = static_cast<std::uint8_t>(byColumn ? x & 0xFF : y);
                }
            }
            PictureWriter writer(TerminalColours::kDirect);
            VirtualTerminal terminal(columns, rows, TerminalColours::kDirect);
            terminal.Feed(writer.Frame(scene.Picture(), scene.dac, columns, rows));
            ASSERT_TRUE(ShowsScene(terminal, scene, TerminalColours::kDirect));
            const PictureLayout layout = writer.Layout();
            ASSERT_EQ(layout, LayoutPicture(columns, rows));
            const auto entryOf = [&](TerminalColour colour) {
                for (int entry = 0; entry < 256; ++entry) {
                    if (ColourOf(scene, entry, TerminalColours::kDirect) == colour) return entry;
                }
                return -1;
            };
            // Where dots are means the scene's colours are no entries.
            for (int r = 0; r < layout.rows && !layout.AveragesColumns() && !layout.AveragesRows(); r += 7) {
                for (int c = 0; c < layout.columns; c += 5) {
                    const auto [upper, lower] = terminal.At(layout.left + c, layout.top + r).Halves();
                    if (byColumn) {
                        EXPECT_EQ(entryOf(upper), layout.SourceColumn(c) & 0xFF) << columns << "x" << rows;
                        EXPECT_EQ(entryOf(lower), layout.SourceColumn(c) & 0xFF) << columns << "x" << rows;
                    } else {
                        EXPECT_EQ(entryOf(upper), layout.SourceRow(2 * r)) << columns << "x" << rows;
                        EXPECT_EQ(entryOf(lower), layout.SourceRow(2 * r + 1)) << columns << "x" << rows;
                    }
                }
            }
            // Left and right of the box, the terminal's own background.
            if (layout.left > 0) {
                EXPECT_EQ(terminal.At(layout.left - 1, layout.top).Halves(), std::pair(kDefault, kDefault));
                EXPECT_EQ(terminal.At(layout.left + layout.columns, layout.top).Halves(),
                          std::pair(kDefault, kDefault));
            }
        }
    }
}

TEST(PictureLayout, ShapeFromTheCellsPixels) {
    struct Case {
        int columns, rows, cellWidth, cellHeight;
        PictureLayout expected;
    };
    const Case cases[] = {
        {80, 25, 8, 16, {6, 0, 67, 25}},     // twice as tall as wide: as when not known
        {80, 25, 8, 15, {8, 0, 63, 25}},     // 504 x 375 pixels, not 536 x 375
        {100, 32, 9, 18, {7, 0, 85, 32}},    // 765 x 576
        {200, 60, 10, 20, {20, 0, 160, 60}},
        {80, 25, 10, 10, {}},                // square cells: only the shape is checked
    };
    for (const auto& c : cases) {
        const PictureLayout got = LayoutPicture(c.columns, c.rows, c.cellWidth, c.cellHeight);
        const double width = got.columns * c.cellWidth;
        const double height = got.rows * c.cellHeight;
        EXPECT_NEAR(width / height, 4.0 / 3.0, 0.05) << c.columns << "x" << c.rows;
        EXPECT_LE(got.columns, c.columns);
        EXPECT_LE(got.rows, c.rows);
        if (c.cellHeight != 10) {
            EXPECT_EQ(got, c.expected) << c.columns << "x" << c.rows;
        }
    }
}

// Smaller than the picture, each dot is the mean of the pixels it covers,
// against the brute-force mean of the scene helpers, at sizes and cell
// shapes that cut the picture unevenly.
TEST(PictureWriter, SmallBoxesShowTheMeanOfTheCoveredPixels) {
    const Scene scene = PlasmaScene();
    struct Size {
        int columns, rows, cellWidth, cellHeight;
    };
    for (const auto& size : {Size{80, 25, 0, 0}, Size{100, 32, 9, 18}, Size{37, 11, 7, 15}, Size{330, 60, 0, 0},
                             Size{200, 120, 0, 0}}) {
        for (const auto colours : kAllColours) {
            PictureWriter writer(colours);
            VirtualTerminal terminal(size.columns, size.rows, colours);
            terminal.Feed(writer.Frame(scene.Picture(), scene.dac, size.columns, size.rows, size.cellWidth, size.cellHeight));
            const PictureLayout layout = writer.Layout();
            ASSERT_EQ(layout, LayoutPicture(size.columns, size.rows, size.cellWidth, size.cellHeight));
            ASSERT_TRUE(terminal.Errors().empty());
            int wrong = 0;
            for (int r = 0; r < layout.rows; ++r) {
                for (int c = 0; c < layout.columns; ++c) {
                    const int column = layout.left + c;
                    const int row = layout.top + r;
                    if (terminal.At(column, row).Halves() != Expected(scene, layout, column, row, colours)) ++wrong;
                }
            }
            EXPECT_EQ(wrong, 0) << size.columns << "x" << size.rows;
        }
    }
}

// The complaint that led to the means: a one-pixel white frame round a
// black picture vanished at 80x25. Now every cell of the box's edge is lit.
TEST(PictureWriter, OnePixelFrameStaysVisibleAt80x25) {
    Scene scene;
    scene.SetEntry(15, 63, 63, 63);
    for (int x = 0; x < kWidth; ++x) scene.Pixel(x, 0) = scene.Pixel(x, kHeight - 1) = 15;
    for (int y = 0; y < kHeight; ++y) scene.Pixel(0, y) = scene.Pixel(kWidth - 1, y) = 15;
    PictureWriter writer(TerminalColours::kDirect);
    VirtualTerminal terminal(80, 25, TerminalColours::kDirect);
    terminal.Feed(writer.Frame(scene.Picture(), scene.dac, 80, 25));
    const PictureLayout layout = writer.Layout();
    const auto lit = [](TerminalColour colour) { return colour != 0 && colour != kDefault; };
    for (int c = 0; c < layout.columns; ++c) {
        EXPECT_TRUE(lit(terminal.At(layout.left + c, layout.top).Halves().first)) << c;
        EXPECT_TRUE(lit(terminal.At(layout.left + c, layout.top + layout.rows - 1).Halves().second)) << c;
    }
    for (int r = 0; r < layout.rows; ++r) {
        EXPECT_TRUE(lit(terminal.At(layout.left, layout.top + r).Halves().first)) << r;
        EXPECT_TRUE(lit(terminal.At(layout.left + layout.columns - 1, layout.top + r).Halves().second)) << r;
    }
    // Inside, black.
    EXPECT_EQ(terminal.At(layout.left + 10, layout.top + 10).Halves(), std::pair(TerminalColour{0}, TerminalColour{0}));
}

// ---- Colours ----

TEST(TerminalColours, DacEntriesInEachDepth) {
    struct Case {
        std::uint8_t r, g, b;
        TerminalColour direct, of256, of16;
    };
    const Case cases[] = {
        {0, 0, 0, 0x000000, 16, 0},
        {63, 63, 63, 0xFFFFFF, 231, 15},
        {63, 0, 0, 0xFF0000, 196, 1},       // nearer the VGA red than the bright one
        {42, 0, 0, 0xAA0000, 124, 1},       // the VGA's red: 175,0,0 in the cube
        {42, 21, 0, 0xAA5500, 130, 3},      // brown: the 16's yellow
        {0, 0, 42, 0x0000AA, 19, 4},        // blue is ANSI 4, not VGA 1
        {21, 21, 63, 0x5555FF, 63, 12},     // light blue
        {21, 21, 21, 0x555555, 240, 8},     // a grey: the ramp (88) beats the cube (95)
        {32, 32, 32, 0x828282, 244, 7},     // 130: the ramp's 128
        {63, 0, 32, 0xFF0082, 198, 5},      // 6-bit 32 shown as 130
        {0x7F, 0xC0, 0xFF, 0xFF00FF, 201, 13},  // only the DAC's 6 bits count
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TerminalColourOf(c.r, c.g, c.b, TerminalColours::kDirect), c.direct) << +c.r << "," << +c.g << "," << +c.b;
        EXPECT_EQ(TerminalColourOf(c.r, c.g, c.b, TerminalColours::k256), c.of256) << +c.r << "," << +c.g << "," << +c.b;
        EXPECT_EQ(TerminalColourOf(c.r, c.g, c.b, TerminalColours::k16), c.of16) << +c.r << "," << +c.g << "," << +c.b;
    }
}

TEST(TerminalColours, NearestOf256IsNoFartherThanAnyOfThem) {
    const auto distance = [](std::array<std::uint8_t, 3> a, int r, int g, int b) {
        return (a[0] - r) * (a[0] - r) + (a[1] - g) * (a[1] - g) + (a[2] - b) * (a[2] - b);
    };
    for (int r = 0; r < 256; r += 5) {
        for (int g = 0; g < 256; g += 7) {
            for (int b = 0; b < 256; b += 3) {
                int nearest = std::numeric_limits<int>::max();
                for (int index = 16; index < 256; ++index) {
                    nearest = std::min(nearest, distance(pc_ansi::LevelsOf256(index), r, g, b));
                }
                const int chosen = pc_ansi::Nearest256(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                                         static_cast<std::uint8_t>(b));
                ASSERT_GE(chosen, 16);
                ASSERT_EQ(distance(pc_ansi::LevelsOf256(chosen), r, g, b), nearest) << r << "," << g << "," << b;
            }
        }
    }
}

TEST(PictureWriter, ColourCodesOfEachDepth) {
    Scene scene;
    scene.SetEntry(0, 63, 0, 32);
    scene.SetEntry(1, 0, 0, 42);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) scene.Pixel(x, y) = static_cast<std::uint8_t>(y % 2);
    }
    // Upper halves entry 0, lower ones entry 1, at 320x100 where each cell
    // takes one row pair.
    struct Case {
        TerminalColours colours;
        const char* codes;
    };
    const Case cases[] = {
        {TerminalColours::kDirect, "\x1b[38;2;255;0;130;48;2;0;0;170m\xE2\x96\x80"},
        {TerminalColours::k256, "\x1b[38;5;198;48;5;19m\xE2\x96\x80"},
        {TerminalColours::k16, "\x1b[35;44m\xE2\x96\x80"},
    };
    for (const auto& c : cases) {
        PictureWriter writer(c.colours);
        const std::string bytes = writer.Frame(scene.Picture(), scene.dac, 320, 100);
        EXPECT_NE(bytes.find(c.codes), std::string::npos);
        VirtualTerminal terminal(320, 100, c.colours);
        terminal.Feed(bytes);
        EXPECT_TRUE(ShowsScene(terminal, scene, c.colours));
    }
}

TEST(TerminalColours, DepthFromTheEnvironmentAndTerminfo) {
    struct Case {
        const char* colorterm;
        int colours;
        bool direct;
        TerminalColours expected;
    };
    const Case cases[] = {
        {"truecolor", 8, false, TerminalColours::kDirect},
        {"24bit", 256, false, TerminalColours::kDirect},
        {"", 256, true, TerminalColours::kDirect},
        {"", 256, false, TerminalColours::k256},
        {"yes", 88, false, TerminalColours::k16},
        {"", 16, false, TerminalColours::k16},
        {"", 8, false, TerminalColours::k16},
        {"", -1, false, TerminalColours::k16},  // no colours in terminfo: the 16 still beat nothing
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pc_ansi::ChooseTerminalColours(c.colorterm, c.colours, c.direct), c.expected)
            << c.colorterm << " " << c.colours << " " << c.direct;
    }
}

// ---- Cost ----

TEST(PictureWriter, StillPictureSendsNothing) {
    const Scene scene = PlasmaScene();
    for (const auto colours : kAllColours) {
        PictureWriter writer(colours);
        EXPECT_FALSE(writer.Frame(scene.Picture(), scene.dac, 80, 25).empty());
        for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(writer.Frame(scene.Picture(), scene.dac, 80, 25), "");
    }
}

TEST(PictureWriter, ColourCodesOnlyWhereTheyChange) {
    // One colour over the whole picture: one colour code for all its cells.
    Scene scene;
    scene.SetEntry(7, 10, 40, 20);
    std::fill(scene.picture.begin(), scene.picture.end(), std::uint8_t{7});
    for (const auto colours : kAllColours) {
        PictureWriter writer(colours);
        const std::string bytes = writer.Frame(scene.Picture(), scene.dac, 200, 60);
        std::size_t codes = 0;
        for (std::size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
            const std::size_t end = bytes.find_first_of("HJlmABCDGd", at + 2);
            if (end != std::string::npos && bytes[end] == 'm') ++codes;
        }
        EXPECT_EQ(codes, 3u) << "the reset before clearing, the colour, the reset at the end";
        VirtualTerminal terminal(200, 60, colours);
        terminal.Feed(bytes);
        EXPECT_TRUE(ShowsScene(terminal, scene, colours));
        EXPECT_TRUE(terminal.ColoursReset());
        EXPECT_TRUE(terminal.CursorHidden());
    }
}

TEST(PictureWriter, ColourCycleTouchesOnlyTheCellsOfItsEntries) {
    for (const auto colours : kAllColours) {
        for (const auto& [columns, rows] : {std::pair{80, 25}, std::pair{200, 60}}) {
            Scene scene = PlasmaScene();
            PictureWriter writer(colours);
            VirtualTerminal terminal(columns, rows, colours);
            terminal.Feed(writer.Frame(scene.Picture(), scene.dac, columns, rows));
            const PictureLayout layout = writer.Layout();
            for (int step = 0; step < 4; ++step) {
                const Scene before = scene;
                // Rotate entries 192-255 by one.
                std::rotate(scene.dac.begin() + 192 * 3, scene.dac.begin() + 193 * 3, scene.dac.end());
                terminal.Feed(writer.Frame(scene.Picture(), scene.dac, columns, rows));
                ASSERT_TRUE(ShowsScene(terminal, scene, colours));
                int changed = 0;
                for (const auto& [column, row] : terminal.Written()) {
                    // The box's lower right quarter, give or take the cell
                    // that straddles its edge.
                    EXPECT_GE(column - layout.left, layout.columns / 2 - 1) << column << "," << row;
                    EXPECT_GE(row - layout.top, layout.rows / 2 - 1) << column << "," << row;
                    if (Expected(before, layout, column, row, colours) != Expected(scene, layout, column, row, colours)) {
                        ++changed;
                    }
                }
                // Cells rewritten in place of a cursor move are few (means
                // that change less than a step of the terminal's colours
                // leave more unchanged cells between the changed ones).
                EXPECT_GE(changed * 3, static_cast<int>(terminal.Written().size()) * 2);
            }
        }
    }
}

TEST(PictureWriter, ResizeRedrawsAtOnceAtTheNewSize) {
    const Scene scene = PlasmaScene();
    for (const auto colours : kAllColours) {
        PictureWriter writer(colours);
        VirtualTerminal terminal(80, 25, colours);
        terminal.Feed(writer.Frame(scene.Picture(), scene.dac, 80, 25));
        ASSERT_TRUE(ShowsScene(terminal, scene, colours));
        for (const auto& [columns, rows] : {std::pair{200, 60}, std::pair{81, 25}, std::pair{80, 25}, std::pair{40, 10}}) {
            terminal.Resize(columns, rows);
            const std::string bytes = writer.Frame(scene.Picture(), scene.dac, columns, rows);
            EXPECT_NE(bytes.find("\x1b[2J"), std::string::npos);
            terminal.Feed(bytes);
            EXPECT_TRUE(ShowsScene(terminal, scene, colours)) << columns << "x" << rows;
            EXPECT_EQ(writer.Layout(), LayoutPicture(columns, rows));
            EXPECT_EQ(writer.Frame(scene.Picture(), scene.dac, columns, rows), "");
        }
    }
}

// A caller that cannot write a frame's bytes yet asks for no frames until
// it has: the frames in between are never sent, and the next one takes the
// terminal from what was sent straight to the newest picture.
TEST(PictureWriter, DroppedFramesAreNeverOwed) {
    Scene scene = PlasmaScene();
    PictureWriter writer(TerminalColours::kDirect);
    VirtualTerminal terminal(80, 25, TerminalColours::kDirect);
    terminal.Feed(writer.Frame(scene.Picture(), scene.dac, 80, 25));
    // Frames of a fade and a moving bar that the terminal was too slow for.
    for (int step = 0; step < 20; ++step) {
        for (int entry = 0; entry < 256; ++entry) scene.dac[entry * 3] = static_cast<std::uint8_t>(scene.dac[entry * 3] / 2);
        for (int y = 0; y < ansi_test::kHeight; ++y) scene.Pixel(step * 10, y) = 5;
    }
    const std::string bytes = writer.Frame(scene.Picture(), scene.dac, 80, 25);
    terminal.Feed(bytes);
    EXPECT_TRUE(ShowsScene(terminal, scene, TerminalColours::kDirect));
}

TEST(PictureWriter, ForgetAndNewColoursRedrawEverything) {
    const Scene scene = PlasmaScene();
    PictureWriter writer(TerminalColours::kDirect);
    writer.Frame(scene.Picture(), scene.dac, 80, 25);
    writer.Forget();
    VirtualTerminal direct(80, 25, TerminalColours::kDirect);
    direct.Feed(writer.Frame(scene.Picture(), scene.dac, 80, 25));
    EXPECT_TRUE(ShowsScene(direct, scene, TerminalColours::kDirect));

    writer.SetColours(TerminalColours::k16);
    VirtualTerminal sixteen(80, 25, TerminalColours::k16);
    sixteen.Feed(writer.Frame(scene.Picture(), scene.dac, 80, 25));
    EXPECT_TRUE(ShowsScene(sixteen, scene, TerminalColours::k16));
}

TEST(PictureWriter, LonePixelCostsACursorMoveAndACell) {
    Scene scene = PlasmaScene();
    PictureWriter writer(TerminalColours::k256);
    VirtualTerminal terminal(320, 100, TerminalColours::k256);
    terminal.Feed(writer.Frame(scene.Picture(), scene.dac, 320, 100));
    scene.Pixel(200, 51) = static_cast<std::uint8_t>(scene.Pixel(200, 51) ^ 0x80);
    const std::string bytes = writer.Frame(scene.Picture(), scene.dac, 320, 100);
    terminal.Feed(bytes);
    EXPECT_TRUE(ShowsScene(terminal, scene, TerminalColours::k256));
    EXPECT_EQ(terminal.Written(), (std::set<std::pair<int, int>>{{200, 25}}));
    // CUP 26;201, two colours of at most 11 bytes each, the half block, reset.
    EXPECT_LE(bytes.size(), 9u + 22u + 3u + 4u);
}

TEST(PictureWriter, TerminalsTooSmallForAPicture) {
    const Scene scene = PlasmaScene();
    PictureWriter writer(TerminalColours::kDirect);
    for (const auto& [columns, rows] : {std::pair{0, 0}, std::pair{0, 25}, std::pair{80, 0}, std::pair{-1, -1}}) {
        const std::string bytes = writer.Frame(scene.Picture(), scene.dac, columns, rows);
        EXPECT_EQ(bytes.find("\xE2\x96"), std::string::npos);
        EXPECT_EQ(writer.Layout().columns * writer.Layout().rows, 0);
        EXPECT_EQ(writer.Frame(scene.Picture(), scene.dac, columns, rows), "");
    }
    VirtualTerminal terminal(1, 1, TerminalColours::kDirect);
    terminal.Feed(writer.Frame(scene.Picture(), scene.dac, 1, 1));
    EXPECT_TRUE(ShowsScene(terminal, scene, TerminalColours::kDirect));
}

// Random changes of pixels, palette and size, against the terminal model:
// every frame leaves the terminal showing the picture, whatever mix of
// moves, rewrites and glyphs the writer chose on the way.
TEST(PictureWriter, RandomChangesAlwaysLeaveThePictureShown) {
    std::mt19937 random(12345);
    const std::pair<int, int> sizes[] = {{80, 25}, {60, 40}, {200, 60}, {7, 3}, {133, 50}, {320, 100}};
    for (const auto colours : kAllColours) {
        Scene scene = PlasmaScene();
        PictureWriter writer(colours);
        auto [columns, rows] = sizes[0];
        VirtualTerminal terminal(columns, rows, colours);
        for (int frame = 0; frame < 60; ++frame) {
            const int what = static_cast<int>(random() % 10);
            if (what == 0) {
                std::tie(columns, rows) = sizes[random() % std::size(sizes)];
                terminal.Resize(columns, rows);
            } else if (what < 4) {
                for (int entry = static_cast<int>(random() % 256), n = static_cast<int>(random() % 20); n > 0; --n) {
                    scene.SetEntry((entry + n) % 256, static_cast<std::uint8_t>(random() % 64),
                                   static_cast<std::uint8_t>(random() % 64), static_cast<std::uint8_t>(random() % 64));
                }
            } else {
                // Scattered pixels and short runs, some of one colour.
                const auto colour = static_cast<std::uint8_t>(random() % 256);
                for (int n = static_cast<int>(random() % 300); n > 0; --n) {
                    const int x = static_cast<int>(random() % kWidth);
                    const int y = static_cast<int>(random() % kHeight);
                    const int run = static_cast<int>(random() % 30);
                    for (int i = 0; i < run && x + i < kWidth; ++i) {
                        scene.Pixel(x + i, y) = what % 2 ? colour : static_cast<std::uint8_t>(random() % 256);
                    }
                }
            }
            terminal.Feed(writer.Frame(scene.Picture(), scene.dac, columns, rows));
            ASSERT_TRUE(ShowsScene(terminal, scene, colours)) << "frame " << frame << " at " << columns << "x" << rows;
            ASSERT_TRUE(terminal.ColoursReset());
        }
    }
}

}  // namespace
