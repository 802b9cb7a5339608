// The text screen as the VGA draws it: 80 x 25 cells of 8 x 16 pixels, each
// pixel one of the 16 text colours. Pure code, no I/O, so that every display
// (the window, a web canvas, the tests) draws the same pixels.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/frames.h"

namespace pc_detail {

inline constexpr std::size_t kTextCellWidth = 8;
inline constexpr std::size_t kTextCellHeight = 16;
inline constexpr std::size_t kTextColumns = 80;
inline constexpr std::size_t kTextRows = 25;
inline constexpr std::size_t kTextScreenWidth = kTextColumns * kTextCellWidth;  // 640
inline constexpr std::size_t kTextScreenHeight = kTextRows * kTextCellHeight;   // 400
inline constexpr std::size_t kTextScreenPixels = kTextScreenWidth * kTextScreenHeight;

// A character generator's font: 256 glyphs of 16 rows, one byte a row, the
// leftmost pixel in bit 7.
inline constexpr std::size_t kTextFontBytes = 256 * kTextCellHeight;
using TextFont = std::span<const std::uint8_t, kTextFontBytes>;

// The 640 x 400 screen, row after row, each byte a text colour 0-15.
using TextPixels = std::span<std::uint8_t, kTextScreenPixels>;

// Which half of their blink the cursor and the blinking characters are in.
struct BlinkPhase {
    bool cursorShown = true;
    bool charactersShown = true;
    bool operator==(const BlinkPhase&) const = default;
};

// As the VGA counts them from its frames (70.086 a second): the cursor
// changes every 8 frames, blinking characters every 16.
BlinkPhase BlinkPhaseOfFrame(std::uint64_t frame);

// The phase as far as this frame shows it: a half that nothing on it uses
// (no cursor shown, no character blinking) reads as shown. A display redraws
// a still screen only when this or the frame changes.
BlinkPhase PhaseShownBy(const TextFrame& text, BlinkPhase phase);

// The scan lines of the cell the cursor covers, first and last (0-15), for
// a shape as the BIOS takes it (start line * 256 + end line). Shapes within
// the first 8 lines, made for the colour adapter's 8-line cells, are scaled
// to the 16-line cell as the VGA BIOS's cursor emulation does: a two-line
// cursor at lines n-1..n becomes lines 2n-1..2n (0x0607, the start-up
// underline, shows at 13-14 as on the card), any other lines a..b become
// 2a..2b+1. Nothing when bit 13 hides it, when it starts below its end,
// when it lies below the cell, or for shape 0, which programs set to hide it.
struct CursorLines {
    unsigned first = 0;
    unsigned last = 0;
    bool operator==(const CursorLines&) const = default;
};
std::optional<CursorLines> CursorLinesOf(std::uint16_t shape);

// Draws the text screen: each cell's glyph in its foreground colour on its
// background, attribute bit 7 blinking the character (drawn as background in
// the off half) or giving the bright backgrounds, as text.blink says; on a
// monochrome display the attributes as the monochrome adapter shows them
// (underline, intensity, reverse) in greys; and the cursor, in the colour of
// its cell's character. With a range of text rows, draws those alone (the
// cursor too where it is in them) and leaves the rest of out as it was.
void RenderText(const TextFrame& text, TextFont font, BlinkPhase phase, TextPixels out, std::size_t firstRow = 0,
                std::size_t lastRow = kTextRows - 1);

// The text rows whose pixels differ between two phases of the same screen:
// the cursor's, where its half changed, and those with blinking characters,
// where theirs did.
std::array<bool, kTextRows> RowsChangedByBlink(const TextFrame& text, BlinkPhase from, BlinkPhase to);

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Rgb&) const = default;
};

// The 16 text colours as the VGA's default palette gives them (colour 6 is
// brown, not dark yellow).
Rgb TextColourRgb(std::uint8_t colour);

// Text colours to red, green, blue, alpha bytes (alpha 255), as a canvas or
// a picture file takes them; rgba holds 4 bytes for each colour given. False
// (and nothing written) when the sizes do not match.
bool TextColoursToRgba(std::span<const std::uint8_t> colours, std::span<std::uint8_t> rgba);

}  // namespace pc_detail
