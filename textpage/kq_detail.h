// Helpers the library's own parts share; not part of its interface.
#pragma once

#include <cstdint>

#include "textpage/kq.h"

namespace kq_detail {

// Positions are 16-bit, as the library's always were: a sum wraps
// explicitly to 16 bits rather than overflow.
inline std::int16_t Wrap16(int value) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF)); }

// Prints one byte with the writer, as a one-character text.
inline void PrintByte(char byte) {
    const char one[2] = {byte, '\0'};
    KQ_Print(one);
}

}  // namespace kq_detail
