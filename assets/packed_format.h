// The packed file format: a 19-byte header, a decode table of prefix-code tree
// nodes, then the bit stream of the codes, most significant bit first. One
// definition for the unpacker, the packer, the tools and the tests.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "gfx/font.h"  // GfxReadWord, GfxWriteWord: the files' words

inline constexpr std::size_t PACKED_NAME_SIZE = 13;
inline constexpr std::size_t PACKED_HEADER_SIZE = 19;
inline constexpr std::size_t DECODE_NODE_SIZE = 6;
// The unpacker holds the table in a fixed area of this many entries; a tree
// over the 256 byte values needs at most 511.
inline constexpr std::size_t DECODE_TABLE_CAPACITY = 520;
// The output is addressed by a 16-bit offset.
inline constexpr std::uint32_t PACKED_MAX_UNPACKED_SIZE = 65'535;

struct PackedHeader {
    std::array<std::uint8_t, PACKED_NAME_SIZE> sourceName{};  // 8.3 name, NUL-padded
    std::uint16_t elementCount = 0;                           // n: the table holds n + 1 entries
    std::uint32_t unpackedSize = 0;
    bool operator==(const PackedHeader&) const = default;
};

// childOne 0 marks a leaf, whose value's low byte is what it yields; no entry
// can have the root (0) as a child.
struct DecodeNode {
    std::uint16_t value = 0;
    std::uint16_t childOne = 0;
    std::uint16_t childZero = 0;
    constexpr bool IsLeaf() const { return childOne == 0; }
    bool operator==(const DecodeNode&) const = default;
};

constexpr PackedHeader PackedHeaderFromBytes(std::span<const std::uint8_t, PACKED_HEADER_SIZE> bytes) {
    PackedHeader header;
    std::copy_n(bytes.begin(), PACKED_NAME_SIZE, header.sourceName.begin());
    header.elementCount = GfxReadWord(bytes, 13);
    header.unpackedSize = std::uint32_t{GfxReadWord(bytes, 15)} | (std::uint32_t{GfxReadWord(bytes, 17)} << 16);
    return header;
}

constexpr std::array<std::uint8_t, PACKED_HEADER_SIZE> PackedHeaderToBytes(const PackedHeader& header) {
    std::array<std::uint8_t, PACKED_HEADER_SIZE> bytes{};
    std::copy(header.sourceName.begin(), header.sourceName.end(), bytes.begin());
    GfxWriteWord(bytes, 13, header.elementCount);
    GfxWriteWord(bytes, 15, static_cast<std::uint16_t>(header.unpackedSize & 0xFFFF));
    GfxWriteWord(bytes, 17, static_cast<std::uint16_t>(header.unpackedSize >> 16));
    return bytes;
}

constexpr DecodeNode DecodeNodeFromBytes(std::span<const std::uint8_t, DECODE_NODE_SIZE> bytes) {
    return {GfxReadWord(bytes, 0), GfxReadWord(bytes, 2), GfxReadWord(bytes, 4)};
}

constexpr std::array<std::uint8_t, DECODE_NODE_SIZE> DecodeNodeToBytes(const DecodeNode& node) {
    std::array<std::uint8_t, DECODE_NODE_SIZE> bytes{};
    GfxWriteWord(bytes, 0, node.value);
    GfxWriteWord(bytes, 2, node.childOne);
    GfxWriteWord(bytes, 4, node.childZero);
    return bytes;
}
