// Keys pressed in the window, as the program reads them.
#include <gtest/gtest.h>

#include <string>

#include "platform/window/window_keys.h"

namespace {

using pc_detail::CodePointsOf;
using pc_detail::WindowGlyph;
using pc_detail::WindowGlyphOf;
using pc_detail::WindowKey;
using pc_detail::WindowKeyOf;
using Kind = WindowKey::Kind;

struct KeyCase {
    const char* name;
    SDL_Keycode sym;
    std::uint16_t modifiers;
    WindowKey expected;
};

// The byte is 0 because only a kControlByte result carries one.
constexpr WindowKey Pc(PcKey key) { return {Kind::kKey, key, 0}; }
// The default WindowKey, expected where the key itself means nothing to the program: either its
// character arrives separately as text, or there is none.
constexpr WindowKey Nothing() { return {}; }

TEST(WindowKeys, MapToThePcKeysTheTerminalGives) {
    // Num Lock matters only to the keypad's own keys: Down stays Down, while keypad 8 turns from
    // Up into text. A control byte is the letter's place in the alphabet, so Ctrl-S is 19, but
    // Ctrl-C is an interrupt and not byte 3. Ctrl with Alt is left to the text, as AltGr needs. In
    // the rows that are not kKey, PcKey::kEscape only fills the field; the kind tells what was
    // pressed.
    const KeyCase cases[] = {
        {"Escape", SDLK_ESCAPE, KMOD_NONE, Pc(PcKey::kEscape)},
        {"Enter", SDLK_RETURN, KMOD_NONE, Pc(PcKey::kEnter)},
        {"keypad Enter", SDLK_KP_ENTER, KMOD_NUM, Pc(PcKey::kEnter)},
        {"Backspace", SDLK_BACKSPACE, KMOD_NONE, Pc(PcKey::kBackspace)},
        {"Tab", SDLK_TAB, KMOD_NONE, Pc(PcKey::kTab)},
        {"Shift-Tab", SDLK_TAB, KMOD_LSHIFT, Pc(PcKey::kShiftTab)},
        {"Up", SDLK_UP, KMOD_NONE, Pc(PcKey::kUp)},
        {"Down with Num Lock", SDLK_DOWN, KMOD_NUM, Pc(PcKey::kDown)},
        {"Left", SDLK_LEFT, KMOD_NONE, Pc(PcKey::kLeft)},
        {"Right", SDLK_RIGHT, KMOD_NONE, Pc(PcKey::kRight)},
        {"Home", SDLK_HOME, KMOD_NONE, Pc(PcKey::kHome)},
        {"End", SDLK_END, KMOD_NONE, Pc(PcKey::kEnd)},
        {"Page Up", SDLK_PAGEUP, KMOD_NONE, Pc(PcKey::kPageUp)},
        {"Page Down", SDLK_PAGEDOWN, KMOD_NONE, Pc(PcKey::kPageDown)},
        {"Insert", SDLK_INSERT, KMOD_NONE, Pc(PcKey::kInsert)},
        {"Delete", SDLK_DELETE, KMOD_NONE, Pc(PcKey::kDelete)},
        {"F1", SDLK_F1, KMOD_NONE, Pc(PcKey::kF1)},
        {"F10", SDLK_F10, KMOD_NONE, Pc(PcKey::kF10)},
        {"F11", SDLK_F11, KMOD_NONE, Pc(PcKey::kF11)},
        {"F12", SDLK_F12, KMOD_NONE, Pc(PcKey::kF12)},
        {"keypad 8 without Num Lock", SDLK_KP_8, KMOD_NONE, Pc(PcKey::kUp)},
        {"keypad . without Num Lock", SDLK_KP_PERIOD, KMOD_NONE, Pc(PcKey::kDelete)},
        {"keypad 8 with Num Lock: text", SDLK_KP_8, KMOD_NUM, Nothing()},
        {"keypad 5 without Num Lock", SDLK_KP_5, KMOD_NONE, Nothing()},
        {"a letter: text", SDLK_a, KMOD_NONE, Nothing()},
        {"a shifted letter: text", SDLK_a, KMOD_LSHIFT, Nothing()},
        {"Alt-X", SDLK_x, KMOD_LALT, Pc(PcKey::kAltX)},
        {"right Alt-A", SDLK_a, KMOD_RALT, Pc(PcKey::kAltA)},
        {"Alt-Shift-S", SDLK_s, KMOD_LALT | KMOD_LSHIFT, Pc(PcKey::kAltS)},
        {"Alt-1", SDLK_1, KMOD_LALT, Pc(PcKey::kAlt1)},
        {"Alt-0", SDLK_0, KMOD_LALT, Pc(PcKey::kAlt0)},
        {"Alt-Up: Up", SDLK_UP, KMOD_LALT, Pc(PcKey::kUp)},
        {"Alt-comma", SDLK_COMMA, KMOD_LALT, Nothing()},
        {"Alt-Enter", SDLK_RETURN, KMOD_LALT, {Kind::kToggleFullScreen, PcKey::kEscape, 0}},
        {"Alt-keypad Enter", SDLK_KP_ENTER, KMOD_RALT, {Kind::kToggleFullScreen, PcKey::kEscape, 0}},
        {"Ctrl-A", SDLK_a, KMOD_LCTRL, {Kind::kControlByte, PcKey::kEscape, 1}},
        {"Ctrl-S", SDLK_s, KMOD_RCTRL, {Kind::kControlByte, PcKey::kEscape, 19}},
        {"Ctrl-Z", SDLK_z, KMOD_LCTRL, {Kind::kControlByte, PcKey::kEscape, 26}},
        {"Ctrl-C", SDLK_c, KMOD_LCTRL, {Kind::kInterrupt, PcKey::kEscape, 0}},
        {"Ctrl-Alt-A (AltGr on some layouts): text", SDLK_a, KMOD_LCTRL | KMOD_LALT, Nothing()},
        {"a modifier alone", SDLK_LSHIFT, KMOD_LSHIFT, Nothing()},
    };
    for (const auto& c : cases) EXPECT_EQ(WindowKeyOf(c.sym, c.modifiers), c.expected) << c.name;
}

TEST(WindowKeys, TextComesApartIntoCodePoints) {
    struct TextCase {
        const char* name;
        std::string utf8;
        std::u32string expected;
    };
    // Bytes that form no valid character are dropped without a substitute, and reading goes on at
    // the next one that can start a character: in C3 61 the lead byte is lost but the "a" is kept.
    // Some literals are split in two because \x takes every hex digit that follows, so "\x80b"
    // would be read as one number.
    const TextCase cases[] = {
        {"ASCII", "aZ9 ", U"aZ9 "},
        {"two-byte", "\xC3\xA9\xC3\x9F", U"\u00E9\u00DF"},
        {"three-byte", "\xE2\x82\xAC", U"\u20AC"},
        {"four-byte", "\xF0\x9F\x8E\xB5", U"\U0001F3B5"},
        {"a stray continuation byte", "a\x80" "b", U"ab"},
        {"a lead byte cut short by the next", "\xC3" "a", U"a"},
        {"cut short at the end", "a\xE2\x82", U"a"},
        {"overlong", "\xC0\xAF\xE0\x80\xAF" "x", U"x"},
        {"a surrogate", "\xED\xA0\x80" "y", U"y"},
        {"past U+10FFFF", "\xF4\x90\x80\x80" "z", U"z"},
        {"empty", "", U""},
    };
    for (const auto& c : cases) {
        const auto points = CodePointsOf(c.utf8);
        // The code points are copied into a u32string to compare them with the expected text in
        // one step, length included.
        EXPECT_EQ(std::u32string(points.begin(), points.end()), c.expected) << c.name;
    }
}

// A character typed takes the code page's byte; one the code page lacks is
// untypable, told to the program as the terminal tells it (the form shows
// its hint); controls and a lone accent are no characters.
TEST(WindowKeys, TypedCharactersTakeTheCodePage) {
    using GlyphKind = WindowGlyph::Kind;
    struct GlyphCase {
        const char* name;
        char32_t glyph;
        PcCodePageId codePage;
        // An empty pair of braces, the default WindowGlyph, stands for no character at all, which
        // differs from kUntypable: the program is told of the latter.
        WindowGlyph expected;
    };
    constexpr auto k437 = PcCodePageId::k437;
    constexpr auto k850 = PcCodePageId::k850;
    constexpr WindowGlyph kUntypable{GlyphKind::kUntypable, 0};
    // The code page decides between a byte and untypable, as o tilde shows: 0xE4 in 850, untypable
    // in 437. Controls are sorted out whatever the page. Tab must give nothing here because
    // WindowKeyOf already reports it as a key, and it would otherwise count twice.
    const GlyphCase cases[] = {
        {"a letter", U'a', k850, {GlyphKind::kByte, 'a'}},
        {"a tilde", U'~', k437, {GlyphKind::kByte, '~'}},
        {"e acute", U'\u00E9', k850, {GlyphKind::kByte, 0x82}},
        {"o tilde in 850", U'\u00F5', k850, {GlyphKind::kByte, 0xE4}},
        {"o tilde, which 437 lacks", U'\u00F5', k437, kUntypable},
        {"the euro sign", U'\u20AC', k850, kUntypable},
        {"a check mark", U'\u2713', k437, kUntypable},
        {"beyond the first plane", U'\U0001F3B5', k850, kUntypable},
        {"a control", U'\t', k850, {}},
        {"DEL", U'\x7F', k850, {}},
        {"a C1 control", U'\u0085', k850, {}},
        {"an accent alone", U'\u0301', k850, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(WindowGlyphOf(c.glyph, c.codePage), c.expected) << c.name;
}

}  // namespace
