/*
 * Loads raw blocks, font files and packed fonts, and gives back the lines of a fatal stop instead
 * of printing them. Each loader opens its file, seeks if asked, checks sizes, and only then reads
 * the bulk of the data. Far blocks stay in a GfxFarBlock until the end, so an early return gives
 * them back. A font record is written only after the last step that can fail. A raw block goes
 * straight into the caller's memory, so a short read can leave it partly filled.
 */
#include "assets/loaders_core.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <span>

#include "assets/asset_format.h"
#include "assets/asset_stream.h"
#include "assets/font_file_core.h"
#include "assets/packed_format.h"
#include "assets/unpack_core.h"
#include "assets/unpack_file_core.h"

namespace {

GfxFatalStop Stop(std::vector<std::string> lines) { return {std::move(lines), 1}; }

GfxFatalStop OutOfMemoryLoading(const char* path) { return Stop({AssetFormat("\nOut of memory loading %s", path)}); }

constexpr const char* kDecompressFailed = "Fatal Error occured decompressing font..";

GfxFatalStop DecompressFailed(std::string reason) { return Stop({std::move(reason), kDecompressFailed}); }

// The size stays in 64 bits so that the message shows the whole product, not a wrapped one.
GfxFatalStop BlockTooLarge(const char* path, std::uint64_t size) {
    return Stop({AssetFormat("\n The font in %s has %llu bytes of glyphs, more than the 65535 a block holds", path,
                             static_cast<unsigned long long>(size)),
                 "\n Exiting program..."});
}

}  // namespace

std::vector<std::string> GfxReadErrorLines(const char* path, const void* address) {
    const GfxFarAddress far = GfxFarAddressWords(address);
    return {AssetFormat("\n File I/O error at %04X:%04X", unsigned{far.segment}, unsigned{far.offset}),
            AssetFormat("\n An error occured while reading %s. Please report to Marvok", path),
            "\n Exiting program..."};
}

std::optional<GfxFatalStop> GfxLoadRawCore(std::int16_t width, std::int16_t height, const char* path,
                                           std::uint8_t* destination, std::optional<GfxSeek> seek) {
    // A file that is not there, is not a regular file, or has no such
    // position: each is a read error.
    AssetStream stream;
    if (stream.Open(path) != AssetOpen::kOpened) return Stop(GfxReadErrorLines(path, destination));
    // The seek comes before the size check, so a position before the start of the file is a read
    // error even for a block of width 0.
    if (seek && !stream.Seek(seek->offset, seek->origin)) return Stop(GfxReadErrorLines(path, destination));
    const RawSize raw = CheckRawSize(width, height);
    if (raw.readsNothing) return std::nullopt;
    if (raw.tooLarge) {
        return Stop({AssetFormat("\n A raw block of %d x %d bytes from %s is more than the 65535 a block holds",
                                 int{width}, int{height}, path),
                     "\n Exiting program..."});
    }
    // Rows follow one another, so the block is one read.
    if (stream.Read(std::span(destination, raw.size)) != raw.size) return Stop(GfxReadErrorLines(path, destination));
    return std::nullopt;
}

std::optional<GfxFatalStop> GfxLoadFontCore(const char* path, FontRecord& record, std::optional<GfxSeek> seek) {
    AssetStream stream;
    if (stream.Open(path) != AssetOpen::kOpened) return Stop(GfxReadErrorLines(path, &record));
    if (seek && !stream.Seek(seek->offset, seek->origin)) return Stop(GfxReadErrorLines(path, &record));
    std::array<std::uint8_t, FONT_RECORD_SIZE> header{};
    if (stream.Read(header) != header.size()) return Stop(GfxReadErrorLines(path, &record));
    // The header goes into a local record, which keeps the caller's record unchanged if the glyph
    // block then fails.
    FontRecord font = GfxFontRecordFromBytes(header);
    // The product is kept unwrapped for the check: 64 x 64 x 16 is 65,536, which in 16 bits would
    // wrap to 0 and pass for an empty block.
    const std::uint64_t wide = GfxFontBlockBytes(font);
    switch (CheckFontBlockSize(wide)) {
        case FontFault::kEmptyBlock: return OutOfMemoryLoading(path);  // allocating 0 bytes fails
        case FontFault::kBlockTooLarge: return BlockTooLarge(path, wide);
        default: break;
    }
    const auto size = static_cast<std::uint32_t>(wide);
    GfxFarBlock block(PcFarAlloc(size));
    if (!block) return OutOfMemoryLoading(path);
    // The lines are made while the block is still held, so they can show its address; the return
    // then frees it.
    if (stream.Read(std::span(block.get(), size)) != size) return Stop(GfxReadErrorLines(path, block.get()));
    // The address must be taken before release(), after which the holder gives null.
    font.glyphDataFile = GfxFarAddressBytes(GfxFarAddressWords(block.get()));
    font.glyphData = block.release();
    // The whole record is replaced, reserved bytes included, unlike in the packed loader.
    record = font;
    return std::nullopt;
}

// The packed header is read twice: here, to learn how large a temporary block to allocate, and
// again by the unpacker as its own first step. The unpacked bytes are laid out as a font file,
// header then glyphs. The glyphs are copied to a block of their own, and the temporary one is
// freed on return.
std::optional<GfxFatalStop> GfxLoadPackedFontCore(const char* path, FontRecord& record, GfxSeek seek) {
    // The file is opened once and the unpacker reads on from the same
    // stream: opening it again by name could meet another file, or a FIFO.
    UnpackSession session;
    session.path = path;
    session.offset = seek.offset;
    session.origin = seek.origin;
    if (const auto problem = OpenPackedStep(session); !problem.Ok()) {
        if (problem.fault == PackedFault::kOpen) return Stop({kDecompressFailed});
        return DecompressFailed(PackedMessage(problem, path));
    }
    // Taken after the seek, so this is where the packed header starts. Going back needs this
    // position, not the same seek again: with offset 100 and origin 1 the header read ends at 119,
    // and a second seek would land at 219. A failed Tell gives -1, which SeekTo refuses.
    const long start = session.stream.Tell();
    std::array<std::uint8_t, PACKED_HEADER_SIZE> bytes{};
    if (session.stream.Read(bytes) != bytes.size()) {
        return DecompressFailed(AssetFormat("Unable to read the 19-byte packed header from %s\n", path));
    }
    const PackedHeader header = PackedHeaderFromBytes(bytes);
    // One check of the size, before anything is allocated for it.
    if (const auto problem = CheckUnpackedSize(header.unpackedSize); !problem.Ok()) {
        return DecompressFailed(PackedMessage(problem, path));
    }
    GfxFarBlock unpacked(PcFarAlloc(header.unpackedSize));
    if (!unpacked) return Stop({AssetFormat("\nOut of memory assigning temporary buffer for %s", path)});
    if (!session.stream.SeekTo(start))
        return DecompressFailed(PackedMessage(SeekProblem(seek.offset, seek.origin), path));
    // The unpacker reads the header afresh, and the twin of the call that
    // takes the buffer's size refuses a file that does not fit it.
    session.output = unpacked.get();
    session.capacity = header.unpackedSize;
    PackedProblem problem = ReadPackedHeaderFrom(session);
    // Decoding runs only after a good header, so the message is about the first fault met.
    if (problem.Ok()) problem = DecodeBitsStep(session);
    if (!problem.Ok()) return DecompressFailed(PackedMessage(problem, path));
    const auto have = static_cast<unsigned long>(header.unpackedSize);
    // This must come before the header bytes are picked out of the block, and before the
    // subtraction below, which is unsigned and would wrap to a huge number for a size under 94.
    if (header.unpackedSize < FONT_RECORD_SIZE) {
        return DecompressFailed(
            AssetFormat("Unpacked data of %s holds %lu bytes, fewer than the 94 of a font header\n", path, have));
    }
    // Only the low byte of each word counts: a packed font's sizes are at most 255.
    FontRecord font;
    font.glyphWidth = unpacked[FONT_GLYPH_WIDTH_OFFSET];
    font.glyphHeight = unpacked[FONT_GLYPH_HEIGHT_OFFSET];
    font.glyphCount = unpacked[FONT_GLYPH_COUNT_OFFSET];
    const std::uint32_t size = GfxFontBlockSize(font);
    if (size == 0) return OutOfMemoryLoading(path);
    // An 8 x 8 font of 96 glyphs takes 6,144 bytes, so the unpacked data must hold at least 6,238;
    // bytes beyond that are ignored. As the unpacked size is at most 65,535, a font that passes
    // has at most 65,441 bytes of glyphs.
    if (header.unpackedSize - FONT_RECORD_SIZE < size) {
        return DecompressFailed(AssetFormat("Unpacked data of %s holds %lu bytes, fewer than the %lu of its font\n",
                                            path, have, static_cast<unsigned long>(FONT_RECORD_SIZE + size)));
    }
    GfxFarBlock block(PcFarAlloc(size));
    if (!block) return OutOfMemoryLoading(path);
    std::copy_n(unpacked.get() + FONT_RECORD_SIZE, size, block.get());
    // Nothing from here on gives a stop, so the record gets either all of the new font or none of
    // it.
    record.glyphWidth = font.glyphWidth;
    record.glyphHeight = font.glyphHeight;
    record.glyphCount = font.glyphCount;
    record.glyphDataFile = GfxFarAddressBytes(GfxFarAddressWords(block.get()));
    record.glyphData = block.release();
    return std::nullopt;
}
