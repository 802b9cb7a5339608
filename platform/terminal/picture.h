// The picture of mode 19 in the terminal the program was started from, in
// half blocks (ansi/picture_writer.h), for where no window can open (SSH,
// tmux) or where the user asks for it.
//
// A thread of its own draws at most one frame per VGA frame, writing to the
// tty without blocking: while the terminal has not taken the last frame's
// bytes no new frame is made, so a slow terminal drops frames and never
// slows the program. The text display shares the terminal, so it is wrapped:
// it draws nothing while the picture shows and everything after it; the key
// sources are wrapped too, as a resize they report makes the text display
// draw.
#pragma once

#include <functional>

#include "platform/backend.h"
#include "platform/devices.h"

namespace pc_detail {

// What a terminal backend offers the picture composed into it.
struct TerminalHooks {
    // The taken-over terminal's descriptor (valid once the text display is
    // acquired).
    std::function<int()> ttyFd;
};

// Makes the terminal picture parts' picture, wrapping parts' text display
// and key sources (which must be there already).
void AddTerminalPicture(Backend::Parts& parts, const TerminalHooks& hooks);

}  // namespace pc_detail
