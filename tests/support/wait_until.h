// Waiting in a test for a condition that another process or thread brings
// about, polled, with a bound so that a fault fails instead of hanging.
#pragma once

#include <chrono>
#include <thread>

namespace test_support {

// Polls `holds` every 50 ms until it returns true (then true) or `limit`
// has passed (then false, after one last look).
template <typename Condition>
bool WaitUntil(Condition holds, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (holds()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return holds();
}

}  // namespace test_support
