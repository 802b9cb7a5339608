// The terminal backend's translations, kept free of the terminal and of
// curses so that they can be checked on tables: typed characters into PC key
// bytes, the PC cursor shape into a terminal cursor style, PC attributes into
// terminal colours. The curses key codes have an adapter of their own
// (curses_keys.h).
#pragma once

#include <array>
#include <cstdint>

#include "platform/codepage.h"
#include "platform/keys.h"

namespace pc_detail {

// A character typed on the terminal (a wide character, controls included):
// Enter and Backspace in every form terminals send them, the rest through
// the code page; nothing for what the PC keyboard cannot type.
PcKeyBytes PcBytesOfTerminalCharacter(char32_t character, PcCodePageId codePage);

enum class TerminalCursorStyle { kHidden, kUnderline, kBlock };

// Start scan line * 256 + end scan line. Bit 5 of the start hides the cursor,
// as does a start below the end; 0000h, one line at the very top, is taken
// for a hidden cursor as well, as programs set it to hide it.
TerminalCursorStyle CursorStyleOf(std::uint16_t shape);

// The DECSCUSR parameter for a visible style (blinking, like the PC's).
int DecscusrOf(TerminalCursorStyle style);

// The terminal's colour numbers (setaf, and curses' COLOR_*): the ANSI order.
enum TerminalColour : short {
    kTerminalBlack, kTerminalRed, kTerminalGreen, kTerminalYellow,
    kTerminalBlue, kTerminalMagenta, kTerminalCyan, kTerminalWhite,
    kTerminalBright = 8,  // added for the bright eight of a 16-colour terminal
};

// How an attribute byte is drawn on a terminal with that many colours.
struct TerminalLook {
    short foreground;  // terminal colour number
    short background;
    bool bold;         // stands in for bright foregrounds on 8-colour terminals
    bool blink;
    bool operator==(const TerminalLook&) const = default;
};

// The terminal colour number of a PC colour 0-7 (PC order: black, blue,
// green, cyan, red, magenta, brown, light grey; the terminal swaps red and blue).
short TerminalColourOf(int pcColour);

TerminalLook LookOf(std::uint8_t attribute, int terminalColours);

// Colour pairs: one per foreground and background the terminal can show.
// Where the terminal has a pair to spare, pair 0 stays the terminal's own
// colours and every PC colour has a pair of its own: ncurses goes back to
// pair 0 after each update, and going back to the terminal's colours costs
// fewer bytes than setting grey on black. Otherwise light grey on black, the
// DOS default, is pair 0, so that the default colours are still the PC's.
enum class PairZero { kDosDefault, kTerminalDefault };
int ColourPairCount(int terminalColours);
short ColourPairOf(std::uint8_t attribute, int terminalColours, PairZero pairZero = PairZero::kDosDefault);

}  // namespace pc_detail
