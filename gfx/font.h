// The font record shared by the font loaders, the text renderer and the font
// tools: its 94-byte file layout, its form in memory, and the character table
// that fixes which glyph stands for which character.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

inline constexpr std::size_t FONT_RECORD_SIZE = 94;
inline constexpr std::size_t FONT_GLYPH_WIDTH_OFFSET = 44;
inline constexpr std::size_t FONT_GLYPH_HEIGHT_OFFSET = 46;
inline constexpr std::size_t FONT_GLYPH_COUNT_OFFSET = 48;
inline constexpr std::size_t FONT_RESERVED2_OFFSET = 50;
inline constexpr std::size_t FONT_GLYPH_DATA_OFFSET = 90;

// The glyph block follows the header at byte 94 of a font file and is
// addressed by a 16-bit offset, so it holds at most this many bytes.
inline constexpr std::uint32_t FONT_MAX_BLOCK_SIZE = 65'535;

// Words in the asset files are stored low byte first.
constexpr std::uint16_t GfxReadWord(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

constexpr void GfxWriteWord(std::span<std::uint8_t> bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// A font in memory. The file's four bytes at offset 90 were a real-mode far
// pointer (offset word, then segment word); a 64-bit address does not fit
// them. So the record keeps those four bytes apart, exactly as read from a
// file or as a loader sets them (the block's address in segment:offset form,
// see GfxFarAddressWords), and holds the real address of the glyph block in
// glyphData. Writing a record back to bytes writes glyphDataFile at 90.
struct FontRecord {
    std::array<std::uint8_t, 44> reserved1{};
    std::uint16_t glyphWidth = 0;   // W: pixels per glyph row, and the advance per character
    std::uint16_t glyphHeight = 0;  // H: rows per glyph
    std::uint16_t glyphCount = 0;   // N: glyphs in the block
    std::array<std::uint8_t, 40> reserved2{};
    std::array<std::uint8_t, 4> glyphDataFile{};
    std::uint8_t* glyphData = nullptr;  // W * H * N bytes, owned by the record's owner
};

// The true block size W * H * N of a header: in 64 bits, where three 16-bit
// factors cannot wrap (in 32 bits a large header wraps to a small block).
constexpr std::uint64_t GfxFontBlockBytes(const FontRecord& font) {
    return std::uint64_t{font.glyphWidth} * font.glyphHeight * font.glyphCount;
}

// The block size of a loaded font, whose block is at most 65,535 bytes. A
// header past 32 bits gives UINT32_MAX rather than a wrapped size, so a
// check of at most 65,535 bytes still refuses it.
constexpr std::uint32_t GfxFontBlockSize(const FontRecord& font) {
    const std::uint64_t bytes = GfxFontBlockBytes(font);
    return bytes > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(bytes);
}

// The 94 header bytes as a record; glyphData is left null.
constexpr FontRecord GfxFontRecordFromBytes(std::span<const std::uint8_t, FONT_RECORD_SIZE> bytes) {
    const auto word = [&](std::size_t at) { return GfxReadWord(bytes, at); };
    FontRecord font;
    std::copy_n(bytes.begin(), font.reserved1.size(), font.reserved1.begin());
    font.glyphWidth = word(FONT_GLYPH_WIDTH_OFFSET);
    font.glyphHeight = word(FONT_GLYPH_HEIGHT_OFFSET);
    font.glyphCount = word(FONT_GLYPH_COUNT_OFFSET);
    std::copy_n(bytes.begin() + FONT_RESERVED2_OFFSET, font.reserved2.size(), font.reserved2.begin());
    std::copy_n(bytes.begin() + FONT_GLYPH_DATA_OFFSET, font.glyphDataFile.size(), font.glyphDataFile.begin());
    return font;
}

// The record as its 94 file bytes, words low byte first.
constexpr std::array<std::uint8_t, FONT_RECORD_SIZE> GfxFontRecordToBytes(const FontRecord& font) {
    std::array<std::uint8_t, FONT_RECORD_SIZE> bytes{};
    const auto put = [&](std::size_t at, std::uint16_t value) { GfxWriteWord(bytes, at, value); };
    std::copy(font.reserved1.begin(), font.reserved1.end(), bytes.begin());
    put(FONT_GLYPH_WIDTH_OFFSET, font.glyphWidth);
    put(FONT_GLYPH_HEIGHT_OFFSET, font.glyphHeight);
    put(FONT_GLYPH_COUNT_OFFSET, font.glyphCount);
    std::copy(font.reserved2.begin(), font.reserved2.end(), bytes.begin() + FONT_RESERVED2_OFFSET);
    std::copy(font.glyphDataFile.begin(), font.glyphDataFile.end(), bytes.begin() + FONT_GLYPH_DATA_OFFSET);
    return bytes;
}

// A segment:offset form of an address, for the record's four bytes and for
// messages that show a far address. Only the low 20 bits of the address fit
// (what a real-mode address can reach); they are kept normalised, offset 0-15.
struct GfxFarAddress {
    std::uint16_t segment;
    std::uint16_t offset;
};

inline GfxFarAddress GfxFarAddressWords(const void* address) {
    const auto linear = reinterpret_cast<std::uintptr_t>(address) & 0xFFFFF;
    return {static_cast<std::uint16_t>(linear >> 4), static_cast<std::uint16_t>(linear & 0xF)};
}

// The four file bytes of a far address: offset word, then segment word.
constexpr std::array<std::uint8_t, 4> GfxFarAddressBytes(GfxFarAddress address) {
    std::array<std::uint8_t, 4> bytes{};
    GfxWriteWord(bytes, 0, address.offset);
    GfxWriteWord(bytes, 2, address.segment);
    return bytes;
}

// The character table: a renderer's font holds these 75 glyphs in this order.
inline constexpr std::size_t GFX_GLYPH_COUNT = 75;
inline constexpr std::array<char, GFX_GLYPH_COUNT> GFX_GLYPH_CHARACTERS = [] {
    std::array<char, GFX_GLYPH_COUNT> table{};
    std::size_t k = 0;
    for (char c = 'A'; c <= 'Z'; ++c) table[k++] = c;
    for (char c = 'a'; c <= 'z'; ++c) table[k++] = c;
    for (char c = '0'; c <= '9'; ++c) table[k++] = c;
    for (const char c : {'.', ';', ':', '!', '?', '=', '-', '>', '<', '(', ')', ',', ' '}) table[k++] = c;
    return table;
}();

// Glyph index of each of the 256 codes, or 0xFF for a code without a glyph.
inline constexpr std::array<std::uint8_t, 256> GFX_GLYPH_INDEX_BY_CODE = [] {
    std::array<std::uint8_t, 256> index{};
    index.fill(0xFF);
    for (std::size_t k = 0; k < GFX_GLYPH_COUNT; ++k) {
        index[static_cast<unsigned char>(GFX_GLYPH_CHARACTERS[k])] = static_cast<std::uint8_t>(k);
    }
    return index;
}();

// The glyph that stands for a character, if the table has one.
constexpr std::optional<std::uint8_t> GfxGlyphIndexOf(char character) {
    const std::uint8_t index = GFX_GLYPH_INDEX_BY_CODE[static_cast<unsigned char>(character)];
    if (index == 0xFF) return std::nullopt;
    return index;
}

// The character of a glyph index, if the index is in the table.
constexpr std::optional<char> GfxGlyphCharacter(std::size_t index) {
    if (index >= GFX_GLYPH_COUNT) return std::nullopt;
    return GFX_GLYPH_CHARACTERS[index];
}
