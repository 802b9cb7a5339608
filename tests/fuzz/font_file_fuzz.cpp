// Fuzz target for the font file core and the loader cores over files: any
// bytes as a font file, a packed font file and a raw block.
#include <algorithm>
#include <cstdint>

#include "assets/font_file_core.h"
#include "assets/loaders_core.h"
#include "tests/fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzFile file;
    const std::span<const std::uint8_t> input(data, size);
    const char* path = file.Hold(input);

    const FontFileView view = ParseFontFile(input);
    FontRecord font;
    const auto stop = GfxLoadFontCore(path, font, std::nullopt);
    if (view.fault == FontFault::kNone) {
        Require(view.blockSize >= 1 && view.blockSize <= FONT_MAX_BLOCK_SIZE);
        Require(FONT_RECORD_SIZE + view.blockSize + view.trailing == size);
        Require(std::equal(input.begin(), input.begin() + FONT_RECORD_SIZE, GfxFontRecordToBytes(view.record).begin()));
        // The loader takes exactly what the core saw.
        Require(!stop && font.glyphData != nullptr);
        Require(std::equal(view.block.begin(), view.block.end(), font.glyphData));
        PcFarFree(font.glyphData);
    } else {
        Require(stop && !stop->lines.empty() && stop->status == 1 && font.glyphData == nullptr);
    }

    FontRecord packed;
    if (const auto packedStop = GfxLoadPackedFontCore(path, packed, {}); !packedStop) {
        Require(packed.glyphData != nullptr && GfxFontBlockSize(packed) >= 1);
        PcFarFree(packed.glyphData);
    } else {
        Require(!packedStop->lines.empty() && packedStop->status == 1 && packed.glyphData == nullptr);
    }

    if (size >= 4) {
        const auto width = static_cast<std::int16_t>(input[0] | (input[1] << 8));
        const auto height = static_cast<std::int16_t>(input[2] | (input[3] << 8));
        static std::uint8_t destination[FONT_MAX_BLOCK_SIZE];
        const RawSize raw = CheckRawSize(width, height);
        const auto rawStop = GfxLoadRawCore(width, height, path, destination, GfxSeek{4, 0});
        Require(rawStop.has_value() == (!raw.readsNothing && (raw.tooLarge || raw.size > size - 4)));
    }
    return 0;
}
