// The terminal backend, for the text programs: the PC's text screen and
// keyboard on the user's terminal.
#pragma once

#include <functional>
#include <memory>

#include "platform/backend.h"
#include "platform/terminal/picture.h"

namespace pc_detail {

// Its equipment word says what the terminal can show: 80x25 colour where it
// has the colours, 80x25 monochrome where it has none. The terminal is
// taken over at the first use of the display.
// addPicture, where given, composes the backend's picture into its parts.
using AddPicture = std::function<void(Backend::Parts& parts, const TerminalHooks& hooks)>;
std::unique_ptr<Backend> MakeTerminalBackend(const AddPicture& addPicture = {});

}  // namespace pc_detail
