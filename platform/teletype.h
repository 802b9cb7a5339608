// The BIOS teletype: text written to the console as DOS wrote standard
// output, at the cursor, in the attribute already in each cell, scrolling
// the screen up at its foot. Pure: text memory and cursor in and out.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/codepage.h"
#include "platform/pc.h"

namespace pc_detail {

class Teletype {
public:
    struct Cursor {
        std::uint8_t column = 0;
        std::uint8_t row = 0;
    };

    // Writes bytes as standard output carries them: UTF-8 becomes the code
    // page's bytes ('?' for a character it lacks), a byte that is no UTF-8
    // (overlong forms, surrogates and values past U+10FFFF included) goes in
    // as it is; CR, LF (a new line, as DOS's C library made it),
    // BS, TAB (to the next stop of eight) and BEL (nothing to see) act.
    // A character cut off at the end is kept for the next write.
    void Write(std::span<std::uint8_t, PC_TEXT_MEMORY_SIZE> text, Cursor& cursor, PcCodePageId codePage,
               std::string_view bytes);

private:
    std::string partial_;
};

// The text screen as a terminal shows text: its rows down to the last one
// with something on it, each to its last glyph, ended by CR LF; glyphs past
// ASCII in UTF-8, or '?' where the terminal's encoding is not UTF-8. What a
// program left on its screen, kept in the terminal at its end.
std::string ScreenAsLines(std::span<const std::uint8_t, PC_TEXT_MEMORY_SIZE> text, PcCodePageId codePage,
                          bool utf8);

}  // namespace pc_detail
