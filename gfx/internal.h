// What the library's parts share: the drawing-buffer guard.
#pragma once

#include <cstdint>

namespace gfx_detail {

// Stops the program with "<operation>: <problem>" and status 1, the display
// given back first.
[[noreturn]] void Stop(const char* operation, const char* problem);

// GfxBuffer, or a stop when no drawing buffer is set.
std::uint8_t* DrawingBuffer(const char* operation);

// The argument itself, or a stop when it is null.
template <typename T>
T* Required(T* pointer, const char* operation, const char* problem) {
    if (pointer == nullptr) Stop(operation, problem);
    return pointer;
}

}  // namespace gfx_detail
