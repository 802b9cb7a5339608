// The terminal's key input: curses reads the terminal's key sequences, and
// each key becomes the PC key bytes that PcReadKey gives.
#pragma once

#include <memory>

#include "platform/devices.h"
#include "platform/terminal/session.h"

namespace pc_detail {

std::unique_ptr<KeySource> MakeTerminalKeys(std::shared_ptr<TerminalSession> session);

}  // namespace pc_detail
