// The emulated VGA's state, shared by the platform's services and by what
// shows the picture (a window, the terminal, the headless record).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

#include "platform/frames.h"
#include "platform/pc.h"

namespace pc_detail {

// The frame clock of mode 19: frame n begins, with its vertical retrace, at
// n / 70.086 s. Exact integer arithmetic, so that no drift builds up.
std::uint64_t FrameOf(std::uint64_t ns);
std::uint64_t FrameStartNs(std::uint64_t frame);
bool InRetrace(std::uint64_t ns);

// Video memory is read by the display while the program writes it, as the
// card's memory is scanned out while the processor writes: a frame may show
// a picture half drawn, as it did on the PC. The DAC is kept in atomics so
// that its entries are read whole.
std::span<const std::uint8_t, PC_PICTURE_SIZE> VgaPicture();
DacColours VgaDac();
std::uint8_t VgaMode();
std::uint8_t VgaSequencerIndex();

// The video BIOS calls made, oldest first (the last few hundred), so that
// tests can tell the standard mode set from the extended one.
struct BiosVideoCall {
    enum class Kind { kSetMode, kSetExtendedMode, kSetDacBlock } kind;
    std::uint16_t value;  // the mode, or the first DAC entry
    bool operator==(const BiosVideoCall&) const = default;
};
std::span<const BiosVideoCall> VgaBiosCalls();

// Puts the VGA back as at power-on: mode 3, video memory and DAC cleared.
void ResetVga();

// The standard colours that the BIOS loads into the DAC when it sets mode 19.
DacColours DefaultDac();

}  // namespace pc_detail
