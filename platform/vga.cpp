#include "platform/vga.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>


namespace pc_detail {
namespace {

constexpr std::uint64_t kNsPerKilosecond = 1'000'000'000'000;

struct VgaState {
    std::uint8_t mode = PC_MODE_TEXT;
    std::array<std::uint8_t, PC_VIDEO_MEMORY_SIZE> memory{};
    DacColours dac{};
    std::uint8_t dacWriteIndex = 0;
    std::uint8_t dacWriteComponent = 0;
    std::array<std::uint8_t, 3> dacWriteLatch{};
    std::uint8_t dacReadIndex = 0;
    std::uint8_t dacReadComponent = 0;
    std::uint8_t sequencerIndex = 0;
    // The frame in which the last read of the input status found the retrace
    // off; a second such read in the same frame waits for the retrace.
    std::uint64_t offReadFrame = UINT64_MAX;
    // The same for reads that found the retrace on: a second waits for its end.
    std::uint64_t onReadFrame = UINT64_MAX;
    std::vector<PcBiosVideoCall> biosCalls;
};

constexpr std::size_t kBiosCallsKept = 512;

VgaState& Vga() {
    static VgaState state;
    return state;
}

void SetDacEntry(std::uint8_t entry, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    auto& dac = Vga().dac;
    const std::size_t at = std::size_t{entry} * 3;
    dac[at] = red & 0x3F;
    dac[at + 1] = green & 0x3F;
    dac[at + 2] = blue & 0x3F;
}

VgaRead ReadInputStatus(std::uint64_t now) {
    auto& vga = Vga();
    const std::uint64_t frame = FrameOf(now);
    if (InRetrace(now)) {
        vga.offReadFrame = UINT64_MAX;
        if (vga.onReadFrame != frame) {
            vga.onReadFrame = frame;
            return {PC_INPUT_STATUS_RETRACE | 0x01, std::nullopt};  // the display is blanked as well
        }
        // Polling for the retrace to end (to wait for the start of the
        // next): rather than spin through it, wait for its end.
        vga.onReadFrame = UINT64_MAX;
        vga.offReadFrame = frame;
        return {0, FrameStartNs(frame) + PC_RETRACE_NS};
    }
    vga.onReadFrame = UINT64_MAX;
    if (vga.offReadFrame != frame) {
        vga.offReadFrame = frame;
        return {0, std::nullopt};
    }
    // The program is polling for the retrace: rather than spin, wait for it.
    // The read then gives the retrace even if waking took longer than the
    // retrace itself lasts, so that no frame is missed.
    vga.offReadFrame = UINT64_MAX;
    return {PC_INPUT_STATUS_RETRACE | 0x01, FrameStartNs(frame + 1)};
}

}  // namespace

void LogVgaBiosCall(PcBiosVideoCall::Kind kind, std::uint16_t value) {
    auto& calls = Vga().biosCalls;
    if (calls.size() == kBiosCallsKept) calls.erase(calls.begin(), calls.begin() + kBiosCallsKept / 2);
    calls.push_back({kind, value});
}

std::span<const PcBiosVideoCall> VgaBiosCalls() { return Vga().biosCalls; }

std::uint64_t FrameOf(std::uint64_t ns) {
    // Split so that no product overflows 64 bits, even after centuries.
    return ns / kNsPerKilosecond * PC_FRAMES_PER_KILOSECOND +
           ns % kNsPerKilosecond * PC_FRAMES_PER_KILOSECOND / kNsPerKilosecond;
}

std::uint64_t FrameStartNs(std::uint64_t frame) {
    // The first instant at which FrameOf gives this frame.
    const std::uint64_t whole = frame / PC_FRAMES_PER_KILOSECOND * kNsPerKilosecond;
    const std::uint64_t part = frame % PC_FRAMES_PER_KILOSECOND * kNsPerKilosecond;
    return whole + (part + PC_FRAMES_PER_KILOSECOND - 1) / PC_FRAMES_PER_KILOSECOND;
}

bool InRetrace(std::uint64_t ns) { return ns - FrameStartNs(FrameOf(ns)) < PC_RETRACE_NS; }

std::span<const std::uint8_t, PC_PICTURE_SIZE> VgaPicture() {
    return std::span<const std::uint8_t, PC_PICTURE_SIZE>(Vga().memory.data(), PC_PICTURE_SIZE);
}

DacColours VgaDac() { return Vga().dac; }

std::uint8_t VgaMode() { return Vga().mode; }
std::uint8_t VgaSequencerIndex() { return Vga().sequencerIndex; }

void ResetVga() {
    auto& vga = Vga();
    vga.mode = PC_MODE_TEXT;
    vga.memory.fill(0);
    vga.dac.fill(0);
    vga.dacWriteIndex = vga.dacWriteComponent = vga.dacReadIndex = vga.dacReadComponent = 0;
    vga.dacWriteLatch = {};
    vga.sequencerIndex = 0;
    vga.offReadFrame = UINT64_MAX;
    vga.onReadFrame = UINT64_MAX;
    vga.biosCalls.clear();
    ResetPublishedFrames();
}

DacColours DefaultDac() {
    DacColours colours{};
    auto set = [&](std::size_t entry, int red, int green, int blue) {
        colours[entry * 3] = static_cast<std::uint8_t>(red);
        colours[entry * 3 + 1] = static_cast<std::uint8_t>(green);
        colours[entry * 3 + 2] = static_cast<std::uint8_t>(blue);
    };
    // The sixteen colours of the text modes.
    static constexpr std::array<std::array<int, 3>, 16> kSixteen = {{{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                                                   {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                                                   {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                                                   {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}}};
    for (std::size_t i = 0; i < kSixteen.size(); ++i) set(i, kSixteen[i][0], kSixteen[i][1], kSixteen[i][2]);
    // Sixteen greys.
    static constexpr std::array<int, 16> kGreys = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (std::size_t i = 0; i < kGreys.size(); ++i) set(16 + i, kGreys[i], kGreys[i], kGreys[i]);
    // Nine hue wheels of 24 steps (three brightnesses, three saturations each),
    // then eight blacks.
    static constexpr std::array<std::array<int, 5>, 9> kLevels = {{{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
                                                                  {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
                                                                  {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}}};
    std::size_t entry = 32;
    for (const auto& level : kLevels) {
        // Around the wheel: blue to red to green and back, in 24 steps.
        for (int step = 0; step < 24; ++step) {
            const int sector = step / 4;
            const int rise = level[static_cast<std::size_t>(step % 4)];
            const int fall = level[static_cast<std::size_t>(4 - step % 4)];
            const int high = level[4];
            const int low = level[0];
            int red = low, green = low, blue = low;
            switch (sector) {
                case 0: red = rise; blue = high; break;
                case 1: red = high; blue = fall; break;
                case 2: red = high; green = rise; break;
                case 3: red = fall; green = high; break;
                case 4: green = high; blue = rise; break;
                default: green = fall; blue = high; break;
            }
            set(entry++, red, green, blue);
        }
    }
    return colours;  // 248-255 stay black
}

}  // namespace pc_detail

namespace pc_detail {

void SetVgaMode(std::uint8_t mode) {
    auto& vga = Vga();
    if (mode == PC_MODE_PICTURE) {
        vga.memory.fill(0);
        vga.dac = DefaultDac();
    }
    vga.mode = mode;
}

void SetVgaDacEntries(std::uint16_t first, std::uint16_t count, const std::uint8_t* rgb) {
    if (rgb == nullptr) return;
    for (std::uint32_t i = 0; i < count && first + i < 256; ++i) {
        SetDacEntry(static_cast<std::uint8_t>(first + i), rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]);
    }
}

bool WriteVgaPort(std::uint16_t port, std::uint8_t value) {
    auto& vga = Vga();
    switch (port) {
        case PC_PORT_SEQUENCER_INDEX: vga.sequencerIndex = value; break;
        case PC_PORT_DAC_READ_INDEX:
            vga.dacReadIndex = value;
            vga.dacReadComponent = 0;
            break;
        case PC_PORT_DAC_WRITE_INDEX:
            vga.dacWriteIndex = value;
            vga.dacWriteComponent = 0;
            break;
        case PC_PORT_DAC_DATA:
            vga.dacWriteLatch[vga.dacWriteComponent] = value;
            if (++vga.dacWriteComponent == 3) {
                // The index wraps from 255 to 0, as the DAC's 8-bit counter does.
                SetDacEntry(vga.dacWriteIndex, vga.dacWriteLatch[0], vga.dacWriteLatch[1], vga.dacWriteLatch[2]);
                vga.dacWriteIndex = static_cast<std::uint8_t>(vga.dacWriteIndex + 1);
                vga.dacWriteComponent = 0;
                return true;
            }
            break;
        default: break;
    }
    return false;
}

VgaRead ReadVgaPort(std::uint16_t port, std::uint64_t nowNs) {
    auto& vga = Vga();
    switch (port) {
        case PC_PORT_INPUT_STATUS: return ReadInputStatus(nowNs);
        case PC_PORT_DAC_DATA: {
            const auto value = vga.dac[std::size_t{vga.dacReadIndex} * 3 + vga.dacReadComponent];
            if (++vga.dacReadComponent == 3) {
                vga.dacReadIndex = static_cast<std::uint8_t>(vga.dacReadIndex + 1);
                vga.dacReadComponent = 0;
            }
            return {value, std::nullopt};
        }
        case PC_PORT_SEQUENCER_INDEX: return {vga.sequencerIndex, std::nullopt};
        default: return {0xFF, std::nullopt};
    }
}

}  // namespace pc_detail

std::uint8_t* PcVideoMemory() { return pc_detail::Vga().memory.data(); }
