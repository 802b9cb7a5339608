// Writes two frames of the sixel writer for an xterm of the given size: a
// picture of four quarters, then the same with the upper left quarter's
// colour changed, so that the second frame is a partial image over the
// first. Also writes where to look and what colour to find there, in pixels
// from the top left of the terminal's text area: "x y rrggbb" a line.
//   sixel_probe COLUMNS ROWS CELL_WIDTH CELL_HEIGHT BYTES_FILE CHECKS_FILE
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ansi/sixel_writer.h"

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: sixel_probe COLUMNS ROWS CELL_WIDTH CELL_HEIGHT BYTES_FILE CHECKS_FILE\n");
        return 2;
    }
    const int columns = std::atoi(argv[1]);
    const int rows = std::atoi(argv[2]);
    const int cellWidth = std::atoi(argv[3]);
    const int cellHeight = std::atoi(argv[4]);

    std::vector<std::uint8_t> picture(PC_PICTURE_SIZE);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const int quarter = (y < 100 ? 0 : 2) + (x < 160 ? 0 : 1);
            picture[static_cast<std::size_t>(y * 320 + x)] = static_cast<std::uint8_t>(
                quarter == 3 ? 4 + ((x / 8 + y / 8) % 2) : 1 + quarter);  // the last quarter a chequer
        }
    }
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
    pc_detail::SixelPictureWriter writer;
    std::string bytes = writer.Frame(view, dac, columns, rows, cellWidth, cellHeight);
    set(1, 63, 63, 0);
    const std::string second = writer.Frame(view, dac, columns, rows, cellWidth, cellHeight);
    if (second.empty() || second.size() * 3 > bytes.size()) {
        std::fprintf(stderr, "sixel_probe: the second frame is not a small partial image (%zu bytes of %zu)\n",
                     second.size(), bytes.size());
        return 1;
    }
    bytes += second;
    std::ofstream(argv[5], std::ios::binary) << bytes;

    const auto& layout = writer.Layout();
    const int originX = layout.left * layout.cellWidth;
    const int originY = layout.top * layout.cellHeight;
    std::ofstream checks(argv[6]);
    const auto check = [&](double fx, double fy, const char* colour) {
        checks << originX + static_cast<int>(fx * layout.width) << ' ' << originY + static_cast<int>(fy * layout.height)
               << ' ' << colour << '\n';
    };
    check(0.25, 0.25, "FFFF00");  // the changed quarter
    check(0.75, 0.25, "0000FF");
    check(0.25, 0.75, "00FF00");
    // The chequer's first squares: picture pixels 160-167 and 168-175 of row 100-107.
    const auto at = [&](int x, int y) {
        int ix = 0;
        while (layout.SourceColumn(ix) < x) ++ix;
        int iy = 0;
        while (layout.SourceRow(iy) < y) ++iy;
        checks << originX + ix << ' ' << originY + iy << ' ';
    };
    at(161, 101);
    checks << "FFFFFF\n";
    at(169, 101);
    checks << "000000\n";
    return 0;
}
