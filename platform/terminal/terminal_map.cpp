#include "platform/terminal/terminal_map.h"

namespace pc_detail {

PcKeyBytes PcBytesOfTerminalCharacter(char32_t character, PcCodePageId codePage) {
    switch (character) {
        case 0: return {};                                                   // Ctrl-Space: no ASCII key on the PC
        case '\n': case '\r': return PcKeyBytesOf(PcKey::kEnter);            // Enter, whichever the terminal sends
        case 0x7F: case 0x08: return PcKeyBytesOf(PcKey::kBackspace);        // Backspace, likewise
        default: break;
    }
    // Controls and ASCII agree everywhere.
    if (character < 0x7F) return PcKeyBytesOfCharacter(static_cast<std::uint8_t>(character));
    const auto byte = PcByteOf(codePage, character);
    return byte ? PcKeyBytesOfCharacter(*byte) : PcKeyBytes{};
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

short TerminalColourOf(int pcColour) {
    static constexpr std::array<short, 8> kTerminal = {kTerminalBlack, kTerminalBlue,    kTerminalGreen,  kTerminalCyan,
                                                       kTerminalRed,   kTerminalMagenta, kTerminalYellow, kTerminalWhite};
    return kTerminal[static_cast<std::size_t>(pcColour & 7)];
}

TerminalLook LookOf(std::uint8_t attribute, int terminalColours) {
    const int foreground = attribute & 0x0F;
    const int background = (attribute >> 4) & 0x07;
    const bool bright = foreground >= 8;
    const bool sixteen = terminalColours >= 16;
    TerminalLook look{};
    look.foreground = static_cast<short>(TerminalColourOf(foreground) + (bright && sixteen ? kTerminalBright : 0));
    look.background = TerminalColourOf(background);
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
