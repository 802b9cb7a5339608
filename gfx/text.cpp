#include <array>
#include <cstddef>

#include "gfx/font_record.h"
#include "gfx/gfx.h"
#include "gfx/internal.h"
#include "platform/pc.h"

using gfx_detail::DrawingBuffer;
using gfx_detail::Required;

namespace {

// The characters that have glyphs, in glyph order after the letters and digits.
constexpr std::array<unsigned char, 13> kPunctuation{'.', ';', ':', '!', '?', '=', '-', '>', '<', '(', ')', ',', ' '};
constexpr int kFirstPunctuationGlyph = 62;

constexpr std::array<std::int8_t, 256> MakeGlyphTable() {
    std::array<std::int8_t, 256> table{};
    for (auto& glyph : table) glyph = -1;
    for (int i = 0; i < 26; ++i) {
        table[static_cast<std::size_t>('A' + i)] = static_cast<std::int8_t>(i);
        table[static_cast<std::size_t>('a' + i)] = static_cast<std::int8_t>(26 + i);
    }
    for (int i = 0; i < 10; ++i) table[static_cast<std::size_t>('0' + i)] = static_cast<std::int8_t>(52 + i);
    for (std::size_t i = 0; i < kPunctuation.size(); ++i) {
        table[kPunctuation[i]] = static_cast<std::int8_t>(kFirstPunctuationGlyph + static_cast<int>(i));
    }
    return table;
}

constexpr auto kGlyphTable = MakeGlyphTable();

}  // namespace

int GfxGlyphIndex(unsigned char character) { return kGlyphTable[character]; }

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
        const int glyph = GfxGlyphIndex(static_cast<unsigned char>(*c));
        if (glyph < 0 || glyph >= font->glyphCount) continue;
        if (cell + width <= 0) continue;
        // Clipping of a glyph that is partly off the picture is the masked copy's.
        GfxPutImageMasked(static_cast<std::int16_t>(cell), y, static_cast<std::int16_t>(width),
                          static_cast<std::int16_t>(height), font->glyphData + static_cast<std::size_t>(glyph) * glyphSize);
    }
}
