// A font's glyphs drawn as a PNG sheet: 15 glyphs a row, in glyph order, with
// a grid between the cells. Byte 0 shows as the dark background; colours 1-15
// as the PC's 16 standard colours, the others along a hue wheel.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "gfx/font.h"

std::array<std::uint8_t, 3> SheetColour(std::uint8_t index);

// Empty on success, else why the file could not be written.
std::string WriteGlyphSheet(const std::string& path, const FontRecord& font, std::span<const std::uint8_t> block,
                            unsigned zoom);
