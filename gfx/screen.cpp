/*
 * Switches between text and picture mode and copies whole pictures between the caller's blocks,
 * the drawing buffer and the screen. Entry and exit share GfxTextScreen: entry sets it when there
 * is text to save, and exit restores only if it is not null. The copies reach GfxBuffer through
 * DrawingBuffer, so entry or GfxSetBuffer must come first. Text drawing uses the same guard.
 */
#include <cstdio>
#include <cstring>

#include "gfx/gfx.h"
#include "gfx/internal.h"
#include "platform/pc.h"

std::uint8_t* GfxBuffer = nullptr;
std::uint8_t* GfxTextScreen = nullptr;
std::array<std::uint8_t, GFX_TEXT_SCREEN_SIZE> GfxSavedText{};

namespace gfx_detail {

void Stop(const char* operation, const char* problem) {
    std::printf("%s: %s\n", operation, problem);
    PcExit(1);
}

std::uint8_t* DrawingBuffer(const char* operation) {
    if (GfxBuffer == nullptr) Stop(operation, "no drawing buffer; call GfxEnterGraphics or GfxSetBuffer first");
    return GfxBuffer;
}

}  // namespace gfx_detail

using gfx_detail::DrawingBuffer;
using gfx_detail::Required;

namespace {

constexpr int kExtendedModeAbove = 50;
constexpr std::uint8_t kSequencerRegister = 6;
constexpr int kDisplayColour = 2;
constexpr int kDisplayMonochrome = 3;

// Whole pictures. A block may be the screen itself, or overlap it: memmove.
void CopyPicture(const std::uint8_t* source, std::uint8_t* destination) {
    if (source != destination) std::memmove(destination, source, GFX_PICTURE_SIZE);
}

}  // namespace

void GfxResetState() {
    GfxBuffer = nullptr;
    GfxTextScreen = nullptr;
    GfxSavedText.fill(0);
}

void GfxSetMode(std::int16_t mode) {
    const auto low = static_cast<std::uint8_t>(mode & 0xFF);
    // The test is on the signed 16-bit value, not on the low byte: 50 and -1 both take the
    // standard branch, 51 the extended one.
    if (mode > kExtendedModeAbove) {
        PcBiosSetExtendedMode(low);
        PcOutPort(PC_PORT_SEQUENCER_INDEX, kSequencerRegister);
    } else {
        PcBiosSetMode(low);
    }
}

void GfxWaitRetrace() {
    // Without this first loop, a call made late in a retrace would return at once, with little of
    // it left for the caller's copy.
    while ((PcInPort(PC_PORT_INPUT_STATUS) & PC_INPUT_STATUS_RETRACE) != 0) {
    }
    while ((PcInPort(PC_PORT_INPUT_STATUS) & PC_INPUT_STATUS_RETRACE) == 0) {
    }
}

void GfxEnterGraphics() {
    // Bits 4-5 become a number from 0 to 3: a word of 0x0020 gives 2, colour, and 0x0030 gives 3,
    // monochrome.
    switch ((PcEquipmentWord() >> 4) & 3) {
        case kDisplayColour: GfxTextScreen = PcTextMemory(PC_TEXT_SEGMENT_COLOR); break;
        case kDisplayMonochrome: {
            std::printf("%s", "\nOoops...");
            std::printf("%s", "\nSorry dude, to run this, ya need a COLOUR VGA card.");
            std::printf(
                "%s",
                "\nWould you like to try it anyway? \nYour system might crash as you continue execution ... [y-N] :");
            std::fflush(stdout);  // the question shows before the key is read
            const auto key = PcReadKey();
            if (key != 'Y' && key != 'y') PcExit(0);
            // A monochrome adapter has no colour text memory: then nothing is saved.
            GfxTextScreen = PcTextMemory(PC_TEXT_SEGMENT_COLOR);
            break;
        }
        // Clearing the pointer keeps a later exit from restoring text saved by an earlier entry.
        default: GfxTextScreen = nullptr; break;
    }
    // The save must precede the mode set, which can clear or overwrite the text memory.
    if (GfxTextScreen != nullptr) PcFarCopy(GfxTextScreen, GfxSavedText.data(), GFX_TEXT_SCREEN_SIZE);
    GfxSetMode(GFX_MODE_PICTURE);
    GfxBuffer = PcVideoMemory();
}

void GfxLeaveGraphics() {
    GfxSetMode(GFX_MODE_TEXT);
    // Mode 3 is set first because setting it clears the screen and would wipe the restored text.
    if (GfxTextScreen != nullptr) PcFarCopy(GfxSavedText.data(), GfxTextScreen, GFX_TEXT_SCREEN_SIZE);
    PcMoveCursor(1, 24);
}

void GfxSetBuffer(std::uint8_t* buffer) { GfxBuffer = buffer; }

void GfxShowBuffer() { CopyPicture(DrawingBuffer("GfxShowBuffer"), PcVideoMemory()); }

void GfxShowBufferSynced() {
    const auto* buffer = DrawingBuffer("GfxShowBufferSynced");
    GfxWaitRetrace();
    CopyPicture(buffer, PcVideoMemory());
}

void GfxPutScreen(const std::uint8_t* picture) {
    auto* buffer = DrawingBuffer("GfxPutScreen");
    CopyPicture(Required(picture, "GfxPutScreen", "no picture"), buffer);
}

void GfxPutScreenSynced(const std::uint8_t* picture) {
    auto* buffer = DrawingBuffer("GfxPutScreenSynced");
    // Checked before the wait, so that the copy follows the retrace directly.
    Required(picture, "GfxPutScreenSynced", "no picture");
    GfxWaitRetrace();
    CopyPicture(picture, buffer);
}
