// The emulated VGA's state, shared by the platform's services and by what
// shows the picture (a window, the terminal, the headless record).
#pragma once

#include <array>
#include <cstdint>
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

// Program thread, at each call into the platform: hands what the monitor
// shows (mode 19's picture and DAC, or the text screen and cursor) to the
// displays. A call that goes on at once publishes at most once per VGA
// frame, so that a polling loop costs no copy per poll; a call about to wait
// (a key read, a delay, the retrace wait) publishes before it waits, so that
// the last picture drawn always shows.
enum class Publication { kAtMostOncePerFrame, kBeforeWaiting };
void PublishMonitor(Publication when);

// Puts the VGA back as at power-on: mode 3, video memory and DAC cleared.
void ResetVga();

// The standard colours that the BIOS loads into the DAC when it sets mode 19.
DacColours DefaultDac();

}  // namespace pc_detail
