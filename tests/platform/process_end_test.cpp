// Ending the program from another thread (a window being closed) as Ctrl-C
// ends it: what was taken over is given back, and the status is 130.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "platform/pc_services.h"
#include "platform/pc_headless.h"
#include "platform/process_end.h"

namespace {

int g_restoreReport = -1;

void ReportRestore() {
    if (g_restoreReport >= 0) {
        const char mark = 'R';
        if (::write(g_restoreReport, &mark, 1) != 1) ::_exit(5);
    }
}

struct ChildEnd {
    int status;
    bool restored;
};

// Runs a child that catches the ending signals, has a restore, and is
// interrupted from a thread of its own; ignoreInterrupt as under nohup.
ChildEnd InterruptChild(bool ignoreInterrupt) {
    int report[2] = {-1, -1};
    EXPECT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        g_restoreReport = report[1];
        if (ignoreInterrupt) std::signal(SIGINT, SIG_IGN);
        pc_detail::CatchEndingSignals();
        pc_detail::AddEmergencyRestore(ReportRestore);
        const auto end = pc_detail::MakeRealProcessEnd();
        std::thread closer([&end] { end->Interrupt(); });
        closer.join();
        for (int i = 0; i < 100; ++i) ::usleep(50'000);
        ::_exit(0);  // not interrupted
    }
    ::close(report[1]);
    char mark = 0;
    const bool restored = ::read(report[0], &mark, 1) == 1 && mark == 'R';
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return {status, restored};
}

TEST(ProcessEnd, AnInterruptFromAnotherThreadEndsAsCtrlCDoes) {
    const auto end = InterruptChild(false);
    EXPECT_TRUE(end.restored);
    ASSERT_TRUE(WIFSIGNALED(end.status)) << end.status;
    EXPECT_EQ(WTERMSIG(end.status), SIGINT);  // the shell's status 130
}

TEST(ProcessEnd, AnInterruptEndsTheProgramEvenWhereCtrlCIsIgnored) {
    const auto end = InterruptChild(true);
    EXPECT_TRUE(end.restored);
    ASSERT_TRUE(WIFEXITED(end.status)) << end.status;
    EXPECT_EQ(WEXITSTATUS(end.status), 130);
}

// The program's own data (a draft of unsaved answers) is kept at a
// termination whatever the backend, a window alone included.
TEST(ProcessEnd, ProgramDataAloneIsKeptAtATermination) {
    int report[2] = {-1, -1};
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        g_restoreReport = report[1];
        pc_detail::AddEmergencyRestore(ReportRestore);
        ::kill(::getpid(), SIGTERM);
        for (int i = 0; i < 100; ++i) ::usleep(50'000);
        ::_exit(0);  // not ended
    }
    ::close(report[1]);
    char mark = 0;
    const bool restored = ::read(report[0], &mark, 1) == 1 && mark == 'R';
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(restored);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

TEST(ProcessEnd, HeadlessInterruptEndsAtTheNextKeyboardCall) {
    PcHeadlessStart();
    PcHeadlessFeedKeys("a");
    std::thread closer([] { pc_detail::ActiveBackend().End().Interrupt(); });
    closer.join();
    try {
        PcKeyAvailable();
        FAIL() << "the interrupt was not seen";
    } catch (const PcExitRequested& exit) {
        EXPECT_EQ(exit.status, 130);
    }
    EXPECT_EQ(PcReadKey(), 'a');  // once only
}

}  // namespace
