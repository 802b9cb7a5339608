/*
 * Translates a curses key code without keeping state: a switch settles the single keys, a range
 * check settles F1 to F10, and what is left yields nothing.
 */
#include "platform/terminal/curses_keys.h"

#include <curses.h>

#include "platform/terminal/terminal_map.h"

namespace pc_detail {

// Stops the build where the two colour numberings differ, rather than letting red and blue, say,
// trade places on the screen.
static_assert(COLOR_BLACK == kTerminalBlack && COLOR_RED == kTerminalRed && COLOR_GREEN == kTerminalGreen &&
                  COLOR_YELLOW == kTerminalYellow && COLOR_BLUE == kTerminalBlue && COLOR_MAGENTA == kTerminalMagenta &&
                  COLOR_CYAN == kTerminalCyan && COLOR_WHITE == kTerminalWhite,
              "curses numbers the colours as the terminal does");

std::optional<PcKey> PcKeyOfCursesKey(int code) {
    switch (code) {
        case KEY_UP: return PcKey::kUp;
        case KEY_DOWN: return PcKey::kDown;
        case KEY_LEFT: return PcKey::kLeft;
        case KEY_RIGHT: return PcKey::kRight;
        // Keypad corners and the vt220 Find/Select keys stand where Home,
        // End and the page keys are on the PC keypad.
        case KEY_HOME:
        case KEY_A1:
        case KEY_FIND: return PcKey::kHome;
        case KEY_END:
        case KEY_C1:
        case KEY_SELECT: return PcKey::kEnd;
        case KEY_PPAGE:
        case KEY_A3: return PcKey::kPageUp;
        case KEY_NPAGE:
        case KEY_C3: return PcKey::kPageDown;
        case KEY_IC: return PcKey::kInsert;
        case KEY_DC: return PcKey::kDelete;
        case KEY_BTAB: return PcKey::kShiftTab;
        case KEY_F(11): return PcKey::kF11;
        case KEY_F(12): return PcKey::kF12;
        case KEY_BACKSPACE: return PcKey::kBackspace;
        // Matches curses' own code alone; a plain carriage return, 13, yields nothing here.
        case KEY_ENTER: return PcKey::kEnter;
        default: break;
    }
    // Needs kF1 to kF10 consecutive in PcKey: KEY_F(3) is 2 past KEY_F(1), so it becomes kF1 + 2.
    if (code >= KEY_F(1) && code <= KEY_F(10)) return static_cast<PcKey>(static_cast<int>(PcKey::kF1) + (code - KEY_F(1)));
    // KEY_F(13) and the keypad's centre, KEY_B2, also end here.
    return std::nullopt;
}

}  // namespace pc_detail
