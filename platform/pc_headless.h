// Headless backend: the PC without a terminal, for tests. Text memory, cursor
// and tones can be read back; keys come from a script; time is virtual.
#pragma once

#include <cstdint>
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
bool PcHeadlessDisplayTaken();           // taken over and not given back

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
