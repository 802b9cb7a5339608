// Frames handed over from the program's thread to whatever shows them (a
// window, the terminal's picture, a web canvas, the headless record).
//
// On the PC the CRT read video memory as the processor wrote it; in C++ a
// display thread reading memory that the program writes is a data race. So
// the program's thread publishes a copy of what the monitor shows at the
// points where it calls the platform, and displays read only published
// frames, each whole.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

#include "platform/codepage.h"
#include "platform/pc.h"

namespace pc_detail {

// A copy of the DAC: 256 entries of red, green, blue, 0-63.
using DacColours = std::array<std::uint8_t, PC_DAC_SIZE>;

// The text screen as the adapter shows it.
struct TextFrame {
    std::array<std::uint8_t, PC_TEXT_MEMORY_SIZE> cells{};  // character, attribute, 80 x 25
    std::uint8_t cursorColumn = 0;
    std::uint8_t cursorRow = 0;
    std::uint16_t cursorShape = 0x0607;  // start line * 256 + end line; bit 13 hides it
    PcCodePageId codePage = PcCodePageId::k850;
    bool monochrome = false;
    // Attribute bit 7 blinks the character (the adapter's default); when
    // false it gives the bright background colours instead.
    bool blink = true;
    bool operator==(const TextFrame&) const = default;
};

// Mode 19's picture: one DAC entry a pixel, 320 a row, and the DAC.
struct PictureFrame {
    std::array<std::uint8_t, PC_PICTURE_SIZE> pixels{};
    DacColours dac{};
    bool operator==(const PictureFrame&) const = default;
};

struct MonitorFrame {
    // Grows by one with every publication that changed what is shown; 0
    // before the first.
    std::uint64_t serial = 0;
    std::uint8_t mode = PC_MODE_TEXT;  // PC_MODE_TEXT or PC_MODE_PICTURE
    TextFrame text;                    // meaningful in mode 3
    PictureFrame picture;              // meaningful in mode 19
};

// Program thread: hands over a frame. Unchanged content keeps the serial
// (and wakes no display).
void PublishText(const TextFrame& text);
void PublishPicture(const PictureFrame& picture);

// Program thread, in mode 19: the text screen kept beside the picture, for
// the text display of a backend that shows the picture elsewhere (a
// window); no display of the picture is woken.
void KeepText(const TextFrame& text);
// The newest text screen handed over (in mode 19, the one kept beside the
// picture): what the text display presents.
TextFrame PublishedText();

// Display threads: the newest serial, cheaply.
std::uint64_t PublishedSerial();
// Copies the newest frame into `into` when its serial is past `seen`; false
// (and `into` untouched) when there is nothing newer.
bool TakePublishedFrame(std::uint64_t seen, MonitorFrame& into);
// Waits until a frame past `seen` is published or `until` passes; true when
// one is there. A display thread that has shown the newest frame waits here,
// and does nothing for a frame it has shown.
bool WaitForPublishedFrame(std::uint64_t seen, std::chrono::steady_clock::time_point until);
// The same, also ended by a WakeDisplays after the count `wakesSeen`
// (read with DisplayWakes before the waiter last looked at what it waits for).
bool WaitForPublishedFrame(std::uint64_t seen, std::chrono::steady_clock::time_point until, std::uint64_t wakesSeen);
// Wakes every display thread waiting above with no new frame: one is to
// stop, or to draw anew.
void WakeDisplays();
std::uint64_t DisplayWakes();

// Back to nothing published (a new backend, a test's fresh PC).
void ResetPublishedFrames();

}  // namespace pc_detail
