// The clock devices: the machine's own, and a virtual one for tests on which
// a delay or a wait for the retrace takes no real time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/devices.h"

namespace pc_detail {

// Real time, counted from the start of the process.
std::unique_ptr<Clock> MakeRealClock();

class VirtualClock final : public Clock {
public:
    // Told each time the clock moves on, with the time before and after.
    using Observer = std::function<void(std::uint64_t beforeNs, std::uint64_t afterNs)>;

    std::uint64_t NowNs() override { return nowNs_; }
    void SleepUntilNs(std::uint64_t ns) override { AdvanceTo(ns); }
    void PortReadTakesTime() override;
    void Observe(Observer observer) { observer_ = std::move(observer); }

private:
    void AdvanceTo(std::uint64_t ns);

    std::uint64_t nowNs_ = 0;
    Observer observer_;
};

}  // namespace pc_detail
