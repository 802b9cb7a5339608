// The terminal picture ended by a signal while the terminal is slow to
// take its bytes (its output buffer full, a frame cut off): the frame is
// cancelled and the cursor shown before the terminal is given back.
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tools/support/pty_child.h"
#include "support/wait_until.h"

namespace {

const char* g_probe = nullptr;

// Whether the pty's buffer towards the master is full: its slave takes no
// byte more.
bool SlaveFull(int slave) {
    pollfd out{slave, POLLOUT, 0};
    return ::poll(&out, 1, 0) == 0;
}

// Whether the process's main thread, which takes the signal, waits to
// write: in a write, or in the handler's poll for one (one descriptor, for
// up to 2 s), as /proc shows the call (its number, then its arguments).
// Not in the handler's naps while the picture's thread ends a write (a poll
// of no descriptor): the terminal read then could still take all the frame.
bool WaitsToWrite(pid_t pid) {
    std::ifstream call("/proc/" + std::to_string(pid) + "/syscall");
    std::string number;
    if (!(call >> number)) return true;
    if (number == std::to_string(SYS_write)) return true;
    if (number != std::to_string(SYS_poll)) return false;
    std::string descriptors, count, timeout;
    call >> descriptors >> count >> timeout;
    return std::stoull(count, nullptr, 16) == 1 && std::stoull(timeout, nullptr, 16) == 2000;
}

// Whether a signal sent to the process still waits to be taken: until it
// is, the main thread may wait in a poll of its own (a key, the retrace),
// which is not the handler's write.
bool SignalPending(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const unsigned long long bit = 1ULL << (signal - 1);
    while (std::getline(status, line)) {
        if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) {
            if ((std::stoull(line.substr(7), nullptr, 16) & bit) != 0) return true;
        }
    }
    return false;
}

// Whether the process has ended (it is not reaped here: the test waits
// for it later). An ended one still shows its last signal as pending.
bool Ended(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

TEST(PictureEndOnPty, ASignalWithTheTerminalBehindCancelsTheFrameAndShowsTheCursor) {
    auto child = pty_test::StartOnPty(
        pty_test::PtySize(200, 100),
        [] {
            ::setenv("TERM", "xterm-256color", 1);
            ::setenv("CF_PICTURE", "terminal", 1);
            ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
            // Frames larger than the pty holds: the one cut off is never whole.
            return pty_test::Exec({g_probe, "noise"}, "picture_end_pty_test");
        },
        "picture_end_pty_test");
    ASSERT_TRUE(child.Started());
    const char* slaveName = ::ptsname(child.master);
    ASSERT_NE(slaveName, nullptr);
    const int slave = ::open(slaveName, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(slave, 0);

    // Read until the picture has begun (its first block character: the text
    // screen drawn before it hides the cursor too), then no more, until the
    // pty is full.
    std::string seen;
    const std::string pictureStart = "\xE2\x96";
    pty_test::ReadUntilGone(child.master, [&](std::string_view chunk) {
        seen.append(chunk);
        return seen.find(pictureStart) == std::string::npos;
    });
    ASSERT_NE(seen.find(pictureStart), std::string::npos);
    ASSERT_TRUE(test_support::WaitUntil([&] { return SlaveFull(slave); })) << "the pty never filled";

    // The slave held open here too, so that no byte the child wrote is lost
    // when it ends: read until it has gone and nothing more comes.
    ::kill(child.pid, SIGTERM);
    // Nothing read until the handler waits to write: its first bytes meet
    // a full terminal.
    ASSERT_TRUE(test_support::WaitUntil([&] {
        return Ended(child.pid) || (!SignalPending(child.pid, SIGTERM) && WaitsToWrite(child.pid));
    })) << "the handler never wrote";
    std::string after;
    int status = 0;
    bool gone = false;
    for (;;) {
        pollfd in{child.master, POLLIN, 0};
        if (::poll(&in, 1, gone ? 0 : 100) > 0) {
            char chunk[4096];
            const auto got = ::read(child.master, chunk, sizeof chunk);
            if (got > 0) {
                after.append(chunk, static_cast<std::size_t>(got));
                continue;
            }
        }
        if (gone) break;
        gone = ::waitpid(child.pid, &status, WNOHANG) == child.pid;
    }
    ::close(slave);
    child.pid = -1;
    pty_test::Reap(child);
    EXPECT_EQ(pty_test::ShellStatus(status), 128 + SIGTERM);
    const auto cancel = after.rfind('\x18');
    ASSERT_NE(cancel, std::string::npos) << "the cut-off frame was not cancelled; " << after.size()
                                         << " bytes came after the signal, ending: "
                                         << ::testing::PrintToString(after.substr(after.size() - std::min<std::size_t>(after.size(), 120)));
    const auto shown = after.find("\x1b[?25h", cancel);
    EXPECT_NE(shown, std::string::npos) << "the cursor not shown after the cut-off frame";
    const auto leave = after.find("\x1b[?1049l", cancel);
    EXPECT_NE(leave, std::string::npos) << "the alternate screen not left after the cut-off frame";
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::fputs("usage: picture_end_pty_test <handover_probe>\n", stderr);
        return 2;
    }
    g_probe = argv[1];
    return RUN_ALL_TESTS();
}
