// The PC services that the libraries stand on: text memory, cursor, keyboard,
// speaker, far memory, the clock, and the VGA (video memory, DAC, retrace).
// The one hardware contract the libraries see. A program picks the backend
// under it with PcStart (pc_start.h); tests use the headless PC
// (pc_headless.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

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
// True once no key can come any more (a script or standard input has run
// out and every key of it has been read). Unlike the two calls above, it
// never ends the program.
bool PcKeysEnded();
// A character typed that the display's code page lacks (€ on code page
// 850) gives no key byte, and PcReadKey never sees it. A program that says
// what it did not take learns of each such character in its place among
// the keys: PcTakeUntypableKey is true, once, when one came before every
// key still waiting (it never waits); PcReadKeyOrUntypable waits as
// PcReadKey does and gives nothing for one.
bool PcTakeUntypableKey();
std::optional<std::uint8_t> PcReadKeyOrUntypable();
// A field is being edited (set on entry, cleared on exit): text pasted into
// the terminal is typed into it; at any other time a paste does nothing.
void PcSetTextEntry(bool editing);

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

// ---- The VGA: BIOS video services, registers and video memory ----

inline constexpr std::uint16_t PC_VIDEO_SEGMENT = 0xA000;
// The whole segment A000h is there, so that 16-bit offsets from A000:0000
// stay inside it; mode 19 shows its first 64000 bytes.
inline constexpr std::size_t PC_VIDEO_MEMORY_SIZE = 65536;
inline constexpr std::size_t PC_PICTURE_WIDTH = 320;
inline constexpr std::size_t PC_PICTURE_HEIGHT = 200;
inline constexpr std::size_t PC_PICTURE_SIZE = PC_PICTURE_WIDTH * PC_PICTURE_HEIGHT;
inline constexpr std::size_t PC_DAC_SIZE = 768;  // 256 entries of red, green, blue, 6 bits each

inline constexpr std::uint8_t PC_MODE_TEXT = 3;      // 80x25 colour text
inline constexpr std::uint8_t PC_MODE_PICTURE = 19;  // 320x200, 256 colours

inline constexpr std::uint16_t PC_PORT_SEQUENCER_INDEX = 0x3C4;
inline constexpr std::uint16_t PC_PORT_DAC_READ_INDEX = 0x3C7;
inline constexpr std::uint16_t PC_PORT_DAC_WRITE_INDEX = 0x3C8;
inline constexpr std::uint16_t PC_PORT_DAC_DATA = 0x3C9;
inline constexpr std::uint16_t PC_PORT_INPUT_STATUS = 0x3DA;
inline constexpr std::uint8_t PC_INPUT_STATUS_RETRACE = 0x08;  // bit 3: a vertical retrace is under way

// One frame of mode 19: 70.086 frames a second (about 14.27 ms), of which the
// vertical retrace takes the first two scan lines (about 64 us), as on the card.
inline constexpr std::uint64_t PC_FRAMES_PER_KILOSECOND = 70'086;
inline constexpr std::uint64_t PC_RETRACE_NS = 63'555;

// Video memory at A000:0000, PC_VIDEO_MEMORY_SIZE bytes. In mode 19 it is the
// picture, one byte per pixel (a DAC entry), 320 bytes a row, shown as it is
// written, every frame.
std::uint8_t* PcVideoMemory();

// INT 10h, AH = 00h. Offered: mode 3 (the text screen blank, cursor at the
// top left) and mode 19 (video memory cleared to 0, the DAC loaded with the
// BIOS's default colours, the picture shown). Another mode leaves the display
// as it was. Only the low byte of the number reaches the BIOS.
void PcBiosSetMode(std::uint8_t mode);
// INT 10h, AX = 6F05h, BL = mode: the extended mode set of a Video Seven
// BIOS. No extended mode is offered, so the display stays as it was.
void PcBiosSetExtendedMode(std::uint8_t mode);
// INT 10h, AX = 1012h: sets count DAC entries from first on, three bytes
// each (red, green, blue), each masked to 6 bits as the DAC takes it. Entries
// past 255 are not there and are left out.
void PcBiosSetDacBlock(std::uint16_t first, std::uint16_t count, const std::uint8_t* rgb);
// INT 10h, AH = 0Fh: the present video mode.
std::uint8_t PcBiosVideoMode();

// Port output and input. 0x3C8 sets the DAC write index; each third write to
// 0x3C9 completes an entry (red, green, blue, masked to 6 bits) and moves the
// index on. 0x3C7 sets the read index for reads of 0x3C9. 0x3C4 selects a
// sequencer register. Reading 0x3DA gives bit 3 while a retrace is under way.
// A program that waits for the retrace does not burn the processor: the
// second read in a row that finds the retrace off waits until it comes.
// Ports the emulated PC lacks ignore writes and read as FFh.
void PcOutPort(std::uint16_t port, std::uint8_t value);
std::uint8_t PcInPort(std::uint16_t port);
