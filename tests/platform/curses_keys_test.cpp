// The curses adapter: curses' function key codes to the PC's keys.
#include <curses.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/terminal/curses_keys.h"

namespace {

// An empty expected value means the curses code stands for no PC key, as with the resize and mouse
// codes.
struct KeyCase {
    const char* name;
    int code;
    std::optional<PcKey> expected;
};

// GoogleTest finds this by argument lookup and prints the name when a case fails, where it would
// otherwise dump the struct's bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

// Becomes the last part of the test's name, so names in the table must be unique and made of
// letters and digits.
std::string KeyName(const ::testing::TestParamInfo<KeyCase>& key) { return key.param.name; }

class CursesKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(CursesKeys, AreThePcKeys) {
    const auto& c = GetParam();
    EXPECT_EQ(pc_detail::PcKeyOfCursesKey(c.code), c.expected);
}

// Two codes may lead to one key: KEY_HOME and KEY_FIND both give kHome. F12 is the last function
// key with a PC key; F13 gives none.
INSTANTIATE_TEST_SUITE_P(
    Table, CursesKeys,
    ::testing::Values(
        KeyCase{"Up", KEY_UP, PcKey::kUp}, KeyCase{"Down", KEY_DOWN, PcKey::kDown},
        KeyCase{"Left", KEY_LEFT, PcKey::kLeft}, KeyCase{"Right", KEY_RIGHT, PcKey::kRight},
        KeyCase{"Home", KEY_HOME, PcKey::kHome}, KeyCase{"End", KEY_END, PcKey::kEnd},
        KeyCase{"Find", KEY_FIND, PcKey::kHome}, KeyCase{"Select", KEY_SELECT, PcKey::kEnd},
        KeyCase{"PageUp", KEY_PPAGE, PcKey::kPageUp}, KeyCase{"PageDown", KEY_NPAGE, PcKey::kPageDown},
        KeyCase{"KeypadPgDn", KEY_C3, PcKey::kPageDown}, KeyCase{"Insert", KEY_IC, PcKey::kInsert},
        KeyCase{"Delete", KEY_DC, PcKey::kDelete}, KeyCase{"ShiftTab", KEY_BTAB, PcKey::kShiftTab},
        KeyCase{"F1", KEY_F(1), PcKey::kF1}, KeyCase{"F5", KEY_F(5), PcKey::kF5},
        KeyCase{"F10", KEY_F(10), PcKey::kF10}, KeyCase{"F11", KEY_F(11), PcKey::kF11},
        KeyCase{"F12", KEY_F(12), PcKey::kF12}, KeyCase{"F13", KEY_F(13), std::nullopt},
        KeyCase{"Resize", KEY_RESIZE, std::nullopt}, KeyCase{"Mouse", KEY_MOUSE, std::nullopt},
        KeyCase{"KeyBackspace", KEY_BACKSPACE, PcKey::kBackspace}, KeyCase{"KeypadEnter", KEY_ENTER, PcKey::kEnter}),
    KeyName);

// What those keys give PcReadKey: extended keys a 0 byte and the scan code.
TEST(CursesKeys, GiveThePcKeyBytes) {
    // The count tells a real 0 from filler: {0, 0x48} with 2 is two bytes to read, {8, 0} with 1
    // is just the 8. Dereferencing needs a mapped key, which the table checks for these three
    // codes.
    EXPECT_EQ(PcKeyBytesOf(*pc_detail::PcKeyOfCursesKey(KEY_UP)), (PcKeyBytes{{0, 0x48}, 2}));
    EXPECT_EQ(PcKeyBytesOf(*pc_detail::PcKeyOfCursesKey(KEY_F(12))), (PcKeyBytes{{0, 0x86}, 2}));
    EXPECT_EQ(PcKeyBytesOf(*pc_detail::PcKeyOfCursesKey(KEY_BACKSPACE)), (PcKeyBytes{{8, 0}, 1}));
}

}  // namespace
