// KeyboardEvent to PC key bytes, as the web backend reads the page's keys.
#include "platform/web/web_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace {

struct KeyCase {
    const char* what;
    WebKeyEvent event;
    PcCodePageId codePage;
    std::optional<PcKeyBytes> bytes;
};

constexpr PcKeyBytes Byte(std::uint8_t byte) { return PcKeyBytesOfCharacter(byte); }
constexpr PcKeyBytes Key(PcKey key) { return PcKeyBytesOf(key); }
constexpr auto k850 = PcCodePageId::k850;
constexpr auto k437 = PcCodePageId::k437;

WebKeyEvent Event(std::string_view code, std::string_view key, bool ctrl = false, bool alt = false, bool shift = false,
                  bool meta = false) {
    return WebKeyEvent{code, key, ctrl, alt, shift, meta};
}

TEST(WebKeys, EventsTypeThePcKeys) {
    const KeyCase cases[] = {
        {"a letter", Event("KeyA", "a"), k850, Byte('a')},
        {"a capital", Event("KeyA", "A", false, false, true), k850, Byte('A')},
        {"a blank", Event("Space", " "), k850, Byte(' ')},
        {"e acute through 850", Event("Digit2", "é"), k850, Byte(0x82)},
        {"a letter 437 lacks", Event("KeyO", "õ"), k437, std::nullopt},
        {"the same letter in 850", Event("KeyO", "õ"), k850, Byte(0xE4)},
        {"a character neither has", Event("KeyX", "€"), k850, std::nullopt},
        {"Enter", Event("Enter", "Enter"), k850, Key(PcKey::kEnter)},
        {"Enter of the keypad", Event("NumpadEnter", "Enter"), k850, Key(PcKey::kEnter)},
        {"Escape", Event("Escape", "Escape"), k850, Key(PcKey::kEscape)},
        {"Backspace", Event("Backspace", "Backspace"), k850, Key(PcKey::kBackspace)},
        {"Tab", Event("Tab", "Tab"), k850, Key(PcKey::kTab)},
        {"Shift-Tab", Event("Tab", "Tab", false, false, true), k850, Key(PcKey::kShiftTab)},
        {"Up", Event("ArrowUp", "ArrowUp"), k850, Key(PcKey::kUp)},
        {"Down", Event("ArrowDown", "ArrowDown"), k850, Key(PcKey::kDown)},
        {"Delete", Event("Delete", "Delete"), k850, Key(PcKey::kDelete)},
        {"Ctrl-Left", Event("ArrowLeft", "ArrowLeft", true), k850, Key(PcKey::kCtrlLeft)},
        {"Alt-Home", Event("Home", "Home", false, true), k850, Key(PcKey::kAltHome)},
        {"the keypad's 8 without Num Lock", Event("Numpad8", "ArrowUp"), k850, Key(PcKey::kUp)},
        {"the keypad's 8 with Num Lock", Event("Numpad8", "8"), k850, Byte('8')},
        {"F1", Event("F1", "F1"), k850, Key(PcKey::kF1)},
        {"Shift-F2", Event("F2", "F2", false, false, true), k850, Key(PcKey::kShiftF2)},
        {"Ctrl-F3", Event("F3", "F3", true), k850, Key(PcKey::kCtrlF3)},
        {"Alt-F10", Event("F10", "F10", false, true), k850, Key(PcKey::kAltF10)},
        {"F12 stays the browser's", Event("F12", "F12"), k850, std::nullopt},
        {"F5 stays the browser's", Event("F5", "F5"), k850, std::nullopt},
        {"Shift-F5 is the PC's", Event("F5", "F5", false, false, true), k850, Key(PcKey::kShiftF5)},
        {"Alt-y by its letter", Event("KeyY", "y", false, true), k850, Key(PcKey::kAltY)},
        {"Alt-Y with Shift", Event("KeyY", "Y", false, true, true), k850, Key(PcKey::kAltY)},
        {"Alt with the letter where the layout puts it", Event("KeyQ", "a", false, true), k850, Key(PcKey::kAltA)},
        {"Alt with a letter the layout changed", Event("KeyS", "ß", false, true), k850, Key(PcKey::kAltS)},
        {"Alt-1", Event("Digit1", "1", false, true), k850, Key(PcKey::kAlt1)},
        {"Alt-minus", Event("Minus", "-", false, true), k850, Key(PcKey::kAltMinus)},
        {"Alt-Enter", Event("Enter", "Enter", false, true), k850, Key(PcKey::kAltEnter)},
        {"AltGr makes a character", Event("Digit2", "@", true, true), k850, Byte('@')},
        {"Ctrl-V stays the browser's", Event("KeyV", "v", true), k850, std::nullopt},
        {"Ctrl-R stays the browser's", Event("KeyR", "r", true), k850, std::nullopt},
        {"the Meta key's shortcuts stay the desktop's", Event("KeyA", "a", false, false, false, true), k850,
         std::nullopt},
        {"a lone Shift", Event("ShiftLeft", "Shift"), k850, std::nullopt},
        {"a dead key", Event("BracketLeft", "Dead"), k850, std::nullopt},
        {"Unidentified", Event("", "Unidentified"), k850, std::nullopt},
        {"nothing at all", Event("", ""), k850, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WebKeyBytes(c.event, c.codePage), c.bytes) << c.what;
    }
}

TEST(WebKeys, Utf8CharactersAreReadWhole) {
    struct Case {
        std::string_view text;
        std::optional<char32_t> character;
        std::size_t length;
    };
    const Case cases[] = {
        {"a", U'a', 1},        {"\xC3\xA9", U'\u00E9', 2}, {"\xE2\x82\xAC!", U'\u20AC', 3},
        {"\xF0\x9F\x8E\xB5", U'\U0001F3B5', 4}, {"", std::nullopt, 0}, {"\xC3", std::nullopt, 0},
        {"\xC0\xAF", std::nullopt, 0},  // overlong
        {"\xED\xA0\x80", std::nullopt, 0},  // a surrogate
        {"\x80", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        const auto got = FirstUtf8Character(c.text);
        ASSERT_EQ(got.has_value(), c.character.has_value()) << c.text;
        if (got) {
            EXPECT_EQ(got->character, *c.character);
            EXPECT_EQ(got->length, c.length);
        }
    }
}

}  // namespace
