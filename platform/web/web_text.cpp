/*
 * Draws a text frame in two steps, colour numbers and then RGBA, through one static buffer that
 * each call overwrites.
 */
#include "platform/monitor/text_renderer.h"
#include "platform/monitor/vga_fonts.h"
#include "platform/web/web_backend.h"

namespace pc_detail {

void DrawWebText(const TextFrame& text, BlinkPhase phase, std::span<std::uint8_t> rgba) {
    static std::array<std::uint8_t, kTextScreenPixels> colours;
    RenderText(text, VgaFont(text.codePage), phase, colours);
    TextColoursToRgba(colours, rgba);
}

}  // namespace pc_detail
