// The PC services' own entry points for the rest of the platform (pc.cpp,
// vga.cpp): what the backend's composition, the headless PC and the VGA
// call. Calls run one way: the services use the backend, never the reverse.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/backend.h"
#include "platform/frames.h"
#include "platform/pc.h"

namespace pc_detail {

// Replaces the active backend; the emulated PC is reset with it (ResetPc,
// ResetVga), its equipment word taken from the backend, and its keyboard
// told the program's code page and text entry.
void InstallBackend(std::unique_ptr<Backend> backend);

// The emulated PC as at power-on.
void ResetPc(std::uint16_t equipmentWord);
// The text screen as the adapter shows it now.
TextFrame CurrentText();
// Text memory itself, character and attribute a cell.
std::span<const std::uint8_t, PC_TEXT_MEMORY_SIZE> TextMemory();
// The end of the program (PcExit, exit): standard output moved onto the text
// screen and given back, then the backend's EndProgram.
void EndProgram();
// A port read: the text screen brought up to date, at most once a frame,
// and the read's moment of the machine's time.
void PortReadTakesTime();
// Mode 19 set, and left.
void ShowPicture();
void HidePicture();

// Program thread, at each call into the platform: hands what the monitor
// shows (mode 19's picture and DAC, or the text screen and cursor) to the
// displays. A call that goes on at once publishes at most once per VGA
// frame, so that a polling loop costs no copy per poll; a call about to wait
// (a key read, a delay, the retrace wait) publishes before it waits, so that
// the last picture drawn always shows.
enum class Publication { kAtMostOncePerFrame, kBeforeWaiting };
void PublishMonitor(Publication when);

// Headless access to state kept by the platform.
void SetEquipmentWord(std::uint16_t word);
void SetFarFreeBytes(std::uint32_t bytes);
PcCursorPos ConsoleCursor();
// Whether a field is being edited (PcSetTextEntry).
bool TextEntryActive();
bool DisplayTaken();

}  // namespace pc_detail
