/*
 * Keeps the text screen's pixels from frame to frame and works out which spans of which lines a
 * display must show again. Update draws and reports everything when nothing is known, draws and
 * compares everything when a screen-wide setting changed, and otherwise does so only for suspect
 * rows. The frame and phase are stored last, as the basis for the next call.
 */
#include "platform/monitor/text_image.h"

#include <algorithm>
#include <cstring>

#include "platform/monitor/vga_fonts.h"

namespace pc_detail {

TextImage::TextImage() : pixels_(kTextScreenPixels), before_(kTextCellHeight * kTextScreenWidth) {}

void TextImage::Compare(std::size_t y, const std::uint8_t* now, const std::uint8_t* was) {
    // Equal lines leave here, so the two scans below must meet a differing byte and need no bounds
    // check. Differences at columns 8 and 15 alone give first 8 and end 16.
    if (std::memcmp(now, was, kTextScreenWidth) == 0) return;
    int first = 0;
    while (now[first] == was[first]) ++first;
    int end = static_cast<int>(kTextScreenWidth);
    while (now[end - 1] == was[end - 1]) --end;
    changed_.push_back({static_cast<int>(y), first, end});
}

const std::vector<TextImage::Line>& TextImage::Update(const TextFrame& text, BlinkPhase phase) {
    changed_.clear();
    const TextFont font = VgaFont(text.codePage);
    const TextPixels out(pixels_.data(), pixels_.size());
    const int width = static_cast<int>(kTextScreenWidth);
    // These settings alter how cells look without changing a cell byte, so comparing the rows'
    // bytes would miss them.
    const bool whole = !known_ || text.codePage != text_.codePage || text.monochrome != text_.monochrome ||
                       text.blink != text_.blink;
    if (!known_) {
        RenderText(text, font, phase, out);
        for (int y = 0; y < static_cast<int>(kTextScreenHeight); ++y) changed_.push_back({y, 0, width});
    } else if (whole) {
        // Every cell may look different (another font, other colours): all
        // drawn, and compared with what was shown.
        const std::vector<std::uint8_t> shown = pixels_;
        RenderText(text, font, phase, out);
        for (std::size_t y = 0; y < kTextScreenHeight; ++y) Compare(y, pixels_.data() + y * kTextScreenWidth, shown.data() + y * kTextScreenWidth);
    } else {
        // The rows whose cells, cursor or blink changed are drawn again, and
        // compared with what they showed.
        auto rows = RowsChangedByBlink(text, phase_, phase);
        constexpr std::size_t kRowBytes = kTextColumns * 2;
        for (std::size_t row = 0; row < kTextRows; ++row) {
            if (std::memcmp(text.cells.data() + row * kRowBytes, text_.cells.data() + row * kRowBytes, kRowBytes) != 0) {
                rows[row] = true;
            }
        }
        if (text.cursorColumn != text_.cursorColumn || text.cursorRow != text_.cursorRow ||
            text.cursorShape != text_.cursorShape) {
            // The old row is drawn to erase the cursor, the new one to show it.
            if (text_.cursorRow < kTextRows) rows[text_.cursorRow] = true;
            if (text.cursorRow < kTextRows) rows[text.cursorRow] = true;
        }
        for (std::size_t row = 0; row < kTextRows; ++row) {
            if (!rows[row]) continue;
            // before_ holds one row of cells, 16 x 640 bytes, so its size is also the step between
            // rows.
            std::uint8_t* band = pixels_.data() + row * before_.size();
            std::memcpy(before_.data(), band, before_.size());
            RenderText(text, font, phase, out, row, row);
            for (std::size_t line = 0; line < kTextCellHeight; ++line) {
                Compare(row * kTextCellHeight + line, band + line * kTextScreenWidth, before_.data() + line * kTextScreenWidth);
            }
        }
    }
    known_ = true;
    text_ = text;
    phase_ = phase;
    return changed_;
}

}  // namespace pc_detail
