#include "platform/backend.h"

#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/process_end.h"
#include "platform/vga.h"

namespace pc_detail {
namespace {

// What a backend without a display of its own has: nothing to show on.
class NoTextDisplay final : public TextDisplay {
public:
    void Acquire() override {}
    void Present(const ConsoleView&) override {}
    void Release() override {}
    void ClearReleasedConsole() override {}
};

class SilentSpeaker final : public Speaker {
public:
    void ToneOn(std::uint16_t) override {}
    void ToneOff() override {}
};

std::unique_ptr<Backend>& Slot() {
    static std::unique_ptr<Backend> backend;
    return backend;
}

template <typename T, typename Make>
std::unique_ptr<T> OrElse(std::unique_ptr<T> part, Make make) {
    return part ? std::move(part) : make();
}

}  // namespace

Backend::Backend(Parts parts)
    : text_(OrElse(std::move(parts.text), [] { return std::make_unique<NoTextDisplay>(); })),
      picture_(std::move(parts.picture)),
      clock_(OrElse(std::move(parts.clock), MakeRealClock)),
      end_(OrElse(std::move(parts.end), MakeRealProcessEnd)),
      keyboard_(std::move(parts.keys), std::move(parts.keyboard)),
      speaker_(OrElse(std::move(parts.speaker), [] { return std::make_unique<SilentSpeaker>(); })),
      equipmentWord_(parts.equipmentWord),
      headless_(std::move(parts.headless)) {}

Backend::~Backend() = default;

void InstallBackend(std::unique_ptr<Backend> backend) {
    auto& slot = Slot();
    if (slot && DisplayTaken()) slot->Text().Release();
    slot = std::move(backend);
    ResetPc(slot ? slot->EquipmentWord() : EQUIPMENT_COLOUR_80X25);
    ResetVga();
}

bool HasBackend() { return Slot() != nullptr; }

Backend& ActiveBackend() {
    auto& slot = Slot();
    if (!slot) {
        // A program chooses its backend (PcStart, pc_start.h) before it uses
        // the PC; none is made up behind its back.
        std::fputs("The PC platform has no backend: the program must call PcStart() first\n", stderr);
        std::exit(70);
    }
    return *slot;
}

std::uint64_t ClockNowNs() { return ActiveBackend().Time().NowNs(); }
void ClockSleepUntilNs(std::uint64_t ns) { ActiveBackend().Time().SleepUntilNs(ns); }
void PortReadTakesTime() { ActiveBackend().Time().PortReadTakesTime(); }

}  // namespace pc_detail
