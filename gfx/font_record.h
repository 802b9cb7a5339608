// The font record as the text renderer reads it. The loaders' own header
// (gfx/font.h) defines it with its file codec; until that is there, the
// record's fields are defined here in the same order.
#pragma once

#if __has_include("gfx/font.h")
#include "gfx/font.h"
#else
#include <array>
#include <cstdint>

struct FontRecord {
    std::array<std::uint8_t, 44> reserved1{};
    std::uint16_t glyphWidth = 0;   // pixels, and bytes per glyph row
    std::uint16_t glyphHeight = 0;  // rows
    std::uint16_t glyphCount = 0;
    std::array<std::uint8_t, 40> reserved2{};
    std::uint8_t* glyphData = nullptr;  // glyphCount glyphs of glyphWidth x glyphHeight bytes
};
#endif
