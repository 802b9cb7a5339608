// Placeholder until the terminal backend lands.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/backend.h"

namespace pc_detail {
namespace {
class TerminalBackend final : public Backend {
public:
    void Acquire() override {
        std::fputs("no terminal display in this build\n", stderr);
        std::exit(1);
    }
    void Present(const ConsoleView&) override {}
    void Release() override {}
    bool PollKey() override { return false; }
    std::uint8_t WaitKey() override { return 27; }
    void ToneOn(std::uint16_t) override {}
    void ToneOff() override {}
    void Delay(std::uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    std::uint64_t NowMs() override { return 0; }
    void ClearReleasedConsole() override {}
    [[noreturn]] void Exit(int status) override { std::exit(status); }
};
}  // namespace
std::unique_ptr<Backend> MakeTerminalBackend() { return std::make_unique<TerminalBackend>(); }
}  // namespace pc_detail
