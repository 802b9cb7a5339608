/*
 * Pins down the byte layout of a font record, the sizes computed from its three words, the split
 * of an address into segment and offset, and the mapping between character codes and glyph
 * numbers. The tests feed fixed inputs to conversions and share no state, so their order does not
 * matter.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "gfx/font.h"

TEST(FontRecord, HeaderBytesRoundTripWithWordsLowByteFirst) {
    std::array<std::uint8_t, FONT_RECORD_SIZE> bytes{};
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
    const FontRecord font = GfxFontRecordFromBytes(bytes);
    // The byte at offset i holds i + 1, so the width word at offset 44 is made of 45 and 46: 45 +
    // 46 * 256 = 11821.
    EXPECT_EQ(font.glyphWidth, 45 | (46 << 8));
    EXPECT_EQ(font.glyphHeight, 47 | (48 << 8));
    EXPECT_EQ(font.glyphCount, 49 | (50 << 8));
    EXPECT_EQ(font.reserved1[0], 1);
    EXPECT_EQ(font.reserved1[43], 44);
    EXPECT_EQ(font.reserved2[0], 51);
    EXPECT_EQ(font.reserved2[39], 90);
    EXPECT_EQ(font.glyphDataFile, (std::array<std::uint8_t, 4>{91, 92, 93, 94}));
    EXPECT_EQ(font.glyphData, nullptr);
    EXPECT_EQ(GfxFontRecordToBytes(font), bytes);
}

TEST(FontRecord, BlockSizeDoesNotWrap) {
    FontRecord font;
    font.glyphWidth = 0xFFFF;
    font.glyphHeight = 2;
    font.glyphCount = 3;
    EXPECT_EQ(GfxFontBlockSize(font), 0xFFFFu * 6);
    // Past 32 bits: the wide size is exact, the loaded-font size never wraps small.
    font.glyphHeight = 9235;
    font.glyphWidth = 6201;
    font.glyphCount = 75;
    EXPECT_EQ(GfxFontBlockBytes(font), 4'294'967'625u);
    // The product is 329 above 2^32, so a wrapped size would pass for a tiny font; it is held at
    // the maximum instead.
    EXPECT_EQ(GfxFontBlockSize(font), UINT32_MAX);
    font.glyphWidth = font.glyphHeight = font.glyphCount = 0xFFFF;
    EXPECT_EQ(GfxFontBlockBytes(font), 281'462'092'005'375u);
}

TEST(FontRecord, FarAddressBytesAreOffsetWordThenSegmentWord) {
    EXPECT_EQ(GfxFarAddressBytes({0x1234, 0x000A}), (std::array<std::uint8_t, 4>{0x0A, 0x00, 0x34, 0x12}));
    // The low 20 bits, 0x12345, split into segment 0x1234 and offset 5, and the higher bits are
    // dropped. The pointer is made up and must not be dereferenced.
    const auto far = GfxFarAddressWords(reinterpret_cast<const void*>(std::uintptr_t{0xABCDE12345}));
    EXPECT_EQ(far.segment, 0x1234);
    EXPECT_EQ(far.offset, 0x5);
}

TEST(CharacterTable, EveryCodeHasTheGlyphOfTheTableOrNone) {
    std::array<int, 256> expected{};
    // -1 marks a code without a glyph. Letters, digits and the 12 signs take 0 to 73, and the
    // space closes the table at 74.
    expected.fill(-1);
    for (int c = 'A'; c <= 'Z'; ++c) expected[c] = c - 'A';
    for (int c = 'a'; c <= 'z'; ++c) expected[c] = 26 + c - 'a';
    for (int c = '0'; c <= '9'; ++c) expected[c] = 52 + c - '0';
    const std::string signs = ".;:!?=-><(),";
    for (std::size_t k = 0; k < signs.size(); ++k) expected[static_cast<unsigned char>(signs[k])] = 62 + static_cast<int>(k);
    expected[' '] = 74;
    for (int code = 0; code < 256; ++code) {
        const auto index = GfxGlyphIndexOf(static_cast<char>(code));
        if (expected[code] < 0) {
            EXPECT_FALSE(index.has_value()) << "code " << code;
        } else {
            ASSERT_TRUE(index.has_value()) << "code " << code;
            EXPECT_EQ(*index, expected[code]) << "code " << code;
            EXPECT_EQ(GfxGlyphCharacter(*index), static_cast<char>(code));
        }
    }
    EXPECT_FALSE(GfxGlyphCharacter(75).has_value());
}

TEST(CharacterTable, CodesWithoutAGlyph) {
    for (const char c : std::string("\"#$%&'*+/@[\\]^_`{|}~\n\t")) EXPECT_FALSE(GfxGlyphIndexOf(c)) << c;
    // Tested apart from the string above, which is built from a C string and so cannot carry a
    // zero byte.
    EXPECT_FALSE(GfxGlyphIndexOf('\0'));
    EXPECT_FALSE(GfxGlyphIndexOf(static_cast<char>(0xE9)));
    EXPECT_EQ(GfxGlyphIndexOf('H'), 7);
    EXPECT_EQ(GfxGlyphIndexOf('i'), 34);
    EXPECT_EQ(GfxGlyphIndexOf('!'), 65);
}
