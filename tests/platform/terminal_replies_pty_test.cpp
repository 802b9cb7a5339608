// The terminal's replies to the picture's query as a program meets them on
// a real pty: a reply that comes after the query gave up is typed as no key,
// and keys typed while the query waits reach the program in order, a
// Shift-Alt-P among them.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/support/pty_child.h"
#include "support/scratch_directory.h"

namespace {

const char* g_probe = nullptr;

const std::string kKittyOk = "\x1b_Gi=1900320;OK\x1b\\";

// The probe on a pty of its own, writing the key bytes it reads to a file.
class RepliesOnPty : public ::testing::Test {
protected:
    void SetUp() override {
        keysFile_ = scratch_.Path() / "keys";
        const std::string keys = keysFile_.string();
        child_ = pty_test::StartOnPty(
            pty_test::PtySize(80, 25),
            [keys] {
                ::setenv("TERM", "xterm-256color", 1);
                ::unsetenv("TMUX");
                ::setenv("CF_PICTURE", "terminal", 1);
                ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
                return pty_test::Exec({g_probe, "keys", keys}, "terminal_replies_pty_test");
            },
            "terminal_replies_pty_test");
        ASSERT_TRUE(child_.Started());
    }

    void TearDown() override {
        if (child_.Started()) pty_test::Reap(child_);
    }

    // Reads what the program writes until `mark` has come; false if it never does.
    bool ReadUntil(const std::string& mark) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (seen_.find(mark, from_) == std::string::npos) {
            if (std::chrono::steady_clock::now() > until) return false;
            pollfd in{child_.master, POLLIN, 0};
            if (::poll(&in, 1, 100) <= 0) continue;
            char chunk[4096];
            const auto got = ::read(child_.master, chunk, sizeof chunk);
            if (got <= 0) return false;
            seen_.append(chunk, static_cast<std::size_t>(got));
        }
        from_ = seen_.find(mark, from_) + mark.size();
        return true;
    }

    void Type(const std::string& bytes) { ASSERT_EQ(::write(child_.master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }

    // Types q, lets the program end, and gives the key bytes it read.
    std::string KeysRead() {
        Type("q");
        // Drained until the child has gone, so that it never blocks on
        // output; one that never ends (its q lost) is ended here.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            pollfd in{child_.master, POLLIN, 0};
            if (::poll(&in, 1, 100) > 0) {
                char chunk[4096];
                if (::read(child_.master, chunk, sizeof chunk) <= 0) break;
            }
            if (std::chrono::steady_clock::now() > until) {
                ADD_FAILURE() << "the program never ended: its q was not read";
                ::kill(child_.pid, SIGKILL);
                break;
            }
        }
        EXPECT_EQ(pty_test::ShellStatus(pty_test::Reap(child_)), 0);
        std::ifstream in(keysFile_);
        std::stringstream keys;
        std::string line;
        while (std::getline(in, line)) keys << line << ' ';
        return keys.str();
    }

    ScratchDirectory scratch_{"terminal-replies"};
    std::filesystem::path keysFile_;
    pty_test::PtyChild child_;
    std::string seen_;
    std::size_t from_ = 0;
};

TEST_F(RepliesOnPty, RepliesAfterTheQueryGaveUpAreNoKeys) {
    ASSERT_TRUE(ReadUntil("\x1b[c")) << "no query";
    // Unanswered, the query gives up and the picture is drawn in half blocks.
    ASSERT_TRUE(ReadUntil("\xE2\x96")) << "no picture";
    Type(kKittyOk + "\x1b[6;20;10t\x1b[4;500;800t\x1bP>|term(1.0)\x1b\\\x1b]11;rgb:0000/0000/0000\x07\x1b[?62;4c");
    EXPECT_EQ(KeysRead(), "71 ");
}

TEST_F(RepliesOnPty, KeysTypedDuringTheQueryAreKeptInOrder) {
    ASSERT_TRUE(ReadUntil("\x1b[c")) << "no query";
    // a, b, Shift-Alt-P and c typed while the replies come.
    Type("ab\x1bP" "c" + kKittyOk + "\x1b[6;20;10t\x1b[?62;4c");
    EXPECT_EQ(KeysRead(), "61 62 00 19 63 71 ");
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::fputs("usage: terminal_replies_pty_test <handover_probe>\n", stderr);
        return 2;
    }
    g_probe = argv[1];
    return RUN_ALL_TESTS();
}
