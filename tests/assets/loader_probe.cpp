// One loader run as a program of its own, on the platform's own backend, so
// that a fatal stop ends a real process through the normal exit path.
//
//   loader_probe raw WIDTH HEIGHT PATH [OFFSET ORIGIN]
//   loader_probe font PATH [OFFSET ORIGIN]
//   loader_probe packed PATH OFFSET ORIGIN
//   loader_probe unpack PATH OFFSET ORIGIN    GfxUnpackFile, "unpacked N" for its result N
//   loader_probe decode-bits                  GfxDecodeBits alone, as the program's first call
//
// A load that returns prints "loaded" and ends with status 0. Whichever way
// the program ends, an exit handler writes the video mode it ends in to
// standard error ("exit in video mode N"), which shows that exit handlers ran.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/loaders.h"
#include "assets/unpacker.h"
#include "platform/pc.h"
#include "platform/pc_start.h"

namespace {

void SayVideoMode() { std::fprintf(stderr, "exit in video mode %u\n", unsigned{PcBiosVideoMode()}); }

int Usage() {
    std::fprintf(stderr,
                 "usage: loader_probe raw WIDTH HEIGHT PATH [OFFSET ORIGIN]\n"
                 "       loader_probe font PATH [OFFSET ORIGIN]\n"
                 "       loader_probe packed PATH OFFSET ORIGIN\n"
                 "       loader_probe unpack PATH OFFSET ORIGIN\n"
                 "       loader_probe decode-bits\n");
    return 2;
}

std::int16_t Short(const char* text) { return static_cast<std::int16_t>(std::stol(text)); }

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage();
    PcStart();
    std::atexit(SayVideoMode);
    try {
        if (args[0] == "raw" && (args.size() == 4 || args.size() == 6)) {
            const std::int16_t width = Short(argv[2]);
            const std::int16_t height = Short(argv[3]);
            std::vector<std::uint8_t> destination(width > 0 && height > 0 ? std::size_t(width) * std::size_t(height) : 1);
            if (args.size() == 4) {
                GfxLoadRaw(width, height, argv[4], destination.data());
            } else {
                GfxLoadRawAt(width, height, argv[4], destination.data(), std::stoi(argv[5]), Short(argv[6]));
            }
        } else if (args[0] == "font" && (args.size() == 2 || args.size() == 4)) {
            FontRecord font;
            if (args.size() == 2) {
                GfxLoadFont(argv[2], &font);
            } else {
                GfxLoadFontAt(argv[2], &font, std::stoi(argv[3]), Short(argv[4]));
            }
            PcFarFree(font.glyphData);
        } else if (args[0] == "packed" && args.size() == 4) {
            FontRecord font;
            GfxLoadPackedFont(argv[2], &font, std::stoi(argv[3]), Short(argv[4]));
            PcFarFree(font.glyphData);
        } else if (args[0] == "unpack" && args.size() == 4) {
            std::vector<std::uint8_t> output(65'535);
            std::printf("unpacked %u\n", unsigned{GfxUnpackFile(argv[2], output.data(), std::stoi(argv[3]), Short(argv[4]))});
            return 0;
        } else if (args[0] == "decode-bits" && args.size() == 1) {
            std::printf("decoded %u\n", unsigned{GfxDecodeBits()});
            return 0;
        } else {
            return Usage();
        }
    } catch (const std::logic_error&) {  // a number that does not read
        return Usage();
    }
    std::puts("loaded");
    return 0;
}
