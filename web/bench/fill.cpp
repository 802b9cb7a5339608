// The whole picture changed every frame: at each retrace every pixel takes
// the next colour, until a key. The measure of a page drawing all it can.
#include <cstdint>
#include <cstring>

#include "gfx/gfx.h"
#include "platform/pc.h"
#include "platform/pc_start.h"

int main() {
    PcStart();
    GfxEnterGraphics();
    std::uint8_t colour = 0;
    while (PcKeyAvailable() == 0) {
        GfxWaitRetrace();
        ++colour;
        std::memset(GfxBuffer, colour, GFX_WIDTH * GFX_HEIGHT);
    }
    PcReadKey();
    GfxLeaveGraphics();
    return 0;
}
