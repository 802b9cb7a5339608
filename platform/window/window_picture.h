// The window as a backend's devices. Beside a terminal, the picture of
// mode 19 in a window of its own: the window opens when mode 19 is set and
// closes on mode 3, so that the text screen is back where it shows. Without
// one, the window as the whole monitor. Its keys join the keyboard's;
// closing it ends the program as Ctrl-C does.
#pragma once

#include "platform/terminal/backend.h"

namespace pc_detail {

// Adds the window's picture and keys to parts. It shows where a display
// server is there (DISPLAY or WAYLAND_DISPLAY) and the window opens, tried
// anew at each mode 19.
void AddWindowPicture(Backend::Parts& parts, const TerminalHandle& terminal);

// Whether a display server is there to open a window on.
bool DisplayServerThere();

// The window as the PC's whole monitor, for a program with no terminal:
// the text display opens it at the first use of the screen (where it
// cannot, the program ends with a one-line message and status 1), mode 19
// shows in the same window, and its keys are the keyboard's.
void AddWindowMonitor(Backend::Parts& parts);

}  // namespace pc_detail
