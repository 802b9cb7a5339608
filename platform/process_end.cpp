#include "platform/process_end.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdlib>

namespace pc_detail {
namespace {

constexpr int kInterruptStatus = 128 + SIGINT;

std::array<std::atomic<EmergencyRestore>, 4> g_restores{};

constexpr std::array<int, 5> kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
std::array<struct sigaction, kCrashSignals.size()> g_earlierCrashHandlers{};

void OnEndingSignal(int signal, siginfo_t* info, void* context) {
    RunEmergencyRestores();
    for (std::size_t i = 0; i < kCrashSignals.size(); ++i) {
        if (kCrashSignals[i] != signal) continue;
        const auto& earlier = g_earlierCrashHandlers[i];
        if ((earlier.sa_flags & SA_SIGINFO) != 0) {
            ::sigaction(signal, &earlier, nullptr);
            earlier.sa_sigaction(signal, info, context);
            return;
        }
        if (earlier.sa_handler != SIG_DFL && earlier.sa_handler != SIG_IGN) {
            ::sigaction(signal, &earlier, nullptr);
            earlier.sa_handler(signal);
            return;
        }
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);  // ends the program as the signal would have, once this handler returns
}

class RealProcessEnd final : public ProcessEnd {
public:
    [[noreturn]] void Exit(int status) override { std::exit(status); }
    void Interrupt() override { InterruptProcess(); }
};

}  // namespace

void AddEmergencyRestore(EmergencyRestore restore) {
    for (auto& slot : g_restores) {
        EmergencyRestore empty = nullptr;
        if (slot.load() == restore) return;
        if (slot.compare_exchange_strong(empty, restore)) return;
    }
}

void RunEmergencyRestores() {
    for (auto& slot : g_restores) {
        if (const auto restore = slot.load()) restore();
    }
}

void CatchEndingSignals() {
    static std::atomic<bool> installed{false};
    if (installed.exchange(true)) return;
    struct sigaction ours {};
    ours.sa_sigaction = OnEndingSignal;
    ours.sa_flags = SA_SIGINFO;
    sigemptyset(&ours.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0) continue;
        if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
        ::sigaction(signal, &ours, nullptr);
    }
    for (std::size_t i = 0; i < kCrashSignals.size(); ++i) {
        auto& earlier = g_earlierCrashHandlers[i];
        if (::sigaction(kCrashSignals[i], nullptr, &earlier) != 0) continue;
        if ((earlier.sa_flags & SA_SIGINFO) == 0 && earlier.sa_handler == SIG_IGN) continue;
        ::sigaction(kCrashSignals[i], &ours, nullptr);
    }
}

void InterruptProcess() {
    struct sigaction current {};
    if (::sigaction(SIGINT, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
        current.sa_handler == SIG_IGN) {
        RunEmergencyRestores();
        ::_exit(kInterruptStatus);
    }
    // To the process, not this thread: whichever thread takes it, the
    // handler gives everything back and the default action ends the process.
    ::kill(::getpid(), SIGINT);
}

std::unique_ptr<ProcessEnd> MakeRealProcessEnd() { return std::make_unique<RealProcessEnd>(); }

}  // namespace pc_detail
