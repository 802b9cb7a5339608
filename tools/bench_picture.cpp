// The terminal picture writer's cost: bytes per frame and processor time for
// a still picture, a 64-entry colour cycle over a quarter of the picture and
// a change of the whole picture, at 80x25 and 200x60, beside chafa drawing
// the same picture once at the same size in half blocks and 24-bit colour.
//   bench_picture [--dump DIR]   (DIR: the frames' bytes and the PNG, kept)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ansi/picture_writer.h"
#include "platform/ansi/sixel_writer.h"
#include "platform/picture_png.h"

namespace {

using pc_detail::PictureWriter;
using pc_detail::TerminalColours;

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int kCycleFirst = 192;  // entries 192-255 cycle; the lower right quarter uses them

using Picture = std::vector<std::uint8_t>;
using Dac = std::array<std::uint8_t, PC_DAC_SIZE>;

// A plasma of sines over entries 0-191; its lower right quarter runs over
// the 64 entries of the cycle.
Picture Plasma(double phase) {
    Picture picture(PC_PICTURE_SIZE);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const double v = std::sin(x / 16.0 + phase) + std::sin(y / 9.0 - phase * 0.7) +
                             std::sin((x + y) / 23.0 + phase * 1.3) +
                             std::sin(std::sqrt((x - 160.0) * (x - 160.0) + (y - 100.0) * (y - 100.0)) / 11.0);
            const double unit = (v + 4.0) / 8.0;  // 0..1
            const bool cycled = x >= kWidth / 2 && y >= kHeight / 2;
            picture[static_cast<std::size_t>(y * kWidth + x)] = static_cast<std::uint8_t>(
                cycled ? kCycleFirst + static_cast<int>(unit * 63.999) : static_cast<int>(unit * 191.999));
        }
    }
    return picture;
}

Dac PlasmaDac() {
    Dac dac{};
    const auto wave = [](double t) { return static_cast<std::uint8_t>(std::lround(31.5 + 31.5 * std::sin(t))); };
    for (int entry = 0; entry < 256; ++entry) {
        const double t = entry < kCycleFirst ? entry * 2 * M_PI / kCycleFirst : (entry - kCycleFirst) * 2 * M_PI / 64;
        dac[static_cast<std::size_t>(entry * 3)] = wave(t);
        dac[static_cast<std::size_t>(entry * 3 + 1)] = wave(t + 2.1);
        dac[static_cast<std::size_t>(entry * 3 + 2)] = wave(t + 4.2);
    }
    return dac;
}

double ProcessSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::span<const std::uint8_t, PC_PICTURE_SIZE> View(const Picture& picture) {
    return std::span<const std::uint8_t, PC_PICTURE_SIZE>(picture.data(), PC_PICTURE_SIZE);
}

struct Figures {
    double bytesPerFrame = 0;
    double microsecondsPerFrame = 0;
};

void Dump(const std::filesystem::path& dir, const std::string& name, const std::string& bytes) {
    if (dir.empty()) return;
    std::ofstream(dir / name, std::ios::binary) << bytes;
}

// chafa's bytes and processor time (its own and its children's) for one picture.
bool RunChafa(const std::string& png, int columns, int rows, std::size_t& bytes, double& seconds) {
    int out[2];
    if (pipe(out) != 0) return false;
    const std::string size = std::to_string(columns) + "x" + std::to_string(rows);
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execlp("chafa", "chafa", "--symbols", "vhalf", "-c", "full", "-f", "symbols", "--animate", "off", "--size",
               size.c_str(), png.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    bytes = 0;
    std::array<char, 65536> buffer;
    for (ssize_t n; (n = read(out[0], buffer.data(), buffer.size())) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        bytes += static_cast<std::size_t>(n);
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    return true;
}

const char* NameOf(TerminalColours colours) {
    switch (colours) {
        case TerminalColours::kDirect: return "24-bit";
        case TerminalColours::k256: return "256";
        case TerminalColours::k16: return "16";
    }
    return "?";
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path dumpDir;
    if (argc == 3 && std::string(argv[1]) == "--dump") {
        dumpDir = argv[2];
        std::filesystem::create_directories(dumpDir);
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: bench_picture [--dump DIR]\n");
        return 2;
    }

    const Picture still = Plasma(0.0);
    const Dac dac = PlasmaDac();
    constexpr int kFullFrames = 32;
    std::vector<Picture> moving;
    for (int frame = 1; frame <= kFullFrames; ++frame) moving.push_back(Plasma(frame * 0.35));

    const std::filesystem::path scratch =
        dumpDir.empty() ? std::filesystem::temp_directory_path() / ("bench_picture." + std::to_string(getpid()))
                        : dumpDir;
    std::filesystem::create_directories(scratch);
    const std::string png = (scratch / "plasma.png").string();
    std::string error;
    if (!PcWritePicturePng(png, still, kWidth, kHeight, dac, &error)) {
        std::fprintf(stderr, "bench_picture: %s\n", error.c_str());
        return 1;
    }

    std::printf("Terminal picture writer: a 320x200 plasma, bytes per frame and processor time per frame\n\n");
    std::printf("%-8s %-7s %13s %13s %13s %13s %15s\n", "size", "colours", "first frame", "still", "cycle (64)",
                "whole change", "chafa, once");
    for (const auto& [columns, rows] : {std::pair{80, 25}, std::pair{200, 60}}) {
        std::size_t chafaBytes = 0;
        double chafaSeconds = 0;
        const bool haveChafa = RunChafa(png, columns, rows, chafaBytes, chafaSeconds);
        for (const auto colours : {TerminalColours::kDirect, TerminalColours::k256, TerminalColours::k16}) {
            const std::string tag = std::to_string(columns) + "x" + std::to_string(rows) + "-" + NameOf(colours);
            PictureWriter writer(colours);
            const std::string first = writer.Frame(View(still), dac, columns, rows);
            Dump(dumpDir, tag + "-first.ans", first);

            // Still: the same picture again and again.
            Figures stillFigures;
            {
                constexpr int kFrames = 1000;
                std::size_t bytes = 0;
                const double start = ProcessSeconds();
                for (int frame = 0; frame < kFrames; ++frame) bytes += writer.Frame(View(still), dac, columns, rows).size();
                stillFigures = {static_cast<double>(bytes) / kFrames, (ProcessSeconds() - start) * 1e6 / kFrames};
            }

            // A colour cycle: entries 192-255 turn by one each frame, 64 frames round.
            Figures cycleFigures;
            {
                constexpr int kFrames = 64 * 4;
                Dac cycling = dac;
                std::size_t bytes = 0;
                double seconds = 0;
                for (int frame = 0; frame < kFrames; ++frame) {
                    std::rotate(cycling.begin() + kCycleFirst * 3, cycling.begin() + (kCycleFirst + 1) * 3, cycling.end());
                    const double start = ProcessSeconds();
                    const std::string out = writer.Frame(View(still), cycling, columns, rows);
                    seconds += ProcessSeconds() - start;
                    bytes += out.size();
                    if (frame == 0) Dump(dumpDir, tag + "-cycle.ans", out);
                }
                cycleFigures = {static_cast<double>(bytes) / kFrames, seconds * 1e6 / kFrames};
                writer.Frame(View(still), dac, columns, rows);
            }

            // The whole picture changes every frame.
            Figures fullFigures;
            {
                std::size_t bytes = 0;
                double seconds = 0;
                for (int frame = 0; frame < kFullFrames; ++frame) {
                    const double start = ProcessSeconds();
                    const std::string out = writer.Frame(View(moving[static_cast<std::size_t>(frame)]), dac, columns, rows);
                    seconds += ProcessSeconds() - start;
                    bytes += out.size();
                    if (frame == 0) Dump(dumpDir, tag + "-whole.ans", out);
                }
                fullFigures = {static_cast<double>(bytes) / kFullFrames, seconds * 1e6 / kFullFrames};
            }

            const auto cell = [](double bytes) {
                char text[32];
                std::snprintf(text, sizeof text, "%.0f B", bytes);
                return std::string(text);
            };
            std::printf("%-8s %-7s %13s %13s %13s %13s %15s\n",
                        (std::to_string(columns) + "x" + std::to_string(rows)).c_str(), NameOf(colours),
                        cell(static_cast<double>(first.size())).c_str(), cell(stillFigures.bytesPerFrame).c_str(),
                        cell(cycleFigures.bytesPerFrame).c_str(), cell(fullFigures.bytesPerFrame).c_str(),
                        colours == TerminalColours::kDirect && haveChafa ? cell(static_cast<double>(chafaBytes)).c_str()
                        : colours == TerminalColours::kDirect            ? "no chafa"
                                                                         : "");
            char chafaTime[32] = "";
            if (colours == TerminalColours::kDirect && haveChafa) {
                std::snprintf(chafaTime, sizeof chafaTime, "%.0f us", chafaSeconds * 1e6);
            }
            const auto us = [](double microseconds) {
                char text[32];
                std::snprintf(text, sizeof text, "%.1f us", microseconds);
                return std::string(text);
            };
            std::printf("%-8s %-7s %13s %13s %13s %13s %15s\n", "", "", "", us(stillFigures.microsecondsPerFrame).c_str(),
                        us(cycleFigures.microsecondsPerFrame).c_str(), us(fullFigures.microsecondsPerFrame).c_str(),
                        chafaTime);
        }
    }
    // Sixel, full resolution, on cells of 10x20 pixels.
    for (const auto& [columns, rows] : {std::pair{80, 25}, std::pair{200, 60}}) {
        pc_detail::SixelPictureWriter writer;
        const auto frame = [&](const Picture& picture, const Dac& palette) {
            return writer.Frame(View(picture), palette, columns, rows, 10, 20);
        };
        const std::string tag = std::to_string(columns) + "x" + std::to_string(rows) + "-sixel";
        const std::string first = frame(still, dac);
        Dump(dumpDir, tag + "-first.six", first);
        double start = ProcessSeconds();
        std::size_t stillBytes = 0;
        for (int n = 0; n < 100; ++n) stillBytes += frame(still, dac).size();
        const double stillUs = (ProcessSeconds() - start) * 1e6 / 100;
        Dac cycling = dac;
        std::size_t cycleBytes = 0;
        start = ProcessSeconds();
        for (int n = 0; n < 64; ++n) {
            std::rotate(cycling.begin() + kCycleFirst * 3, cycling.begin() + (kCycleFirst + 1) * 3, cycling.end());
            const std::string out = frame(still, cycling);
            if (n == 0) Dump(dumpDir, tag + "-cycle.six", out);
            cycleBytes += out.size();
        }
        const double cycleUs = (ProcessSeconds() - start) * 1e6 / 64;
        frame(still, dac);
        std::size_t wholeBytes = 0;
        start = ProcessSeconds();
        for (const Picture& picture : moving) wholeBytes += frame(picture, dac).size();
        const double wholeUs = (ProcessSeconds() - start) * 1e6 / kFullFrames;
        const auto layout = writer.Layout();
        std::printf("%-8s %-7s %11zu B %11.0f B %11.0f B %11.0f B   (%dx%d pixels)\n",
                    (std::to_string(columns) + "x" + std::to_string(rows)).c_str(), "sixel", first.size(),
                    static_cast<double>(stillBytes) / 100, static_cast<double>(cycleBytes) / 64,
                    static_cast<double>(wholeBytes) / kFullFrames, layout.width, layout.height);
        std::printf("%-8s %-7s %13s %10.1f us %10.1f us %10.1f us\n", "", "", "", stillUs, cycleUs, wholeUs);
    }

    std::printf("\nfirst frame: the clear and the whole picture; still, cycle, whole change: the mean per frame\n"
                "over 1000, 256 and 32 frames; chafa: one picture, its process's own time (start and PNG included)\n");
    if (dumpDir.empty()) std::filesystem::remove_all(scratch);
    return 0;
}
