#include "platform/process_end.h"

#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace pc_detail {
namespace {

constexpr int kInterruptStatus = 128 + SIGINT;
constexpr std::array kOrders = {EndOrder::kProgramData, EndOrder::kPicture, EndOrder::kText, EndOrder::kShownAsLeft};

// A slot of the emergency list. Written by the program's threads while no
// signal runs over it, read by the handlers: every field atomic, the state
// stored last.
struct Slot {
    enum State : int { kEmpty, kClaimed, kReady };
    std::atomic<int> state{kEmpty};
    std::atomic<EndOrder> order{EndOrder::kText};
    std::atomic<void (*)(void*)> restore{nullptr};
    std::atomic<void (*)(void*)> takeAgain{nullptr};
    std::atomic<void*> self{nullptr};
    std::atomic<int> terminalFd{-1};
    // The program data's form: a plain function.
    std::atomic<EmergencyRestore> plainRestore{nullptr};
    std::atomic<EmergencyRestore> plainTakeAgain{nullptr};
};
std::array<Slot, 12> g_slots{};

constexpr std::array<int, 5> kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
std::array<struct sigaction, kCrashSignals.size()> g_earlierCrashHandlers{};

std::atomic<SignalEndWork> g_signalEndWork{nullptr};
std::atomic<std::uint32_t> g_continues{0};
std::atomic<int> g_wakeFd{-1};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<std::uint32_t>::is_always_lock_free &&
                  std::atomic<void*>::is_always_lock_free && std::atomic<EmergencyRestore>::is_always_lock_free,
              "read and written in signal handlers");

// The normal ends, and the process end, kept under a lock: never used by a
// signal handler.
std::mutex g_normalLock;
struct NormalSlot {
    NormalEnd end = nullptr;
    EndOrder order = EndOrder::kText;
};
std::array<NormalSlot, 8> g_normalEnds{};
ProcessEnd* g_processEnd = nullptr;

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

void RunRestore(Slot& slot) {
    if (const auto plain = slot.plainRestore.load()) plain();
    if (const auto restore = slot.restore.load()) restore(slot.self.load());
}

void RunTakeAgain(Slot& slot) {
    if (const auto plain = slot.plainTakeAgain.load()) plain();
    if (const auto takeAgain = slot.takeAgain.load()) takeAgain(slot.self.load());
}

int ClaimSlot() {
    for (std::size_t i = 0; i < g_slots.size(); ++i) {
        int empty = Slot::kEmpty;
        if (g_slots[i].state.compare_exchange_strong(empty, Slot::kClaimed)) return static_cast<int>(i);
    }
    return -1;
}

// Whether the program's process group is the foreground one of every
// terminal that a part takes again (a terminal that says nothing, hung up,
// counts as one).
bool InTerminalForeground() {
    const pid_t group = ::getpgrp();
    for (auto& slot : g_slots) {
        if (slot.state.load() != Slot::kReady) continue;
        const int fd = slot.terminalFd.load();
        if (fd < 0) continue;
        const pid_t foreground = ::tcgetpgrp(fd);
        if (foreground > 0 && foreground != group) return false;
    }
    return true;
}

// SIGTTOU blocked for as long as it lives: a terminal's modes set, or bytes
// written, from a group the shell moved to the background meanwhile do not
// stop the handler that sets them.
class TtouBlocked {
public:
    TtouBlocked() {
        sigset_t ttou;
        sigemptyset(&ttou);
        sigaddset(&ttou, SIGTTOU);
        ::pthread_sigmask(SIG_BLOCK, &ttou, &before_);
    }
    ~TtouBlocked() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    TtouBlocked(const TtouBlocked&) = delete;
    TtouBlocked& operator=(const TtouBlocked&) = delete;

private:
    sigset_t before_{};
};

void OnEndingSignal(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    {
        const TtouBlocked quiet;
        RunEmergencyRestores();
    }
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

// Stops the process with the default action of SIGTSTP, until continued.
// Another thread's handler may not run meanwhile: SIGTSTP stays blocked in
// the handler's own mask.
void StopHere() {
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
}

std::atomic<bool> g_takeAgainOwed{false};

// Every take-again, the last part's first, then the continue told.
void TakeEverythingAgain() {
    {
        const TtouBlocked quiet;
        for (auto order = kOrders.rbegin(); order != kOrders.rend(); ++order) {
            for (auto slot = g_slots.rbegin(); slot != g_slots.rend(); ++slot) {
                if (slot->state.load() == Slot::kReady && slot->order.load() == *order) RunTakeAgain(*slot);
            }
        }
    }
    g_continues.fetch_add(1);
    Wake('c');
}

// Ctrl-Z: everything given back while the program is stopped, and taken
// again when it continues where it can be seen.
void OnSuspend(int) {
    const int savedErrno = errno;
    {
        const TtouBlocked quiet;
        RunEmergencyRestores();
    }
    g_takeAgainOwed.store(true);
    StopHere();
    // Continued in the background (bg), the terminal is the shell's: taken
    // again once the program is in the foreground (TakeAgainIfOwed).
    if (InTerminalForeground() && g_takeAgainOwed.exchange(false)) TakeEverythingAgain();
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

// The one atexit hook.
void RunNormalEndsAtExit() { RunNormalEnds(); }

void HookExit() {
    static const bool hooked = [] { return std::atexit(RunNormalEndsAtExit) == 0; }();
    (void)hooked;
}

}  // namespace

EmergencyRegistration& EmergencyRegistration::operator=(EmergencyRegistration&& other) noexcept {
    if (this != &other) {
        Remove();
        slot_ = other.slot_;
        other.slot_ = -1;
    }
    return *this;
}

void EmergencyRegistration::Remove() {
    if (slot_ < 0) return;
    auto& slot = g_slots[static_cast<std::size_t>(slot_)];
    slot.state.store(Slot::kClaimed);
    slot.restore.store(nullptr);
    slot.takeAgain.store(nullptr);
    slot.self.store(nullptr);
    slot.terminalFd.store(-1);
    slot.state.store(Slot::kEmpty);
    slot_ = -1;
}

EmergencyRegistration RegisterEmergencyPart(const EmergencyPart& part) {
    const int at = ClaimSlot();
    if (at < 0) return EmergencyRegistration();
    auto& slot = g_slots[static_cast<std::size_t>(at)];
    slot.order.store(part.order);
    slot.restore.store(part.restore);
    slot.takeAgain.store(part.takeAgain);
    slot.self.store(part.self);
    slot.terminalFd.store(part.terminalFd);
    slot.plainRestore.store(nullptr);
    slot.plainTakeAgain.store(nullptr);
    slot.state.store(Slot::kReady);
    return EmergencyRegistration(at);
}

void AddEmergencyRestore(EmergencyRestore restore, EmergencyRestore takeAgain) {
    // Data to keep is kept whatever the backend: a window alone catches no
    // signal of its own.
    CatchEndingSignals();
    static std::mutex adding;
    const std::lock_guard hold(adding);
    for (auto& slot : g_slots) {
        if (slot.state.load() == Slot::kReady && slot.plainRestore.load() == restore) return;
    }
    const int at = ClaimSlot();
    if (at < 0) return;
    auto& slot = g_slots[static_cast<std::size_t>(at)];
    slot.order.store(EndOrder::kProgramData);
    slot.restore.store(nullptr);
    slot.takeAgain.store(nullptr);
    slot.self.store(nullptr);
    slot.terminalFd.store(-1);
    slot.plainRestore.store(restore);
    slot.plainTakeAgain.store(takeAgain);
    slot.state.store(Slot::kReady);
}

void RunEmergencyRestores() {
    for (const auto order : kOrders) {
        for (auto& slot : g_slots) {
            if (slot.state.load() == Slot::kReady && slot.order.load() == order) RunRestore(slot);
        }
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
        // A crash signal that was set to be ignored stays ignored.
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

void TakeAgainIfOwed() {
    if (!g_takeAgainOwed.load(std::memory_order_relaxed) || !InTerminalForeground()) return;
    // A stop meanwhile would give back what is half taken.
    sigset_t stop, before;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    ::pthread_sigmask(SIG_BLOCK, &stop, &before);
    if (g_takeAgainOwed.exchange(false)) TakeEverythingAgain();
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void WakeOnResizeAndContinue(int fd) {
    // Stored ahead of the install check, so a later call still changes the descriptor, and -1
    // stops the bytes while the handlers stay in place.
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

void AddNormalEnd(NormalEnd end, EndOrder order) {
    {
        const std::lock_guard hold(g_normalLock);
        for (auto& slot : g_normalEnds) {
            if (slot.end == end) return;
            if (slot.end == nullptr) {
                slot = {end, order};
                break;
            }
        }
    }
    HookExit();
}

void RunNormalEnds() {
    std::array<NormalSlot, g_normalEnds.size()> ends{};
    {
        const std::lock_guard hold(g_normalLock);
        ends = g_normalEnds;
    }
    for (const auto order : kOrders) {
        for (const auto& slot : ends) {
            if (slot.end != nullptr && slot.order == order) slot.end();
        }
    }
}

void SetProcessEnd(ProcessEnd* end) {
    const std::lock_guard hold(g_normalLock);
    g_processEnd = end;
}

void FatalStop(int status, std::string_view message) {
    std::fflush(stdout);
    RunNormalEnds();
    std::fflush(stdout);
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    ProcessEnd* end = nullptr;
    {
        const std::lock_guard hold(g_normalLock);
        end = g_processEnd;
    }
    if (end != nullptr) end->Exit(status);
    std::exit(status);
}

std::unique_ptr<ProcessEnd> MakeRealProcessEnd() { return std::make_unique<RealProcessEnd>(); }

}  // namespace pc_detail
