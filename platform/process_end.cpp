#include "platform/process_end.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace pc_detail {
namespace {

constexpr int kInterruptStatus = 128 + SIGINT;

struct RestoreSlot {
    std::atomic<EmergencyRestore> restore{nullptr};
    std::atomic<EmergencyRestore> takeAgain{nullptr};
};
std::array<RestoreSlot, 4> g_restores{};

constexpr std::array<int, 5> kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
std::array<struct sigaction, kCrashSignals.size()> g_earlierCrashHandlers{};

std::atomic<SignalEndWork> g_signalEndWork{nullptr};
std::atomic<std::uint32_t> g_continues{0};
std::atomic<int> g_wakeFd{-1};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<std::uint32_t>::is_always_lock_free,
              "read and written in signal handlers");

void Wake(char why) {
    const int fd = g_wakeFd.load();
    // A full pipe already says that something came.
    if (fd >= 0 && ::write(fd, &why, 1) < 0) {
    }
}

void RunSignalEndWork(int signal) {
    // Once, even when a second signal comes while it runs.
    if (const auto work = g_signalEndWork.exchange(nullptr)) work(signal);
}

void OnEndingSignal(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    RunEmergencyRestores();
    RunSignalEndWork(signal);
    for (std::size_t i = 0; i < kCrashSignals.size(); ++i) {
        if (kCrashSignals[i] != signal) continue;
        const auto& earlier = g_earlierCrashHandlers[i];
        if ((earlier.sa_flags & SA_SIGINFO) != 0) {
            ::sigaction(signal, &earlier, nullptr);
            errno = savedErrno;
            earlier.sa_sigaction(signal, info, context);
            return;
        }
        if (earlier.sa_handler != SIG_DFL && earlier.sa_handler != SIG_IGN) {
            ::sigaction(signal, &earlier, nullptr);
            errno = savedErrno;
            earlier.sa_handler(signal);
            return;
        }
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);  // ends the program as the signal would have, once this handler returns
    errno = savedErrno;
}

// Ctrl-Z: everything given back while the program is stopped, and taken
// again when it continues.
void OnSuspend(int) {
    const int savedErrno = errno;
    RunEmergencyRestores();
    struct sigaction ours {};
    ::sigaction(SIGTSTP, nullptr, &ours);
    ::signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    ::kill(::getpid(), SIGTSTP);  // stops here until continued
    ::sigprocmask(SIG_BLOCK, &stop, nullptr);
    ::sigaction(SIGTSTP, &ours, nullptr);
    for (auto slot = g_restores.rbegin(); slot != g_restores.rend(); ++slot) {
        if (const auto takeAgain = slot->takeAgain.load()) takeAgain();
    }
    g_continues.fetch_add(1);
    Wake('c');
    errno = savedErrno;
}

void OnResize(int) {
    const int savedErrno = errno;
    Wake('r');
    errno = savedErrno;
}

class RealProcessEnd final : public ProcessEnd {
public:
    [[noreturn]] void Exit(int status) override { std::exit(status); }
    void Interrupt() override { InterruptProcess(); }
};

// The program's own choice of how to treat a signal stands.
bool LeftAsDefault(int signal) {
    struct sigaction current {};
    return ::sigaction(signal, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
           current.sa_handler == SIG_DFL;
}

}  // namespace

void AddEmergencyRestore(EmergencyRestore restore, EmergencyRestore takeAgain) {
    for (auto& slot : g_restores) {
        EmergencyRestore empty = nullptr;
        if (slot.restore.load() == restore) return;
        if (slot.restore.compare_exchange_strong(empty, restore)) {
            slot.takeAgain.store(takeAgain);
            return;
        }
    }
}

void RunEmergencyRestores() {
    for (auto& slot : g_restores) {
        if (const auto restore = slot.restore.load()) restore();
    }
}

void SetSignalEndWork(SignalEndWork work) {
    g_signalEndWork.store(work);
    if (work != nullptr) CatchEndingSignals();
}

void CatchEndingSignals() {
    static std::atomic<bool> installed{false};
    if (installed.exchange(true)) return;
    struct sigaction ours {};
    ours.sa_sigaction = OnEndingSignal;
    ours.sa_flags = SA_SIGINFO;
    sigemptyset(&ours.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        if (LeftAsDefault(signal)) ::sigaction(signal, &ours, nullptr);
    }
    for (std::size_t i = 0; i < kCrashSignals.size(); ++i) {
        auto& earlier = g_earlierCrashHandlers[i];
        if (::sigaction(kCrashSignals[i], nullptr, &earlier) != 0) continue;
        if ((earlier.sa_flags & SA_SIGINFO) == 0 && earlier.sa_handler == SIG_IGN) continue;
        ::sigaction(kCrashSignals[i], &ours, nullptr);
    }
}

void CatchSuspend() {
    static std::atomic<bool> installed{false};
    if (installed.exchange(true) || !LeftAsDefault(SIGTSTP)) return;
    struct sigaction suspend {};
    suspend.sa_handler = OnSuspend;
    suspend.sa_flags = SA_RESTART;
    sigemptyset(&suspend.sa_mask);
    ::sigaction(SIGTSTP, &suspend, nullptr);
}

std::uint32_t ContinuesAfterStop() { return g_continues.load(); }

void WakeOnResizeAndContinue(int fd) {
    g_wakeFd.store(fd);
    static std::atomic<bool> installed{false};
    if (fd < 0 || installed.exchange(true)) return;
    struct sigaction resize {};
    resize.sa_handler = OnResize;
    resize.sa_flags = SA_RESTART;
    sigemptyset(&resize.sa_mask);
    ::sigaction(SIGWINCH, &resize, nullptr);
}

void InterruptProcess() {
    struct sigaction current {};
    if (::sigaction(SIGINT, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
        current.sa_handler == SIG_IGN) {
        RunEmergencyRestores();
        RunSignalEndWork(SIGINT);
        ::_exit(kInterruptStatus);
    }
    // To the process, not this thread: whichever thread takes it, the
    // handler gives everything back and the default action ends the process.
    ::kill(::getpid(), SIGINT);
}

std::unique_ptr<ProcessEnd> MakeRealProcessEnd() { return std::make_unique<RealProcessEnd>(); }

}  // namespace pc_detail
