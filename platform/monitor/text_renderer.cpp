/*
 * Turns a frame's character and attribute bytes into colour numbers, one byte a pixel, and tells
 * which rows a blink affects. An attribute becomes a CellLook by the colour or the monochrome
 * rules; RenderText paints the glyphs with it, then lays the cursor on top, and TextColoursToRgba
 * can convert the result. No state is kept between calls, so the caller supplies the phase and
 * remembers the previous frame.
 */
#include "platform/monitor/text_renderer.h"

#include <algorithm>

namespace pc_detail {
namespace {

constexpr std::uint16_t kCursorHidden = 0x2000;
constexpr unsigned kCursorLineMask = 0x1F;
constexpr unsigned kEmulatedCellLines = 8;
constexpr std::uint8_t kBlinkBit = 0x80;
// The monochrome adapter's underline, on the cell's second line from the bottom.
constexpr std::size_t kUnderlineRow = kTextCellHeight - 2;

// clang-format off
constexpr std::array<Rgb, 16> kTextColours = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};
// clang-format on

// How one cell is drawn: its colours, whether its glyph shows now, and the
// monochrome underline.
struct CellLook {
    std::uint8_t foreground = 7;
    std::uint8_t background = 0;
    bool glyphShown = true;
    bool underlined = false;
};

bool Blinks(const TextFrame& text, std::uint8_t attribute) { return text.blink && (attribute & kBlinkBit) != 0; }

CellLook ColourLook(const TextFrame& text, std::uint8_t attribute) {
    CellLook look;
    look.foreground = attribute & 0x0F;
    // The shift binds before the mask. Attribute 0x9E gives background 1 while bit 7 means
    // blinking, and 9 while it means a bright background.
    look.background = static_cast<std::uint8_t>(attribute >> 4 & (text.blink ? 0x07 : 0x0F));
    return look;
}

// The monochrome adapter knows few looks: nothing (black on black), reverse
// (black on grey), and grey or white on black, underlined when the colour
// bits say 1.
CellLook MonochromeLook(const TextFrame& text, std::uint8_t attribute) {
    CellLook look;
    const bool bright = (attribute & 0x08) != 0;
    const bool brightBackground = !text.blink && (attribute & kBlinkBit) != 0;
    // The mask drops bits 3 and 7, already read above, so 0x00 and 0x08 both hide their text. 0x01
    // and 0x09 reach the default case and are underlined; 0x07 gets there too but is not.
    switch (attribute & 0x77) {
        case 0x00:
            look.foreground = 0;
            look.background = brightBackground ? 7 : 0;
            break;
        case 0x70:
            look.foreground = bright ? 8 : 0;
            look.background = brightBackground ? 15 : 7;
            break;
        default:
            look.foreground = bright ? 15 : 7;
            look.background = brightBackground ? 8 : 0;
            look.underlined = (attribute & 0x07) == 0x01;
            break;
    }
    return look;
}

bool CursorOnScreen(const TextFrame& text) {
    return text.cursorColumn < kTextColumns && text.cursorRow < kTextRows && CursorLinesOf(text.cursorShape);
}

bool RowBlinks(const TextFrame& text, std::size_t row) {
    if (!text.blink) return false;
    const std::size_t end = (row + 1) * kTextColumns * 2;
    // Attributes are the odd bytes, each after its character: row 1 looks at bytes 161, 163 and so
    // on to 319.
    for (std::size_t i = row * kTextColumns * 2 + 1; i < end; i += 2) {
        if ((text.cells[i] & kBlinkBit) != 0) return true;
    }
    return false;
}

bool AnyCellBlinks(const TextFrame& text) {
    for (std::size_t row = 0; row < kTextRows; ++row) {
        if (RowBlinks(text, row)) return true;
    }
    return false;
}

}  // namespace

BlinkPhase BlinkPhaseOfFrame(std::uint64_t frame) {
    // Frames 0-7 show the cursor and 8-15 hide it; characters show through 0-15 and hide through
    // 16-31, so the pattern repeats every 32 frames.
    return {.cursorShown = (frame / 8) % 2 == 0, .charactersShown = (frame / 16) % 2 == 0};
}

BlinkPhase PhaseShownBy(const TextFrame& text, BlinkPhase phase) {
    // Setting an unused half to shown makes phases that look the same on this frame compare equal.
    if (!CursorOnScreen(text)) phase.cursorShown = true;
    if (!AnyCellBlinks(text)) phase.charactersShown = true;
    return phase;
}

std::optional<CursorLines> CursorLinesOf(std::uint16_t shape) {
    // Shape 0, a line at the cell's top on the card, is what programs set to
    // hide the cursor; the terminal's display hides it too.
    if ((shape & kCursorHidden) != 0 || shape == 0) return std::nullopt;
    unsigned start = shape >> 8 & kCursorLineMask;
    unsigned end = shape & kCursorLineMask;
    if (start > end) return std::nullopt;
    // Start is not above end here, so testing end alone tells that both lie in the first 8 lines.
    // 0x0607 becomes 13-14, and 0x0007, a full block, becomes 0-15.
    if (end < kEmulatedCellLines) {
        if (end == start + 1) {
            start = 2 * end - 1;
            end = 2 * end;
        } else {
            start = 2 * start;
            end = 2 * end + 1;
        }
    }
    if (start >= kTextCellHeight) return std::nullopt;
    return CursorLines{start, std::min<unsigned>(end, kTextCellHeight - 1)};
}

std::array<bool, kTextRows> RowsChangedByBlink(const TextFrame& text, BlinkPhase from, BlinkPhase to) {
    std::array<bool, kTextRows> changed{};
    if (from.charactersShown != to.charactersShown) {
        // This assigns every row, so it must come before the cursor's row is marked; afterwards it
        // could clear that mark.
        for (std::size_t row = 0; row < kTextRows; ++row) changed[row] = RowBlinks(text, row);
    }
    if (from.cursorShown != to.cursorShown && CursorOnScreen(text)) changed[text.cursorRow] = true;
    return changed;
}

void RenderText(const TextFrame& text, TextFont font, BlinkPhase phase, TextPixels out, std::size_t firstRow,
                std::size_t lastRow) {
    // A lastRow past the screen is cut to row 24. A firstRow above lastRow then draws nothing, the
    // cursor included.
    lastRow = std::min(lastRow, kTextRows - 1);
    for (std::size_t row = firstRow; row <= lastRow; ++row) {
        for (std::size_t column = 0; column < kTextColumns; ++column) {
            const std::size_t cell = (row * kTextColumns + column) * 2;
            const std::uint8_t character = text.cells[cell];
            const std::uint8_t attribute = text.cells[cell + 1];
            CellLook look = text.monochrome ? MonochromeLook(text, attribute) : ColourLook(text, attribute);
            look.glyphShown = phase.charactersShown || !Blinks(text, attribute);
            const std::uint8_t* glyph = font.data() + std::size_t{character} * kTextCellHeight;
            std::uint8_t* pixels = out.data() + row * kTextCellHeight * kTextScreenWidth + column * kTextCellWidth;
            for (std::size_t line = 0; line < kTextCellHeight; ++line, pixels += kTextScreenWidth) {
                std::uint8_t bits = 0;
                if (look.glyphShown) bits = (look.underlined && line == kUnderlineRow) ? 0xFF : glyph[line];
                for (std::size_t x = 0; x < kTextCellWidth; ++x) {
                    pixels[x] = (bits << x & 0x80) != 0 ? look.foreground : look.background;
                }
            }
        }
    }
    // The cursor is drawn after the cells, which would otherwise paint over it.
    if (!phase.cursorShown || text.cursorColumn >= kTextColumns || text.cursorRow >= kTextRows) return;
    if (text.cursorRow < firstRow || text.cursorRow > lastRow) return;
    const auto lines = CursorLinesOf(text.cursorShape);
    if (!lines) return;
    const std::size_t cell = (std::size_t{text.cursorRow} * kTextColumns + text.cursorColumn) * 2;
    const std::uint8_t attribute = text.cells[cell + 1];
    const std::uint8_t colour =
        text.monochrome ? MonochromeLook(text, attribute).foreground : ColourLook(text, attribute).foreground;
    for (unsigned line = lines->first; line <= lines->last; ++line) {
        std::uint8_t* pixels = out.data() + (std::size_t{text.cursorRow} * kTextCellHeight + line) * kTextScreenWidth +
                               std::size_t{text.cursorColumn} * kTextCellWidth;
        std::fill_n(pixels, kTextCellWidth, colour);
    }
}

Rgb TextColourRgb(std::uint8_t colour) { return kTextColours[colour & 0x0F]; }

bool TextColoursToRgba(std::span<const std::uint8_t> colours, std::span<std::uint8_t> rgba) {
    // The remainder catches a partial pixel: 7 bytes for one colour pass the division, as 7 / 4 is
    // 1, but leave 3 over.
    if (rgba.size() / 4 != colours.size() || rgba.size() % 4 != 0) return false;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const Rgb rgb = TextColourRgb(colours[i]);
        rgba[i * 4] = rgb.red;
        rgba[i * 4 + 1] = rgb.green;
        rgba[i * 4 + 2] = rgb.blue;
        rgba[i * 4 + 3] = 0xFF;
    }
    return true;
}

}  // namespace pc_detail
