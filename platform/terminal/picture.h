// The picture of mode 19 in the terminal the program was started from, in
// kitty graphics, sixel or half blocks (ansi/picture_encoders.h), for where
// no window can open (SSH, tmux) or where the user asks for it.
//
// A thread of its own draws at most one frame per VGA frame, writing to the
// tty without blocking: while the terminal has not taken the last frame's
// bytes no new frame is made, so a slow terminal drops frames and never
// slows the program. It covers the text display's screen while it shows;
// the backend keeps the text display off it meanwhile.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "platform/ansi/terminal_replies.h"
#include "platform/devices.h"

namespace pc_detail {

// ttyFd: the taken-over terminal's descriptor (valid once the text display
// has taken the screen, which the backend does before showing the picture).
// Kitty graphics and sixel show only where the terminal says it takes them
// (asked once, at the first mode 19, for all), unless forced; half blocks
// show on any terminal. keepTyped takes the keys typed during the asking.
std::unique_ptr<PictureDisplay> MakeTerminalPicture(std::function<int()> ttyFd,
                                                    std::function<void(std::string_view)> keepTyped,
                                                    pc_ansi::PictureKind kind = pc_ansi::PictureKind::kBlocks, bool forced = false);

}  // namespace pc_detail
