#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "gfx/font.h"
#include "gfx/gfx.h"
#include "gfx/internal.h"
#include "platform/pc.h"

using gfx_detail::DrawingBuffer;
using gfx_detail::Required;

namespace {

constexpr int kSideMax = std::numeric_limits<std::int16_t>::max();

// A glyph wider or taller than a 16-bit size can say (a font of one glyph
// 40,000 pixels wide, say) is drawn as its rows on the picture, each cut to
// the picture's width, so that no size is cut to 16 bits.
void PutLargeGlyph(int cell, int top, int width, int height, const std::uint8_t* glyph) {
    const int left = std::max(cell, 0);
    const int right = std::min(cell + width, GFX_WIDTH);
    const int first = std::max(top, 0);
    const int last = std::min(top + height, GFX_HEIGHT);
    for (int row = first; row < last && left < right; ++row) {
        const std::size_t at = static_cast<std::size_t>(row - top) * static_cast<std::size_t>(width) +
                               static_cast<std::size_t>(left - cell);
        GfxPutImageMasked(static_cast<std::int16_t>(left), static_cast<std::int16_t>(row),
                          static_cast<std::int16_t>(right - left), 1, glyph + at);
    }
}

}  // namespace

void GfxDrawText(std::int16_t x, std::int16_t y, const char* text, const FontRecord* font) {
    DrawingBuffer("GfxDrawText");
    Required(text, "GfxDrawText", "no text");
    Required(font, "GfxDrawText", "no font");
    const int width = font->glyphWidth;
    const int height = font->glyphHeight;
    const std::size_t glyphSize = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (glyphSize == 0 || font->glyphData == nullptr) return;
    // Cells beyond the picture's right edge draw nothing; the position is
    // kept in int so that a long text cannot wrap round to the left.
    int cell = x;
    for (const char* c = text; *c != '\0' && cell < GFX_WIDTH; ++c, cell += width) {
        const auto glyph = GfxGlyphIndexOf(*c);
        if (!glyph || *glyph >= font->glyphCount) continue;
        if (cell + width <= 0) continue;
        const std::uint8_t* image = font->glyphData + std::size_t{*glyph} * glyphSize;
        if (width > kSideMax || height > kSideMax) {
            PutLargeGlyph(cell, y, width, height, image);
            continue;
        }
        // Clipping of a glyph that is partly off the picture is the masked copy's.
        GfxPutImageMasked(static_cast<std::int16_t>(cell), y, static_cast<std::int16_t>(width),
                          static_cast<std::int16_t>(height), image);
    }
}
