#include <cstddef>

#include "gfx/font.h"
#include "gfx/gfx.h"
#include "gfx/internal.h"
#include "platform/pc.h"

using gfx_detail::DrawingBuffer;
using gfx_detail::Required;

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
        // Clipping of a glyph that is partly off the picture is the masked copy's.
        GfxPutImageMasked(static_cast<std::int16_t>(cell), y, static_cast<std::int16_t>(width),
                          static_cast<std::int16_t>(height), font->glyphData + std::size_t{*glyph} * glyphSize);
    }
}
