// Small helpers for the asset tests: files written byte for byte, packed
// files laid out by hand.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include "assets/packed_format.h"
#include "gfx/font.h"

using Bytes = std::vector<std::uint8_t>;

inline void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

// A packed file: header fields, table entries and stream bytes as given.
inline Bytes PackedFileOf(std::uint16_t elementCount, std::uint32_t unpackedSize,
                          const std::vector<DecodeNode>& table, const Bytes& stream) {
    PackedHeader header;
    const std::string name = "TEST.BIN";
    std::copy(name.begin(), name.end(), header.sourceName.begin());
    header.elementCount = elementCount;
    header.unpackedSize = unpackedSize;
    const auto headerBytes = PackedHeaderToBytes(header);
    Bytes file(headerBytes.begin(), headerBytes.end());
    for (const DecodeNode& node : table) {
        const auto bytes = DecodeNodeToBytes(node);
        file.insert(file.end(), bytes.begin(), bytes.end());
    }
    Append(file, stream);
    return file;
}

// Root 0 with childOne 1 and childZero 2; 1 yields 'A' (0x41), 2 yields 'B'.
inline const std::vector<DecodeNode> kThreeEntries = {{0, 1, 2}, {0x41, 0, 0}, {0x42, 0, 0}};

// A font file: header with W, H, N and marked reserved bytes, then the block.
inline Bytes FontFile(std::uint16_t w, std::uint16_t h, std::uint16_t n, std::uint8_t seed = 1) {
    FontRecord font;
    std::iota(font.reserved1.begin(), font.reserved1.end(), seed);
    std::iota(font.reserved2.begin(), font.reserved2.end(), static_cast<std::uint8_t>(seed + 100));
    font.glyphWidth = w;
    font.glyphHeight = h;
    font.glyphCount = n;
    font.glyphDataFile = {0xDE, 0xAD, 0xBE, 0xEF};
    const auto header = GfxFontRecordToBytes(font);
    Bytes file(header.begin(), header.end());
    for (std::uint64_t i = 0; i < std::uint64_t{w} * h * n; ++i) file.push_back(static_cast<std::uint8_t>(i * 7 + seed));
    return file;
}

// A font header whose W * H * N (6201 * 9235 * 75) passes 2^32 and wraps, in
// 32 bits, to 329: followed by exactly those 329 bytes, it looked whole.
inline Bytes WrappedSizeFont() {
    Bytes file = FontFile(6201, 9235, 0);
    GfxWriteWord(file, FONT_GLYPH_COUNT_OFFSET, 75);
    file.resize(FONT_RECORD_SIZE + 329, 0x0F);
    return file;
}
