// The terminal backend, for the text programs: the PC's text screen and
// keyboard on the user's terminal.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "platform/backend.h"

namespace pc_detail {

// What a picture display composed into a terminal backend may use of it.
struct TerminalHandle {
    // The taken-over terminal's descriptor (-1 before it is open).
    std::function<int()> ttyFd;
    // Gives the key input what another reader of the terminal took that was
    // keys (typed during the picture's query).
    std::function<void(std::string_view)> keepTyped;
};

// Adds a picture display (and its key source, where it has one) to parts.
using AddPicture = void (*)(Backend::Parts& parts, const TerminalHandle& terminal);

// Its equipment word says what the terminal can show: 80x25 colour where it
// has the colours, 80x25 monochrome where it has none. The terminal is
// taken over at the first use of the display. The picture displays are
// added in the order given, and tried in that order at each mode 19.
std::unique_ptr<Backend> MakeTerminalBackend(std::span<const AddPicture> pictures = {});

// The terminal's keys beside those of a display elsewhere (a window started
// from a terminal): while the text display is held, the terminal is in the
// modes keys need, its screen left as it was, and its keys join the
// keyboard's. Nothing is added where no usable terminal is there.
void AddTerminalKeys(Backend::Parts& parts);

// The terminal's own picture, in half blocks.
void AddHalfBlockPicture(Backend::Parts& parts, const TerminalHandle& terminal);
// In kitty graphics or sixel, where the terminal says it takes them.
void AddKittyPicture(Backend::Parts& parts, const TerminalHandle& terminal);
void AddSixelPicture(Backend::Parts& parts, const TerminalHandle& terminal);
// The same whatever the terminal says.
void AddForcedKittyPicture(Backend::Parts& parts, const TerminalHandle& terminal);
void AddForcedSixelPicture(Backend::Parts& parts, const TerminalHandle& terminal);

}  // namespace pc_detail
