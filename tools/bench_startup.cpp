// Start-up time to a settled first screen, on a pseudo-terminal: the form
// program beside `dialog --form` with the same sixteen fields, in one run, so
// that both meet the same machine in the same state.
//   bench_startup <composer-form> [rounds]   (default 9 rounds)
// A screen counts as settled once the program has sent nothing for 300 ms;
// the time is from the start of the program to the last byte before that.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kQuietMs = 300;
constexpr int kGiveUpMs = 10'000;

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

// Starts the program on a fresh 80x25 pty and waits for its screen to settle.
Run Measure(const std::vector<std::string>& command, const std::filesystem::path& directory) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    const auto start = Clock::now();
    const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) {
        std::perror("bench_startup: forkpty");
        std::exit(2);
    }
    if (child == 0) {
        ::setenv("TERM", "xterm-256color", 1);
        ::setenv("LANG", "C.UTF-8", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (::chdir(directory.c_str()) != 0) ::_exit(126);
        std::vector<char*> argv;
        for (const auto& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    Run run;
    auto last = start;
    for (;;) {
        pollfd ready{master, POLLIN, 0};
        const int waited = ::poll(&ready, 1, run.bytes == 0 ? kGiveUpMs : kQuietMs);
        if (waited == 0) break;  // quiet: settled (or, with nothing sent at all, given up)
        if (waited < 0) continue;
        std::array<char, 8192> chunk{};
        const auto got = ::read(master, chunk.data(), chunk.size());
        if (got <= 0) break;  // the program ended
        run.bytes += got;
        last = Clock::now();
    }
    run.ms = std::chrono::duration<double, std::milli>(last - start).count();
    ::kill(child, SIGTERM);
    for (;;) {
        std::array<char, 8192> chunk{};
        if (::read(master, chunk.data(), chunk.size()) <= 0) break;
    }
    ::close(master);
    int status = 0;
    ::waitpid(child, &status, 0);
    return run;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_startup <composer-form> [rounds]\n");
        return 2;
    }
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
    const auto form = std::filesystem::absolute(argv[1]).string();
    const auto directory = std::filesystem::temp_directory_path() / ("bench_startup_" + std::to_string(::getpid()));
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
                std::fprintf(stderr, "bench_startup: %s showed nothing\n", program.name);
                std::filesystem::remove_all(directory);
                return 1;
            }
            program.ms.push_back(run.ms);
            program.bytes = run.bytes;
        }
    }
    std::filesystem::remove_all(directory);

    std::printf("Start-up to a settled first screen on an 80x25 pty, TERM=xterm-256color, %d rounds\n\n", rounds);
    std::printf("%-28s %10s %10s %10s %12s\n", "program", "median ms", "best ms", "worst ms", "first bytes");
    for (const auto& program : programs) {
        std::printf("%-28s %10.1f %10.1f %10.1f %12ld\n", program.name, Median(program.ms),
                    *std::min_element(program.ms.begin(), program.ms.end()),
                    *std::max_element(program.ms.begin(), program.ms.end()), program.bytes);
    }
    std::printf("\ncomposer-form / dialog: %.2f (median)\n", Median(programs[0].ms) / Median(programs[1].ms));
    return 0;
}
