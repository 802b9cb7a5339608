// Ctrl-Z and fg as the signal unit handles them: what was taken over is
// given back before the stop and taken again after it, in reverse order;
// the continue is counted and wakes a poll; errno is as it was.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "platform/process_end.h"

namespace {

int g_report = -1;

void Note(char mark) {
    if (::write(g_report, &mark, 1) != 1) ::_exit(5);
}
void GiveBackFirst() { Note('a'); }
void TakeAgainFirst() { Note('A'); }
void GiveBackSecond() { Note('b'); }
void TakeAgainSecond() { Note('B'); }

TEST(Suspend, GivesBackTakesAgainInReverseCountsAndKeepsErrno) {
    int report[2] = {-1, -1};
    int wake[2] = {-1, -1};
    ASSERT_EQ(::pipe(report), 0);
    ASSERT_EQ(::pipe(wake), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // A group of its own, with its parent outside it: never an orphaned
        // group, whose stops the kernel would discard, however the tests run.
        ::setpgid(0, 0);
        ::close(report[0]);
        g_report = report[1];
        pc_detail::AddEmergencyRestore(GiveBackFirst, TakeAgainFirst);
        pc_detail::AddEmergencyRestore(GiveBackSecond, TakeAgainSecond);
        pc_detail::CatchSuspend();
        pc_detail::WakeOnResizeAndContinue(wake[1]);
        errno = EDOM;
        ::raise(SIGTSTP);  // the handler stops the process until it is continued
        const int after = errno;
        Note(after == EDOM ? 'e' : 'x');
        Note(pc_detail::ContinuesAfterStop() == 1 ? '1' : '0');
        char woken = 0;
        Note(::read(wake[0], &woken, 1) == 1 ? woken : '-');
        ::_exit(0);
    }
    ::close(report[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status)) << "status " << status;
    ::kill(child, SIGCONT);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    std::string marks;
    char mark = 0;
    while (::read(report[0], &mark, 1) == 1) marks += mark;
    ::close(report[0]);
    // Given back in order, taken again the other way round, errno kept, one
    // continue counted, and the wake says it was a continue.
    EXPECT_EQ(marks, "abBAe1c");
}

}  // namespace
