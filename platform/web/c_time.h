// strftime as the C library's "C" locale formats it, in the program's own
// code: the browser's C library writes it in JavaScript that every page
// would load whether it formats a time or not (4 KB). Pure, tested natively
// against the host's C library.
#pragma once

#include <cstddef>
#include <ctime>

// As strftime: the characters written without the NUL, or 0 when they and
// the NUL do not fit in `capacity`. A conversion it does not know is
// written as it stands.
std::size_t CFormatTime(char* out, std::size_t capacity, const char* format, const std::tm& time);
