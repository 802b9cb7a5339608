// How a code page glyph reaches a terminal: as UTF-8, in the locale's own
// encoding, through the terminal's line-drawing set, or as a plain stand-in.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/ansi/screen_caps.h"
#include "platform/codepage.h"

namespace pc_ansi {

using GlyphSource = char32_t (*)(PcCodePageId, std::uint8_t);

struct TerminalGlyph {
    std::string bytes;     // what to send for the cell
    bool acs = false;      // sent in the line-drawing set
    bool blank = false;    // shows no ink: only the background counts
    bool neutral = false;  // the same in either set (ASCII below the drawing range)
};

// The DEC line-drawing character that draws the glyph (the double frames
// of the PC as single lines, the shades as the checker board), if any.
std::optional<char> AcsCharacterOf(char32_t glyph);

// A plain ASCII stand-in: + - | for frames, # for blocks and shades, ^ v < >
// for arrows, ? for the rest.
char StandInOf(char32_t glyph);

// The terminal's form of each of the code page's 256 glyphs.
std::array<TerminalGlyph, 256> TerminalGlyphs(GlyphSource glyphOf, PcCodePageId codePage, const ScreenCaps& caps);

}  // namespace pc_ansi
