// KeyboardEvent to PC key bytes, as the web backend reads the page's keys.
#include "platform/web/web_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/ansi/input.h"

namespace {

struct KeyCase {
    const char* what;
    WebKeyEvent event;
    PcCodePageId codePage;
    // Empty when the key gives the program no bytes, whether the browser keeps it or the code page
    // lacks its character.
    std::optional<PcKeyBytes> bytes;
};

constexpr PcKeyBytes Byte(std::uint8_t byte) { return PcKeyBytesOfCharacter(byte); }
constexpr PcKeyBytes Key(PcKey key) { return PcKeyBytesOf(key); }
constexpr auto k850 = PcCodePageId::k850;
constexpr auto k437 = PcCodePageId::k437;

// The four flags stand in the order ctrl, alt, shift, meta, so a case for Meta alone has to spell
// out three falses before its true.
WebKeyEvent Event(std::string_view code, std::string_view key, bool ctrl = false, bool alt = false, bool shift = false,
                  bool meta = false) {
    return WebKeyEvent{code, key, ctrl, alt, shift, meta};
}

TEST(WebKeys, EventsTypeThePcKeys) {
    // Without Alt the key's text decides: "8" from Numpad8 is the character, "ArrowUp" from the
    // same key is Up. With Alt the letter in the text comes first and the key's place is the
    // fallback: KeyQ giving "a" is Alt-A, while KeyS giving "ß", which has no Alt key, is Alt-S.
    // Ctrl and Alt together count as AltGr, so "@" is typed as a plain character.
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
        const WebKey key = WebKeyOf(c.event, c.codePage);
        // Every kind but kBytes becomes nullopt here, so this test cannot tell an untypable
        // character from a key left to the browser; CharactersTheCodePageLacksAreUntypable
        // compares the kinds themselves.
        EXPECT_EQ(key.kind == WebKey::Kind::kBytes ? std::optional(key.bytes) : std::nullopt, c.bytes) << c.what;
    }
}

// A character the code page lacks is told to the program as the terminal
// tells it (the form then shows its hint); keys that are no text and the
// browser's shortcuts are not.
TEST(WebKeys, CharactersTheCodePageLacksAreUntypable) {
    using Kind = WebKey::Kind;
    struct Case {
        const char* what;
        WebKeyEvent event;
        PcCodePageId codePage;
        Kind kind;
    };
    // Being one code point is not enough to be untypable: the C1 control and the lone accent are
    // one each and still go to the browser, as does a text of two euro signs. Ctrl alone or Meta
    // rules the character out before the code page is asked, but Ctrl with Alt does not.
    const Case cases[] = {
        {"the euro sign", Event("KeyE", "\u20AC"), k850, Kind::kUntypable},
        {"the euro sign by AltGr", Event("KeyE", "\u20AC", true, true), k850, Kind::kUntypable},
        {"a check mark", Event("Unidentified", "\u2713"), k437, Kind::kUntypable},
        {"a letter 437 lacks", Event("KeyO", "\u00F5"), k437, Kind::kUntypable},
        {"the same letter in 850", Event("KeyO", "\u00F5"), k850, Kind::kBytes},
        {"a character beyond the first plane", Event("", "\U0001F3B5"), k850, Kind::kUntypable},
        {"a letter", Event("KeyA", "a"), k850, Kind::kBytes},
        {"Ctrl with the euro's key", Event("KeyE", "e", true), k850, Kind::kBrowsers},
        {"Meta with a character", Event("KeyE", "\u20AC", false, false, false, true), k850, Kind::kBrowsers},
        {"a C1 control", Event("", "\u0085"), k850, Kind::kBrowsers},
        {"a combining accent alone", Event("", "\u0301"), k850, Kind::kBrowsers},
        {"a dead key", Event("BracketLeft", "Dead"), k850, Kind::kBrowsers},
        {"two characters at once", Event("", "\u20AC\u20AC"), k850, Kind::kBrowsers},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WebKeyOf(c.event, c.codePage).kind, c.kind) << c.what;
    }
}

// Ctrl with a letter stays the browser's: the form and the demo have no use
// for the control bytes the terminal gives (Backspace, Tab, Enter and
// Escape have keys of their own), and the browser's copy, paste, find, new
// tab, reload and close are what a person at a page expects of them.
TEST(WebKeys, CtrlWithALetterStaysTheBrowsers) {
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        // The sum is an int, so it is cast back to a char before it is appended: 'c' - 'a' + 'A'
        // is 'C', which makes "KeyC".
        const std::string code = std::string("Key") + static_cast<char>(letter - 'a' + 'A');
        const std::string key(1, letter);
        EXPECT_EQ(WebKeyOf(Event(code, key, true), k850).kind, WebKey::Kind::kBrowsers) << "Ctrl-" << letter;
        EXPECT_EQ(WebKeyOf(Event(code, key, true, false, true), k850).kind, WebKey::Kind::kBrowsers)
            << "Ctrl-Shift-" << letter;
    }
}

// What the terminal's own parser makes of the same text pasted (bracketed).
std::string TerminalPaste(std::string_view text, PcCodePageId codePage) {
    // The parser gets the same code page as WebPasteBytes, so both turn a character into the same
    // byte or both leave it out.
    TerminalInputParser parser(TerminalInputOptions{TerminalEncoding::kUtf8, codePage});
    // ESC [200~ and ESC [201~ are the marks a terminal puts around pasted text. Without them the
    // parser would take the text as typed keys and no kPaste event would come out.
    parser.Feed(std::string_view("\x1b[200~"));
    parser.Feed(text);
    parser.Feed(std::string_view("\x1b[201~"));
    std::string bytes;
    // The events are read until none is left and the text of each paste is joined, so the result
    // is the same whether the paste arrives as one event or several.
    while (const auto event = parser.Next()) {
        if (event->kind == TerminalInputEvent::Kind::kPaste) bytes += event->text;
    }
    return bytes;
}

TEST(WebKeys, APasteTypesWhatTheTerminalsPasteTypes) {
    // The two limits must agree, or the long paste below would be cut at different places by the
    // two sides.
    EXPECT_EQ(kWebPasteLimit, TerminalInputOptions{}.pasteLimit);
    struct Case {
        const char* what;
        std::string text;
        PcCodePageId codePage;
        std::string bytes;
    };
    // The limit counts the bytes of the UTF-8 text, not of the result. After limit - 1 x's one
    // byte is left, and the e acute needs two, so it is dropped whole along with the tail. In code
    // page 850 it is a single byte and would have fitted.
    const std::string longPaste = std::string(kWebPasteLimit - 1, 'x') + "\u00E9tail";
    const Case cases[] = {
        {"a name", "Lumo Vane", k850, "Lumo Vane"},
        {"a line break is one blank", "Lumo\r\nVane", k850, "Lumo Vane"},
        {"a run of breaks and tabs is one blank", "a\n\n\t\r\nb\n", k850, "a b "},
        {"letters of the code page", "\u00E9t\u00E9 \u00A3", k850, "\x82t\x82 \x9C"},
        {"a letter and its accent", "e\u0301te\u0300", k850, "\x82t\x8A"},
        {"an accent the code page cannot put on", "o\u0303", k437, "o"},
        {"characters the code page lacks are left out", "5\u20AC \u2713 ok", k850, "5  ok"},
        {"... and do not end a break", "a\n\u20AC\nb", k850, "a b"},
        {"controls are left out", "a\x01\x7F\u0085b", k850, "ab"},
        {"a letter 437 lacks", "\u00F5x", k437, "x"},
        {"past the limit, dropped, a letter cut there too", longPaste, k850, std::string(kWebPasteLimit - 1, 'x')},
        {"nothing", "", k850, ""},
    };
    for (const auto& c : cases) {
        // The bytes are checked against the written answer and then against the terminal's, so a
        // change made alike to both paths is still noticed.
        EXPECT_EQ(WebPasteBytes(c.text, c.codePage), c.bytes) << c.what;
        EXPECT_EQ(WebPasteBytes(c.text, c.codePage), TerminalPaste(c.text, c.codePage)) << c.what;
    }
}

// What the page's paste cannot hold, unlike a terminal's: its own end.
TEST(WebKeys, APasteCannotEndItselfEarly) {
    // Only the ESC is dropped, being a control; the "[201~" after it is ordinary text. The
    // terminal's parser would end the paste there, which is why this text is not among the cases
    // compared with it.
    EXPECT_EQ(WebPasteBytes("a\x1b[201~b", k850), "a[201~b");
}

TEST(WebKeys, Utf8CharactersAreReadWhole) {
    struct Case {
        std::string_view text;
        std::optional<char32_t> character;
        // The bytes the character takes, not those of the text: the euro sign followed by "!" is 3
        // of 4. Where no character is expected the 0 is not compared.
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
        // ASSERT stops the test on a mismatch, so past this line either both hold a character or
        // neither does, and the one check on got covers both dereferences.
        ASSERT_EQ(got.has_value(), c.character.has_value()) << c.text;
        if (got) {
            EXPECT_EQ(got->character, *c.character);
            EXPECT_EQ(got->length, c.length);
        }
    }
}

}  // namespace
