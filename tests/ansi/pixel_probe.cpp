// Run inside a real terminal: asks it what it can show, then writes two
// frames of the sixel or kitty writer for it: a picture of four quarters
// with one-pixel lines, then the same with the upper left quarter's colour
// changed, so that the second frame is a partial image over the first.
// Writes into DIR "answers" (what the terminal said) and "checks" (where to
// look and what to find, in pixels from the top left of the terminal's text
// area: "x y rrggbb" a line).
//   pixel_probe sixel|kitty DIR
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ansi/kitty_writer.h"
#include "platform/ansi/sixel_writer.h"
#include "platform/terminal/picture_colours.h"
#include "platform/unique_fd.h"

namespace {

constexpr int kLineY = 50;  // a one-pixel white line across the upper left quarter
constexpr int kLineX = 240;  // and one down the upper right

struct Placed {
    int originX, originY, width, height;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::string(argv[1]) != "sixel" && std::string(argv[1]) != "kitty")) {
        std::fprintf(stderr, "usage: pixel_probe sixel|kitty DIR\n");
        return 2;
    }
    const bool kitty = std::string(argv[1]) == "kitty";
    const std::string dir = argv[2];
    const UniqueFd tty(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!tty.Valid()) {
        std::fprintf(stderr, "pixel_probe: no terminal\n");
        return 1;
    }
    const pc_detail::TerminalAsked asked = pc_detail::AskTerminal(tty.Get(), std::chrono::milliseconds(3000));
    const auto& a = asked.answers;
    const pc_ansi::CellPixels cell = pc_detail::CellPixelsOfTty(tty.Get(), a);
    struct winsize size {};
    ::ioctl(tty.Get(), TIOCGWINSZ, &size);
    std::ofstream(dir + "/answers") << "whole=" << asked.whole << " kitty=" << a.kittyGraphics << " sixel=" << a.sixel
                                    << " cell=" << cell.width << "x" << cell.height << " grid=" << size.ws_col << "x"
                                    << size.ws_row << " other=" << asked.other.size()
                                    << "\n";

    std::vector<std::uint8_t> picture(PC_PICTURE_SIZE);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const int quarter = (y < 100 ? 0 : 2) + (x < 160 ? 0 : 1);
            picture[static_cast<std::size_t>(y * 320 + x)] = static_cast<std::uint8_t>(
                quarter == 3 ? 4 + ((x / 8 + y / 8) % 2) : 1 + quarter);  // the last quarter a chequer
        }
    }
    for (int x = 0; x < 160; ++x) picture[static_cast<std::size_t>(kLineY * 320 + x)] = 4;
    for (int y = 0; y < 100; ++y) picture[static_cast<std::size_t>(y * 320 + kLineX)] = 4;
    std::array<std::uint8_t, PC_DAC_SIZE> dac{};
    const auto set = [&](int entry, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        dac[static_cast<std::size_t>(entry * 3)] = r;
        dac[static_cast<std::size_t>(entry * 3 + 1)] = g;
        dac[static_cast<std::size_t>(entry * 3 + 2)] = b;
    };
    set(1, 63, 0, 0);
    set(2, 0, 0, 63);
    set(3, 0, 63, 0);
    set(4, 63, 63, 63);
    set(5, 0, 0, 0);

    const std::span<const std::uint8_t, PC_PICTURE_SIZE> view(picture.data(), PC_PICTURE_SIZE);
    pc_ansi::SixelPictureWriter sixel;
    pc_ansi::KittyPictureWriter kittyWriter;
    const auto frame = [&] {
        return kitty ? kittyWriter.Frame(view, dac, size.ws_col, size.ws_row, cell.width, cell.height)
                     : sixel.Frame(view, dac, size.ws_col, size.ws_row, cell.width, cell.height);
    };
    std::string bytes = frame();
    set(1, 63, 63, 0);
    const std::string second = frame();
    if (second.empty() || second.size() * 3 > bytes.size()) {
        std::fprintf(stderr, "pixel_probe: the second frame is not a small partial image (%zu bytes of %zu)\n",
                     second.size(), bytes.size());
        return 1;
    }
    bytes += second;

    // Where a picture pixel's middle shows.
    std::ofstream checks(dir + "/checks");
    Placed placed{};
    if (kitty) {
        const auto& layout = kittyWriter.Layout();
        placed = {layout.left * cell.width, layout.top * cell.height, layout.columns * cell.width,
                  layout.rows * cell.height};
    } else {
        const auto& layout = sixel.Layout();
        placed = {layout.left * layout.cellWidth, layout.top * layout.cellHeight, layout.width, layout.height};
    }
    const auto check = [&](double x, double y, const char* colour) {
        checks << placed.originX + static_cast<int>((x + 0.5) * placed.width / 320) << ' '
               << placed.originY + static_cast<int>((y + 0.5) * placed.height / 200) << ' ' << colour << '\n';
    };
    check(40, 25, "FFFF00");  // the changed quarter
    check(280, 25, "0000FF");
    check(80, 150, "00FF00");
    check(161, 101, "FFFFFF");  // the chequer's first squares
    check(169, 101, "000000");
    check(40, kLineY, "FFFFFF");  // the lines, one pixel wide
    check(40, kLineY + 1.5, "FFFF00");
    check(kLineX, 60, "FFFFFF");
    check(kLineX + 1.5, 60, "0000FF");

    const std::string hide = "\x1b[?25l";
    if (!WriteAll(tty.Get(), hide.data(), hide.size()) ||
        !WriteAll(tty.Get(), bytes.data(), bytes.size())) {
        std::fprintf(stderr, "pixel_probe: the terminal took not all of it\n");
        return 1;
    }
    return 0;
}
