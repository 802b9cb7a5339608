// Drives the terminal backend for the end-to-end test: known cells (box
// drawing, accented letters, colours), then keys, shown as the PC bytes that
// arrived. q ends normally; p switches to code page 437; k crashes.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/pc.h"

namespace {

std::uint8_t* g_text = nullptr;

void Put(int column, int row, const char* bytes, std::uint8_t attribute) {
    for (std::size_t i = 0; bytes[i] != '\0'; ++i) {
        const auto at = static_cast<std::size_t>((row * 80 + column) * 2) + i * 2;
        g_text[at] = static_cast<std::uint8_t>(bytes[i]);
        g_text[at + 1] = attribute;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--pidfile") == 0) {
        if (std::FILE* file = std::fopen(argv[2], "w")) {
            std::fprintf(file, "%d\n", static_cast<int>(::getpid()));
            std::fclose(file);
        }
    }
    g_text = PcTextMemory(PC_TEXT_SEGMENT_COLOR);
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
    }
    PcReleaseDisplay();
    std::printf("probe keys:%s", keys.c_str());  // no newline: the run must still end on a fresh line
    return 0;
}
