/*
 * Supplies time in nanoseconds, either from the steady clock or from a counter that moves only on
 * a sleep or a port read.
 */
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace pc_detail {
namespace {

constexpr std::uint64_t kPortReadNs = 1'000;  // an ISA bus read takes about a microsecond

// Both RealClock methods count from this point, so a NowNs value plus a delay is a valid sleep
// target.
const auto kProcessStart = std::chrono::steady_clock::now();

class RealClock final : public Clock {
public:
    std::uint64_t NowNs() override {
        const auto since = std::chrono::steady_clock::now() - kProcessStart;
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
    }
    void SleepUntilNs(std::uint64_t ns) override {
        std::this_thread::sleep_until(kProcessStart + std::chrono::nanoseconds(ns));
    }
};

}  // namespace

std::unique_ptr<Clock> MakeRealClock() { return std::make_unique<RealClock>(); }

void VirtualClock::PortReadTakesTime() { AdvanceTo(nowNs_ + kPortReadNs); }

// Time never runs backwards: a target already reached changes nothing and skips the observer.
void VirtualClock::AdvanceTo(std::uint64_t ns) {
    if (ns <= nowNs_) return;
    const auto before = nowNs_;
    nowNs_ = ns;
    if (observer_) observer_(before, ns);
}

}  // namespace pc_detail
