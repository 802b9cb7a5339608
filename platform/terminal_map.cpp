#include "platform/terminal_map.h"

#include <curses.h>

namespace pc_detail {
namespace {

PcKeyBytes One(std::uint8_t byte) { return PcKeyBytesOfCharacter(byte); }
constexpr PcKeyBytes Key(PcKey key) { return PcKeyBytesOf(key); }

PcKeyBytes BytesOfKeyCode(std::uint32_t code) {
    switch (code) {
        case KEY_UP: return Key(PcKey::kUp);
        case KEY_DOWN: return Key(PcKey::kDown);
        case KEY_LEFT: return Key(PcKey::kLeft);
        case KEY_RIGHT: return Key(PcKey::kRight);
        // Keypad corners and the vt220 Find/Select keys stand where Home,
        // End and the page keys are on the PC keypad.
        case KEY_HOME:
        case KEY_A1:
        case KEY_FIND: return Key(PcKey::kHome);
        case KEY_END:
        case KEY_C1:
        case KEY_SELECT: return Key(PcKey::kEnd);
        case KEY_PPAGE:
        case KEY_A3: return Key(PcKey::kPageUp);
        case KEY_NPAGE:
        case KEY_C3: return Key(PcKey::kPageDown);
        case KEY_IC: return Key(PcKey::kInsert);
        case KEY_DC: return Key(PcKey::kDelete);
        case KEY_BTAB: return Key(PcKey::kShiftTab);
        case KEY_F(11): return Key(PcKey::kF11);
        case KEY_F(12): return Key(PcKey::kF12);
        case KEY_BACKSPACE: return Key(PcKey::kBackspace);
        case KEY_ENTER: return Key(PcKey::kEnter);
        default: break;
    }
    if (code >= static_cast<std::uint32_t>(KEY_F(1)) && code <= static_cast<std::uint32_t>(KEY_F(10))) {
        return Key(static_cast<PcKey>(static_cast<int>(PcKey::kF1) + static_cast<int>(code - KEY_F(1))));
    }
    return {};  // keys the PC keyboard lacks (and KEY_RESIZE) give nothing
}

}  // namespace

PcKeyBytes PcBytesOfTerminalKey(bool isKeyCode, std::uint32_t code, PcCodePageId codePage) {
    if (isKeyCode) return BytesOfKeyCode(code);
    switch (code) {
        case 0: return {};                  // Ctrl-Space: no ASCII key on the PC
        case '\n': case '\r': return Key(PcKey::kEnter);  // Enter, whichever the terminal sends
        case 0x7F: case 0x08: return Key(PcKey::kBackspace);   // Backspace, likewise
        default: break;
    }
    if (code < 0x7F) return One(static_cast<std::uint8_t>(code));  // controls and ASCII agree everywhere
    const auto byte = PcByteOf(codePage, static_cast<char32_t>(code));
    return byte ? One(*byte) : PcKeyBytes{};
}

TerminalCursorStyle CursorStyleOf(std::uint16_t shape) {
    const int start = shape >> 8;
    const int end = shape & 0xFF;
    if ((start & 0x20) != 0 || shape == 0x0000) return TerminalCursorStyle::kHidden;
    const int top = start & 0x1F;
    const int bottom = end & 0x1F;
    if (top > bottom) return TerminalCursorStyle::kHidden;
    // An underline covers at most the lower third of the lines down to its end
    // (0607h of 8 lines, 0D0Eh of 16); anything taller reads as a block.
    const int height = bottom - top + 1;
    return height * 3 <= bottom + 1 ? TerminalCursorStyle::kUnderline : TerminalCursorStyle::kBlock;
}

int DecscusrOf(TerminalCursorStyle style) { return style == TerminalCursorStyle::kBlock ? 1 : 3; }

short CursesColourOf(int pcColour) {
    static constexpr std::array<short, 8> kCurses = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                                     COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
    return kCurses[static_cast<std::size_t>(pcColour & 7)];
}

TerminalLook LookOf(std::uint8_t attribute, int terminalColours) {
    const int foreground = attribute & 0x0F;
    const int background = (attribute >> 4) & 0x07;
    const bool bright = foreground >= 8;
    const bool sixteen = terminalColours >= 16;
    TerminalLook look{};
    look.foreground = static_cast<short>(CursesColourOf(foreground) + (bright && sixteen ? 8 : 0));
    look.background = CursesColourOf(background);
    look.bold = bright && !sixteen;
    look.blink = (attribute & 0x80) != 0;
    return look;
}

int ColourPairCount(int terminalColours) { return terminalColours >= 16 ? 16 * 8 : 8 * 8; }

short ColourPairOf(std::uint8_t attribute, int terminalColours, PairZero pairZero) {
    const int foregrounds = terminalColours >= 16 ? 16 : 8;
    const int count = ColourPairCount(terminalColours);
    const int foreground = (attribute & 0x0F) % foregrounds;
    const int background = (attribute >> 4) & 0x07;
    const int index = background * foregrounds + foreground;
    if (pairZero == PairZero::kTerminalDefault) return static_cast<short>(index + 1);
    // Rotated so that light grey on black (index 7) lands on pair 0.
    return static_cast<short>((index - 7 + count) % count);
}

}  // namespace pc_detail
