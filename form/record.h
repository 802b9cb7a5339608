// The answer record and the form file around it.
//
// Form file: FORM_HEADER's 37 bytes of text, the alias as typed, the three
// separator bytes, then the 367-byte AnswerRecord scrambled with
// SCRAMBLE_START. 408 to 438 bytes; numbers none, magic none.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "form/fields.h"

struct RecordSlot {
    std::uint16_t offset;
    std::uint16_t size;  // the field's maximum length + 1
};

// Slot k holds field k's text, its NUL and NULs to the slot's end, in field
// order with no gaps.
inline constexpr std::array<RecordSlot, FIELD_COUNT> RECORD_SLOTS = [] {
    std::array<RecordSlot, FIELD_COUNT> slots{};
    std::uint16_t offset = 0;
    for (std::size_t k = 0; k < FIELD_COUNT; ++k) {
        const auto size = static_cast<std::uint16_t>(FIELD_TABLE[k].maxLength + 1);
        slots[k] = {offset, size};
        offset = static_cast<std::uint16_t>(offset + size);
    }
    return slots;
}();

inline constexpr std::size_t ANSWER_RECORD_SIZE = 367;
static_assert(RECORD_SLOTS[FIELD_COUNT - 1].offset + RECORD_SLOTS[FIELD_COUNT - 1].size == ANSWER_RECORD_SIZE);
static_assert(RECORD_SLOTS[2].offset == 60 && RECORD_SLOTS[9].offset == 161 && RECORD_SLOTS[15].offset == 337);

using AnswerRecord = std::array<std::uint8_t, ANSWER_RECORD_SIZE>;

// The header text, then ESC as its end mark, then zeros to 41 bytes. Only
// the bytes before the ESC go into a file.
inline constexpr std::array<char, 41> FORM_HEADER = [] {
    constexpr char text[] = "Vrel Composer Application Form For : ";
    std::array<char, 41> header{};
    for (std::size_t i = 0; i + 1 < sizeof(text); ++i) header[i] = text[i];
    header[sizeof(text) - 1] = 0x1B;
    return header;
}();
inline constexpr std::size_t FORM_HEADER_TEXT_SIZE = 37;
static_assert(FORM_HEADER[FORM_HEADER_TEXT_SIZE] == 0x1B);

inline constexpr std::array<std::uint8_t, 3> FORM_SEPARATOR = {0x1A, 0x1A, 0x1B};

inline constexpr std::size_t FORM_ALIAS_OFFSET = FORM_HEADER_TEXT_SIZE;
inline constexpr std::size_t FORM_FILE_MIN_SIZE =
    FORM_HEADER_TEXT_SIZE + 1 + FORM_SEPARATOR.size() + ANSWER_RECORD_SIZE;  // 408
inline constexpr std::size_t FORM_FILE_MAX_SIZE = FORM_FILE_MIN_SIZE + 30;   // 438
static_assert(FORM_FILE_MIN_SIZE == 408);
