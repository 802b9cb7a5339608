/*
 * Decides by size alone whether a glyph block or raw block stays within what a 16-bit offset
 * reaches, and splits a font file's bytes into header, glyphs and trailing bytes. The glyph block
 * in the result is a view into the caller's bytes, so those must outlive it.
 */
#include "assets/font_file_core.h"

FontFault CheckFontBlockSize(std::uint64_t blockSize) {
    if (blockSize == 0) return FontFault::kEmptyBlock;
    if (blockSize > FONT_MAX_BLOCK_SIZE) return FontFault::kBlockTooLarge;
    return FontFault::kNone;
}

FontFileView ParseFontFile(std::span<const std::uint8_t> file) {
    FontFileView view;
    if (file.size() < FONT_RECORD_SIZE) {
        view.fault = FontFault::kShortHeader;
        return view;
    }
    view.record = GfxFontRecordFromBytes(file.first<FONT_RECORD_SIZE>());
    view.blockSize = GfxFontBlockBytes(view.record);
    view.fault = CheckFontBlockSize(view.blockSize);
    if (view.fault != FontFault::kNone) return view;
    const auto rest = file.subspan(FONT_RECORD_SIZE);
    if (rest.size() < view.blockSize) {
        view.fault = FontFault::kShortBlock;
        return view;
    }
    const auto size = static_cast<std::size_t>(view.blockSize);  // at most 65,535 here
    view.block = rest.first(size);
    view.trailing = rest.size() - size;
    return view;
}

RawSize CheckRawSize(std::int16_t width, std::int16_t height) {
    RawSize raw;
    if (width <= 0 || height <= 0) {
        raw.readsNothing = true;
        return raw;
    }
    // Both factors are above 0 here, so widening keeps their values, and the largest product,
    // 32767 * 32767 = 1,073,676,289, fits 32 bits.
    raw.size = static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height);
    raw.tooLarge = raw.size > FONT_MAX_BLOCK_SIZE;
    return raw;
}
