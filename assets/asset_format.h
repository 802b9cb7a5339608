// The loaders' and the unpacker's messages, made with the formats and
// conversions of the standard formatted output they always used.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>

template <typename... Values>
std::string AssetFormat(const char* format, Values... values) {
    const int length = std::snprintf(nullptr, 0, format, values...);
    std::string text(static_cast<std::size_t>(std::max(length, 0)), '\0');
    std::snprintf(text.data(), text.size() + 1, format, values...);
    return text;
}
