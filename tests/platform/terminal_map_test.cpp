/*
 * Checks the pure mappings between a terminal and the PC: typed characters to key bytes, cursor
 * shapes to terminal styles, and attributes to colours and colour pairs. The first three are
 * tables of single cases run through parameterised tests, so each row is reported by itself. The
 * colour pairs are tried with all 256 attributes instead, because the rule there concerns the
 * whole set: no two colour combinations may share a pair. The last test holds the code page glyphs
 * against the C library's idea of their width and needs a UTF-8 locale for that.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/terminal/terminal_map.h"

namespace {


using pc_detail::TerminalCursorStyle;
using pc_detail::TerminalLook;

// No bytes at all, which is different from one byte of value 0.
PcKeyBytes None() { return {}; }
// One byte in use out of two; the second stays 0 so that the comparison with the result holds.
PcKeyBytes Byte(std::uint8_t b) { return PcKeyBytes{{b, 0}, 1}; }

struct CharacterCase {
    const char* name;
    char32_t character;
    PcCodePageId codePage;
    PcKeyBytes expected;
};

// GoogleTest finds this through the namespace of the type, so it has to stay beside it; without it
// a failure would show the case as raw bytes.
void PrintTo(const CharacterCase& c, std::ostream* os) { *os << c.name; }

std::string CharacterName(const ::testing::TestParamInfo<CharacterCase>& key) { return key.param.name; }

class TerminalCharacters : public ::testing::TestWithParam<CharacterCase> {};

TEST_P(TerminalCharacters, GiveThePcKeyBytes) {
    const auto& c = GetParam();
    EXPECT_EQ(pc_detail::PcBytesOfTerminalCharacter(c.character, c.codePage), c.expected);
}

constexpr auto k850 = PcCodePageId::k850;
constexpr auto k437 = PcCodePageId::k437;

// Byte 9Bh is ø in 850 and ¢ in 437, so these rows fail if the code page passed in is ignored. The
// smiley gives nothing although 437 has a glyph for it at 01h: that byte is already what Ctrl-A
// gives.
INSTANTIATE_TEST_SUITE_P(
    Table, TerminalCharacters,
    ::testing::Values(
        // Enter, Backspace, Tab and Escape in every form a terminal sends them.
        CharacterCase{"Del127", 0x7F, k850, Byte(8)}, CharacterCase{"CtrlH", 0x08, k850, Byte(8)},
        CharacterCase{"Return", '\r', k850, Byte(13)}, CharacterCase{"LineFeed", '\n', k850, Byte(13)},
        CharacterCase{"Tab", '\t', k850, Byte(9)}, CharacterCase{"Escape", 27, k850, Byte(27)},
        CharacterCase{"CtrlA", 1, k850, Byte(1)}, CharacterCase{"CtrlS", 19, k850, Byte(19)},
        CharacterCase{"CtrlSpace", 0, k850, None()},
        // Characters through the code page; what it lacks is not typed.
        CharacterCase{"Space", ' ', k850, Byte(' ')}, CharacterCase{"Tilde", '~', k437, Byte('~')},
        CharacterCase{"eAcute850", U'é', k850, Byte(0x82)}, CharacterCase{"eAcute437", U'é', k437, Byte(0x82)},
        CharacterCase{"Pound", U'£', k850, Byte(0x9C)}, CharacterCase{"Oslash850", U'ø', k850, Byte(0x9B)},
        CharacterCase{"Oslash437", U'ø', k437, None()}, CharacterCase{"Cent437", U'¢', k437, Byte(0x9B)},
        CharacterCase{"Euro", U'€', k850, None()}, CharacterCase{"Han", U'漢', k437, None()},
        CharacterCase{"Smiley", U'☺', k437, None()}, CharacterCase{"C1Control", 0x85, k850, None()}),
    CharacterName);

struct ShapeCase {
    // First scan line in the high byte, last in the low byte, as the BIOS takes them; bit 5 of the
    // high byte switches the cursor off.
    std::uint16_t shape;
    TerminalCursorStyle style;
};

class CursorShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(CursorShapes, MapToATerminalCursorStyle) {
    EXPECT_EQ(pc_detail::CursorStyleOf(GetParam().shape), GetParam().style) << std::hex << GetParam().shape;
}

INSTANTIATE_TEST_SUITE_P(Table, CursorShapes,
                         ::testing::Values(ShapeCase{0x0607, TerminalCursorStyle::kUnderline},
                                           ShapeCase{0x0D0E, TerminalCursorStyle::kUnderline},
                                           ShapeCase{0x0E0F, TerminalCursorStyle::kUnderline},
                                           ShapeCase{0x0707, TerminalCursorStyle::kUnderline},
                                           ShapeCase{0x0009, TerminalCursorStyle::kBlock},
                                           ShapeCase{0x0007, TerminalCursorStyle::kBlock},
                                           ShapeCase{0x000F, TerminalCursorStyle::kBlock},
                                           ShapeCase{0x0407, TerminalCursorStyle::kBlock},
                                           ShapeCase{0x0000, TerminalCursorStyle::kHidden},
                                           ShapeCase{0x2000, TerminalCursorStyle::kHidden},
                                           ShapeCase{0x2607, TerminalCursorStyle::kHidden},
                                           ShapeCase{0x0706, TerminalCursorStyle::kHidden},
                                           ShapeCase{0x0F00, TerminalCursorStyle::kHidden}));

// In DECSCUSR the odd numbers blink: 1 is a blinking block and 3 a blinking underline, where 2 and
// 4 would be steady.
TEST(CursorStyles, BlinkLikeThePcCursor) {
    EXPECT_EQ(pc_detail::DecscusrOf(TerminalCursorStyle::kBlock), 1);
    EXPECT_EQ(pc_detail::DecscusrOf(TerminalCursorStyle::kUnderline), 3);
}

struct LookCase {
    std::uint8_t attribute;
    int terminalColours;
    TerminalLook look;
};

class AttributeLooks : public ::testing::TestWithParam<LookCase> {};

TEST_P(AttributeLooks, ShowThePcColours) {
    const auto& c = GetParam();
    EXPECT_EQ(pc_detail::LookOf(c.attribute, c.terminalColours), c.look) << std::hex << int{c.attribute};
}

// The look is foreground, background, bold, blink. 1Eh is foreground 14 on background 1: with 16
// colours or more that is yellow + 8, with 8 colours plain yellow made bold. Bit 7 is blink and
// never part of the background, so CEh has background 4, red. The PC numbers blue 1 and red 4, a
// terminal the other way round, which the rows 01h and 14h would show if the numbers were passed
// on unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, AttributeLooks,
    ::testing::Values(LookCase{0x07, 256, {pc_detail::kTerminalWhite, pc_detail::kTerminalBlack, false, false}},
                      LookCase{0x01, 256, {pc_detail::kTerminalBlue, pc_detail::kTerminalBlack, false, false}},
                      LookCase{0x14, 256, {pc_detail::kTerminalRed, pc_detail::kTerminalBlue, false, false}},
                      LookCase{0x36, 16, {pc_detail::kTerminalYellow, pc_detail::kTerminalCyan, false, false}},   // brown
                      LookCase{0x1E, 256, {pc_detail::kTerminalYellow + 8, pc_detail::kTerminalBlue, false, false}},
                      LookCase{0x4F, 16, {pc_detail::kTerminalWhite + 8, pc_detail::kTerminalRed, false, false}},
                      LookCase{0x08, 256, {pc_detail::kTerminalBlack + 8, pc_detail::kTerminalBlack, false, false}},
                      LookCase{0x1E, 8, {pc_detail::kTerminalYellow, pc_detail::kTerminalBlue, true, false}},
                      LookCase{0x5B, 8, {pc_detail::kTerminalCyan, pc_detail::kTerminalMagenta, true, false}},
                      LookCase{0x82, 256, {pc_detail::kTerminalGreen, pc_detail::kTerminalBlack, false, true}},
                      LookCase{0xCE, 256, {pc_detail::kTerminalYellow + 8, pc_detail::kTerminalRed, false, true}},
                      LookCase{0xF0, 8, {pc_detail::kTerminalBlack, pc_detail::kTerminalWhite, false, true}}));

// Each pair remembers the first colour combination that used it; a later attribute with the same
// pair must have the same combination. At the end no pair may be left without an owner, so the
// count is not larger than needed.
TEST(ColourPairs, EveryColourCombinationHasItsOwnPair) {
    using pc_detail::PairZero;
    for (auto pairZero : {PairZero::kDosDefault, PairZero::kTerminalDefault}) {
        // With pair 0 left to the terminal, the PC's colours take pairs 1 to count.
        const int first = pairZero == PairZero::kTerminalDefault ? 1 : 0;
        for (int colours : {8, 16, 256}) {
            const int count = pc_detail::ColourPairCount(colours);
            // Eight colours leave 8 x 8 combinations to tell apart, 16 or more leave 16 x 8, as
            // the background has only three bits.
            const int foregrounds = colours >= 16 ? 16 : 8;
            std::vector<int> owner(static_cast<std::size_t>(count), -1);
            for (int attribute = 0; attribute < 256; ++attribute) {
                const auto a = static_cast<std::uint8_t>(attribute);
                const int pair = pc_detail::ColourPairOf(a, colours, pairZero);
                ASSERT_GE(pair, first);
                // These two stop the test rather than go on, because the pair is used as an index
                // into owner below.
                ASSERT_LT(pair, count + first);
                // Blink and (on 8 colours) brightness are attributes, not colours.
                const int key = ((attribute >> 4) & 7) * foregrounds + (attribute & 0x0F) % foregrounds;
                auto& slot = owner[static_cast<std::size_t>(pair - first)];
                if (slot < 0) slot = key;
                EXPECT_EQ(slot, key) << "pair " << pair << " shared, attribute " << attribute << " colours " << colours;
            }
            EXPECT_EQ(std::count(owner.begin(), owner.end(), -1), 0) << "unused pairs with " << colours << " colours";
        }
    }
    // Without a pair to spare, the DOS default is the terminal's pair 0.
    for (int colours : {8, 16, 256}) {
        // 87h is 07h with the blink bit, which must not lead to another pair.
        EXPECT_EQ(pc_detail::ColourPairOf(0x07, colours), 0);
        EXPECT_EQ(pc_detail::ColourPairOf(0x87, colours), 0);
    }
}

// Every glyph the display can show takes exactly one terminal cell, or a row
// would shift.
TEST(Glyphs, EachTakesOneTerminalCell) {
    // wcwidth goes by LC_CTYPE, and in the "C" locale it knows no width for box drawing or
    // accented letters.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    for (auto codePage : {PcCodePageId::k437, PcCodePageId::k850}) {
        // The bytes 1 to 31 count too: wcwidth gives -1 for a control character, so each must map
        // to a printable glyph.
        for (int byte = 1; byte < 256; ++byte) {
            const auto glyph = static_cast<wchar_t>(PcGlyphOf(codePage, static_cast<std::uint8_t>(byte)));
            EXPECT_EQ(::wcwidth(glyph), 1) << static_cast<int>(codePage) << " byte " << byte;
        }
    }
    // The locale belongs to the whole process, so later tests get back the one a program starts
    // with.
    std::setlocale(LC_CTYPE, "C");
}

}  // namespace
