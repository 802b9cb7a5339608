// Drives the terminal backend for the end-to-end test: known cells (box
// drawing, accented letters, colours), then keys, shown as the PC bytes that
// arrived. q ends normally; x exits without giving the display back; e ends
// through PcExit(3); b sounds a tone; p switches to code page 437; k crashes; r gives
// the display back, reads a line in the user's own terminal mode, clears the
// console and draws again. --equipment prints the display that the equipment
// word reports (bits 4-5) and ends. --slow-stop MS makes the give-back at a
// stop or an ending signal take MS milliseconds longer, as on a loaded
// machine or under strace. --pidfile FILE writes the process id there.
#include <time.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/pc.h"
#include "platform/pc_start.h"
#include "platform/process_end.h"

namespace {

std::uint8_t* g_text = nullptr;
long g_slowStopMs = 0;

// Before the terminal is given back: only a signal-safe sleep.
void SlowDown() {
    struct timespec pause {g_slowStopMs / 1000, g_slowStopMs % 1000 * 1'000'000};
    while (::nanosleep(&pause, &pause) != 0) {
    }
}

void Put(int column, int row, const char* bytes, std::uint8_t attribute) {
    for (std::size_t i = 0; bytes[i] != '\0'; ++i) {
        const auto at = static_cast<std::size_t>((row * 80 + column) * 2) + i * 2;
        g_text[at] = static_cast<std::uint8_t>(bytes[i]);
        g_text[at + 1] = attribute;
    }
}

void DrawCells() {
    Put(0, 0, "\xC9\xCD\xCD\xCD\xCD\xCD\xBB", 0x1E);
    Put(0, 1, "\xBA\x82\x85\x87\x9C\xE1\xBA", 0x1E);
    Put(0, 2, "\xC8\xCD\xCD\xCD\xCD\xCD\xBC", 0x1E);
    Put(0, 3, "RED", 0x4F);
    Put(4, 3, "GRN", 0x02);
    Put(8, 3, "BLINK", 0x8E);
    Put(14, 3, "\xDB\xB2\xB1\xB0", 0x07);
    Put(0, 5, "probe ready", 0x07);
    Put(0, 7, "\x9B", 0x07);  // o-slash in 850, cent in 437
    Put(79, 24, "Z", 0x70);
}

}  // namespace

int main(int argc, char** argv) {
    bool equipment = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--equipment") == 0) {
            equipment = true;
        } else if (std::strcmp(argv[i], "--pidfile") == 0 && i + 1 < argc) {
            if (std::FILE* file = std::fopen(argv[++i], "w")) {
                std::fprintf(file, "%d\n", static_cast<int>(::getpid()));
                std::fclose(file);
            }
        } else if (std::strcmp(argv[i], "--slow-stop") == 0 && i + 1 < argc) {
            g_slowStopMs = std::strtol(argv[++i], nullptr, 10);
            pc_detail::AddEmergencyRestore(SlowDown);
        }
    }
    PcStart();
    if (equipment) {
        std::printf("equipment display %d\n", (PcEquipmentWord() >> 4) & 3);
        return 0;
    }
    g_text = PcTextMemory(((PcEquipmentWord() >> 4) & 3) == 3 ? PC_TEXT_SEGMENT_MONO : PC_TEXT_SEGMENT_COLOR);
    if (g_text == nullptr) return 4;
    DrawCells();
    PcSetCursorPos(0, 6);

    std::string keys;
    for (;;) {
        while (!PcKeyAvailable()) {
        }
        const auto key = PcReadKey();
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", key);
        keys += hex;
        Put(0, 6, ("keys:" + keys).c_str(), 0x07);
        if (key == 'q') break;
        if (key == 'p') PcSetCodePage(PcCodePageId::k437);
        if (key == 'k') std::raise(SIGSEGV);
        if (key == 'x') std::exit(0);
        if (key == 'b') {
            PcToneOn(440);
            PcToneOff();
        }
        if (key == 'e') {
            PcReleaseDisplay();
            std::printf("ending with status 3");
            PcExit(3);
        }
        if (key == 'r') {
            PcReleaseDisplay();
            std::puts("RELEASED-OUTPUT");
            std::fflush(stdout);
            std::array<char, 64> line{};
            if (std::fgets(line.data(), static_cast<int>(line.size()), stdin) == nullptr) return 2;
            line[std::strcspn(line.data(), "\n")] = '\0';
            PcClearScreen();  // the user's own screen, while the display is given back
            DrawCells();
            Put(0, 8, (std::string("typed: ") + line.data()).c_str(), 0x07);
        }
    }
    PcReleaseDisplay();
    std::printf("probe keys:%s", keys.c_str());  // no newline: the run must still end on a fresh line
    return 0;
}
