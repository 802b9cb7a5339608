// Headless backend: the PC without a terminal, for tests. Text memory, cursor
// and tones can be read back; keys come from a script; time is virtual.
// Each accessor reads the active backend; called while another backend is
// active, it starts a fresh headless PC first.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/pc.h"

// Switches the platform to the headless backend and resets it: blank text
// memory (space on 07h), cursor at 0,0 with shape 0607h, an 80x25 colour
// equipment word, the full far memory budget, clock at 0, no keys, no tones.
void PcHeadlessStart();

// Appends bytes to the key script, read by PcReadKey in order.
void PcHeadlessFeedKeys(std::string_view bytes);
// Appends a character typed that the code page lacks: no key byte, only
// what PcTakeUntypableKey and PcReadKeyOrUntypable tell.
void PcHeadlessFeedUntypableKey();
// Key bytes and untypable characters not read or taken yet.
std::size_t PcHeadlessKeysLeft();

// Thrown by PcReadKey when the key script has run dry, instead of waiting
// for a key that will never come.
struct PcKeyScriptExhausted : std::runtime_error {
    PcKeyScriptExhausted() : std::runtime_error("headless key script ran dry: the code under test waited for a key") {}
};

// Thrown by PcExit under the headless backend, so tests can check how and
// why the program would have ended. Deliberately not a std::exception.
struct PcExitRequested {
    int status;
};

std::span<const std::uint8_t> PcHeadlessTextMemory();
PcCursorPos PcHeadlessCursorPos();
PcCursorPos PcHeadlessConsoleCursor();  // last PcMoveCursor, 1-based
bool PcHeadlessDisplayTaken();          // taken over and not given back

void PcHeadlessSetEquipmentWord(std::uint16_t word);
void PcHeadlessSetFarFreeBytes(std::uint32_t bytes);

struct PcTone {
    std::uint16_t hertz;
    std::uint64_t startMs;
    std::uint64_t lengthMs;
    bool operator==(const PcTone&) const = default;
};
// Tones that have ended, in order, on the virtual clock.
std::vector<PcTone> PcHeadlessTones();

// The virtual clock, in nanoseconds since PcHeadlessStart.
std::uint64_t PcHeadlessClockNs();

// ---- The VGA ----
// Retraces come on the virtual clock: a program that waits for one moves the
// clock on to it, so a 64-step fade takes 64 frames and no real time.

std::span<const std::uint8_t, PC_PICTURE_SIZE> PcHeadlessPicture();  // video memory as mode 19 shows it
std::array<std::uint8_t, PC_DAC_SIZE> PcHeadlessDac();               // the DAC now
bool PcHeadlessPictureShown();                                       // in mode 19
// Retraces the clock has passed since the start, and the DAC as it stood at
// retrace n (counted from 1); nothing for a retrace not yet come.
std::uint64_t PcHeadlessRetraceCount();
std::optional<std::array<std::uint8_t, PC_DAC_SIZE>> PcHeadlessDacAtRetrace(std::uint64_t retrace);
std::uint8_t PcHeadlessSequencerIndex();  // last written to port 3C4h

struct PcBiosVideoCall {
    enum class Kind { kSetMode, kSetExtendedMode, kSetDacBlock } kind;
    std::uint16_t value;  // the mode, or the first DAC entry
    bool operator==(const PcBiosVideoCall&) const = default;
};
// The video BIOS calls made since the start, oldest first.
std::vector<PcBiosVideoCall> PcHeadlessBiosVideoCalls();
