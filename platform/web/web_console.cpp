/*
 * Writes bytes into the caller's frame, which holds both cells and cursor, so text split over
 * several calls continues where it stopped.
 */
#include "platform/web/web_console.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

constexpr std::size_t kColumns = 80;
constexpr std::uint8_t kLastRow = 24;
constexpr std::size_t kRowBytes = kColumns * 2;
constexpr std::uint8_t kGreyOnBlack = 0x07;

void NextRow(pc_detail::TextFrame& screen) {
    if (screen.cursorRow < kLastRow) {
        ++screen.cursorRow;
        return;
    }
    auto& cells = screen.cells;
    // Source and target overlap; a forward copy works because the target starts first.
    std::copy(cells.begin() + kRowBytes, cells.end(), cells.begin());
    for (std::size_t i = cells.size() - kRowBytes; i < cells.size(); i += 2) {
        cells[i] = ' ';
        cells[i + 1] = kGreyOnBlack;
    }
}

}  // namespace

void WebConsolePrint(pc_detail::TextFrame& screen, std::string_view bytes) {
    // Keeps the cell index below within 25 rows of 80.
    screen.cursorRow = std::min(screen.cursorRow, kLastRow);
    screen.cursorColumn = std::min<std::uint8_t>(screen.cursorColumn, kColumns - 1);
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte == '\n') {
            screen.cursorColumn = 0;
            NextRow(screen);
        } else if (byte == '\r') {
            screen.cursorColumn = 0;
        } else {
            // Two bytes a cell: row 1, column 2 is at (80 + 2) * 2 = 164.
            const std::size_t at = (std::size_t{screen.cursorRow} * kColumns + screen.cursorColumn) * 2;
            screen.cells[at] = byte;
            screen.cells[at + 1] = kGreyOnBlack;
            // Wraps at once, so a newline after the 80th character leaves an empty row.
            if (++screen.cursorColumn == kColumns) {
                screen.cursorColumn = 0;
                NextRow(screen);
            }
        }
    }
}
