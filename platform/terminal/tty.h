// Plain tty handling, below curses: the locale for wide characters, the
// terminal's modes and size, and asking the terminal where its cursor is.
#pragma once

#include <optional>

namespace pc_detail {

// Wide characters reach the terminal as UTF-8 only under a UTF-8 locale; a
// program that never set one (or runs under LANG=C) still gets its glyphs.
void UseUtf8Locale();

// Ctrl-S and Ctrl-Q become keys rather than flow control. False when the
// modes cannot be read or set.
bool StopFlowControl(int fd);

struct TtySize {
    int height;  // rows
    int width;   // columns
};
std::optional<TtySize> SizeOf(int fd);

// The terminal's cursor column (1-based), asked with a cursor position
// report, briefly without line editing and echo so that the answer is read,
// not shown; nothing when the terminal does not answer in time.
std::optional<int> CursorColumn(int fd);

}  // namespace pc_detail
