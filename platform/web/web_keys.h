// A browser's KeyboardEvent as the PC's keyboard would have typed it, through
// the one key table (keys.h): the extended keys by `code` (where the key sits,
// as a scan code is), text by `key` through the code page, Alt with a letter
// or digit by the character, as the terminal reads it. Pure, so that it is
// tested without a browser.
#pragma once

#include <optional>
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

// The bytes the PC gets, or nothing when the key is the browser's (its own
// shortcuts, keys the PC has no use for, characters the code page lacks).
std::optional<PcKeyBytes> WebKeyBytes(const WebKeyEvent& event, PcCodePageId codePage);

// The first character of UTF-8 text and its length in bytes; nothing when
// the text does not begin with a well-formed character.
struct Utf8Character {
    char32_t character;
    std::size_t length;
};
std::optional<Utf8Character> FirstUtf8Character(std::string_view text);
