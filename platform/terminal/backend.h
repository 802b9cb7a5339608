// The terminal backend, for the text programs: the PC's text screen and
// keyboard on the user's terminal.
#pragma once

#include <memory>

#include "platform/backend.h"

namespace pc_detail {

// Its equipment word says what the terminal can show: 80x25 colour where it
// has the colours, 80x25 monochrome where it has none. The terminal is
// taken over at the first use of the display.
std::unique_ptr<Backend> MakeTerminalBackend();

}  // namespace pc_detail
