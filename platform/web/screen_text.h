// The text screen as text, for the page's copy of it that assistive
// technology reads (the canvas is only pixels): each cell's glyph as the
// display draws it and its colours. Pure, so that it is tested natively.
#pragma once

#include <array>
#include <cstdint>

#include "platform/frames.h"
#include "platform/monitor/text_renderer.h"

inline constexpr std::size_t kScreenTextCells = pc_detail::kTextColumns * pc_detail::kTextRows;

struct ScreenText {
    // Row after row, 80 a row; byte 0 and the control symbols read as blanks
    // would, the rest as the code page draws them (all within 16 bits).
    std::array<char16_t, kScreenTextCells> glyphs{};
    // Foreground in bits 0-3, background in bits 4-7, blinking left out: the
    // colour that tells one kind of text on the screen from another.
    std::array<std::uint8_t, kScreenTextCells> colours{};
    std::uint8_t cursorColumn = 0;
    std::uint8_t cursorRow = 0;
    bool cursorShown = false;
};

ScreenText ScreenTextOf(const pc_detail::TextFrame& frame);

// The room an answer open at the cursor has on the screen: the cells from
// the cursor to the end of the run of its background colour on its row (an
// answer's area shows in a colour of its own); at least the cursor's cell.
std::size_t RoomAtCursor(const pc_detail::TextFrame& frame);
