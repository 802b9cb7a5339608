/*
 * Turns glyphs stored as one byte per pixel into an RGB picture in memory, then into PNG bytes
 * with libpng. DrawGlyphSheet checks the sizes, fills the picture with the grid colour and paints
 * the glyph cells over it, asking SheetColour for each pixel's colour. A failure comes back as
 * text in the sheet's error, with no PNG bytes.
 */
#include "tools/glyph_sheet.h"

#include <png.h>

#include <algorithm>
#include <vector>

std::array<std::uint8_t, 3> SheetColour(std::uint8_t index) {
    // clang-format off
    static constexpr std::array<std::array<std::uint8_t, 3>, 16> kStandard = {{
        {24, 24, 32},    {0, 0, 170},     {0, 170, 0},    {0, 170, 170},  {170, 0, 0},     {170, 0, 170},
        {170, 85, 0},    {170, 170, 170}, {85, 85, 85},   {85, 85, 255},  {85, 255, 85},   {85, 255, 255},
        {255, 85, 85},   {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
    }};
    // clang-format on
    if (index < 16) return kStandard[index];
    // Hue wheel at full saturation and brightness over the other 240 indices.
    const unsigned step = (index - 16u) * 1530u / 240u;  // 6 sides of 255
    // The quotient by 255 picks the side of the wheel, the remainder how far along it. Index 100
    // gives step 535: side 2, ramp 25, so {0, 255, 25}. Index 255 gives 1523, still on side 5.
    const auto ramp = static_cast<std::uint8_t>(step % 255);
    const auto fall = static_cast<std::uint8_t>(255 - ramp);
    switch (step / 255) {
        case 0: return {255, ramp, 0};
        case 1: return {fall, 255, 0};
        case 2: return {0, 255, ramp};
        case 3: return {0, fall, 255};
        case 4: return {ramp, 0, 255};
        default: return {255, 0, fall};
    }
}

GlyphSheet DrawGlyphSheet(const FontRecord& font, std::span<const std::uint8_t> block, unsigned zoom) {
    constexpr unsigned kColumns = 15;
    constexpr std::array<std::uint8_t, 3> kGrid = {90, 90, 110};
    const unsigned w = font.glyphWidth, h = font.glyphHeight, n = font.glyphCount;
    if (w == 0 || h == 0 || n == 0) return {"the font has no pixels to draw", {}};
    if (block.size() < std::size_t{w} * h * n) return {"the glyph block is cut short", {}};
    const unsigned columns = std::min(n, kColumns), rows = (n + kColumns - 1) / kColumns;
    // One grid pixel before each cell and one to close the row: 15 columns of 8-pixel glyphs at
    // zoom 2 make 15 * 17 + 1 = 256.
    const std::size_t width = std::size_t{columns} * (w * zoom + 1) + 1,
                      height = std::size_t{rows} * (h * zoom + 1) + 1;
    // Checked before the allocation, which at the limit takes 1.2 GB.
    if (width > 20000 || height > 20000) return {"the sheet would be more than 20000 pixels across", {}};
    std::vector<std::uint8_t> pixels(width * height * 3);
    for (std::size_t i = 0; i < width * height; ++i) std::copy(kGrid.begin(), kGrid.end(), pixels.begin() + i * 3);
    for (unsigned k = 0; k < n; ++k) {
        const std::size_t left = (k % kColumns) * (w * zoom + 1) + 1, top = (k / kColumns) * (h * zoom + 1) + 1;
        for (std::size_t y = 0; y < std::size_t{h} * zoom; ++y) {
            for (std::size_t x = 0; x < std::size_t{w} * zoom; ++x) {
                // Dividing by zoom repeats each glyph pixel as a zoom by zoom square.
                const auto colour = SheetColour(block[std::size_t{k} * w * h + (y / zoom) * w + x / zoom]);
                std::copy(colour.begin(), colour.end(), pixels.begin() + ((top + y) * width + left + x) * 3);
            }
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    GlyphSheet sheet;
    png_alloc_size_t size = 0;
    // With no buffer the call only reports the size needed; the second call writes.
    if (png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr)) {
        sheet.png.resize(size);
        const bool written = png_image_write_to_memory(&image, sheet.png.data(), &size, 0, pixels.data(), 0, nullptr);
        sheet.png.resize(written ? size : 0);
    }
    if (sheet.png.empty()) sheet.error = std::string("cannot make the PNG: ") + image.message;
    png_image_free(&image);
    return sheet;
}
