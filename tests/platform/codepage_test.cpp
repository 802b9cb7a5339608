/*
 * Checks the tables that turn code page bytes into Unicode characters and back, for code pages 437
 * and 850. Hand-picked bytes pin single glyphs, a loop compares both directions over the whole
 * upper range, and the last test converts whole strings to UTF-8. The two directions are not fully
 * symmetric: a control byte has a glyph to show, but that glyph gives no byte back, so the checks
 * of the way back start at 0x20 and leave out 0x7F.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/codepage.h"

namespace {

struct GlyphCase {
    PcCodePageId codePage;
    std::uint8_t byte;
    char32_t glyph;
};

class CodePageGlyphs : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(CodePageGlyphs, ByteShowsItsGlyphAndTypesBack) {
    const auto& c = GetParam();
    EXPECT_EQ(PcGlyphOf(c.codePage, c.byte), c.glyph);
    if (c.byte >= 0x20 && c.byte != 0x7F) {
        EXPECT_EQ(PcByteOf(c.codePage, c.glyph), c.byte);
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, CodePageGlyphs,
                         ::testing::Values(GlyphCase{PcCodePageId::k850, 0x00, U'\0'},
                                           GlyphCase{PcCodePageId::k850, 0x01, U'☺'},
                                           GlyphCase{PcCodePageId::k437, 0x1F, U'▼'},
                                           GlyphCase{PcCodePageId::k850, 0x7F, U'⌂'},
                                           GlyphCase{PcCodePageId::k850, 0x82, U'é'},
                                           GlyphCase{PcCodePageId::k850, 0xC9, U'╔'},
                                           GlyphCase{PcCodePageId::k437, 0xBA, U'║'},
                                           GlyphCase{PcCodePageId::k850, 0xDB, U'█'},
                                           GlyphCase{PcCodePageId::k850, 0xF5, U'§'},
                                           GlyphCase{PcCodePageId::k437, 0xF5, U'⌡'},
                                           GlyphCase{PcCodePageId::k850, 0xFC, U'³'},
                                           GlyphCase{PcCodePageId::k437, 0xFC, U'ⁿ'},
                                           GlyphCase{PcCodePageId::k437, 0xB3, U'│'},
                                           GlyphCase{PcCodePageId::k850, 0x9C, U'£'}),
                         [](const auto& each) {
                             // Two hex digits and the terminating null fill the three chars
                             // exactly. The code page must be in the name because 0xF5 and 0xFC
                             // are listed under both pages, and test names have to be unique.
                             char byte[3];
                             std::snprintf(byte, sizeof byte, "%02X", each.param.byte);
                             return "CodePage" + std::to_string(static_cast<int>(each.param.codePage)) + "Byte" + byte;
                         });

TEST(CodePage, GlyphsMissingFromTheCodePageHaveNoByte) {
    EXPECT_EQ(PcByteOf(PcCodePageId::k850, U'€'), std::nullopt);
    EXPECT_EQ(PcByteOf(PcCodePageId::k437, U'Ø'), std::nullopt);
    // The same character has a byte here, so the empty result above comes from the 437 table and
    // not from the character being unknown everywhere.
    EXPECT_EQ(PcByteOf(PcCodePageId::k850, U'Ø'), 0x9D);
    EXPECT_EQ(PcByteOf(PcCodePageId::k850, U'☺'), std::nullopt);  // control glyphs are not typed
}

TEST(CodePage, EveryByteAboveTheControlsRoundTrips) {
    for (auto codePage : {PcCodePageId::k437, PcCodePageId::k850}) {
        // The counter is an int because a std::uint8_t would wrap from 255 to 0 and never end the
        // loop.
        for (int b = 0x20; b < 256; ++b) {
            if (b == 0x7F) continue;
            // This also shows that no two bytes of the range share a glyph, since the way back
            // could return only one of them.
            EXPECT_EQ(PcByteOf(codePage, PcGlyphOf(codePage, static_cast<std::uint8_t>(b))), b) << b;
        }
    }
}

TEST(CodePage, TextToUtf8) {
    EXPECT_EQ(PcToUtf8(PcCodePageId::k850, "Zo\x82 \xC9\xCD\xBB"), "Zoé ╔═╗");
    EXPECT_EQ(PcToUtf8(PcCodePageId::k437, "\xFC"), "ⁿ");
}

}  // namespace
