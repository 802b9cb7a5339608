// Linux console fonts (PSF1 and PSF2, gzip'd or not) and the font files made
// from them: the renderer's 75 glyphs in table order, a set bit becoming the
// colour chosen and a clear bit 0, which the renderer leaves transparent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct ConsoleFont {
    unsigned width = 0;
    unsigned height = 0;
    std::size_t bytesPerRow = 0;
    std::vector<std::uint8_t> bitmaps;  // glyph after glyph, rows of bytesPerRow, leftmost pixel in bit 7
    std::size_t glyphCount = 0;
    std::map<char32_t, std::size_t> glyphOf;  // from the font's Unicode table; empty when it has none
};

struct ConsoleFontLoad {
    std::string error;  // empty on success
    ConsoleFont font;
};

// Gzip'd data is inflated first, to at most 16 MiB.
ConsoleFontLoad ParseConsoleFont(std::span<const std::uint8_t> bytes);

// The glyph that shows a character: from the Unicode table when the font has
// one, else the glyph numbered by the code, as in a code page 437 font.
std::optional<std::size_t> ConsoleGlyphFor(const ConsoleFont& font, char32_t character);

bool ConsolePixelSet(const ConsoleFont& font, std::size_t glyph, unsigned x, unsigned y);

struct MadeFont {
    std::string error;               // empty on success
    std::vector<std::uint8_t> file;  // the font file: 94-byte header, then the glyph block
    std::string missing;             // characters the console font has no glyph for (left blank)
};

// Each pixel becomes scale x scale pixels.
MadeFont MakeFontFile(const ConsoleFont& font, std::uint8_t colour, unsigned scale);
