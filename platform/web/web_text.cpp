#include "platform/web/web_backend.h"

namespace pc_detail {

void DrawWebText(const TextFrame& text, bool, bool, std::span<std::uint8_t> rgba) {
    // The backgrounds only, until the text renderer draws the glyphs.
    static constexpr std::uint8_t kColours[16][3] = {
        {0, 0, 0}, {0, 0, 170}, {0, 170, 0}, {0, 170, 170}, {170, 0, 0}, {170, 0, 170}, {170, 85, 0}, {170, 170, 170},
        {85, 85, 85}, {85, 85, 255}, {85, 255, 85}, {85, 255, 255}, {255, 85, 85}, {255, 85, 255}, {255, 255, 85},
        {255, 255, 255}};
    for (int y = 0; y < WEB_TEXT_HEIGHT; ++y) {
        for (int x = 0; x < WEB_TEXT_WIDTH; ++x) {
            const std::size_t cell = (static_cast<std::size_t>(y / 16) * 80 + static_cast<std::size_t>(x / 8)) * 2;
            const auto attribute = text.cells[cell + 1];
            const bool ink = text.cells[cell] > ' ' && (x % 8) > 1 && (y % 16) > 3 && (y % 16) < 13;
            const auto* colour = kColours[ink ? attribute & 15 : (attribute >> 4) & 7];
            const std::size_t at = (static_cast<std::size_t>(y) * WEB_TEXT_WIDTH + static_cast<std::size_t>(x)) * 4;
            rgba[at] = colour[0];
            rgba[at + 1] = colour[1];
            rgba[at + 2] = colour[2];
            rgba[at + 3] = 255;
        }
    }
}

}  // namespace pc_detail
