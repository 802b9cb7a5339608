// The byte scrambler: a rolling XOR, its own inverse, done in place. The same
// start value serves the stored resources and every form file.
#pragma once

#include <cstdint>

inline constexpr std::uint16_t SCRAMBLE_START = 0xA7;  // only the low byte takes part

// Byte i of the block becomes byte i XOR ((start + i) mod 256). The key stream
// starts afresh at every call and does not depend on the data.
constexpr void ScrambleBytes(std::uint8_t* block, std::uint16_t count, std::uint16_t start) {
    for (std::uint16_t i = 0; i < count; ++i) {
        block[i] = static_cast<std::uint8_t>(block[i] ^ static_cast<std::uint8_t>((start + i) & 0xFF));
    }
}
