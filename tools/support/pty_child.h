// A child process on a pseudo-terminal of its own, for the tests and
// benchmarks that read a program's terminal output byte for byte.
#pragma once

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pty_test {

inline winsize PtySize(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    return size;
}

// The child's side and the parent's: its pid and the pty's master.
struct PtyChild {
    pid_t pid = -1;
    int master = -1;
    bool Started() const { return pid > 0; }
};

// Forks a child on a new pty of that size; in the child, `child` runs and
// what it returns is the child's exit status. When the fork fails, says so
// as `who` and gives a child that has not started.
inline PtyChild StartOnPty(const winsize& size, const std::function<int()>& child, const char* who) {
    PtyChild started;
    winsize wanted = size;
    started.pid = ::forkpty(&started.master, nullptr, nullptr, &wanted);
    if (started.pid < 0) {
        std::fprintf(stderr, "%s: forkpty: %s\n", who, std::strerror(errno));
        return {};
    }
    if (started.pid == 0) ::_exit(child());
    return started;
}

// Runs a command line in place of the calling process; 127 when it cannot
// (the status a shell gives a command it cannot run).
inline int Exec(const std::vector<std::string>& command, const char* who) {
    std::vector<char*> argv;
    for (const auto& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    std::fprintf(stderr, "%s: %s: %s\n", who, command.front().c_str(), std::strerror(errno));
    return 127;
}

// Hands each chunk that the child writes to `take` until the child has gone
// (the master reads EIO then) or `take` returns false.
inline void ReadUntilGone(int master, const std::function<bool(std::string_view)>& take) {
    char chunk[4096];
    for (;;) {
        const auto got = ::read(master, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;
        if (!take(std::string_view(chunk, static_cast<std::size_t>(got)))) return;
    }
}

// Closes the master and waits for the child; its wait status.
inline int Reap(PtyChild& child) {
    if (child.master >= 0) ::close(child.master);
    child.master = -1;
    int status = 0;
    if (child.pid > 0) {
        while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    child.pid = -1;
    return status;
}

// A wait status as a shell reports it: the exit code, or 128 + the signal.
inline int ShellStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

}  // namespace pty_test
