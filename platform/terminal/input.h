// The terminal's key input: the tty's bytes read whole (characters, control
// sequences, bracketed pastes) and turned into the PC key bytes that
// PcReadKey gives; and the terminal's resizes, which wake a wait as a key does.
// Ctrl-L and a resize are redraws, which the keyboard hands to the display.
#pragma once

#include <memory>

#include "platform/devices.h"
#include "platform/terminal/session.h"

namespace pc_detail {

std::unique_ptr<KeySource> MakeTerminalKeys(std::shared_ptr<TerminalSession> session);
// Readable when the terminal was resized; its one event is a redraw, for the
// new size.
std::unique_ptr<KeySource> MakeTerminalResizes(std::shared_ptr<TerminalSession> session);

}  // namespace pc_detail
