// Fuzz target for the kitty graphics writer: a script of frames (see
// picture_script.h) sent through it, its bytes run by a terminal's side of
// the protocol written for the tests (APC commands, base64, zlib). After
// every frame that terminal must hold the frame exactly, each pixel the
// DAC's colour of its entry in 8 bits, placed in a box of whole cells inside
// the terminal; and it must have met nothing it would refuse (a chunk past
// 4096 bytes, an edit in more than one chunk, an edit outside the image, a
// command that lets the terminal answer, a byte outside a sequence).
// Terminal sizes run to 255 by 127 cells, cells to 63 by 63 pixels, with
// sizes past any real one (2147483647) among them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <span>

#include "platform/ansi/kitty_writer.h"
#include "tests/ansi/kitty_terminal.h"
#include "tests/fuzz/picture_script.h"

namespace {

using fuzz_picture::kHeight;
using fuzz_picture::kWidth;

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "kitty writer: %s: %s\n", what, detail.c_str());
    std::abort();
}

int Size(std::uint8_t byte, int most) {
    return byte == 255 ? std::numeric_limits<int>::max() : byte % (most + 1);
}

std::uint8_t Level(std::uint8_t component) {
    const auto six = static_cast<std::uint8_t>(component & 63);
    return static_cast<std::uint8_t>(six << 2 | six >> 4);
}

void Check(const kitty_test::KittyTerminal& terminal, const fuzz_picture::Frame& frame, int columns, int rows) {
    if (!terminal.Errors().empty()) Fail("the terminal refused", terminal.Errors().front());
    if (columns <= 0 || rows <= 0) return;
    if (!terminal.HasImage()) Fail("no image", std::to_string(columns) + "x" + std::to_string(rows));
    const auto [left, top, boxColumns, boxRows] = terminal.Placement();
    if (left < 0 || top < 0 || boxColumns < 1 || boxRows < 1 || boxColumns > columns - left || boxRows > rows - top) {
        Fail("a box outside the terminal", std::to_string(left) + "," + std::to_string(top) + " " +
                                              std::to_string(boxColumns) + "x" + std::to_string(boxRows));
    }
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::size_t entry = frame.picture[static_cast<std::size_t>(y * kWidth + x)];
            const kitty_test::Rgb want{Level(frame.dac[entry * 3]), Level(frame.dac[entry * 3 + 1]),
                                       Level(frame.dac[entry * 3 + 2])};
            if (terminal.Shown().pixels[static_cast<std::size_t>(y * kWidth + x)] != want) {
                Fail("a pixel not the frame's", std::to_string(x) + "," + std::to_string(y));
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    const std::span<const std::uint8_t> bytes(data, size);
    int columns = Size(bytes[0], 255), rows = Size(bytes[1], 127);
    int cellWidth = Size(bytes[2], 63), cellHeight = Size(bytes[3], 63);
    fuzz_picture::Frame frame;
    fuzz_picture::Seed(frame, bytes.subspan<4, 4>());

    pc_ansi::KittyPictureWriter writer;
    kitty_test::KittyTerminal terminal;
    const auto send = [&] {
        terminal.Feed(writer.Frame(frame.Picture(), frame.dac, columns, rows, cellWidth, cellHeight));
        Check(terminal, frame, columns, rows);
    };
    send();
    int sent = 0;
    for (std::size_t at = 8; at + 6 <= size; at += 6) {
        const auto op = bytes.subspan(at).first<6>();
        switch (fuzz_picture::Apply(frame, op)) {
            case fuzz_picture::Step::kChange: break;
            case fuzz_picture::Step::kResize:
                columns = Size(op[1], 255);
                rows = Size(op[2], 127);
                cellWidth = Size(op[3], 63);
                cellHeight = Size(op[4], 63);
                break;
            // The terminal's picture drawn over by something else: the
            // writer must send all of it again.
            case fuzz_picture::Step::kForget:
                writer.Forget();
                terminal = kitty_test::KittyTerminal();
                break;
            case fuzz_picture::Step::kSend: ++sent; send(); break;
        }
        if (sent == fuzz_picture::kMostFrames) break;
    }
    send();
    return 0;
}
