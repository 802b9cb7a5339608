// A font's glyphs drawn as a PNG sheet: 15 glyphs a row, in glyph order, with
// a grid between the cells. Byte 0 shows as the dark background; colours 1-15
// as the PC's 16 standard colours, the others along a hue wheel.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "gfx/font.h"

std::array<std::uint8_t, 3> SheetColour(std::uint8_t index);

struct GlyphSheet {
    std::string error;              // empty on success, else why no sheet was drawn
    std::vector<std::uint8_t> png;  // the PNG file's bytes
};
GlyphSheet DrawGlyphSheet(const FontRecord& font, std::span<const std::uint8_t> block, unsigned zoom);
