// A slow link between a terminal and a program: runs the command on a pty of
// its own and relays the bytes both ways, the terminal's (keys, and answers
// to queries) only after a delay, as over a slow connection. Whatever the
// program asked the terminal for then arrives after the program has gone.
//   slow_link <delay ms> <command> [arguments...]
// Ends with the command's status.
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "tools/support/pty_child.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Pending {
    Clock::time_point due;
    std::string bytes;
};

bool WriteAll(int fd, const char* bytes, std::size_t count) {
    while (count > 0) {
        const auto written = ::write(fd, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: slow_link <delay ms> <command> [arguments...]\n");
        return 2;
    }
    const auto delay = std::chrono::milliseconds(std::atoi(argv[1]));
    winsize size{};
    if (::ioctl(STDIN_FILENO, TIOCGWINSZ, &size) != 0) {
        size.ws_row = 25;
        size.ws_col = 80;
    }
    termios user{};
    const bool terminal = ::tcgetattr(STDIN_FILENO, &user) == 0;
    auto child = pty_test::StartOnPty(
        size, [&] { return pty_test::Exec(std::vector<std::string>(argv + 2, argv + argc), "slow_link"); }, "slow_link");
    if (!child.Started()) return 2;
    const int master = child.master;
    if (terminal) {
        termios raw = user;
        ::cfmakeraw(&raw);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    std::deque<Pending> toProgram;
    bool inputOpen = true;
    for (;;) {
        int timeout = -1;
        if (!toProgram.empty()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(toProgram.front().due - Clock::now());
            timeout = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
        std::array<pollfd, 2> ready{{{master, POLLIN, 0}, {inputOpen ? STDIN_FILENO : -1, POLLIN, 0}}};
        if (::poll(ready.data(), ready.size(), timeout) < 0 && errno != EINTR) break;
        while (!toProgram.empty() && toProgram.front().due <= Clock::now()) {
            WriteAll(master, toProgram.front().bytes.data(), toProgram.front().bytes.size());
            toProgram.pop_front();
        }
        std::array<char, 4096> chunk{};
        if ((ready[1].revents & (POLLIN | POLLHUP)) != 0) {
            const auto got = ::read(STDIN_FILENO, chunk.data(), chunk.size());
            if (got > 0) {
                toProgram.push_back({Clock::now() + delay, std::string(chunk.data(), static_cast<std::size_t>(got))});
            } else {
                inputOpen = false;
            }
        }
        if ((ready[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            const auto got = ::read(master, chunk.data(), chunk.size());
            if (got <= 0) break;  // EIO: everything on the pty has gone
            WriteAll(STDOUT_FILENO, chunk.data(), static_cast<std::size_t>(got));
        }
    }
    if (terminal) ::tcsetattr(STDIN_FILENO, TCSANOW, &user);
    return pty_test::ShellStatus(pty_test::Reap(child));
}
