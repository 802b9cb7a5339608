// The picture of mode 19 in a window of its own, as a backend's picture
// device: the window opens when mode 19 is set and closes on mode 3, so
// that the text screen is back in the terminal; its keys join the
// keyboard's; closing it ends the program as Ctrl-C does.
#pragma once

#include <memory>

#include "platform/backend.h"

namespace pc_detail {

// Adds the window's picture and keys to parts. Where the window cannot
// open, mode 19 ends the program with a one-line message and status 1,
// the terminal given back first.
void AddWindowPicture(Backend::Parts& parts);

// The window where a display server is there (DISPLAY or WAYLAND_DISPLAY)
// and it opens, else the picture already in parts (the terminal's). Tried
// anew at each mode 19.
void AddWindowPictureOrElse(Backend::Parts& parts);

}  // namespace pc_detail
