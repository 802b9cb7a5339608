#include "platform/pc.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "platform/backend.h"
#include "platform/vga.h"

namespace pc_detail {
namespace {

constexpr std::uint16_t kStartupCursorShape = 0x0607;

struct PcState {
    std::array<std::uint8_t, PC_TEXT_MEMORY_SIZE> text{};
    // What the text memory held when the display was given back; a change
    // from it means the program draws again.
    std::array<std::uint8_t, PC_TEXT_MEMORY_SIZE> textAtRelease{};
    std::uint8_t cursorColumn = 0;
    std::uint8_t cursorRow = 0;
    std::uint16_t cursorShape = kStartupCursorShape;
    PcCursorPos consoleCursor{1, 1};
    std::uint16_t equipmentWord = EQUIPMENT_COLOUR_80X25;
    bool acquired = false;
    bool released = false;
    bool textEntry = false;
    PcCodePageId codePage = PcCodePageId::k850;
    std::uint32_t farBudget = PC_FAR_MEMORY_BUDGET;
    std::uint32_t farInUse = 0;
    std::map<const void*, std::pair<std::unique_ptr<std::uint8_t[]>, std::uint32_t>> farBlocks;

    PcState() { Blank(); }
    void Blank() {
        for (std::size_t i = 0; i < text.size(); i += 2) {
            text[i] = ' ';
            text[i + 1] = 0x07;
        }
    }
};

PcState& State() {
    static PcState state;
    return state;
}

void Acquire() {
    auto& s = State();
    if (!s.acquired) {
        ActiveBackend().Text().Acquire();
        s.acquired = true;
        s.released = false;
    }
}

// The display shows what is in text memory by every point at which the
// program can notice the screen: key poll or read, cursor call, delay.
void Sync() {
    auto& s = State();
    if (!s.acquired && s.released && s.text != s.textAtRelease) Acquire();
    if (s.acquired) ActiveBackend().Text().Present(CurrentView());
}

void GiveDisplayBack() {
    auto& s = State();
    if (!s.acquired) return;
    ActiveBackend().Text().Release();
    s.acquired = false;
}

}  // namespace

void ResetPc(std::uint16_t equipmentWord) {
    State() = PcState{};
    State().equipmentWord = equipmentWord;
}

ConsoleView CurrentView() {
    const auto& s = State();
    return ConsoleView{std::span<const std::uint8_t, PC_TEXT_MEMORY_SIZE>(s.text), s.cursorColumn, s.cursorRow,
                       s.cursorShape, s.codePage, ((s.equipmentWord >> 4) & 3) == 3};
}

void ShowPicture() {
    auto& backend = ActiveBackend();
    if (auto* picture = backend.Picture()) {
        picture->ShowPicture();
        return;
    }
    GiveDisplayBack();
    std::fflush(stdout);
    std::fprintf(stderr, "Cannot show the 320x200 picture: no window is available\n");
    backend.End().Exit(1);
}

void HidePicture() {
    if (auto* picture = ActiveBackend().Picture()) picture->HidePicture();
}

void SetEquipmentWord(std::uint16_t word) { State().equipmentWord = word; }
void SetFarFreeBytes(std::uint32_t bytes) { State().farBudget = State().farInUse + bytes; }
PcCursorPos ConsoleCursor() { return State().consoleCursor; }
bool DisplayTaken() { return State().acquired; }

}  // namespace pc_detail

using pc_detail::ActiveBackend;
using pc_detail::Publication;
using pc_detail::PublishMonitor;
using pc_detail::State;
using pc_detail::Sync;

std::uint8_t* PcTextMemory(std::uint16_t segment) {
    auto& s = State();
    const auto display = (s.equipmentWord >> 4) & 3;
    const bool present = (display == 2 && segment == PC_TEXT_SEGMENT_COLOR) ||
                         (display == 3 && segment == PC_TEXT_SEGMENT_MONO);
    if (!present) return nullptr;
    pc_detail::Acquire();
    return s.text.data();
}

std::uint16_t PcEquipmentWord() {
    PublishMonitor(Publication::kAtMostOncePerFrame);
    return State().equipmentWord;
}

void PcSetCursorPos(std::uint8_t column, std::uint8_t row) {
    auto& s = State();
    s.cursorColumn = column;
    s.cursorRow = row;
    Sync();
    PublishMonitor(Publication::kAtMostOncePerFrame);
}

void PcSetCursorType(std::uint16_t shape) {
    State().cursorShape = shape;
    Sync();
    PublishMonitor(Publication::kAtMostOncePerFrame);
}

std::uint16_t PcGetCursorType() {
    PublishMonitor(Publication::kAtMostOncePerFrame);
    return State().cursorShape;
}

void PcClearScreen() {
    auto& s = State();
    s.Blank();
    s.cursorColumn = 0;
    s.cursorRow = 0;
    s.consoleCursor = {1, 1};
    PublishMonitor(Publication::kAtMostOncePerFrame);
    if (s.released && !s.acquired) {
        s.textAtRelease = s.text;
        ActiveBackend().Text().ClearReleasedConsole();
        return;
    }
    Sync();
}

void PcMoveCursor(int x, int y) {
    auto& s = State();
    // The console clamps to the screen rather than wrapping.
    s.consoleCursor = {static_cast<std::uint8_t>(std::clamp(x, 1, 80)), static_cast<std::uint8_t>(std::clamp(y, 1, 25))};
    s.cursorColumn = static_cast<std::uint8_t>(s.consoleCursor.column - 1);
    s.cursorRow = static_cast<std::uint8_t>(s.consoleCursor.row - 1);
    Sync();
    PublishMonitor(Publication::kAtMostOncePerFrame);
}

int PcKeyAvailable() {
    auto& backend = ActiveBackend();
    backend.End().AtSafePoint();
    pc_detail::Acquire();
    Sync();
    PublishMonitor(Publication::kAtMostOncePerFrame);
    return backend.Keys().Poll() ? 1 : 0;
}

std::uint8_t PcReadKey() {
    auto& backend = ActiveBackend();
    backend.End().AtSafePoint();
    pc_detail::Acquire();
    Sync();
    PublishMonitor(Publication::kBeforeWaiting);
    return backend.Keys().Wait();
}

bool PcKeysEnded() { return ActiveBackend().Keys().Ended(); }

void PcSetTextEntry(bool editing) { pc_detail::State().textEntry = editing; }

namespace pc_detail {
bool TextEntryActive() { return State().textEntry; }
}  // namespace pc_detail

void PcToneOn(std::uint16_t hertz) {
    PublishMonitor(Publication::kAtMostOncePerFrame);
    ActiveBackend().Sound().ToneOn(hertz);
}

void PcToneOff() {
    PublishMonitor(Publication::kAtMostOncePerFrame);
    ActiveBackend().Sound().ToneOff();
}

void PcDelay(std::uint32_t milliseconds) {
    auto& backend = ActiveBackend();
    backend.End().AtSafePoint();
    Sync();
    PublishMonitor(Publication::kBeforeWaiting);
    auto& clock = backend.Time();
    clock.SleepUntilNs(clock.NowNs() + std::uint64_t{milliseconds} * 1'000'000);
}

std::uint64_t PcClockMs() { return ActiveBackend().Time().NowNs() / 1'000'000; }

std::uint8_t* PcFarAlloc(std::uint32_t size) {
    auto& s = State();
    if (size == 0 || size > s.farBudget - std::min(s.farInUse, s.farBudget)) return nullptr;
    auto block = std::make_unique<std::uint8_t[]>(size);
    auto* address = block.get();
    s.farBlocks.emplace(address, std::make_pair(std::move(block), size));
    s.farInUse += size;
    return address;
}

void PcFarFree(void* block) {
    auto& s = State();
    auto found = s.farBlocks.find(block);
    // Freeing what was never allocated is ignored, as DOS refused it.
    if (found == s.farBlocks.end()) return;
    s.farInUse -= found->second.second;
    s.farBlocks.erase(found);
}

std::uint32_t PcFarFreeBytes() {
    const auto& s = State();
    return s.farBudget > s.farInUse ? s.farBudget - s.farInUse : 0;
}

void PcFarCopy(const void* source, void* destination, std::uint16_t count) {
    if (count != 0) std::memmove(destination, source, count);
}

void PcReleaseDisplay() {
    auto& s = State();
    if (!s.acquired) return;
    ActiveBackend().Text().Present(pc_detail::CurrentView());
    pc_detail::GiveDisplayBack();
    s.released = true;
    s.textAtRelease = s.text;
}

void PcExit(int status) {
    // Give the display back before flushing, so what is still buffered shows
    // in the user's own terminal rather than on the screen being left.
    pc_detail::GiveDisplayBack();
    std::fflush(stdout);
    ActiveBackend().End().Exit(status);
    std::abort();  // a process end never returns
}

void PcSetCodePage(PcCodePageId codePage) {
    State().codePage = codePage;
    Sync();
    PublishMonitor(Publication::kAtMostOncePerFrame);
}

PcCodePageId PcCodePage() { return State().codePage; }
