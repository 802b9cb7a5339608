#include <curses.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/terminal_map.h"

namespace {


using pc_detail::TerminalCursorStyle;
using pc_detail::TerminalLook;

PcKeyBytes None() { return {}; }
PcKeyBytes Byte(std::uint8_t b) { return PcKeyBytes{{b, 0}, 1}; }
PcKeyBytes Scan(std::uint8_t s) { return PcKeyBytes{{0, s}, 2}; }

struct KeyCase {
    const char* name;
    bool isKeyCode;
    std::uint32_t code;
    PcCodePageId codePage;
    PcKeyBytes expected;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

std::string KeyName(const ::testing::TestParamInfo<KeyCase>& key) { return key.param.name; }

class TerminalKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(TerminalKeys, GiveThePcKeyBytes) {
    const auto& c = GetParam();
    EXPECT_EQ(pc_detail::PcBytesOfTerminalKey(c.isKeyCode, c.code, c.codePage), c.expected);
}

constexpr auto k850 = PcCodePageId::k850;
constexpr auto k437 = PcCodePageId::k437;

INSTANTIATE_TEST_SUITE_P(
    Table, TerminalKeys,
    ::testing::Values(
        // Extended keys: a 0 byte, then the scan code.
        KeyCase{"Up", true, KEY_UP, k850, Scan(0x48)}, KeyCase{"Down", true, KEY_DOWN, k850, Scan(0x50)},
        KeyCase{"Left", true, KEY_LEFT, k850, Scan(0x4B)}, KeyCase{"Right", true, KEY_RIGHT, k850, Scan(0x4D)},
        KeyCase{"Home", true, KEY_HOME, k850, Scan(0x47)}, KeyCase{"End", true, KEY_END, k850, Scan(0x4F)},
        KeyCase{"Find", true, KEY_FIND, k850, Scan(0x47)}, KeyCase{"Select", true, KEY_SELECT, k850, Scan(0x4F)},
        KeyCase{"PageUp", true, KEY_PPAGE, k850, Scan(0x49)}, KeyCase{"PageDown", true, KEY_NPAGE, k850, Scan(0x51)},
        KeyCase{"KeypadPgDn", true, KEY_C3, k850, Scan(0x51)}, KeyCase{"Insert", true, KEY_IC, k850, Scan(0x52)},
        KeyCase{"Delete", true, KEY_DC, k850, Scan(0x53)}, KeyCase{"ShiftTab", true, KEY_BTAB, k850, Scan(0x0F)},
        KeyCase{"F1", true, static_cast<std::uint32_t>(KEY_F(1)), k850, Scan(0x3B)},
        KeyCase{"F5", true, static_cast<std::uint32_t>(KEY_F(5)), k850, Scan(0x3F)},
        KeyCase{"F10", true, static_cast<std::uint32_t>(KEY_F(10)), k850, Scan(0x44)},
        KeyCase{"F11", true, static_cast<std::uint32_t>(KEY_F(11)), k850, Scan(0x85)},
        KeyCase{"F12", true, static_cast<std::uint32_t>(KEY_F(12)), k850, Scan(0x86)},
        KeyCase{"F13", true, static_cast<std::uint32_t>(KEY_F(13)), k850, None()},
        KeyCase{"Resize", true, KEY_RESIZE, k850, None()},
        KeyCase{"Mouse", true, KEY_MOUSE, k850, None()},
        // Enter, Backspace, Tab and Escape in every form a terminal sends them.
        KeyCase{"KeyBackspace", true, KEY_BACKSPACE, k850, Byte(8)}, KeyCase{"Del127", false, 0x7F, k850, Byte(8)},
        KeyCase{"CtrlH", false, 0x08, k850, Byte(8)}, KeyCase{"KeypadEnter", true, KEY_ENTER, k850, Byte(13)},
        KeyCase{"Return", false, '\r', k850, Byte(13)}, KeyCase{"LineFeed", false, '\n', k850, Byte(13)},
        KeyCase{"Tab", false, '\t', k850, Byte(9)}, KeyCase{"Escape", false, 27, k850, Byte(27)},
        KeyCase{"CtrlA", false, 1, k850, Byte(1)}, KeyCase{"CtrlS", false, 19, k850, Byte(19)},
        KeyCase{"CtrlSpace", false, 0, k850, None()},
        // Characters through the code page; what it lacks is not typed.
        KeyCase{"Space", false, ' ', k850, Byte(' ')}, KeyCase{"Tilde", false, '~', k437, Byte('~')},
        KeyCase{"eAcute850", false, U'é', k850, Byte(0x82)}, KeyCase{"eAcute437", false, U'é', k437, Byte(0x82)},
        KeyCase{"Pound", false, U'£', k850, Byte(0x9C)}, KeyCase{"Oslash850", false, U'ø', k850, Byte(0x9B)},
        KeyCase{"Oslash437", false, U'ø', k437, None()}, KeyCase{"Cent437", false, U'¢', k437, Byte(0x9B)},
        KeyCase{"Euro", false, U'€', k850, None()}, KeyCase{"Han", false, U'漢', k437, None()},
        KeyCase{"Smiley", false, U'☺', k437, None()}, KeyCase{"C1Control", false, 0x85, k850, None()}),
    KeyName);

struct ShapeCase {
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

INSTANTIATE_TEST_SUITE_P(
    Table, AttributeLooks,
    ::testing::Values(LookCase{0x07, 256, {COLOR_WHITE, COLOR_BLACK, false, false}},
                      LookCase{0x01, 256, {COLOR_BLUE, COLOR_BLACK, false, false}},
                      LookCase{0x14, 256, {COLOR_RED, COLOR_BLUE, false, false}},
                      LookCase{0x36, 16, {COLOR_YELLOW, COLOR_CYAN, false, false}},   // brown
                      LookCase{0x1E, 256, {COLOR_YELLOW + 8, COLOR_BLUE, false, false}},
                      LookCase{0x4F, 16, {COLOR_WHITE + 8, COLOR_RED, false, false}},
                      LookCase{0x08, 256, {COLOR_BLACK + 8, COLOR_BLACK, false, false}},
                      LookCase{0x1E, 8, {COLOR_YELLOW, COLOR_BLUE, true, false}},
                      LookCase{0x5B, 8, {COLOR_CYAN, COLOR_MAGENTA, true, false}},
                      LookCase{0x82, 256, {COLOR_GREEN, COLOR_BLACK, false, true}},
                      LookCase{0xCE, 256, {COLOR_YELLOW + 8, COLOR_RED, false, true}},
                      LookCase{0xF0, 8, {COLOR_BLACK, COLOR_WHITE, false, true}}));

TEST(ColourPairs, EveryColourCombinationHasItsOwnPair) {
    using pc_detail::PairZero;
    for (auto pairZero : {PairZero::kDosDefault, PairZero::kTerminalDefault}) {
        // With pair 0 left to the terminal, the PC's colours take pairs 1 to count.
        const int first = pairZero == PairZero::kTerminalDefault ? 1 : 0;
        for (int colours : {8, 16, 256}) {
            const int count = pc_detail::ColourPairCount(colours);
            const int foregrounds = colours >= 16 ? 16 : 8;
            std::vector<int> owner(static_cast<std::size_t>(count), -1);
            for (int attribute = 0; attribute < 256; ++attribute) {
                const auto a = static_cast<std::uint8_t>(attribute);
                const int pair = pc_detail::ColourPairOf(a, colours, pairZero);
                ASSERT_GE(pair, first);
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
        EXPECT_EQ(pc_detail::ColourPairOf(0x07, colours), 0);
        EXPECT_EQ(pc_detail::ColourPairOf(0x87, colours), 0);
    }
}

// Every glyph the display can show takes exactly one terminal cell, or a row
// would shift.
TEST(Glyphs, EachTakesOneTerminalCell) {
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    for (auto codePage : {PcCodePageId::k437, PcCodePageId::k850}) {
        for (int byte = 1; byte < 256; ++byte) {
            const auto glyph = static_cast<wchar_t>(PcGlyphOf(codePage, static_cast<std::uint8_t>(byte)));
            EXPECT_EQ(::wcwidth(glyph), 1) << static_cast<int>(codePage) << " byte " << byte;
        }
    }
    std::setlocale(LC_CTYPE, "C");
}

}  // namespace
