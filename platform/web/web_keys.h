// A browser's KeyboardEvent as the PC's keyboard would have typed it, through
// the one key table (keys.h): the extended keys by `code` (where the key sits,
// as a scan code is), text by `key` through the code page, Alt with a letter
// or digit by the character, as the terminal reads it. Pure, so that it is
// tested without a browser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/codepage.h"
#include "platform/keys.h"

struct WebKeyEvent {
    std::string_view code;  // KeyboardEvent.code: "KeyA", "ArrowUp", "Numpad8"
    std::string_view key;   // KeyboardEvent.key: "a", "ArrowUp", "é"
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    bool meta = false;
};

// What a key event is to the PC: the bytes it gets; a character the code
// page lacks, which the program is told was typed (as the terminal tells
// it); or the browser's own (its shortcuts, keys the PC has no use for).
struct WebKey {
    enum class Kind : std::uint8_t { kBrowsers, kBytes, kUntypable };
    Kind kind = Kind::kBrowsers;
    PcKeyBytes bytes{};
};
WebKey WebKeyOf(const WebKeyEvent& event, PcCodePageId codePage);

// The bytes a paste into an open answer types, by the terminal's rule for a
// paste: a run of line breaks and tabs is one blank, a letter and its
// combining accent one letter, controls and characters the code page lacks
// are left out, and text past the terminal's limit is dropped.
inline constexpr std::size_t kWebPasteLimit = 64 * 1024;
std::string WebPasteBytes(std::string_view utf8, PcCodePageId codePage);

// The first character of UTF-8 text and its length in bytes; nothing when
// the text does not begin with a well-formed character.
struct Utf8Character {
    char32_t character;
    std::size_t length;
};
std::optional<Utf8Character> FirstUtf8Character(std::string_view text);
