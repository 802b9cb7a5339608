// A program as a porting programmer writes one, for the hand-over's tests
// in a real terminal:
//   handover_probe goodbye   draws a screen, shows mode 19, sets mode 3,
//                            prints its goodbye with printf, waits for a
//                            key, then returns from main with the screen
//                            still taken
//   handover_probe retrace   shows a picture in mode 19 and waits for the
//                            retrace for ever, never looking for a key
//   handover_probe error     shows a picture in mode 19, prints an error
//                            with printf and exits with status 1 in it
//   handover_probe noise     shows a new picture of noise every frame, for
//                            ever: a terminal frame of it is always larger
//                            than what a pty holds
//   handover_probe keys FILE shows a picture in mode 19 and writes each key
//                            byte it reads to FILE in hex, one a line,
//                            until a q
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/pc.h"
#include "platform/pc_start.h"

namespace {

void WaitRetrace() {
    while ((PcInPort(PC_PORT_INPUT_STATUS) & PC_INPUT_STATUS_RETRACE) != 0) {
    }
    while ((PcInPort(PC_PORT_INPUT_STATUS) & PC_INPUT_STATUS_RETRACE) == 0) {
    }
}

// Slanted bands of the default palette's first colours: no two rows
// alike, so that every terminal cell has two colours in it.
void DrawBands() {
    std::uint8_t* memory = PcVideoMemory();
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) memory[y * 320 + x] = static_cast<std::uint8_t>(1 + (x / 20 + y) % 15);
    }
}

int Goodbye() {
    std::uint8_t* text = PcTextMemory(PC_TEXT_SEGMENT_COLOR);
    const char* busy = "working...";
    for (std::size_t i = 0; busy[i] != '\0'; ++i) text[i * 2] = static_cast<std::uint8_t>(busy[i]);
    PcDelay(1);
    PcBiosSetMode(PC_MODE_PICTURE);
    DrawBands();
    for (int frame = 0; frame < 10; ++frame) WaitRetrace();
    PcBiosSetMode(PC_MODE_TEXT);
    std::printf("Goodbye from the probe.\n");
    std::printf("Caf\xc3\xa9 closes at %d.\n", 9);
    std::printf("Press a key.");
    PcReadKey();
    return 0;
}

int Retrace() {
    PcBiosSetMode(PC_MODE_PICTURE);
    DrawBands();
    for (;;) WaitRetrace();
}

int Noise() {
    PcBiosSetMode(PC_MODE_PICTURE);
    std::uint8_t* memory = PcVideoMemory();
    std::uint32_t state = 1;
    for (;;) {
        for (int pixel = 0; pixel < 320 * 200; ++pixel) {
            state = state * 1664525u + 1013904223u;
            memory[pixel] = static_cast<std::uint8_t>(state >> 24);
        }
        WaitRetrace();
    }
}

int ErrorInPicture() {
    PcBiosSetMode(PC_MODE_PICTURE);
    DrawBands();
    for (int frame = 0; frame < 5; ++frame) WaitRetrace();
    std::printf("Error: no room for sprite %d\n", 7);
    for (int frame = 0; frame < 5; ++frame) WaitRetrace();
    std::exit(1);
}

int Keys(const char* path) {
    std::FILE* out = std::fopen(path, "w");
    if (out == nullptr) return 3;
    PcBiosSetMode(PC_MODE_PICTURE);
    DrawBands();
    for (;;) {
        const std::uint8_t key = PcReadKey();
        std::fprintf(out, "%02X\n", key);
        std::fflush(out);
        if (key == 'q') break;
    }
    std::fclose(out);
    PcBiosSetMode(PC_MODE_TEXT);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "keys") == 0) {
        PcStart();
        return Keys(argv[2]);
    }
    if (argc != 2) {
        std::fputs("usage: handover_probe goodbye|retrace|error|noise|keys FILE\n", stderr);
        return 2;
    }
    PcStart();
    if (std::strcmp(argv[1], "goodbye") == 0) return Goodbye();
    if (std::strcmp(argv[1], "retrace") == 0) return Retrace();
    if (std::strcmp(argv[1], "error") == 0) return ErrorInPicture();
    if (std::strcmp(argv[1], "noise") == 0) return Noise();
    std::fprintf(stderr, "handover_probe: no such way: %s\n", argv[1]);
    return 2;
}
