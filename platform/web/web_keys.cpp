#include "platform/web/web_keys.h"

#include <algorithm>
#include <array>

#include "platform/ansi/input.h"

namespace {

// A key that is not text: what it types alone, with Ctrl and with Alt
// (nothing where the PC has no code for the pair).
struct NamedKey {
    std::string_view name;
    std::optional<PcKey> plain, ctrl, alt, shift;
};

constexpr std::array<NamedKey, 16> kNamedKeys = {{
    {"Escape", PcKey::kEscape, std::nullopt, PcKey::kAltEscape, std::nullopt},
    {"Enter", PcKey::kEnter, std::nullopt, PcKey::kAltEnter, std::nullopt},
    {"Backspace", PcKey::kBackspace, std::nullopt, PcKey::kAltBackspace, std::nullopt},
    // Alt-Tab belongs to the desktop and never arrives; Ctrl-Tab to the browser.
    {"Tab", PcKey::kTab, std::nullopt, std::nullopt, PcKey::kShiftTab},
    {"ArrowUp", PcKey::kUp, PcKey::kCtrlUp, PcKey::kAltUp, std::nullopt},
    {"ArrowDown", PcKey::kDown, PcKey::kCtrlDown, PcKey::kAltDown, std::nullopt},
    {"ArrowLeft", PcKey::kLeft, PcKey::kCtrlLeft, PcKey::kAltLeft, std::nullopt},
    {"ArrowRight", PcKey::kRight, PcKey::kCtrlRight, PcKey::kAltRight, std::nullopt},
    {"Home", PcKey::kHome, PcKey::kCtrlHome, PcKey::kAltHome, std::nullopt},
    {"End", PcKey::kEnd, PcKey::kCtrlEnd, PcKey::kAltEnd, std::nullopt},
    {"PageUp", PcKey::kPageUp, PcKey::kCtrlPageUp, PcKey::kAltPageUp, std::nullopt},
    {"PageDown", PcKey::kPageDown, PcKey::kCtrlPageDown, PcKey::kAltPageDown, std::nullopt},
    {"Insert", PcKey::kInsert, PcKey::kCtrlInsert, PcKey::kAltInsert, std::nullopt},
    {"Delete", PcKey::kDelete, PcKey::kCtrlDelete, PcKey::kAltDelete, std::nullopt},
    {"NumpadEnter", PcKey::kEnter, std::nullopt, PcKey::kAltEnter, std::nullopt},
    {"NumpadDelete", PcKey::kDelete, PcKey::kCtrlDelete, PcKey::kAltDelete, std::nullopt},
}};

// Alt with the keys that carry no letter, by where they sit.
struct AltPunctuation {
    std::string_view code;
    PcKey key;
};
// clang-format off
constexpr std::array<AltPunctuation, 11> kAltPunctuation = {{
    {"Minus", PcKey::kAltMinus}, {"Equal", PcKey::kAltEquals}, {"BracketLeft", PcKey::kAltLeftBracket},
    {"BracketRight", PcKey::kAltRightBracket}, {"Semicolon", PcKey::kAltSemicolon}, {"Quote", PcKey::kAltApostrophe},
    {"Backquote", PcKey::kAltBackquote}, {"Backslash", PcKey::kAltBackslash}, {"Comma", PcKey::kAltComma},
    {"Period", PcKey::kAltPeriod}, {"Slash", PcKey::kAltSlash},
}};
// clang-format on

WebKey Bytes(PcKeyBytes bytes) { return {WebKey::Kind::kBytes, bytes}; }
WebKey Bytes(PcKey key) { return Bytes(PcKeyBytesOf(key)); }

PcKey Offset(PcKey first, int by) { return static_cast<PcKey>(static_cast<int>(first) + by); }

// F1 to F12 from "F1".."F12"; 0 for another name.
int FunctionKeyNumber(std::string_view name) {
    if (name.size() < 2 || name.size() > 3 || name[0] != 'F') return 0;
    int number = 0;
    for (const char c : name.substr(1)) {
        if (c < '0' || c > '9') return 0;
        number = number * 10 + (c - '0');
    }
    return number >= 1 && number <= 12 ? number : 0;
}

WebKey Bytes(std::optional<PcKey> key) {
    if (!key) return {};
    return Bytes(*key);
}

const NamedKey* NamedKeyOf(std::string_view name) {
    for (const auto& named : kNamedKeys) {
        if (named.name == name) return &named;
    }
    return nullptr;
}

}  // namespace

std::optional<Utf8Character> FirstUtf8Character(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) return Utf8Character{lead, 1};
    std::size_t length = 0;
    char32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
    } else {
        return std::nullopt;
    }
    if (text.size() < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
        value = value << 6 | (byte(i) & 0x3Fu);
    }
    const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
    if (overlong || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    return Utf8Character{value, length};
}

WebKey WebKeyOf(const WebKeyEvent& event, PcCodePageId codePage) {
    if (event.meta) return {};  // the desktop's and the browser's

    // The numeric keypad without Num Lock names its key in `key` only.
    const NamedKey* named = NamedKeyOf(event.code);
    if (named == nullptr && event.code.starts_with("Numpad")) named = NamedKeyOf(event.key);
    if (named != nullptr && !(event.ctrl && event.alt)) {
        if (event.alt) return Bytes(named->alt);
        if (event.ctrl) return Bytes(named->ctrl);
        if (event.shift && named->shift) return Bytes(named->shift);
        return Bytes(named->plain);
    }

    if (const int number = FunctionKeyNumber(event.code); number != 0) {
        // Reload, full screen and the developer tools stay the browser's.
        if (!event.ctrl && !event.alt && !event.shift && (number == 5 || number == 11 || number == 12)) {
            return {};
        }
        if (event.alt) return Bytes(Offset(PcKey::kAltF1, number - 1));
        if (event.ctrl) return Bytes(Offset(PcKey::kCtrlF1, number - 1));
        if (event.shift) return Bytes(Offset(PcKey::kShiftF1, number - 1));
        return Bytes(Offset(PcKey::kF1, number - 1));
    }

    const auto character = FirstUtf8Character(event.key);
    const bool oneCharacter = character && character->length == event.key.size();

    // Ctrl and Alt together are AltGr on many layouts: the character it makes.
    if (event.alt && !event.ctrl) {
        if (oneCharacter) {
            if (const auto alt = PcAltKeyOf(character->character)) return Bytes(*alt);
        }
        // A layout that changes the key under Alt: where the key sits.
        if (event.code.size() == 4 && event.code.starts_with("Key")) return Bytes(*PcAltKeyOf(event.code[3]));
        if (event.code.size() == 6 && event.code.starts_with("Digit")) return Bytes(*PcAltKeyOf(event.code[5]));
        for (const auto& punctuation : kAltPunctuation) {
            if (punctuation.code == event.code) return Bytes(punctuation.key);
        }
        return {};
    }
    // Ctrl with a letter is the browser's (copy, paste, new tab, reload ...).
    if (event.ctrl && !event.alt) return {};

    if (!oneCharacter || PcIsControlCharacter(character->character) || PcIsCombiningMark(character->character)) {
        return {};  // no character, or an accent on its own
    }
    if (const auto byte = PcByteOf(codePage, character->character)) return Bytes(PcKeyBytesOfCharacter(*byte));
    return {WebKey::Kind::kUntypable, {}};
}

std::string WebPasteBytes(std::string_view utf8, PcCodePageId codePage) {
    PasteTyping paste;
    for (std::string_view rest = utf8.substr(0, std::min(utf8.size(), kWebPasteLimit)); !rest.empty();) {
        const auto character = FirstUtf8Character(rest);
        if (!character) {  // a character cut short at the limit, or no UTF-8
            rest.remove_prefix(1);
            continue;
        }
        rest.remove_prefix(character->length);
        paste.Add(character->character, codePage);
    }
    return paste.Take();
}
