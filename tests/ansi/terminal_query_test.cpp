// Asking a terminal on a pty: the query as sent, the answer read whole
// however it comes, keys typed meanwhile kept, a terminal that never
// answers given up on at the limit, and the tty's modes as they were.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/terminal/picture_colours.h"
#include "platform/unique_fd.h"

namespace {

using pc_detail::AskTerminal;
using pc_detail::TerminalAsked;

struct Pty {
    UniqueFd master;
    UniqueFd slave;
};

Pty OpenPty() {
    Pty pty;
    pty.master = UniqueFd(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!pty.master.Valid() || ::grantpt(pty.master.Get()) != 0 || ::unlockpt(pty.master.Get()) != 0) return pty;
    pty.slave = UniqueFd(::open(::ptsname(pty.master.Get()), O_RDWR | O_NOCTTY | O_CLOEXEC));
    return pty;
}

// What the terminal side reads until it has n bytes (or ten seconds pass).
std::string ReadFrom(int fd, std::size_t n) {
    std::string got;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (got.size() < n && std::chrono::steady_clock::now() < until) {
        struct pollfd in {fd, POLLIN, 0};
        if (::poll(&in, 1, 100) <= 0) continue;
        char buffer[256];
        const ssize_t r = ::read(fd, buffer, sizeof buffer);
        if (r > 0) got.append(buffer, static_cast<std::size_t>(r));
    }
    return got;
}

TEST(TerminalQuery, AnswerInPiecesIsReadWholeAndKeysAreKept) {
    Pty pty = OpenPty();
    ASSERT_TRUE(pty.slave.Valid());
    struct termios before {};
    ASSERT_EQ(::tcgetattr(pty.slave.Get(), &before), 0);
    ASSERT_NE(before.c_lflag & ICANON, 0u);
    // As from a terminal of its own, wherever the test runs.
    ::unsetenv("TMUX");
    ::setenv("TERM", "xterm-256color", 1);
    const std::string query = pc_ansi::CapabilityQuery();
    std::string asked;
    std::thread terminal([&] {
        asked = ReadFrom(pty.master.Get(), query.size());
        const std::vector<std::string> pieces = {"\x1b_Gi=1900320;O", "K\x1b\\q\x1b[6;1", "7;9t\x1b[?62;", "4c"};
        for (const auto& piece : pieces) {
            WriteAll(pty.master.Get(), piece.data(), piece.size());
            std::this_thread::yield();
        }
    });
    const TerminalAsked got = AskTerminal(pty.slave.Get(), std::chrono::seconds(20));
    terminal.join();
    EXPECT_EQ(asked, query);
    EXPECT_TRUE(got.whole);
    EXPECT_TRUE(got.answers.kittyGraphics);
    EXPECT_TRUE(got.answers.sixel);
    EXPECT_EQ(got.answers.cellWidth, 9);
    EXPECT_EQ(got.answers.cellHeight, 17);
    EXPECT_EQ(got.other, "q");
    // The modes put back, and no reply echoed to the terminal: the first
    // byte it gets after the query is one written after the asking.
    struct termios after {};
    ASSERT_EQ(::tcgetattr(pty.slave.Get(), &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    WriteAll(pty.slave.Get(), "Z", 1);
    EXPECT_EQ(ReadFrom(pty.master.Get(), 1), "Z");
}

// tmux takes kitty's APC query for the pane's title: inside it, and in
// screen, the query asks no image.
TEST(TerminalQuery, InsideTmuxNoKittyQueryIsSent) {
    for (const auto& [tmux, term] : {std::pair<const char*, const char*>{"/tmp/tmux-0/default,1,0", "xterm-256color"},
                                     {nullptr, "screen-256color"}}) {
        Pty pty = OpenPty();
        ASSERT_TRUE(pty.slave.Valid());
        if (tmux != nullptr) ::setenv("TMUX", tmux, 1); else ::unsetenv("TMUX");
        ::setenv("TERM", term, 1);
        const std::string query = pc_ansi::CapabilityQuery(false);
        std::string asked;
        std::thread terminal([&] {
            asked = ReadFrom(pty.master.Get(), query.size());
            WriteAll(pty.master.Get(), "\x1b[?1;2c", 7);
        });
        const TerminalAsked got = AskTerminal(pty.slave.Get(), std::chrono::seconds(20));
        terminal.join();
        EXPECT_EQ(asked, query) << term;
        EXPECT_EQ(asked.find("\x1b_"), std::string::npos) << term;
        EXPECT_TRUE(got.whole) << term;
    }
    ::unsetenv("TMUX");
}

TEST(TerminalQuery, ATerminalThatNeverAnswersIsGivenUpOnAtTheLimit) {
    Pty pty = OpenPty();
    ASSERT_TRUE(pty.slave.Valid());
    const auto start = std::chrono::steady_clock::now();
    const TerminalAsked got = AskTerminal(pty.slave.Get(), std::chrono::milliseconds(150));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(got.whole);
    EXPECT_FALSE(got.answers.kittyGraphics);
    EXPECT_FALSE(got.answers.sixel);
    EXPECT_GE(took, std::chrono::milliseconds(150));
    EXPECT_LT(took, std::chrono::seconds(10));  // given up on, not hung
}

TEST(TerminalQuery, NoTerminalAtAll) {
    const UniqueFd null(::open("/dev/null", O_RDWR | O_CLOEXEC));
    const TerminalAsked got = AskTerminal(null.Get(), std::chrono::milliseconds(100));
    EXPECT_FALSE(got.whole);
    EXPECT_EQ(pc_ansi::ChoosePictureKind(got.answers), pc_ansi::PictureKind::kBlocks);
    const TerminalAsked closed = AskTerminal(-1, std::chrono::milliseconds(100));
    EXPECT_FALSE(closed.whole);
}

}  // namespace
