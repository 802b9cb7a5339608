// Form files made in the test from the record layout, for tests that must not
// depend on the form program, and for damaging one check at a time.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "form/record.h"
#include "form/scrambler.h"

using FormAnswers = std::array<std::string, FIELD_COUNT>;  // code page bytes

// The header text, the alias, the separator and the scrambled record; each
// answer is cut to its slot's size so that any answer gives a file.
inline std::vector<std::uint8_t> FormFileBytes(const FormAnswers& answers) {
    AnswerRecord record{};
    for (std::size_t k = 0; k < FIELD_COUNT; ++k) {
        const std::size_t size = std::min<std::size_t>(answers[k].size(), RECORD_SLOTS[k].size);
        std::copy_n(answers[k].begin(), size, record.begin() + RECORD_SLOTS[k].offset);
    }
    ScrambleBytes(record.data(), static_cast<std::uint16_t>(record.size()), SCRAMBLE_START);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(FORM_FILE_MAX_SIZE + answers[0].size());
    for (std::size_t i = 0; i < FORM_HEADER_TEXT_SIZE; ++i) bytes.push_back(static_cast<std::uint8_t>(FORM_HEADER[i]));
    for (const char c : answers[0]) bytes.push_back(static_cast<std::uint8_t>(c));
    bytes.insert(bytes.end(), FORM_SEPARATOR.begin(), FORM_SEPARATOR.end());
    bytes.insert(bytes.end(), record.begin(), record.end());
    return bytes;
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A full form: every field holds something, the alias with accents (850).
inline FormAnswers SampleAnswers() {
    return {"Zorro", "Jean-Fran\x87ois L\x82ger", "23", "Kestrel Wave 32", "Moonbeam Player", "Lintel Tracker 3",
            "LTM", "120", "4", "Brassmoth, Quiet Anvil", "The Owl Nook", "+33 1 23 45 67 89", "France", "a friend",
            "Pr\x82" "f\x8Are \x85 100\xF8 o\x97 \x9C", "Music is math"};
}
