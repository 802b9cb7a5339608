// What a key pressed in the window means to the program: a PC key, a control
// byte, or something the window does itself. Text typed comes apart, as
// Unicode (SDL's text input), and takes the code page's bytes.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "platform/keys.h"

namespace pc_detail {

struct WindowKey {
    enum class Kind {
        kNone,              // no PC key: the text input, if any, says what was typed
        kKey,               // a key of the PC key table
        kControlByte,       // Ctrl with a letter: the byte 1-26, as a terminal gives it
        kToggleFullScreen,  // Alt-Enter, kept from the program
        kInterrupt,         // Ctrl-C: ends the program as in the terminal
    };
    Kind kind = Kind::kNone;
    PcKey key = PcKey::kEscape;
    std::uint8_t byte = 0;
    bool operator==(const WindowKey&) const = default;
};

WindowKey WindowKeyOf(SDL_Keycode sym, std::uint16_t modifiers);

// What a character typed in the window gives the program, as the terminal
// reads it: its byte in the code page; untypable, for one the code page
// lacks (the program is told one was typed); or nothing, for a control or
// an accent on its own.
struct WindowGlyph {
    enum class Kind { kNone, kByte, kUntypable };
    Kind kind = Kind::kNone;
    std::uint8_t byte = 0;
    bool operator==(const WindowGlyph&) const = default;
};
WindowGlyph WindowGlyphOf(char32_t glyph, PcCodePageId codePage);

// The code points of SDL's UTF-8 text; malformed sequences are left out.
std::vector<char32_t> CodePointsOf(std::string_view utf8);

}  // namespace pc_detail
