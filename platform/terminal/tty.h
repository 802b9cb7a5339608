// Plain tty handling: the terminal's modes and size, and whether standard
// output goes to it.
#pragma once

#include <termios.h>

#include <optional>

namespace pc_detail {

// The modes the program runs the terminal in, made from the user's: keys one
// by one without echo, Ctrl-C still an interrupt and Ctrl-Z a suspend;
// Ctrl-S, Ctrl-Q and Ctrl-V keys rather than flow control and literal next;
// CR as typed; output bytes as written (no newline or CR translation).
struct termios ProgramModes(const struct termios& user);

struct TtySize {
    int height;  // rows
    int width;   // columns
};
// The terminal's size; where it reports none (0x0), LINES and COLUMNS.
std::optional<TtySize> SizeOf(int fd);

// Whether standard output is the controlling terminal (the one /dev/tty is).
bool StdoutIsControllingTerminal();

}  // namespace pc_detail
