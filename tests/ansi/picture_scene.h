// Pictures for the picture writer's tests, and what a terminal should show
// of them, cell by cell.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ansi/virtual_terminal.h"
#include "platform/ansi/picture_writer.h"

namespace ansi_test {

using pc_ansi::LayoutPicture;
using pc_ansi::PictureLayout;
using pc_ansi::TerminalColourOf;

inline constexpr int kWidth = 320;
inline constexpr int kHeight = 200;

struct Scene {
    std::vector<std::uint8_t> picture = std::vector<std::uint8_t>(PC_PICTURE_SIZE);
    std::array<std::uint8_t, PC_DAC_SIZE> dac{};

    std::span<const std::uint8_t, PC_PICTURE_SIZE> Picture() const {
        return std::span<const std::uint8_t, PC_PICTURE_SIZE>(picture.data(), PC_PICTURE_SIZE);
    }
    std::uint8_t& Pixel(int x, int y) { return picture[static_cast<std::size_t>(y * kWidth + x)]; }
    void SetEntry(int entry, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        dac[entry * 3] = r;
        dac[entry * 3 + 1] = g;
        dac[entry * 3 + 2] = b;
    }
};

// Every entry a colour of its own, in every depth (the 256 distinct in
// 24-bit colour; in the others, distinct as far as they go).
inline Scene GradientScene() {
    Scene scene;
    for (int entry = 0; entry < 256; ++entry) {
        scene.SetEntry(entry, static_cast<std::uint8_t>(entry & 63), static_cast<std::uint8_t>(entry >> 2 & 63),
                       static_cast<std::uint8_t>((entry >> 6) * 21));
    }
    return scene;
}

// A plasma over entries 0-191, its lower right quarter over 192-255.
inline Scene PlasmaScene() {
    Scene scene = GradientScene();
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int wave = (x * 7 + y * 3) % 96 + (x * y / 40) % 96;
            scene.Pixel(x, y) = static_cast<std::uint8_t>(x >= kWidth / 2 && y >= kHeight / 2 ? 192 + wave % 64
                                                                                                : wave % 192);
        }
    }
    return scene;
}

inline TerminalColour ColourOf(const Scene& scene, int entry, TerminalColours colours) {
    return TerminalColourOf(scene.dac[entry * 3], scene.dac[entry * 3 + 1], scene.dac[entry * 3 + 2], colours);
}

// A dot's colour by brute force: where the box is smaller than the picture
// along a side, every pixel whose position scaled to the box falls in the
// dot counts, and the dot is their mean in 8-bit levels, rounded; where it is
// not, the one pixel nearest the dot's centre.
inline TerminalColour DotColour(const Scene& scene, const PictureLayout& layout, int c, int half,
                                TerminalColours colours) {
    std::vector<int> xs;
    std::vector<int> ys;
    for (int x = 0; x < kWidth; ++x) {
        if (layout.columns < kWidth ? x * layout.columns / kWidth == c : x == layout.SourceColumn(c)) xs.push_back(x);
    }
    for (int y = 0; y < kHeight; ++y) {
        if (2 * layout.rows < kHeight ? y * 2 * layout.rows / kHeight == half : y == layout.SourceRow(half)) ys.push_back(y);
    }
    const auto level = [](std::uint8_t six) { return (six & 63) << 2 | (six & 63) >> 4; };
    std::array<long, 3> sum{};
    for (const int y : ys) {
        for (const int x : xs) {
            const int entry = scene.picture[static_cast<std::size_t>(y * kWidth + x)];
            for (int k = 0; k < 3; ++k) sum[static_cast<std::size_t>(k)] += level(scene.dac[entry * 3 + k]);
        }
    }
    const long count = static_cast<long>(xs.size() * ys.size());
    const auto mean = [&](int k) { return static_cast<std::uint8_t>((sum[static_cast<std::size_t>(k)] + count / 2) / count); };
    return pc_ansi::TerminalColourOfLevels(mean(0), mean(1), mean(2), colours);
}

// What each terminal cell should show, upper and lower half.
inline std::pair<TerminalColour, TerminalColour> Expected(const Scene& scene, const PictureLayout& layout, int column, int row,
                                                   TerminalColours colours) {
    const int c = column - layout.left;
    const int r = row - layout.top;
    if (c < 0 || r < 0 || c >= layout.columns || r >= layout.rows) return {kDefault, kDefault};
    return {DotColour(scene, layout, c, 2 * r, colours), DotColour(scene, layout, c, 2 * r + 1, colours)};
}

inline ::testing::AssertionResult ShowsScene(const VirtualTerminal& terminal, const Scene& scene, TerminalColours colours) {
    if (!terminal.Errors().empty()) return ::testing::AssertionFailure() << "terminal: " << terminal.Errors().front();
    const PictureLayout layout = LayoutPicture(terminal.Columns(), terminal.Rows());
    int wrong = 0;
    std::string first;
    for (int row = 0; row < terminal.Rows(); ++row) {
        for (int column = 0; column < terminal.Columns(); ++column) {
            if (terminal.At(column, row).Halves() != Expected(scene, layout, column, row, colours)) {
                if (wrong++ == 0) first = std::to_string(column) + "," + std::to_string(row);
            }
        }
    }
    if (wrong > 0) return ::testing::AssertionFailure() << wrong << " cells wrong, the first at " << first;
    return ::testing::AssertionSuccess();
}

// The picture's corner cells and the blank cells beside them, as the terminal
// shows them: the box where the caller says it is, its colours as above.
inline void ExpectPictureBox(const VirtualTerminal& pane, const Scene& scene, TerminalColours colours, int left,
                             int right, int bottom) {
    const int columns = pane.Columns();
    const int rows = pane.Rows();
    const PictureLayout layout = LayoutPicture(columns, rows);
    const auto shows = [&](int column, int row) {
        EXPECT_EQ(pane.At(column, row).Halves(), Expected(scene, layout, column, row, colours))
            << columns << "x" << rows << " cell " << column << "," << row;
    };
    const auto blank = [&](int column, int row) {
        EXPECT_EQ(pane.At(column, row).Halves(), std::pair(kDefault, kDefault))
            << columns << "x" << rows << " cell " << column << "," << row;
    };
    blank(left - 1, 0);
    blank(right + 1, bottom);
    ASSERT_EQ(std::tuple(layout.left, layout.left + layout.columns - 1, layout.top + layout.rows - 1),
              std::tuple(left, right, bottom));
    shows(left, 0);
    shows(right, bottom);
}

}  // namespace ansi_test
