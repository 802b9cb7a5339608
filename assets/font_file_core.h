// The checks of font files and raw blocks, on bytes: what the loaders, the
// inspector and the fuzz target share. Never prints, never exits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "gfx/font.h"

enum class FontFault : std::uint8_t {
    kNone,
    kShortHeader,    // fewer than the 94 header bytes
    kEmptyBlock,     // W * H * N is 0: the loader's allocation of it fails
    kBlockTooLarge,  // W * H * N above 65,535: past what a 16-bit offset reaches
    kShortBlock,     // the file ends before the glyph block does
};

FontFault CheckFontBlockSize(std::uint64_t blockSize);

struct FontFileView {
    FontFault fault = FontFault::kNone;
    FontRecord record;                    // the header as read (when there is one); glyphData stays null
    std::uint64_t blockSize = 0;          // W * H * N, unwrapped
    std::span<const std::uint8_t> block;  // the glyph block, when the fault is none
    std::size_t trailing = 0;             // bytes after the block (another font, say)
};

// A font file at the start of the bytes: header, then the glyph block.
FontFileView ParseFontFile(std::span<const std::uint8_t> file);

struct RawSize {
    bool readsNothing = false;  // a width or height of 0 or less
    bool tooLarge = false;      // width * height above 65,535
    std::uint32_t size = 0;
};
RawSize CheckRawSize(std::int16_t width, std::int16_t height);
