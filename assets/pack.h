// The packer: turns 1 to 65,535 bytes into a packed file that keeps every
// rule of the format, with a prefix-code tree built from the byte counts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/packed_format.h"

// A file name as the 8.3 name a packed file carries: upper case, the base
// cut to 8 characters and the extension to 3, characters DOS does not take
// in a name turned into '_', NUL-padded to 13 bytes. Null for a name with
// nothing left of its base (empty, or only dots).
std::optional<std::array<std::uint8_t, PACKED_NAME_SIZE>> PackedSourceName(std::string_view fileName);

// Whether 13 bytes hold an 8.3 name followed by NULs only.
bool IsPackedSourceName(std::span<const std::uint8_t, PACKED_NAME_SIZE> name);

// The name's text up to its first NUL.
std::string PackedSourceNameText(std::span<const std::uint8_t, PACKED_NAME_SIZE> name);

struct PackOutcome {
    std::string error;               // empty on success
    std::vector<std::uint8_t> file;  // the packed file
};
PackOutcome PackBytes(std::span<const std::uint8_t> data, const std::array<std::uint8_t, PACKED_NAME_SIZE>& sourceName);
