// A mode-19 program for the terminal picture's tests: the plasma scene of
// the picture writer's tests, shown through PcStart's backend, driven by
// keys: c cycles entries 192-255 by eight, f changes the whole picture,
// u changes it in video memory alone, notes so in a file named as the notes
// with ".computing" after, and computes for two seconds without calling the
// platform before its next key read,
// w notes the bytes written so far, the processor time taken and the time, t goes
// back to text mode, r gives the display back for two seconds (as a program
// running a shell does), x ends with PcExit(0), q returns from main in mode 19.
// At the end the notes go to the file named by the first argument, a line
// each. With "frames N" after it, it first changes the whole picture at each
// of N retraces and notes how long that took, in nanoseconds, at once.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ansi/picture_scene.h"
#include "platform/pc.h"
#include "platform/pc_start.h"

namespace {

constexpr const char* kText = "Text mode is back";
std::vector<std::string> g_notes;
std::string g_notesPath;

// Bytes this process has written, as the kernel counts them.
std::uint64_t BytesWritten() {
    std::ifstream io("/proc/self/io");
    std::string name;
    std::uint64_t value = 0;
    while (io >> name >> value) {
        if (name == "wchar:") return value;
    }
    return 0;
}

void SaveNotes() {
    if (g_notesPath.empty()) return;
    std::ofstream out(g_notesPath);
    for (const auto& note : g_notes) out << note << '\n';
}

std::uint64_t NowNs(clockid_t clock) {
    struct timespec now {};
    clock_gettime(clock, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(now.tv_nsec);
}

void WaitRetrace() {
    while ((PcInPort(0x3DA) & 8) != 0) {
    }
    while ((PcInPort(0x3DA) & 8) == 0) {
    }
}

void ChangeAll(ansi_test::Scene& scene) {
    for (auto& pixel : scene.picture) pixel = static_cast<std::uint8_t>((pixel + 97) % 192);
}

void Show(const ansi_test::Scene& scene) {
    std::copy(scene.picture.begin(), scene.picture.end(), PcVideoMemory());
    PcBiosSetDacBlock(0, 256, scene.dac.data());
}

void WriteText(const char* text) {
    std::uint8_t* memory = PcTextMemory(PC_TEXT_SEGMENT_COLOR);
    if (memory == nullptr) return;
    for (int i = 0; text[i] != '\0'; ++i) {
        memory[i * 2] = static_cast<std::uint8_t>(text[i]);
        memory[i * 2 + 1] = 0x1E;
    }
    PcSetCursorPos(0, 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) g_notesPath = argv[1];
    PcStart();
    ansi_test::Scene scene = ansi_test::PlasmaScene();
    // The text screen before the picture, as mode 3 brings it back (as a
    // program that saved it restores it): the same text, the same place,
    // the cursor hidden.
    PcSetCursorType(0x2000);
    WriteText(kText);
    PcBiosSetMode(PC_MODE_PICTURE);
    Show(scene);
    if (argc > 3 && std::string(argv[2]) == "frames") {
        const int frames = std::atoi(argv[3]);
        const auto start = std::chrono::steady_clock::now();
        for (int frame = 0; frame < frames; ++frame) {
            WaitRetrace();
            ChangeAll(scene);
            Show(scene);
        }
        const auto took = std::chrono::steady_clock::now() - start;
        g_notes.push_back(std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(took).count()));
        SaveNotes();
    }
    for (;;) {
        const std::uint8_t key = PcReadKey();
        switch (key) {
            case 'c':
                std::rotate(scene.dac.begin() + 192 * 3, scene.dac.begin() + 200 * 3, scene.dac.end());
                PcBiosSetDacBlock(192, 64, scene.dac.data() + 192 * 3);
                break;
            case 'f':
                ChangeAll(scene);
                Show(scene);
                break;
            case 'u': {
                ChangeAll(scene);
                std::copy(scene.picture.begin(), scene.picture.end(), PcVideoMemory());
                std::ofstream(g_notesPath + ".computing") << "computing\n";
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
                while (std::chrono::steady_clock::now() < until) {
                }
                break;
            }
            case 'w': g_notes.push_back(std::to_string(BytesWritten()) + " " +
                                   std::to_string(NowNs(CLOCK_PROCESS_CPUTIME_ID)) + " " +
                                   std::to_string(NowNs(CLOCK_MONOTONIC))); break;
            case 't':
                PcBiosSetMode(PC_MODE_TEXT);
                PcSetCursorType(0x2000);
                WriteText(kText);
                break;
            case 'r':
                PcReleaseDisplay();
                std::this_thread::sleep_for(std::chrono::seconds(2));
                break;  // the next key read takes the display again
            case 'x':
                SaveNotes();
                PcExit(0);
            case 'q': SaveNotes(); return 0;
            default: break;
        }
    }
}
