// The terminal picture writer's cost: bytes per frame and processor time for
// a still picture, a 64-entry colour cycle over a quarter of the picture and
// a change of the whole picture, at 80x25 and 200x60, beside chafa drawing
// the same picture once at the same size in half blocks and 24-bit colour;
// then the kitty and sixel writers beside chafa's kitty and sixel output.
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

#include "platform/ansi/kitty_writer.h"
#include "platform/ansi/picture_writer.h"
#include "platform/ansi/sixel_writer.h"
#include "platform/picture_png.h"

namespace {

using pc_ansi::PictureWriter;
using pc_ansi::TerminalColours;

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int kCycleFirst = 192;  // entries 192-255 cycle; the lower right quarter uses them

using Picture = std::vector<std::uint8_t>;
using Dac = std::array<std::uint8_t, PC_DAC_SIZE>;

// A plasma of sines over entries 0-191; its lower right quarter runs over
// the 64 entries of the cycle.
Picture Plasma(double phase) {
    // The index below reaches 199 * 320 + 319 = 63999, so PC_PICTURE_SIZE must be no less than
    // 64000.
    Picture picture(PC_PICTURE_SIZE);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const double v = std::sin(x / 16.0 + phase) + std::sin(y / 9.0 - phase * 0.7) +
                             std::sin((x + y) / 23.0 + phase * 1.3) +
                             std::sin(std::sqrt((x - 160.0) * (x - 160.0) + (y - 100.0) * (y - 100.0)) / 11.0);
            // Each of the four sines lies in -1..1, so their sum lies in -4..4 and this maps it to
            // the unit range whatever the phase.
            const double unit = (v + 4.0) / 8.0;  // 0..1
            const bool cycled = x >= kWidth / 2 && y >= kHeight / 2;
            // The factors stay just under 64 and 192 so that a unit of 1 still gives the last
            // entry, 192 + 63 = 255 or 191. A full 64 would give 256, which wraps to entry 0 in a
            // byte. A unit of 0.5 gives 223 in the cycled quarter and 95 elsewhere.
            picture[static_cast<std::size_t>(y * kWidth + x)] = static_cast<std::uint8_t>(
                cycled ? kCycleFirst + static_cast<int>(unit * 63.999) : static_cast<int>(unit * 191.999));
        }
    }
    return picture;
}

Dac PlasmaDac() {
    Dac dac{};
    // Gives DAC levels 0..63: a sine of -1 gives 0, of 1 gives 63, and t = 0 gives 31.5, which
    // lround takes up to 32.
    const auto wave = [](double t) { return static_cast<std::uint8_t>(std::lround(31.5 + 31.5 * std::sin(t))); };
    for (int entry = 0; entry < 256; ++entry) {
        // Entries 0-191 go once round the circle and entries 192-255 once more on their own. Entry
        // 255 is therefore one step short of entry 192, and the cycle can turn without a jump in
        // colour where its ends meet.
        const double t = entry < kCycleFirst ? entry * 2 * M_PI / kCycleFirst : (entry - kCycleFirst) * 2 * M_PI / 64;
        dac[static_cast<std::size_t>(entry * 3)] = wave(t);
        dac[static_cast<std::size_t>(entry * 3 + 1)] = wave(t + 2.1);
        dac[static_cast<std::size_t>(entry * 3 + 2)] = wave(t + 4.2);
    }
    return dac;
}

// Counts the processor time of this process alone; time asleep and time used by child processes
// are left out, which is why RunChafa takes its figure from wait4. Just the difference between two
// calls is of use.
double ProcessSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Gives the writers a fixed-size view without copying. The picture must hold at least
// PC_PICTURE_SIZE bytes, which is not checked here, and must outlive the view.
std::span<const std::uint8_t, PC_PICTURE_SIZE> View(const Picture& picture) {
    return std::span<const std::uint8_t, PC_PICTURE_SIZE>(picture.data(), PC_PICTURE_SIZE);
}

struct Figures {
    double bytesPerFrame = 0;
    double microsecondsPerFrame = 0;
};

void Dump(const std::filesystem::path& dir, const std::string& name, const std::string& bytes) {
    // The path is empty unless --dump was given, so callers can dump without asking first. A file
    // of the same name is overwritten.
    if (dir.empty()) return;
    std::ofstream(dir / name, std::ios::binary) << bytes;
}

// chafa's output and processor time (its own and its children's) for one
// picture, drawn with these options.
bool RunChafa(const std::vector<std::string>& options, const std::string& png, std::string& output, double& seconds) {
    // False covers a failed pipe or fork, a chafa that could not be started and one that ended
    // with an error. In these cases seconds keeps the caller's value, and output may hold part of
    // a picture, so callers go by the result first.
    int out[2];
    if (pipe(out) != 0) return false;
    std::vector<std::string> words = {"chafa"};
    words.insert(words.end(), options.begin(), options.end());
    words.push_back(png);
    // execvp wants a null-terminated array of writable pointers. These point into the strings of
    // words, so words must not grow or change from here on.
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        // Standard output alone goes to the pipe; chafa's error messages still appear where the
        // bench's own do.
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execvp("chafa", argv.data());
        // _exit and not exit, because the child holds a copy of the parent's unflushed stdio
        // buffer and would print it a second time. The 127 reaches the parent as a failed exit
        // status.
        _exit(127);
    }
    // The parent's write end has to go before the reading starts: while it is open the pipe still
    // has a writer, and read would never report the end.
    close(out[1]);
    output.clear();
    std::array<char, 65536> buffer;
    // The pipe is emptied before the child is waited for. The other way round, an output larger
    // than the pipe holds would leave chafa blocked in write and the parent blocked in wait4.
    for (ssize_t n; (n = read(out[0], buffer.data(), buffer.size())) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        output.append(buffer.data(), static_cast<std::size_t>(n));
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child, so earlier chafa runs do not add to the figure.
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    // User and system time together: 20 ms and 5 ms give 0.025 s.
    seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    return true;
}

// The names serve both as table text and as part of the dump files' names, so they must stay fit
// for a file name.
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
    // Computed ahead of the measurements, so that the sines are not charged to the writers. The
    // phases run from 0.35 to 11.2; none is 0, the phase of the still picture.
    for (int frame = 1; frame <= kFullFrames; ++frame) moving.push_back(Plasma(frame * 0.35));

    // The process id keeps two runs at the same time apart. With --dump the scratch directory is
    // the dump directory itself, which is how the PNG comes to be kept.
    const std::filesystem::path scratch =
        dumpDir.empty() ? std::filesystem::temp_directory_path() / ("bench_picture." + std::to_string(getpid()))
                        : dumpDir;
    std::filesystem::create_directories(scratch);
    const std::string png = (scratch / "plasma.png").string();
    std::string error;
    // The PNG holds the same entries and palette that the writers get below, so chafa draws the
    // same picture.
    if (!PcWritePicturePng(png, still, kWidth, kHeight, dac, &error)) {
        std::fprintf(stderr, "bench_picture: %s\n", error.c_str());
        return 1;
    }

    std::printf("Terminal picture writer: a 320x200 plasma, bytes per frame and processor time per frame\n\n");
    // These four are filled in by the loops below and read again in the goals at the end. A 0 in
    // one of chafa's means that chafa gave no result.
    double blocksWhole = 0;
    double kittyChafa = 0;
    double sixelChafa = 0;
    double sixelChafaUs = 0;  // half blocks, 24-bit, 200x60: the goal the pixels' writers are held to
    std::printf("%-8s %-7s %13s %13s %13s %13s %15s\n", "size", "colours", "first frame", "still", "cycle (64)",
                "whole change", "chafa, once");
    for (const auto& [columns, rows] : {std::pair{80, 25}, std::pair{200, 60}}) {
        std::string chafaOutput;
        double chafaSeconds = 0;
        const std::string size = std::to_string(columns) + "x" + std::to_string(rows);
        // Run once a size and not once a colour depth: the options ask for full colour, so the
        // result is shown in the 24-bit row alone.
        const bool haveChafa = RunChafa({"--symbols", "vhalf", "-c", "full", "-f", "symbols", "--animate", "off", "--size", size},
                                        png, chafaOutput, chafaSeconds);
        const std::size_t chafaBytes = chafaOutput.size();
        for (const auto colours : {TerminalColours::kDirect, TerminalColours::k256, TerminalColours::k16}) {
            const std::string tag = std::to_string(columns) + "x" + std::to_string(rows) + "-" + NameOf(colours);
            // A new writer for each depth and size, so that its first frame holds the clear and
            // the whole picture and owes nothing to frames sent before.
            PictureWriter writer(colours);
            const std::string first = writer.Frame(View(still), dac, columns, rows);
            Dump(dumpDir, tag + "-first.ans", first);
            if (columns == 200 && colours == TerminalColours::kDirect) blocksWhole = 0;

            // Still: the same picture again and again.
            Figures stillFigures;
            {
                constexpr int kFrames = 1000;
                std::size_t bytes = 0;
                const double start = ProcessSeconds();
                for (int frame = 0; frame < kFrames; ++frame) bytes += writer.Frame(View(still), dac, columns, rows).size();
                // The bytes and the time are both divided by the number of frames: 0.05 s of
                // processor time over 1000 frames is 50 us a frame.
                stillFigures = {static_cast<double>(bytes) / kFrames, (ProcessSeconds() - start) * 1e6 / kFrames};
            }

            // A colour cycle: entries 192-255 turn by one each frame, 64 frames round.
            Figures cycleFigures;
            {
                // Four full rounds of the 64-step cycle, so each position of the palette weighs
                // the same in the mean.
                constexpr int kFrames = 64 * 4;
                Dac cycling = dac;
                std::size_t bytes = 0;
                double seconds = 0;
                for (int frame = 0; frame < kFrames; ++frame) {
                    // An entry is three bytes, so the range starts at byte 576 and byte 579
                    // becomes its first: the colour of entry 193 moves to 192, and that of 192
                    // goes round to 255. Entries 0-191 stay as they are.
                    std::rotate(cycling.begin() + kCycleFirst * 3, cycling.begin() + (kCycleFirst + 1) * 3, cycling.end());
                    // The clock runs around Frame alone, which keeps the rotation and the dump out
                    // of the time.
                    const double start = ProcessSeconds();
                    const std::string out = writer.Frame(View(still), cycling, columns, rows);
                    seconds += ProcessSeconds() - start;
                    bytes += out.size();
                    if (frame == 0) Dump(dumpDir, tag + "-cycle.ans", out);
                }
                cycleFigures = {static_cast<double>(bytes) / kFrames, seconds * 1e6 / kFrames};
                // Not counted in any figure. It leaves the writer on the still picture with the
                // unturned palette, the starting point for the whole-change frames whatever the
                // length of the cycle run above.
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
            // Just the 24-bit figure at 200x60 is kept, as the bar for the kitty writer at the
            // end.
            if (columns == 200 && colours == TerminalColours::kDirect) blocksWhole = fullFigures.bytesPerFrame;

            const auto cell = [](double bytes) {
                char text[32];
                std::snprintf(text, sizeof text, "%.0f B", bytes);
                return std::string(text);
            };
            // The strings that cell returns are temporaries. They live until the end of this full
            // expression, so the c_str() pointers are good for the printf and no longer. The same
            // holds for us in the second line of the row.
            std::printf("%-8s %-7s %13s %13s %13s %13s %15s\n",
                        (std::to_string(columns) + "x" + std::to_string(rows)).c_str(), NameOf(colours),
                        cell(static_cast<double>(first.size())).c_str(), cell(stillFigures.bytesPerFrame).c_str(),
                        cell(cycleFigures.bytesPerFrame).c_str(), cell(fullFigures.bytesPerFrame).c_str(),
                        colours == TerminalColours::kDirect && haveChafa ? cell(static_cast<double>(chafaBytes)).c_str()
                        : colours == TerminalColours::kDirect            ? "no chafa"
                                                                         : "");
            // Stays empty for the other colour depths and when chafa failed, which leaves the
            // column blank.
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
    // Every pixel: kitty and sixel, each frame kind as above, beside chafa
    // drawing the same picture once.
    struct PixelFigures {
        // The first frame is a single size in bytes; the other members are means per frame, with
        // the times in microseconds.
        std::size_t first = 0;
        double still = 0, cycle = 0, whole = 0;
        double stillUs = 0, cycleUs = 0, wholeUs = 0;
    };
    // Runs one pixel writer through the four kinds of frame. The callable takes a picture and a
    // palette and returns the bytes to send. It must stand for a writer that has drawn nothing
    // yet, since the first call is taken as the first frame, and the order of the steps matters
    // because each frame follows on the one before.
    const auto measure = [&](const std::string& tag, const auto& frame) {
        PixelFigures f;
        const std::string first = frame(still, dac);
        Dump(dumpDir, tag + "-first", first);
        f.first = first.size();
        double start = ProcessSeconds();
        std::size_t bytes = 0;
        for (int n = 0; n < 100; ++n) bytes += frame(still, dac).size();
        f.stillUs = (ProcessSeconds() - start) * 1e6 / 100;
        f.still = static_cast<double>(bytes) / 100;
        Dac cycling = dac;
        bytes = 0;
        start = ProcessSeconds();
        // 64 steps turn the cycle exactly once round, so the last frame has the original palette
        // again.
        for (int n = 0; n < 64; ++n) {
            std::rotate(cycling.begin() + kCycleFirst * 3, cycling.begin() + (kCycleFirst + 1) * 3, cycling.end());
            const std::string out = frame(still, cycling);
            if (n == 0) Dump(dumpDir, tag + "-cycle", out);
            bytes += out.size();
        }
        f.cycleUs = (ProcessSeconds() - start) * 1e6 / 64;
        f.cycle = static_cast<double>(bytes) / 64;
        // The result is dropped on purpose: the frame sets the writer back to the still picture
        // before the clock starts for the whole changes.
        frame(still, dac);
        bytes = 0;
        start = ProcessSeconds();
        // Goes through all of moving, which has kFullFrames pictures; that is why the sums below
        // are divided by that count.
        for (const Picture& picture : moving) bytes += frame(picture, dac).size();
        f.wholeUs = (ProcessSeconds() - start) * 1e6 / kFullFrames;
        f.whole = static_cast<double>(bytes) / kFullFrames;
        return f;
    };
    // Prints the sizes; times prints the matching second line, with the first-frame column left
    // blank as that frame is not timed.
    const auto row = [](const char* what, const PixelFigures& f, const std::string& chafa) {
        std::printf("%-22s %11zu B %11.0f B %11.0f B %11.0f B %15s\n", what, f.first, f.still, f.cycle, f.whole,
                    chafa.c_str());
    };
    const auto times = [](const PixelFigures& f, const std::string& chafa) {
        std::printf("%-22s %13s %10.1f us %10.1f us %10.1f us %15s\n", "", "", f.stillUs, f.cycleUs, f.wholeUs,
                    chafa.c_str());
    };
    const auto bytesText = [](std::size_t n) { return std::to_string(n) + " B"; };
    const auto usText = [](double seconds) {
        char text[32];
        std::snprintf(text, sizeof text, "%.0f us", seconds * 1e6);
        return std::string(text);
    };
    std::printf("\nEvery pixel (kitty: cells of 8x16; sixel: cells of 10x20)\n");
    std::printf("%-22s %13s %13s %13s %13s %15s\n", "", "first frame", "still", "cycle (64)", "whole change",
                "chafa, once");
    PixelFigures kittyWhole;
    for (const auto& grid : {std::pair{80, 25}, std::pair{200, 60}}) {
        // Plain names, not a structured binding: clang before 16 cannot
        // capture one in a lambda.
        const int columns = grid.first;
        const int rows = grid.second;
        // Made anew for each grid, for the sake of the first frame; the lambda below holds it by
        // reference, so all the frames of one measurement go through the same writer.
        pc_ansi::KittyPictureWriter writer;
        const std::string size = std::to_string(columns) + "x" + std::to_string(rows);
        const PixelFigures f = measure(size + "-kitty", [&](const Picture& picture, const Dac& palette) {
            return writer.Frame(View(picture), palette, columns, rows, 8, 16);
        });
        // Asked for after the frames. chafa is given the layout's box of cells and not the whole
        // terminal, so that both draw at the same size.
        const auto layout = writer.Layout();
        const std::string box = std::to_string(layout.columns) + "x" + std::to_string(layout.rows);
        std::string chafa;
        double seconds = 0;
        const bool have = RunChafa({"-f", "kitty", "--animate", "off", "--size", box}, png, chafa, seconds);
        Dump(dumpDir, size + "-kitty-chafa", chafa);
        row(("kitty " + size).c_str(), f, have ? bytesText(chafa.size()) : "no chafa");
        times(f, have ? usText(seconds) : "");
        // The goals compare at 200x60, so the figures of the smaller grid are printed but not
        // kept.
        if (columns == 200) {
            kittyWhole = f;
            kittyChafa = have ? static_cast<double>(chafa.size()) : 0;
        }
    }
    // Sixel at scale 1 (320x240 on 32x13 cells of 10x20) and on bigger
    // terminals; chafa given the same picture already at the image's size.
    PixelFigures sixelOne;
    for (const auto& grid : {std::pair{32, 13}, std::pair{80, 25}, std::pair{200, 60}}) {
        const int columns = grid.first;
        const int rows = grid.second;
        pc_ansi::SixelPictureWriter writer;
        const std::string size = std::to_string(columns) + "x" + std::to_string(rows);
        const PixelFigures f = measure(size + "-sixel", [&](const Picture& picture, const Dac& palette) {
            return writer.Frame(View(picture), palette, columns, rows, 10, 20);
        });
        const auto layout = writer.Layout();
        // The still picture brought to the image's size, one palette entry for each image pixel,
        // so that the same DAC serves for its PNG. If SourceRow gives 100 and SourceColumn gives
        // 160, the entry is read from 100 * 320 + 160 = 32160. The two must stay below 200 and
        // 320.
        Picture sized(static_cast<std::size_t>(layout.width) * static_cast<std::size_t>(layout.height));
        for (int y = 0; y < layout.height; ++y) {
            for (int x = 0; x < layout.width; ++x) {
                sized[static_cast<std::size_t>(y * layout.width + x)] =
                    still[static_cast<std::size_t>(layout.SourceRow(y) * kWidth + layout.SourceColumn(x))];
            }
        }
        const std::string sizedPng = (scratch / ("plasma-" + size + ".png")).string();
        std::string chafa;
        double seconds = 0;
        // If the PNG can't be written, have is false, the && below skips chafa, and the row says
        // so instead of ending the bench.
        bool have = PcWritePicturePng(sizedPng, sized, layout.width, layout.height, dac, &error);
        // chafa takes a cell as 8x8 pixels when no terminal tells it; the
        // box stretched, so that it keeps to the image size.
        const std::string box = std::to_string(layout.width / 8) + "x" + std::to_string(layout.height / 8);
        // For an image of 320x240 the box is 40x30.
        have = have && RunChafa({"-f", "sixels", "--animate", "off", "--size", box, "--stretch"}, sizedPng, chafa,
                                seconds);
        Dump(dumpDir, size + "-sixel-chafa", chafa);
        // chafa's image size, from its raster attributes.
        std::string chafaSize;
        // Raster attributes start with a double quote, followed by two numbers for the aspect
        // ratio and then the width and height. The text \"1;1;320;240 gives (320x240) behind the
        // byte count; with fewer than four numbers nothing is added.
        if (const auto at = chafa.find('"'); have && at != std::string::npos) {
            int pan = 0, pad = 0, w = 0, h = 0;
            if (std::sscanf(chafa.c_str() + at, "\"%d;%d;%d;%d", &pan, &pad, &w, &h) == 4) {
                chafaSize = " (" + std::to_string(w) + "x" + std::to_string(h) + ")";
            }
        }
        row(("sixel " + size + " " + std::to_string(layout.width) + "x" + std::to_string(layout.height)).c_str(), f,
            have ? bytesText(chafa.size()) + chafaSize : "no chafa");
        times(f, have ? usText(seconds) : "");
        // 32x13 is the grid at scale 1, and the sixel goals are set for that one alone.
        if (columns == 32) {
            sixelOne = f;
            sixelChafa = have ? static_cast<double>(chafa.size()) : 0;
            sixelChafaUs = have ? seconds * 1e6 : 0;
        }
    }
    // The test for 0 comes before the comparison, because without chafa's figure each size would
    // be above 0 and read as a missed goal. The goals are only reported: a NO does not change the
    // exit status.
    std::printf("\nGoals: kitty whole change %.0f B <= half blocks' 200x60 %.0f B: %s; <= chafa's kitty %.0f B: %s\n",
                kittyWhole.whole, blocksWhole, kittyWhole.whole <= blocksWhole ? "yes" : "NO", kittyChafa,
                kittyChafa == 0 ? "no chafa" : kittyWhole.whole <= kittyChafa ? "yes" : "NO");
    std::printf("       sixel scale 1 whole change %.0f B <= chafa's %.0f B: %s; %.0f us <= chafa's %.0f us: %s\n",
                sixelOne.whole, sixelChafa, sixelChafa == 0 ? "no chafa" : sixelOne.whole <= sixelChafa ? "yes" : "NO",
                sixelOne.wholeUs, sixelChafaUs,
                sixelChafa == 0 ? "no chafa" : sixelOne.wholeUs <= sixelChafaUs ? "yes" : "NO");
    // The two figures come from different grids, kitty's from 200x60 and sixel's from 32x13.
    std::printf("       still picture: kitty %.0f B, sixel %.0f B a frame\n", kittyWhole.still, sixelOne.still);

    std::printf("\nfirst frame: the clear and the whole picture; still, cycle, whole change: the mean per frame\n"
                "over 1000, 256 and 32 frames; chafa: one picture, its process's own time (start and PNG included)\n");
    // With --dump the scratch directory is the user's own, so it is removed only when the bench
    // made it under the temporary directory.
    if (dumpDir.empty()) std::filesystem::remove_all(scratch);
    return 0;
}
