// A sunset in mode 19: a sky of 64 shades, a sun and a greeting in the demo
// font, faded in from black; a key fades it out and the text screen comes
// back. Given a file name, the picture is saved there as PNG at once instead.
#include <cstdio>
#include <string>

#include "assets/loaders.h"
#include "gfx/font.h"
#include "gfx/gfx.h"
#include "platform/pc.h"
#include "platform/pc_start.h"
#include "platform/picture_png.h"

namespace {

constexpr int kSkyFirst = 16;  // 64 shades, from night blue at the top to orange, after the text colour
constexpr int kSun = 100;
constexpr int kText = 15;  // the colour the demo font's glyphs are drawn in

GfxPalette SunsetPalette() {
    GfxPalette palette{};
    for (int i = 0; i < 64; ++i) {
        const auto at = static_cast<std::size_t>(kSkyFirst + i) * 3;
        palette[at] = static_cast<std::uint8_t>(i);
        palette[at + 1] = static_cast<std::uint8_t>(i / 3);
        palette[at + 2] = static_cast<std::uint8_t>(40 - i * 5 / 8);
    }
    const auto set = [&](int entry, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        const auto at = static_cast<std::size_t>(entry) * 3;
        palette[at] = red;
        palette[at + 1] = green;
        palette[at + 2] = blue;
    };
    set(kSun, 63, 58, 20);
    set(kText, 63, 63, 63);
    return palette;
}

void DrawSunset(const FontRecord& font) {
    for (int y = 0; y < GFX_HEIGHT; ++y) {
        const auto shade = static_cast<std::int16_t>(kSkyFirst + y * 64 / GFX_HEIGHT);
        GfxLine(0, static_cast<std::int16_t>(y), GFX_WIDTH - 1, static_cast<std::int16_t>(y),
                static_cast<std::uint16_t>(shade));
    }
    for (int dy = -30; dy <= 30; ++dy) {
        for (int dx = -30; dx <= 30; ++dx) {
            if (dx * dx + dy * dy <= 900) {
                GfxPutPixel(static_cast<std::int16_t>(160 + dx), static_cast<std::int16_t>(150 + dy), kSun);
            }
        }
    }
    GfxDrawText(static_cast<std::int16_t>(160 - 10 * font.glyphWidth / 2), 40, "Good night", &font);
}

}  // namespace

int main(int argc, char** argv) {
    PcStart();
    FontRecord font;
    GfxLoadFont(DEMO_FONT, &font);  // a file that does not load ends the program with a message
    const GfxPalette palette = SunsetPalette();
    GfxEnterGraphics();
    GfxBlackPalette();
    DrawSunset(font);
    GfxFadePalette(1, &palette);
    if (argc > 1) {
        std::string error;
        if (!PcSavePicturePng(argv[1], &error)) {
            GfxLeaveGraphics();
            std::fprintf(stderr, "sunset: %s\n", error.c_str());
            return 1;
        }
    } else {
        while (PcKeyAvailable() == 0) GfxWaitRetrace();
        if (PcReadKey() == 0) PcReadKey();  // an extended key's scan code
    }
    GfxFadePalette(0, &palette);
    GfxLeaveGraphics();
    PcFarFree(font.glyphData);
    std::printf("The sun has set.\n");
    return 0;
}
