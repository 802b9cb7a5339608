// Pictures of palette entries saved as PNG through a 6-bit DAC, as a monitor
// would show them: for screenshots, tests and the tools.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/pc.h"

// Writes width x height pixels (rows of width bytes, each a DAC entry) as an
// RGB PNG, each 6-bit component shown as 8 bits by (v << 2) | (v >> 4).
// False, with the reason in *error, when the file cannot be written.
bool PcWritePicturePng(const std::string& path, std::span<const std::uint8_t> pixels, int width, int height,
                       std::span<const std::uint8_t, PC_DAC_SIZE> dac, std::string* error = nullptr);

// The picture of mode 19 as it shows now, through the DAC as it is now.
bool PcSavePicturePng(const std::string& path, std::string* error = nullptr);

// A 6-bit DAC component as the 8-bit level the monitor shows.
constexpr std::uint8_t PcDacLevel(std::uint8_t component) {
    const auto six = static_cast<std::uint8_t>(component & 0x3F);
    return static_cast<std::uint8_t>(six << 2 | six >> 4);
}
