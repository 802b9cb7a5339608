// What a display backend provides to the platform layer. The emulated PC
// state (text memory, cursor, far memory) lives in the layer itself; a backend
// only shows it, supplies keys, sound and time, and ends the program.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/pc.h"

namespace pc_detail {

struct ConsoleView {
    std::span<const std::uint8_t, PC_TEXT_MEMORY_SIZE> text;
    std::uint8_t cursorColumn;
    std::uint8_t cursorRow;
    std::uint16_t cursorShape;
    PcCodePageId codePage;
};

class Backend {
public:
    virtual ~Backend() = default;
    // Take over the display; called again after a release when the display
    // is used anew. Idempotent.
    virtual void Acquire() = 0;
    // Bring what the display shows up to date (only while acquired).
    virtual void Present(const ConsoleView& view) = 0;
    // Give the display back to the user as it was before Acquire.
    virtual void Release() = 0;
    // A key byte waiting? Never blocks for a key; may yield for a moment.
    virtual bool PollKey() = 0;
    // Waits for the next key byte.
    virtual std::uint8_t WaitKey() = 0;
    virtual void ToneOn(std::uint16_t hertz) = 0;
    virtual void ToneOff() = 0;
    // The clock, in nanoseconds since the platform started.
    virtual std::uint64_t NowNs() = 0;
    virtual void SleepUntilNs(std::uint64_t ns) = 0;
    // A port read takes a moment of the machine's time (on a virtual clock,
    // so that a program polling a port sees time pass).
    virtual void PortReadTakesTime() {}
    // Mode 19 was set: the picture shows from now on, every frame; mode 3
    // was set after it: the picture goes away.
    virtual void ShowPicture() = 0;
    virtual void HidePicture() = 0;
    // The console is cleared while the display is given back: the user's
    // own screen is cleared, as DOS cleared the console.
    virtual void ClearReleasedConsole() = 0;
    [[noreturn]] virtual void Exit(int status) = 0;
};

// Replaces the active backend; the emulated PC state is reset with it.
void InstallBackend(std::unique_ptr<Backend> backend);
Backend& ActiveBackend();
ConsoleView CurrentView();

// The terminal backend (terminal.cpp).
std::unique_ptr<Backend> MakeTerminalBackend();

// The backend's clock and picture, for the VGA.
std::uint64_t ClockNowNs();
void ClockSleepUntilNs(std::uint64_t ns);
void PortReadTakesTime();
void DacChanged();
void ShowPicture();
void HidePicture();

// Headless access to state kept by the layer.
void SetEquipmentWord(std::uint16_t word);
void SetFarFreeBytes(std::uint32_t bytes);
PcCursorPos ConsoleCursor();
bool DisplayTaken();

}  // namespace pc_detail
