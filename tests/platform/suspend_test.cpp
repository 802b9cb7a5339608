// Ctrl-Z and fg as the signal unit handles them: what was taken over is
// given back before the stop and taken again after it, in reverse order;
// the continue is counted and wakes a poll; errno is as it was. And the
// teardown's order, as a table: whatever order the parts were registered
// in, the program's data goes first, then the pictures, then the text.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <ostream>
#include <string>
#include <vector>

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

// A part that notes its own mark, on its own state.
struct MarkingPart {
    char restoreMark;
    char takeAgainMark;
};
void RestorePart(void* self) { Note(static_cast<MarkingPart*>(self)->restoreMark); }
void TakePartAgain(void* self) { Note(static_cast<MarkingPart*>(self)->takeAgainMark); }
void GiveBackData() { Note('d'); }
void TakeDataAgain() { Note('D'); }

struct TeardownCase {
    std::string name;
    // The parts, in the order registered: t text, p picture, d the program's data.
    std::string registered;
    // What a stop and a continue note: the restores, then the take-agains.
    std::string expected;
};

void PrintTo(const TeardownCase& c, std::ostream* os) { *os << c.name; }

class Teardown : public ::testing::TestWithParam<TeardownCase> {};

TEST_P(Teardown, RunsInItsOrderWhateverTheOrderOfRegistration) {
    int report[2] = {-1, -1};
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::setpgid(0, 0);
        ::close(report[0]);
        g_report = report[1];
        std::vector<pc_detail::EmergencyRegistration> kept;
        // Two of each kind, each with its own state: no part sees another's.
        std::vector<MarkingPart> parts = {{'t', 'T'}, {'u', 'U'}, {'p', 'P'}, {'q', 'Q'}};
        int texts = 0, pictures = 0;
        for (const char kind : GetParam().registered) {
            if (kind == 'd') {
                pc_detail::AddEmergencyRestore(GiveBackData, TakeDataAgain);
                continue;
            }
            const bool text = kind == 't';
            auto& part = parts[static_cast<std::size_t>(text ? texts++ : 2 + pictures++)];
            kept.push_back(pc_detail::RegisterEmergencyPart(
                {text ? pc_detail::EndOrder::kText : pc_detail::EndOrder::kPicture, RestorePart, TakePartAgain, &part}));
        }
        // A part taken off the list runs no more.
        MarkingPart gone{'x', 'X'};
        pc_detail::RegisterEmergencyPart({pc_detail::EndOrder::kText, RestorePart, TakePartAgain, &gone}).Remove();
        pc_detail::CatchSuspend();
        ::raise(SIGTSTP);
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
    EXPECT_EQ(marks, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, Teardown,
    ::testing::Values(TeardownCase{"TextFirst", "tpd", "dptTPD"}, TeardownCase{"PictureFirst", "ptd", "dptTPD"},
                      TeardownCase{"DataLast", "tptpd", "dpqtuUTQPD"}, TeardownCase{"DataFirst", "dttpp", "dpqtuUTQPD"},
                      TeardownCase{"TextAlone", "t", "tT"}),
    [](const ::testing::TestParamInfo<TeardownCase>& param) { return param.param.name; });

}  // namespace
