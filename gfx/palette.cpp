#include <algorithm>
#include <optional>

#include "gfx/gfx.h"
#include "gfx/internal.h"
#include "platform/pc.h"

using gfx_detail::Required;

namespace {

constexpr int kFadeSteps = 64;
constexpr int kEntries = 256;

std::uint8_t Low(std::uint16_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

void SetRange(std::uint16_t first, std::uint16_t last, const GfxPalette& palette) {
    for (int k = Low(first); k <= Low(last); ++k) {
        const auto at = static_cast<std::size_t>(k) * 3;
        GfxSetColour(static_cast<std::uint16_t>(k), palette[at], palette[at + 1], palette[at + 2]);
    }
}

// The block entries that a cycle rotates: first to last, the entries it then
// programs. None when last is below first or is 0 or below: a span of no
// entries, or one that the caller got wrong, is not rotated.
struct Span {
    std::size_t first;
    std::size_t last;
};

std::optional<Span> RotatedSpan(std::uint16_t first, std::uint16_t last) {
    if (static_cast<std::int16_t>(last) <= 0 || Low(last) < Low(first)) return std::nullopt;
    return Span{Low(first), Low(last)};
}

// How a cycle moves the span's colours one entry along, over its bytes.
using Rotation = void (*)(std::uint8_t* begin, std::uint8_t* end);

void RotateUp(std::uint8_t* begin, std::uint8_t* end) {
    std::rotate(begin, end - 3, end);  // the highest entry's colour goes to the lowest
}

void RotateDown(std::uint8_t* begin, std::uint8_t* end) {
    std::rotate(begin, begin + 3, end);  // the lowest entry's colour goes to the highest
}

// A cycle: the rotation of the span, then the range programmed, then for the
// Synced forms the wait.
void Cycle(const char* operation, Rotation rotate, bool synced, std::uint16_t first, std::uint16_t last,
           GfxPalette* palette) {
    auto& block = *Required(palette, operation, "no palette");
    if (const auto span = RotatedSpan(first, last)) {
        rotate(block.data() + span->first * 3, block.data() + (span->last + 1) * 3);
    }
    SetRange(first, last, block);
    if (synced) GfxWaitRetrace();
}

}  // namespace

void GfxSetColour(std::uint16_t entry, std::uint16_t red, std::uint16_t green, std::uint16_t blue) {
    PcOutPort(PC_PORT_DAC_WRITE_INDEX, Low(entry));
    PcOutPort(PC_PORT_DAC_DATA, Low(red));
    PcOutPort(PC_PORT_DAC_DATA, Low(green));
    PcOutPort(PC_PORT_DAC_DATA, Low(blue));
}

void GfxSetPalette(const GfxPalette* palette) {
    SetRange(0, kEntries - 1, *Required(palette, "GfxSetPalette", "no palette"));
}

void GfxBlackPalette() {
    static constexpr GfxPalette kBlack{};
    PcBiosSetDacBlock(0, kEntries, kBlack.data());
}

void GfxFadePalette(std::int16_t direction, const GfxPalette* palette) {
    if (direction != 0 && direction != 1) return;
    const auto& target = *Required(palette, "GfxFadePalette", "no palette");
    GfxPalette working{};
    if (direction == 0) working = target;
    for (int step = 0; step < kFadeSteps; ++step) {
        for (std::size_t i = 0; i < working.size(); ++i) {
            if (direction == 1) {
                if (target[i] != 0 && working[i] < target[i]) ++working[i];
            } else if (working[i] != 0) {
                --working[i];
            }
        }
        GfxWaitRetrace();
        GfxSetPalette(&working);
    }
}

void GfxSetPaletteRange(std::uint16_t first, std::uint16_t last, const GfxPalette* palette) {
    SetRange(first, last, *Required(palette, "GfxSetPaletteRange", "no palette"));
}

void GfxSetPaletteRangeSynced(std::uint16_t first, std::uint16_t last, const GfxPalette* palette) {
    SetRange(first, last, *Required(palette, "GfxSetPaletteRangeSynced", "no palette"));
    GfxWaitRetrace();
}

void GfxCyclePaletteForward(std::uint16_t first, std::uint16_t last, GfxPalette* palette) {
    Cycle("GfxCyclePaletteForward", RotateUp, false, first, last, palette);
}

void GfxCyclePaletteForwardSynced(std::uint16_t first, std::uint16_t last, GfxPalette* palette) {
    Cycle("GfxCyclePaletteForwardSynced", RotateUp, true, first, last, palette);
}

void GfxCyclePaletteBackward(std::uint16_t first, std::uint16_t last, GfxPalette* palette) {
    Cycle("GfxCyclePaletteBackward", RotateDown, false, first, last, palette);
}

void GfxCyclePaletteBackwardSynced(std::uint16_t first, std::uint16_t last, GfxPalette* palette) {
    Cycle("GfxCyclePaletteBackwardSynced", RotateDown, true, first, last, palette);
}
