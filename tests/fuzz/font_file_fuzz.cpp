// Fuzz target for the font file core and the loader cores over files: any
// bytes as a font file, a packed font file and a raw block. What loads is
// judged by sizes computed here from the bytes, in 64 bits, never by the
// loaders' own size functions; and every font that loads is drawn, glyph
// by glyph, each picture held against the glyph's own bytes.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "assets/font_file_core.h"
#include "assets/loaders_core.h"
#include "assets/unpack_core.h"
#include "gfx/gfx.h"
#include "tests/fuzz/fuzz_file.h"

namespace {

std::uint64_t Word(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint64_t{bytes[at]} | (std::uint64_t{bytes[at + 1]} << 8);
}

constexpr std::uint8_t kBackground = 0xA5;

// Each glyph the character table reaches, alone at the top left of a clean
// picture: its non-zero bytes where it lies on the picture, and the
// background in the row and column just past it; after all of them, the
// background everywhere else. Then the whole table in one line, off the top
// left corner, for the clipping's reads.
void DrawEveryGlyph(const FontRecord& font, std::span<const std::uint8_t> block) {
    static std::vector<std::uint8_t> picture(GFX_PICTURE_SIZE);
    std::fill(picture.begin(), picture.end(), kBackground);
    GfxSetBuffer(picture.data());
    const std::size_t w = font.glyphWidth, h = font.glyphHeight;
    const std::size_t shownW = std::min<std::size_t>(w, GFX_WIDTH), shownH = std::min<std::size_t>(h, GFX_HEIGHT);
    const std::size_t edgeW = std::min<std::size_t>(shownW + 1, GFX_WIDTH), edgeH = std::min<std::size_t>(shownH + 1, GFX_HEIGHT);
    const std::size_t glyphs = std::min<std::size_t>(font.glyphCount, GFX_GLYPH_COUNT);
    for (std::size_t k = 0; k < glyphs; ++k) {
        const char text[2] = {GFX_GLYPH_CHARACTERS[k], '\0'};
        GfxDrawText(0, 0, text, &font);
        const std::uint8_t* glyph = block.data() + k * w * h;
        for (std::size_t y = 0; y < edgeH; ++y) {
            for (std::size_t x = 0; x < edgeW; ++x) {
                std::uint8_t expected = kBackground;
                if (x < shownW && y < shownH && glyph[y * w + x] != 0) expected = glyph[y * w + x];
                std::uint8_t& pixel = picture[y * GFX_WIDTH + x];
                Require(pixel == expected);
                pixel = kBackground;
            }
        }
    }
    Require(std::all_of(picture.begin(), picture.end(), [](std::uint8_t b) { return b == kBackground; }));
    const std::string every(GFX_GLYPH_CHARACTERS.begin(), GFX_GLYPH_CHARACTERS.end());
    const auto back = [](std::size_t side) { return static_cast<std::int16_t>(-static_cast<int>(std::min<std::size_t>(side / 2, 30000))); };
    GfxDrawText(back(w), back(h), every.c_str(), &font);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzFile file;
    const std::span<const std::uint8_t> input(data, size);
    const char* path = file.Hold(input);

    // As a font file: it loads exactly when its header sizes a block of 1 to
    // 65,535 bytes that the file holds.
    const bool hasHeader = size >= FONT_RECORD_SIZE;
    const std::uint64_t wide = hasHeader ? Word(input, 44) * Word(input, 46) * Word(input, 48) : 0;
    const bool loads = hasHeader && wide >= 1 && wide <= 65'535 && size - FONT_RECORD_SIZE >= wide;
    const FontFileView view = ParseFontFile(input);
    Require((view.fault == FontFault::kNone) == loads);
    if (hasHeader) Require(view.blockSize == wide);
    FontRecord font;
    const auto stop = GfxLoadFontCore(path, font, std::nullopt);
    Require(!stop == loads);
    if (loads) {
        Require(font.glyphData != nullptr);
        Require(std::equal(input.begin() + FONT_RECORD_SIZE, input.begin() + FONT_RECORD_SIZE + static_cast<std::ptrdiff_t>(wide),
                           font.glyphData));
        DrawEveryGlyph(font, std::span(font.glyphData, wide));
        PcFarFree(font.glyphData);
    } else {
        Require(!stop->lines.empty() && stop->status == 1 && font.glyphData == nullptr);
    }

    // As a packed font: it loads exactly when it unpacks (in memory, here)
    // to a font header whose low bytes size a block that the bytes hold.
    const UnpackedBytes unpacked = UnpackBytes(input);
    bool packedLoads = unpacked.problem.Ok() && unpacked.bytes.size() >= FONT_RECORD_SIZE;
    std::uint64_t packedWide = 0;
    if (packedLoads) {
        const auto& bytes = unpacked.bytes;
        packedWide = std::uint64_t{bytes[44]} * bytes[46] * bytes[48];
        packedLoads = packedWide >= 1 && bytes.size() - FONT_RECORD_SIZE >= packedWide;
    }
    FontRecord packed;
    const auto packedStop = GfxLoadPackedFontCore(path, packed, {});
    Require(!packedStop == packedLoads);
    if (packedLoads) {
        Require(packed.glyphData != nullptr);
        Require(std::equal(unpacked.bytes.begin() + FONT_RECORD_SIZE,
                           unpacked.bytes.begin() + FONT_RECORD_SIZE + static_cast<std::ptrdiff_t>(packedWide),
                           packed.glyphData));
        DrawEveryGlyph(packed, std::span(packed.glyphData, packedWide));
        PcFarFree(packed.glyphData);
    } else {
        Require(!packedStop->lines.empty() && packedStop->status == 1 && packed.glyphData == nullptr);
    }

    if (size >= 4) {
        const auto width = static_cast<std::int16_t>(input[0] | (input[1] << 8));
        const auto height = static_cast<std::int16_t>(input[2] | (input[3] << 8));
        static std::uint8_t destination[FONT_MAX_BLOCK_SIZE];
        const bool readsNothing = width <= 0 || height <= 0;
        const std::int64_t rawSize = std::int64_t{width} * height;
        const auto rawStop = GfxLoadRawCore(width, height, path, destination, GfxSeek{4, 0});
        Require(rawStop.has_value() == (!readsNothing && (rawSize > 65'535 || rawSize > static_cast<std::int64_t>(size - 4))));
    }
    return 0;
}
