// The form program beside `dialog --form` with the same sixteen fields, on an
// 80x25 pseudo-terminal, in one run, so that both meet the same machine in the
// same state: the start-up time to a settled first screen, the processor time
// while each waits for a key, and the bytes each sends per typed character at
// every column of a field.
//   bench_form_terminal <composer-form> [rounds]   (default 9 start-up rounds)
// A screen counts as settled once the program has sent nothing for 300 ms;
// the start-up time is from the start of the program to the last byte before
// that.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/support/pty_child.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kQuietMs = 300;
constexpr int kGiveUpMs = 10'000;
constexpr int kIdleSeconds = 5;
constexpr int kTypedColumns = 30;   // within both programs' first field
constexpr int kKeyQuietMs = 80;     // a typed character's echo is over

struct Run {
    double ms = 0;
    long bytes = 0;
};

// The sixteen questions of the form, as dialog's form items: label, its
// row and column, the initial text, the field's row, column, width, length.
std::vector<std::string> DialogCommand() {
    static constexpr std::array<const char*, 16> kLabels = {
        "Alias",        "Real name",      "Age",          "Sound card",   "Favourite player", "Favourite tracker",
        "Module format", "Modules so far", "Per month",   "Groups",       "BBS",              "Voice number",
        "Country",      "Form from",      "Answer one",   "Answer two"};
    std::vector<std::string> args = {"dialog", "--form", "Composer application form", "25", "80", "16"};
    for (std::size_t i = 0; i < kLabels.size(); ++i) {
        const auto row = std::to_string(i + 1);
        for (const auto& item : {std::string(kLabels[i]), row, std::string("1"), std::string(), row, std::string("20"),
                                       std::string("40"), std::string("40")}) {
            args.push_back(item);
        }
    }
    return args;
}

// A program on a fresh 80x25 pty.
struct Session {
    pid_t child = -1;
    int master = -1;
    Clock::time_point start;
};

Session Start(const std::vector<std::string>& command, const std::filesystem::path& directory) {
    Session session;
    session.start = Clock::now();
    const auto child = pty_test::StartOnPty(
        pty_test::PtySize(80, 25),
        [&] {
            ::setenv("TERM", "xterm-256color", 1);
            ::setenv("LANG", "C.UTF-8", 1);
            ::setenv("SDL_AUDIODRIVER", "dummy", 1);
            if (::chdir(directory.c_str()) != 0) return 126;
            return pty_test::Exec(command, "bench_form_terminal");
        },
        "bench_form_terminal");
    if (!child.Started()) std::exit(2);
    session.child = child.pid;
    session.master = child.master;
    return session;
}

// Reads what the program sends until it has been quiet for quietMs (or, with
// nothing sent at all, for giveUpMs); the bytes, and when the last came.
Run Settle(const Session& session, Clock::time_point from, int quietMs, int giveUpMs) {
    Run run;
    auto last = from;
    for (;;) {
        pollfd ready{session.master, POLLIN, 0};
        const int waited = ::poll(&ready, 1, run.bytes == 0 ? giveUpMs : quietMs);
        if (waited == 0) break;
        if (waited < 0) continue;
        std::array<char, 8192> chunk{};
        const auto got = ::read(session.master, chunk.data(), chunk.size());
        if (got <= 0) break;  // the program ended
        run.bytes += got;
        last = Clock::now();
    }
    run.ms = std::chrono::duration<double, std::milli>(last - from).count();
    return run;
}

void Stop(Session& session) {
    ::kill(session.child, SIGTERM);
    for (;;) {
        std::array<char, 8192> chunk{};
        if (::read(session.master, chunk.data(), chunk.size()) <= 0) break;
    }
    ::close(session.master);
    int status = 0;
    ::waitpid(session.child, &status, 0);
}

// Starts the program and waits for its screen to settle.
Run Measure(const std::vector<std::string>& command, const std::filesystem::path& directory) {
    auto session = Start(command, directory);
    const auto run = Settle(session, session.start, kQuietMs, kGiveUpMs);
    Stop(session);
    return run;
}

// The processor time the process has had, in clock ticks (utime + stime).
long CpuTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long utime = 0;
    long stime = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14) utime = std::stol(field);
        if (index == 15) {
            stime = std::stol(field);
            break;
        }
    }
    return utime + stime;
}

struct Interaction {
    long idleTicks = -1;
    std::vector<long> typed;  // bytes sent for the character typed at each column
};

// The program waiting for a key, then typing into its first field.
Interaction Interact(const std::vector<std::string>& command, const std::filesystem::path& directory,
                     std::string_view openField) {
    auto session = Start(command, directory);
    Settle(session, session.start, kQuietMs, kGiveUpMs);
    Interaction result;
    const long before = CpuTicks(session.child);
    ::sleep(kIdleSeconds);
    const long after = CpuTicks(session.child);
    if (before >= 0 && after >= 0) result.idleTicks = after - before;
    if (!openField.empty()) {
        if (::write(session.master, openField.data(), openField.size()) < 0) std::exit(2);
        Settle(session, Clock::now(), kQuietMs, 1000);
    }
    for (int column = 0; column < kTypedColumns; ++column) {
        const char key = static_cast<char>('a' + column % 26);
        if (::write(session.master, &key, 1) != 1) std::exit(2);
        result.typed.push_back(Settle(session, Clock::now(), kKeyQuietMs, 1000).bytes);
    }
    Stop(session);
    return result;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_form_terminal <composer-form> [rounds]\n");
        return 2;
    }
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
    const auto form = std::filesystem::absolute(argv[1]).string();
    const auto directory = std::filesystem::temp_directory_path() / ("bench_form_terminal_" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory);

    struct Program {
        const char* name;
        std::vector<std::string> command;
        std::vector<double> ms;
        long bytes = 0;
    };
    std::vector<Program> programs = {{"composer-form", {form}, {}, 0}, {"dialog --form (16 fields)", DialogCommand(), {}, 0}};
    // Taken in turns, so that a busy moment of the machine falls on both.
    for (int round = 0; round < rounds; ++round) {
        for (auto& program : programs) {
            const auto run = Measure(program.command, directory);
            if (run.bytes == 0) {
                std::fprintf(stderr, "bench_form_terminal: %s showed nothing\n", program.name);
                std::filesystem::remove_all(directory);
                return 1;
            }
            program.ms.push_back(run.ms);
            program.bytes = run.bytes;
        }
    }
    // Enter opens the form's first answer; dialog's first field is open already.
    const auto form_ = Interact(programs[0].command, directory, "\r");
    const auto dialog = Interact(programs[1].command, directory, "");
    std::filesystem::remove_all(directory);

    std::printf("The form beside dialog --form (16 fields) on an 80x25 pty, TERM=xterm-256color\n\n");
    std::printf("Start-up to a settled first screen, %d rounds\n", rounds);
    std::printf("%-28s %10s %10s %10s %12s\n", "program", "median ms", "best ms", "worst ms", "first bytes");
    for (const auto& program : programs) {
        std::printf("%-28s %10.1f %10.1f %10.1f %12ld\n", program.name, Median(program.ms),
                    *std::min_element(program.ms.begin(), program.ms.end()),
                    *std::max_element(program.ms.begin(), program.ms.end()), program.bytes);
    }
    std::printf("composer-form / dialog: %.2f (median)\n", Median(programs[0].ms) / Median(programs[1].ms));

    std::printf("\nWaiting for a key for %d s: composer-form %ld CPU ticks, dialog %ld CPU ticks (%ld ticks a second)\n",
                kIdleSeconds, form_.idleTicks, dialog.idleTicks, ::sysconf(_SC_CLK_TCK));

    std::printf("\nBytes sent per typed character, by column of the field\n%-8s %14s %8s\n", "column", "composer-form",
                "dialog");
    for (int column = 0; column < kTypedColumns; ++column) {
        std::printf("%-8d %14ld %8ld\n", column + 1, form_.typed[static_cast<std::size_t>(column)],
                    dialog.typed[static_cast<std::size_t>(column)]);
    }
    const auto summary = [](const std::vector<long>& bytes) {
        const auto [least, most] = std::minmax_element(bytes.begin(), bytes.end());
        double sum = 0;
        for (const auto b : bytes) sum += static_cast<double>(b);
        return std::array<double, 3>{static_cast<double>(*least), sum / static_cast<double>(bytes.size()),
                                     static_cast<double>(*most)};
    };
    const auto ours = summary(form_.typed);
    const auto theirs = summary(dialog.typed);
    std::printf("%-8s %14s %8s\n", "", "least/mean/most", "");
    std::printf("%-8s %5.0f/%4.1f/%3.0f %4.0f/%4.1f/%3.0f\n", "summary", ours[0], ours[1], ours[2], theirs[0], theirs[1],
                theirs[2]);
    return 0;
}
