// Fuzz target for the sixel writer: a script of frames (see
// picture_script.h) sent through it, its bytes decoded onto a screen of
// pixels by a sixel decoder written for the tests. After every frame the
// screen must show the frame: a box of 4:3 (to a pixel) above the last row,
// each of its pixels the DAC colour (in the registers' percent) of the
// picture pixel nearest its middle, nothing painted outside it, and nothing
// met that the decoder refuses (a pixel outside its image or off the
// screen, a register past 255, a byte outside a sequence). Terminals run to
// 48 by 25 cells of 1 to 10 by 1 to 20 pixels. A byte of 255 for the cell
// width gives cells of 2147483647 pixels, which no screen can hold: then the
// writer's bytes are only checked to be whole images at their cells.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <span>
#include <string>

#include "platform/ansi/sixel_writer.h"
#include "tests/ansi/sixel_screen.h"
#include "tests/fuzz/picture_script.h"

namespace {

using fuzz_picture::kHeight;
using fuzz_picture::kWidth;

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "sixel writer: %s: %s\n", what, detail.c_str());
    std::abort();
}

struct Terminal {
    int columns, rows, cellWidth, cellHeight;
    bool huge;
};

Terminal TerminalOf(std::span<const std::uint8_t> four) {
    if (four[2] == 255) {
        constexpr int kHuge = std::numeric_limits<int>::max();
        return {1 + four[0] % 48, 2 + four[1] % 24, kHuge, four[3] % 2 == 0 ? kHuge : 1 + four[3] % 24, true};
    }
    return {1 + four[0] % 48, 1 + four[1] % 25, 1 + four[2] % 10, 1 + four[3] % 20, false};
}

int Percent(std::uint8_t component) { return ((component & 63) * 100 + 31) / 63; }

void Check(const sixel_test::SixelScreen& screen, const fuzz_picture::Frame& frame, const Terminal& t,
           const pc_ansi::SixelLayout& layout) {
    if (!screen.Errors().empty()) Fail("the screen refused", screen.Errors().front());
    const int areaWidth = t.columns * t.cellWidth, areaHeight = (t.rows - 1) * t.cellHeight;
    if (layout.width == 0) {
        // Nothing fits: only a terminal of one row, or one too small for a
        // pixel of 4:3.
        if (t.rows > 1 && areaWidth >= 4 && areaHeight >= 3) Fail("no picture", std::to_string(t.columns) + "x" + std::to_string(t.rows));
        return;
    }
    const int originX = layout.left * t.cellWidth, originY = layout.top * t.cellHeight;
    if (originX < 0 || originY < 0 || originX + layout.width > areaWidth || originY + layout.height > areaHeight ||
        std::abs(layout.width * 3 - layout.height * 4) > 4) {
        Fail("a box not of 4:3 above the last row", std::to_string(layout.width) + "x" + std::to_string(layout.height));
    }
    for (int y = 0; y < t.rows * t.cellHeight; ++y) {
        for (int x = 0; x < areaWidth; ++x) {
            const bool inside = x >= originX && x < originX + layout.width && y >= originY && y < originY + layout.height;
            const sixel_test::Rgb got = screen.At(x, y);
            if (!inside) {
                if (got != sixel_test::kUnpainted) Fail("a pixel painted outside the box", std::to_string(x) + "," + std::to_string(y));
                continue;
            }
            // The picture pixel nearest the middle of this one.
            const auto sourceX = static_cast<int>((2LL * (x - originX) + 1) * kWidth / (2LL * layout.width));
            const auto sourceY = static_cast<int>((2LL * (y - originY) + 1) * kHeight / (2LL * layout.height));
            const std::size_t entry = frame.picture[static_cast<std::size_t>(sourceY * kWidth + sourceX)];
            const sixel_test::Rgb want{Percent(frame.dac[entry * 3]), Percent(frame.dac[entry * 3 + 1]),
                                       Percent(frame.dac[entry * 3 + 2])};
            if (got != want) Fail("a pixel not the frame's", std::to_string(x) + "," + std::to_string(y));
        }
    }
}

// Cells too big for a screen: each image starts at a cell the layout holds
// and ends, and says the size of the box's width at most.
void CheckHuge(const std::string& bytes, const pc_ansi::SixelLayout& layout) {
    for (std::size_t at = bytes.find("\x1bP"); at != std::string::npos; at = bytes.find("\x1bP", at + 1)) {
        if (bytes.find("\x1b\\", at) == std::string::npos) Fail("an image that does not end", "");
        const std::size_t size = bytes.find('"', at);
        int width = 0, height = 0;
        if (size == std::string::npos || std::sscanf(bytes.c_str() + size, "\"1;1;%d;%d", &width, &height) != 2 ||
            width < 1 || height < 1 || width > layout.width || height > layout.height) {
            Fail("an image of no size the box allows", bytes.substr(at, 24));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    const std::span<const std::uint8_t> bytes(data, size);
    Terminal terminal = TerminalOf(bytes.first(4));
    fuzz_picture::Frame frame;
    fuzz_picture::Seed(frame, bytes.subspan<4, 4>());

    pc_ansi::SixelPictureWriter writer;
    std::optional<sixel_test::SixelScreen> screen;
    const auto fresh = [&] {
        if (!terminal.huge) screen.emplace(terminal.columns, terminal.rows, terminal.cellWidth, terminal.cellHeight);
    };
    fresh();
    const auto send = [&] {
        const std::string out = writer.Frame(frame.Picture(), frame.dac, terminal.columns, terminal.rows,
                                             terminal.cellWidth, terminal.cellHeight);
        if (terminal.huge) return CheckHuge(out, writer.Layout());
        screen->Feed(out);
        Check(*screen, frame, terminal, writer.Layout());
    };
    send();
    int sent = 0;
    for (std::size_t at = 8; at + 6 <= size; at += 6) {
        const auto op = bytes.subspan(at).first<6>();
        switch (fuzz_picture::Apply(frame, op)) {
            case fuzz_picture::Step::kChange: break;
            case fuzz_picture::Step::kResize: {
                // A new screen of a new size, as a terminal's resize leaves
                // nothing of the old picture that the writer may count on.
                const Terminal resized = TerminalOf(op.subspan(1, 4));
                const bool same = resized.columns == terminal.columns && resized.rows == terminal.rows &&
                                  resized.cellWidth == terminal.cellWidth && resized.cellHeight == terminal.cellHeight;
                terminal = resized;
                if (!same) fresh();
                break;
            }
            case fuzz_picture::Step::kForget:
                writer.Forget();
                fresh();
                break;
            case fuzz_picture::Step::kSend: ++sent; send(); break;
        }
        if (sent == fuzz_picture::kMostFrames) break;
    }
    send();
    return 0;
}
