// Runs the form reader as built, in a directory of its own, and captures what
// it prints and how it ends. A run that does not end is killed and reported.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

// Starts the form reader with posix_spawn, its outputs on pipes, and collects what it prints.
// RunReader does a whole run in one call: it reads both pipes until they close or 20 seconds pass,
// then reaps the process and returns a ReaderRun. RunningReader keeps the process between calls:
// the constructor starts it, WaitFor gathers output through Gather until a condition holds, and
// End signals it and collects its exit status. Both poll the two pipes together, so a child that
// fills one while the other is quiet does not block.
struct ReaderRun {
    int status = -1;  // exit status, or -1 when killed or not started
    std::string out;
    std::string err;
    bool hung = false;
};

// With stdoutPath, standard output goes to that file (say /dev/full) instead;
// standard input comes from stdinPath.
inline ReaderRun RunReader(const std::string& directory, const std::vector<std::string>& arguments,
                           const std::string& stdoutPath = "", const std::string& stdinPath = "/dev/null") {
    ReaderRun run;
    std::array<int, 2> outPipe{}, errPipe{};
    if (::pipe2(outPipe.data(), O_CLOEXEC) != 0) return run;
    if (::pipe2(errPipe.data(), O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the order they are added, so relative stdoutPath and stdinPath are opened
    // from this directory, not from the test's own.
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    if (stdoutPath.empty()) {
        // The pipes are close-on-exec, but dup2 clears that flag on the copy. The child keeps only
        // descriptors 1 and 2, and the pipes reach their end when it exits.
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawn_file_actions_addopen(&actions, 0, stdinPath.c_str(), O_RDONLY, 0);

    std::vector<std::string> argv0 = {FORM_READER_PATH};
    argv0.insert(argv0.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of argv0, so argv0 must not change or go away before
    // the spawn.
    for (std::string& argument : argv0) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, FORM_READER_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (spawned != 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        return run;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::array<pollfd, 2> fds = {{{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}}};
    int open = 2;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The time left is cut to whole milliseconds, so less than one counts as none. When poll
        // times out it leaves no revents set, and the next pass ends here.
        if (left.count() <= 0) {
            run.hung = true;
            ::kill(pid, SIGKILL);
            break;
        }
        // A failed poll, such as one interrupted by a signal, goes back to the deadline check
        // instead of reading stale revents.
        if (::poll(fds.data(), fds.size(), static_cast<int>(left.count())) < 0) continue;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got > 0) {
                (i == 0 ? run.out : run.err).append(buffer, static_cast<std::size_t>(got));
            } else {
                ::close(fds[i].fd);
                // poll ignores negative descriptors, so the other pipe can still be waited on. The
                // value also tells the loop after this one not to close it again.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& fd : fds) {
        if (fd.fd >= 0) ::close(fd.fd);
    }
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    // A run killed at the deadline or ended by a signal keeps the status -1, so it cannot be taken
    // for an exit status, which is 0 to 255.
    if (!run.hung && WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
    return run;
}

// The reader left running (form-reader --watch): its output gathered while
// the test waits for what it needs, then ended by a signal.
class RunningReader {
public:
    RunningReader(const std::string& directory, const std::vector<std::string>& arguments) {
        std::array<int, 2> outPipe{}, errPipe{};
        if (::pipe2(outPipe.data(), O_CLOEXEC) != 0 || ::pipe2(errPipe.data(), O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
        posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        std::vector<std::string> argv0 = {FORM_READER_PATH};
        argv0.insert(argv0.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : argv0) argv.push_back(argument.data());
        argv.push_back(nullptr);
        // After a failure pid_ is set back to -1, which Started, End and the destructor take as no
        // process.
        if (::posix_spawn(&pid_, FORM_READER_PATH, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(outPipe[1]);
        ::close(errPipe[1]);
        out_ = outPipe[0];
        err_ = errPipe[0];
    }
    // The destructor kills the process and closes the pipes, so a copy would do both a second
    // time.
    RunningReader(const RunningReader&) = delete;
    RunningReader& operator=(const RunningReader&) = delete;
    ~RunningReader() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
        if (err_ >= 0) ::close(err_);
    }

    bool Started() const { return pid_ > 0; }

    // Gathers output until `holds(out, err)` is true or 20 s have passed.
    template <typename Condition>
    bool WaitFor(Condition holds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The condition is tried before any reading, so output gathered by an earlier call can
        // satisfy it at once.
        while (!holds(out, err)) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // At the deadline or once both pipes are closed, the condition gets a last look at
            // what has been gathered.
            if (left.count() <= 0 || !Gather(static_cast<int>(left.count()))) return holds(out, err);
        }
        return true;
    }

    // Sends the signal and waits for the end: the exit status, or -1 when it
    // did not end by itself within 20 s.
    int End(int signal) {
        if (pid_ <= 0) return -1;
        ::kill(pid_, signal);
        // The condition is never true, so this reads on until the pipes close or time runs out.
        // Reading also keeps the child from blocking on a full pipe while it ends.
        WaitFor([](const std::string&, const std::string&) { return false; });  // to the end of both pipes
        int wstatus = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (::waitpid(pid_, &wstatus, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) return -1;
            ::poll(nullptr, 0, 10);
        }
        // The process has been reaped and its number may be given to another, so the destructor
        // must not signal it.
        pid_ = -1;
        return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    }

    // Output piles up here from the start and is not cleared between waits, so a condition sees
    // the earlier text too.
    std::string out, err;

private:
    // Reads what has come within `milliseconds`; false once both pipes are closed.
    bool Gather(int milliseconds) {
        std::array<pollfd, 2> fds = {{{out_, POLLIN, 0}, {err_, POLLIN, 0}}};
        if (out_ < 0 && err_ < 0) return false;
        // A timeout or an interrupted poll also returns true: the pipes are still open, and
        // WaitFor decides by its own deadline whether to go on.
        if (::poll(fds.data(), fds.size(), milliseconds) <= 0) return true;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got > 0) {
                (i == 0 ? out : err).append(buffer, static_cast<std::size_t>(got));
            } else {
                ::close(fds[i].fd);
                (i == 0 ? out_ : err_) = -1;
            }
        }
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
};
