// The terminal's text display: the PC's text screen drawn by the screen
// writer, cell by cell where it changed, in the code page's glyphs and the
// PC's colours; whole again after a resize or Ctrl-L.
#pragma once

#include <memory>

#include "platform/devices.h"
#include "platform/terminal/session.h"

namespace pc_detail {

std::unique_ptr<TextDisplay> MakeTerminalDisplay(std::shared_ptr<TerminalSession> session);

}  // namespace pc_detail
