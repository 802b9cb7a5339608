// The two resources the program keeps scrambled in its data: the form's
// background and its closing message. Both are built from their readable
// design (resources/design.h) and scrambled when the program is compiled.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "form/fields.h"
#include "form/resources/design.h"
#include "form/scrambler.h"

inline constexpr std::size_t FORM_BACKGROUND_SIZE = 3840;  // rows 0 to 23 of 80 cells: character, attribute
inline constexpr std::size_t CLOSING_MESSAGE_SIZE = 80;
using FormBackground = std::array<std::uint8_t, FORM_BACKGROUND_SIZE>;
using ClosingMessage = std::array<std::uint8_t, CLOSING_MESSAGE_SIZE>;

// Stored scrambled; unscrambled in place once per run, the background by
// StartForm and the message by EndForm.
extern FormBackground formBackground;
extern ClosingMessage closingMessage;

namespace form_design {

// A design that breaks a rule stops the build here: these throw only while
// the blocks are built at compile time.
constexpr char32_t NextGlyph(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<std::uint8_t>(text[at++]);
    if (lead < 0x80) return lead;
    const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (extra < 0 || at + static_cast<std::size_t>(extra) > text.size()) throw "malformed UTF-8 in the form's design";
    char32_t glyph = lead & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) glyph = (glyph << 6) | (static_cast<std::uint8_t>(text[at++]) & 0x3F);
    return glyph;
}

struct GlyphByte {
    char32_t glyph;
    std::uint8_t byte;
};
// The glyphs that code pages 437 and 850 draw alike, besides ASCII.
inline constexpr std::array<GlyphByte, 29> SHARED_GLYPHS = {{
    {U'═', 0xCD}, {U'║', 0xBA}, {U'╔', 0xC9}, {U'╗', 0xBB}, {U'╚', 0xC8}, {U'╝', 0xBC}, {U'╠', 0xCC}, {U'╣', 0xB9},
    {U'╦', 0xCB}, {U'╩', 0xCA}, {U'╬', 0xCE}, {U'─', 0xC4}, {U'│', 0xB3}, {U'┌', 0xDA}, {U'┐', 0xBF}, {U'└', 0xC0},
    {U'┘', 0xD9}, {U'├', 0xC3}, {U'┤', 0xB4}, {U'┬', 0xC2}, {U'┴', 0xC1}, {U'┼', 0xC5}, {U'░', 0xB0}, {U'▒', 0xB1},
    {U'▓', 0xB2}, {U'█', 0xDB}, {U'▄', 0xDC}, {U'▀', 0xDF}, {U'·', 0xFA},
}};

constexpr std::uint8_t ByteOfGlyph(char32_t glyph) {
    if (glyph >= 0x20 && glyph <= 0x7E) return static_cast<std::uint8_t>(glyph);
    for (const auto& shared : SHARED_GLYPHS) {
        if (shared.glyph == glyph) return shared.byte;
    }
    throw "a glyph in the form's design that code pages 437 and 850 do not share";
}

constexpr std::uint8_t AttributeOf(char letter) {
    for (const auto& key : FORM_COLOUR_KEYS) {
        if (key.letter == letter) return key.attribute;
    }
    throw "a colour letter in the form's design without a key";
}

inline constexpr std::uint8_t VALUE_AREA_CHAR = 0xFA;
inline constexpr std::uint8_t VALUE_AREA_ATTRIBUTE = 0x08;

}  // namespace form_design

constexpr FormBackground PlainFormBackground() {
    using namespace form_design;
    FormBackground cells{};
    for (std::size_t row = 0; row < FORM_PICTURE.size(); ++row) {
        const auto picture = FORM_PICTURE[row];
        const auto colours = FORM_COLOURS[row];
        if (colours.size() != 80) throw "a colour row of the form's design is not 80 letters";
        std::size_t at = 0;
        for (std::size_t column = 0; column < 80; ++column) {
            if (at >= picture.size()) throw "a row of the form's picture is shorter than 80 glyphs";
            cells[row * 160 + column * 2] = ByteOfGlyph(NextGlyph(picture, at));
            cells[row * 160 + column * 2 + 1] = AttributeOf(colours[column]);
        }
        if (at != picture.size()) throw "a row of the form's picture is longer than 80 glyphs";
    }
    // Each value area shows exactly the room its answer has, and nothing of
    // the picture hides under a label.
    for (const auto& field : FIELD_TABLE) {
        const auto cell = [&](int column, int row) { return static_cast<std::size_t>(row * 160 + column * 2); };
        for (int i = 0; i < field.maxLength; ++i) {
            const auto at = cell(field.valueColumn + i, field.valueRow);
            if (cells[at] != VALUE_AREA_CHAR || cells[at + 1] != VALUE_AREA_ATTRIBUTE)
                throw "a value area is too short";
        }
        if (cells[cell(field.valueColumn + field.maxLength, field.valueRow)] == VALUE_AREA_CHAR)
            throw "a value area is too long";
        for (int i = 0; field.label[i] != '\0'; ++i) {
            if (cells[cell(field.labelColumn + i, field.labelRow)] != ' ') throw "the picture runs under a label";
        }
    }
    return cells;
}

constexpr ClosingMessage PlainClosingMessage() {
    if (CLOSING_TEXT.size() > CLOSING_MESSAGE_SIZE - 1) throw "the closing message is longer than 79 characters";
    ClosingMessage message{};
    for (std::size_t i = 0; i < CLOSING_TEXT.size(); ++i) message[i] = static_cast<std::uint8_t>(CLOSING_TEXT[i]);
    return message;
}

template <std::size_t N>
constexpr std::array<std::uint8_t, N> ScrambledCopy(std::array<std::uint8_t, N> block) {
    static_assert(N <= 0xFFFF);
    ScrambleBytes(block.data(), static_cast<std::uint16_t>(N), SCRAMBLE_START);
    return block;
}

// The blocks as the program stores them.
inline constexpr FormBackground FORM_BACKGROUND_STORED = ScrambledCopy(PlainFormBackground());
inline constexpr ClosingMessage CLOSING_MESSAGE_STORED = ScrambledCopy(PlainClosingMessage());
