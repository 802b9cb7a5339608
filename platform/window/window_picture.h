// The picture of mode 19 in a window of its own, as a picture display
// beside a terminal: the window opens when mode 19 is set and closes on
// mode 3, so that the text screen is back where it shows; its keys join the
// keyboard's; closing it ends the program as Ctrl-C does. (Without a
// terminal, the window is the whole monitor: window_monitor.h.)
#pragma once

#include "platform/terminal/backend.h"

namespace pc_detail {

// Adds the window's picture and keys to parts. It shows where a display
// server is there (DISPLAY or WAYLAND_DISPLAY) and the window opens, tried
// anew at each mode 19.
void AddWindowPicture(Backend::Parts& parts, const TerminalHandle& terminal);

// Whether a display server is there to open a window on.
bool DisplayServerThere();

}  // namespace pc_detail
