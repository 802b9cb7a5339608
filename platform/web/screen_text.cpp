/*
 * Reads a text frame's cells, each a character byte followed by its attribute, either into glyphs
 * and colours or to measure the free run at the cursor.
 */
#include "platform/web/screen_text.h"

#include <algorithm>

ScreenText ScreenTextOf(const pc_detail::TextFrame& frame) {
    ScreenText text;
    for (std::size_t cell = 0; cell < kScreenTextCells; ++cell) {
        const std::uint8_t byte = frame.cells[cell * 2];
        const std::uint8_t attribute = frame.cells[cell * 2 + 1];
        const char32_t glyph = PcGlyphOf(frame.codePage, byte);
        // A smiley or an arrow from a control byte is decoration to a reader.
        const bool symbol = byte < 0x20 || byte == 0x7F;
        text.glyphs[cell] = symbol || glyph > 0xFFFF ? u' ' : static_cast<char16_t>(glyph);
        // While blinking is on, bit 7 is the blink and is dropped: 0x9F becomes 0x1F. Otherwise it
        // belongs to the background and stays.
        text.colours[cell] = frame.blink ? static_cast<std::uint8_t>(attribute & 0x7F) : attribute;
    }
    text.cursorColumn = frame.cursorColumn;
    text.cursorRow = frame.cursorRow;
    text.cursorShown = pc_detail::CursorLinesOf(frame.cursorShape).has_value();
    return text;
}

std::size_t RoomAtCursor(const pc_detail::TextFrame& frame) {
    const std::size_t row = std::min<std::size_t>(frame.cursorRow, pc_detail::kTextRows - 1);
    const std::size_t column = std::min<std::size_t>(frame.cursorColumn, pc_detail::kTextColumns - 1);
    const auto backgroundAt = [&](std::size_t at) {
        // Bit 7 is left out, so blinking cells do not break a run.
        return static_cast<std::uint8_t>((frame.cells[(row * pc_detail::kTextColumns + at) * 2 + 1] >> 4) & 0x07);
    };
    const std::uint8_t background = backgroundAt(column);
    // From column 30, a run through column 49 ends at 50 and gives 20.
    std::size_t end = column + 1;
    while (end < pc_detail::kTextColumns && backgroundAt(end) == background) ++end;
    return end - column;
}
