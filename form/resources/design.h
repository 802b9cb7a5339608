// The form's background and its closing message, as a person designs them.
//
// FORM_PICTURE is what the applicant sees in rows 0 to 23, written in the
// glyphs themselves (UTF-8); only ASCII and the box, block and dot glyphs
// that code pages 437 and 850 share may stand here, so the form looks the
// same on either display. FORM_COLOURS gives each cell its colour, column for
// column, by the letters of FORM_COLOUR_KEYS.
//
// The rows of dots are the value areas, one cell per character an answer may
// have; they must match the field table (checked when the block is built).
// Labels and values are written over rows 8 to 20 at every redraw, and the
// quit prompt over columns 0 to 60 of row 23.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

inline constexpr std::array<std::string_view, 24> FORM_PICTURE = {
    "╔══════════════════════════════════════════════════════════════════════════════╗",
    "║       V R E L   ·   C O M P O S E R   A P P L I C A T I O N   F O R M        ║",
    "║       ▀▀▀▀▀  musicians wanted: tell us about you and your music  ▀▀▀▀▀       ║",
    "╠══════════════════════════════════════════════════════════════════════════════╣",
    "║  Answer as many questions as you like; only your alias is a must. When you   ║",
    "║  press S, your answers are saved in a file named after your alias: that is   ║",
    "║  the file to send us. Age and module counts take digits only.                ║",
    "╠═[ About you and your music ]════════════════╦═[ Where to find you ]══════════╣",
    "║             ······························· ║                                ║",
    "║                 ··························· ║ ·····························  ║",
    "║                 ··                          ║                                ║",
    "║                                             ║ ·····························  ║",
    "║                 ··························· ║                                ║",
    "║                        ···················· ║ ·····························  ║",
    "║                         ··················· ║                                ║",
    "║                         ··················· ║ ·····························  ║",
    "║                                             ║                                ║",
    "║                         ····                ║ ·····························  ║",
    "║                                ···          ║                                ║",
    "║                                             ║ ·····························  ║",
    "║                   ························· ║                                ║",
    "╠═════════════════════════════════════════════╩════════════════════════════════╣",
    "║ Up/Down move   Enter opens the answer   S save and leave   Esc quit unsaved  ║",
    "╚══════════════════════════════════════════════════════════════════════════════╝",
};

struct FormColourKey {
    char letter;
    std::uint8_t attribute;  // background * 16 + foreground
};

inline constexpr std::array<FormColourKey, 6> FORM_COLOUR_KEYS = {{
    {'c', 0x1B},  // frame and subtitle: light cyan on blue
    {'y', 0x1E},  // title, headings and key names: yellow on blue
    {'w', 0x1F},  // the form's blue, under labels too: white on blue
    {'g', 0x17},  // explanations: grey on blue
    {'m', 0x1D},  // the title's dot: light magenta on blue
    {'d', 0x08},  // value areas: dark grey dots on black
}};

inline constexpr std::array<std::string_view, 24> FORM_COLOURS = {
    "cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc",
    "cwwwwwwwyyyyyyyymyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyywwwwwwwwc",
    "cwwwwwwwccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccwwwwwwwc",
    "cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc",
    "cwwgggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggwwwc",
    "cwwgggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggwwwc",
    "cwwggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggwwwwwwwwwwwwwwwwc",
    "cccyyyyyyyyyyyyyyyyyyyyyyyyyyccccccccccccccccccccyyyyyyyyyyyyyyyyyyycccccccccccc",
    "cwwwwwwwwwwwwwdddddddddddddddddddddddddddddddwcwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwc",
    "cwwwwwwwwwwwwwwwwwdddddddddddddddddddddddddddwcwdddddddddddddddddddddddddddddwwc",
    "cwwwwwwwwwwwwwwwwwddwwwwwwwwwwwwwwwwwwwwwwwwwwcwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwc",
    "cwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwcwdddddddddddddddddddddddddddddwwc",
    "cwwwwwwwwwwwwwwwwwdddddddddddddddddddddddddddwcwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwc",
    "cwwwwwwwwwwwwwwwwwwwwwwwwddddddddddddddddddddwcwdddddddddddddddddddddddddddddwwc",
    "cwwwwwwwwwwwwwwwwwwwwwwwwwdddddddddddddddddddwcwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwc",
    "cwwwwwwwwwwwwwwwwwwwwwwwwwdddddddddddddddddddwcwdddddddddddddddddddddddddddddwwc",
    "cwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwcwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwc",
    "cwwwwwwwwwwwwwwwwwwwwwwwwwddddwwwwwwwwwwwwwwwwcwdddddddddddddddddddddddddddddwwc",
    "cwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwdddwwwwwwwwwwcwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwc",
    "cwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwcwdddddddddddddddddddddddddddddwwc",
    "cwwwwwwwwwwwwwwwwwwwdddddddddddddddddddddddddwcwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwc",
    "cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc",
    "cwyyyyyyywggggwwwyyyyywggggggggggggggggwwwywggggggggggggggwwwyyywggggggggggggwwc",
    "cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc",
};

// Printed once the terminal is back, after a save and after a quit alike;
// at most 79 characters.
inline constexpr std::string_view CLOSING_TEXT = "Thank you for your time! To apply, send us your saved .frm file.";
