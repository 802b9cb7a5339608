// A 64-step fade in, timed on the page's clock: it should take 64 frames of
// the VGA (913.2 ms), each step shown once.
#include <cstdint>
#include <cstdio>

#include "gfx/gfx.h"
#include "platform/pc.h"
#include "platform/pc_start.h"

int main() {
    PcStart();
    GfxEnterGraphics();
    GfxPalette palette{};
    for (std::size_t entry = 0; entry < 256; ++entry) {
        palette[entry * 3] = static_cast<std::uint8_t>(entry / 4);
        palette[entry * 3 + 1] = 63;
        palette[entry * 3 + 2] = static_cast<std::uint8_t>(63 - entry / 4);
    }
    for (int y = 0; y < GFX_HEIGHT; ++y) {
        for (int x = 0; x < GFX_WIDTH; ++x) GfxBuffer[y * GFX_WIDTH + x] = static_cast<std::uint8_t>(x + y);
    }
    GfxBlackPalette();
    // The picture in black on the canvas before the fade begins.
    GfxWaitRetrace();
    GfxWaitRetrace();
    std::puts("fade start");
    const std::uint64_t start = PcClockMs();
    GfxFadePalette(1, &palette);
    const std::uint64_t end = PcClockMs();
    // The last step's colours reach the canvas at the next wait.
    GfxWaitRetrace();
    std::printf("fade end %llu ms\n", static_cast<unsigned long long>(end - start));
    std::fflush(stdout);
    for (;;) GfxWaitRetrace();
}
