// Code page tables of the PC text display: the byte in a text cell and the
// Unicode glyph that the display's character generator draws for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class PcCodePageId { k437 = 437, k850 = 850 };

// The glyph drawn for a byte; 0x01-0x1F and 0x7F give their PC symbols,
// byte 0 gives U+0000 (shown as a blank).
char32_t PcGlyphOf(PcCodePageId codePage, std::uint8_t byte);

// As typed text is read: C0 and C1 controls are no characters, and a
// combining accent (U+0300-U+036F) belongs to the letter before it.
constexpr bool PcIsControlCharacter(char32_t character) {
    return character < 0x20 || (character >= 0x7F && character < 0xA0);
}
constexpr bool PcIsCombiningMark(char32_t character) { return character >= 0x300 && character <= 0x36F; }

// The byte that draws a glyph, for keyboard input; nothing when the code
// page lacks it. Control glyphs never map back: they are not typed.
std::optional<std::uint8_t> PcByteOf(PcCodePageId codePage, char32_t glyph);

// A code page text as UTF-8 (byte 0 stays a NUL).
std::string PcToUtf8(PcCodePageId codePage, std::string_view bytes);

void PcAppendUtf8(std::string& out, char32_t glyph);
