// Run inside kitty: the headless demo's frames (DIR/frame-NNNN.png, every
// one from 0 to LAST) through the kitty writer, one after another as the
// demo's picture thread would send them, stopping at each of STOPS until
// told to go on, so that a screenshot can be held against that frame.
// Writes into DIR "answers" (what the terminal said), "box" (the picture's
// box in pixels from the top left of the text area: x y width height),
// "shown-N" at each stop (then waits for "go-N") and "commands" (for each
// frame that sent any: its number, its bytes, its kitty commands, and how
// many of them went on a chunk before). With "layout" it only asks and
// writes "answers" and "box", for the demo's own run after it.
//   kitty_replay DIR LAST STOP[,STOP...]
//   kitty_replay DIR layout
#include <fcntl.h>
#include <png.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/ansi/kitty_writer.h"
#include "platform/terminal/picture_colours.h"
#include "platform/unique_fd.h"

namespace {

// A frame as picture entries and a DAC: each colour an entry of its own, in
// the order met (the PNG shows 6-bit components as 8 bits, v << 2 | v >> 4).
bool LoadFrame(const std::string& path, std::vector<std::uint8_t>& picture, std::array<std::uint8_t, PC_DAC_SIZE>& dac) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0) return false;
    png.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(png));
    const bool read = png.width == PC_PICTURE_WIDTH && png.height == PC_PICTURE_HEIGHT &&
                      png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr) != 0;
    png_image_free(&png);
    if (!read) return false;
    std::vector<std::uint32_t> colours;
    dac.fill(0);
    for (std::size_t i = 0; i < PC_PICTURE_SIZE; ++i) {
        const std::uint32_t colour = std::uint32_t{rgb[i * 3]} << 16 | std::uint32_t{rgb[i * 3 + 1]} << 8 | rgb[i * 3 + 2];
        std::size_t entry = 0;
        while (entry < colours.size() && colours[entry] != colour) ++entry;
        if (entry == colours.size()) {
            if (entry == 256) return false;
            colours.push_back(colour);
            for (std::size_t c = 0; c < 3; ++c) dac[entry * 3 + c] = static_cast<std::uint8_t>(rgb[i * 3 + c] >> 2);
        }
        picture[i] = static_cast<std::uint8_t>(entry);
    }
    return true;
}

std::size_t Count(const std::string& bytes, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = bytes.find(what); at != std::string::npos; at = bytes.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    if (!(argc == 4 || (argc == 3 && std::string(argv[2]) == "layout"))) {
        std::fprintf(stderr, "usage: kitty_replay DIR LAST STOP[,STOP...]\n       kitty_replay DIR layout\n");
        return 2;
    }
    const std::string dir = argv[1];
    const int last = std::atoi(argv[2]);
    std::set<int> stops;
    std::stringstream list(argc == 4 ? argv[3] : "");
    for (std::string stop; std::getline(list, stop, ',');) stops.insert(std::atoi(stop.c_str()));
    const UniqueFd tty(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!tty.Valid()) {
        std::fprintf(stderr, "kitty_replay: no terminal\n");
        return 1;
    }
    const pc_detail::TerminalAsked asked = pc_detail::AskTerminal(tty.Get(), std::chrono::milliseconds(3000));
    const pc_ansi::CellPixels cell = pc_detail::CellPixelsOfTty(tty.Get(), asked.answers);
    struct winsize size {};
    ::ioctl(tty.Get(), TIOCGWINSZ, &size);
    std::ofstream(dir + "/answers") << "whole=" << asked.whole << " kitty=" << asked.answers.kittyGraphics
                                    << " cell=" << cell.width << "x" << cell.height << " grid=" << size.ws_col << "x"
                                    << size.ws_row << "\n";
    if (!asked.answers.kittyGraphics || cell.width <= 0 || cell.height <= 0) {
        std::fprintf(stderr, "kitty_replay: not kitty graphics with a known cell size\n");
        return 1;
    }

    const pc_ansi::KittyLayout layout = pc_ansi::LayoutKitty(size.ws_col, size.ws_row, cell.width, cell.height);
    std::ofstream(dir + "/box") << layout.left * cell.width << ' ' << layout.top * cell.height << ' '
                                << layout.columns * cell.width << ' ' << layout.rows * cell.height << '\n';
    if (std::string(argv[2]) == "layout") return 0;

    pc_ansi::KittyPictureWriter writer;
    std::vector<std::uint8_t> picture(PC_PICTURE_SIZE);
    std::array<std::uint8_t, PC_DAC_SIZE> dac{};
    std::ofstream commands(dir + "/commands");
    for (int n = 0; n <= last; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%04d.png", n);
        if (!LoadFrame(dir + name, picture, dac)) {
            std::fprintf(stderr, "kitty_replay: cannot read %s%s\n", dir.c_str(), name);
            return 1;
        }
        const std::string bytes = writer.Frame(std::span<const std::uint8_t, PC_PICTURE_SIZE>(picture.data(), PC_PICTURE_SIZE),
                                               dac, size.ws_col, size.ws_row, cell.width, cell.height);
        if (!bytes.empty()) {
            commands << n << ' ' << bytes.size() << ' ' << Count(bytes, "\x1b_G") << ' '
                     << Count(bytes, "\x1b_Gm=") << '\n' << std::flush;
        }
        if (!WriteAll(tty.Get(), bytes.data(), bytes.size())) {
            std::fprintf(stderr, "kitty_replay: the terminal took not all of frame %d\n", n);
            return 1;
        }
        if (stops.count(n) == 0) continue;
        std::ofstream(dir + "/shown-" + std::to_string(n)).put('\n');
        const auto go = std::filesystem::path(dir) / ("go-" + std::to_string(n));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!std::filesystem::exists(go)) {
            if (std::chrono::steady_clock::now() > until) {
                std::fprintf(stderr, "kitty_replay: never told to go on from frame %d\n", n);
                return 1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    return 0;
}
