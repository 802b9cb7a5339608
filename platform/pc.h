// The PC services that the libraries stand on: text memory, cursor, keyboard,
// speaker, far memory and the clock. One interface, with a terminal backend
// (the default) and a headless one for tests (pc_headless.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/codepage.h"

inline constexpr std::uint16_t PC_TEXT_SEGMENT_COLOR = 0xB800;
inline constexpr std::uint16_t PC_TEXT_SEGMENT_MONO = 0xB000;
inline constexpr std::size_t PC_TEXT_MEMORY_SIZE = 4000;  // 25 rows of 80 cells

// The adapter's text memory at segment:0000, or null when the display has no
// text memory at that segment (a colour adapter answers at B800h, a
// monochrome one at B000h). The first call takes over the display. What is
// written there reaches the display by the next keyboard poll or read,
// cursor call or delay.
std::uint8_t* PcTextMemory(std::uint16_t segment);

// BIOS equipment list; bits 4-5: 2 = 80x25 colour, 3 = 80x25 monochrome.
std::uint16_t PcEquipmentWord();

struct PcCursorPos {
    std::uint8_t column;
    std::uint8_t row;
    bool operator==(const PcCursorPos&) const = default;
};

// Hardware cursor, 0-based, display page 0.
void PcSetCursorPos(std::uint8_t column, std::uint8_t row);
// Shape = start scan line * 256 + end scan line. Bit 5 of the start (2000h)
// hides the cursor, as on the real adapter.
void PcSetCursorType(std::uint16_t shape);
std::uint16_t PcGetCursorType();

// Console services: clear to blanks with the cursor top-left; move the
// console cursor to a 1-based column and row.
void PcClearScreen();
void PcMoveCursor(int x, int y);

// Keyboard: non-zero when a key is waiting; never waits, but yields the
// processor for a moment when nothing is there. PcReadKey waits for a key
// without echo; an extended key gives 0 and then its scan code.
int PcKeyAvailable();
std::uint8_t PcReadKey();

// PC speaker.
void PcToneOn(std::uint16_t hertz);
void PcToneOff();
void PcDelay(std::uint32_t milliseconds);

// Milliseconds since the platform started; virtual under the headless backend.
std::uint64_t PcClockMs();

// Far memory: a real heap held to a DOS machine's conventional memory budget.
inline constexpr std::uint32_t PC_FAR_MEMORY_BUDGET = 589'824;  // 576 KiB free after DOS and the program
std::uint8_t* PcFarAlloc(std::uint32_t size);
void PcFarFree(void* block);
std::uint32_t PcFarFreeBytes();
void PcFarCopy(const void* source, void* destination, std::uint16_t count);

// The DOS screen is back: the display goes back to the user (the terminal
// leaves full-screen mode), so that standard output shows normally. Any later
// use of the display takes it over again.
void PcReleaseDisplay();

// Ends the program with that status: the display is given back and then
// standard output flushed, so what it holds shows in the user's terminal.
[[noreturn]] void PcExit(int status);

// The display's code page (850 unless set otherwise).
void PcSetCodePage(PcCodePageId codePage);
PcCodePageId PcCodePage();
