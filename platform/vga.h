// The emulated VGA itself: video memory, the DAC, the ports and the frame
// clock, as hardware that the platform's services (pc.cpp) drive and that
// calls nothing above it. What shows the picture (a window, the terminal,
// the headless record) reads only the frames the services publish.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/frames.h"
#include "platform/pc.h"
#include "platform/pc_headless.h"

namespace pc_detail {

// The frame clock of mode 19: frame n begins, with its vertical retrace, at
// n / 70.086 s. Exact integer arithmetic, so that no drift builds up.
std::uint64_t FrameOf(std::uint64_t ns);
std::uint64_t FrameStartNs(std::uint64_t frame);
bool InRetrace(std::uint64_t ns);

// The program thread's own view of the VGA. Displays on other threads read
// only the frames published to them (frames.h), never these.
std::span<const std::uint8_t, PC_PICTURE_SIZE> VgaPicture();
DacColours VgaDac();
std::uint8_t VgaMode();
std::uint8_t VgaSequencerIndex();

// The video BIOS calls made, oldest first (the last few hundred), so that
// tests can tell the standard mode set from the extended one.
std::span<const PcBiosVideoCall> VgaBiosCalls();

// The mode set (mode 19: video memory cleared and the BIOS's colours
// loaded), DAC entries set as the BIOS sets a block, a BIOS call noted.
void SetVgaMode(std::uint8_t mode);
void SetVgaDacEntries(std::uint16_t first, std::uint16_t count, const std::uint8_t* rgb);
void LogVgaBiosCall(PcBiosVideoCall::Kind kind, std::uint16_t value);

// A port written; true when the write completed a DAC entry.
bool WriteVgaPort(std::uint16_t port, std::uint8_t value);
// A port read at nowNs: its value, and the moment the read lasts until where
// it waits (a program polling the input status for the retrace, or for its
// end, waits rather than spins).
struct VgaRead {
    std::uint8_t value;
    std::optional<std::uint64_t> waitUntilNs;
};
VgaRead ReadVgaPort(std::uint16_t port, std::uint64_t nowNs);

// Puts the VGA back as at power-on: mode 3, video memory and DAC cleared.
void ResetVga();

// The standard colours that the BIOS loads into the DAC when it sets mode 19.
DacColours DefaultDac();

}  // namespace pc_detail
