// Measures the terminal backend against a pseudo-terminal: the bytes each
// kind of screen change sends, the processor time of an idle keyboard-polling
// loop, and how soon a lone Escape arrives.
//   bench_terminal [TERM]   (default xterm-256color)
// BENCH_DUMP=1 copies the bytes the terminal gets to standard error.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "platform/pc_start.h"
#include "tools/support/form_screen.h"
#include "tools/support/pty_child.h"

namespace {

using Clock = std::chrono::steady_clock;

// Must stay well below the 10 seconds that Parent::Next waits, since the child reports nothing
// while the idle loop runs.
constexpr double kIdleSeconds = 3.0;
// Child and parent both loop this many times, one Go for one Wait; different counts would put the
// two sides out of step. An odd number gives the median a true middle.
constexpr int kEscapeRounds = 7;

// Joins the two parts into one figure: 1 second and 250000 microseconds become 1.25.
double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// ---- the program under measurement, in the child on the pty ----

struct Child {
    int report;  // to the parent: one line per finished step
    int go;      // from the parent: one byte per step to start
    std::uint8_t* text = nullptr;

    void Say(const std::string& line) const {
        // The newline is what Parent::Next splits on, so a line must not contain one of its own.
        const auto message = line + "\n";
        if (::write(report, message.data(), message.size()) < 0) std::_Exit(3);
    }
    void Wait() const {
        char byte = 0;
        // Blocks until the parent's Go. If the parent has gone, the read meets the end of the pipe
        // and the child leaves too, instead of waiting for ever.
        if (::read(go, &byte, 1) != 1) std::_Exit(3);
    }
    void Put(int column, int row, const char* bytes, std::uint8_t attribute) const {
        // Stops at the terminating zero or at the right edge, whichever comes first; the row is
        // the caller's duty.
        for (std::size_t i = 0; bytes[i] != '\0' && column + static_cast<int>(i) < 80; ++i) {
            const auto at = static_cast<std::size_t>((row * 80 + column) * 2) + i * 2;
            text[at] = static_cast<std::uint8_t>(bytes[i]);
            text[at + 1] = attribute;
        }
    }
};

// A form-like screen: a double frame, sixteen labelled answer fields.
void DrawForm(const Child& c, char fill) {
    DrawFormScreen([&](int column, int row, const std::string& bytes, std::uint8_t attribute) {
        c.Put(column, row, bytes.c_str(), attribute);
    }, fill, {0x1B, 0x1B, 0x70});
}

[[noreturn]] void RunChild(int report, int go) {
    Child c{report, go};
    PcStart();
    // Bits 4 and 5 of the equipment word choose the text segment: 0x30 gives 3 and the mono one,
    // 0x20 gives 2 and the colour one.
    c.text = PcTextMemory(((PcEquipmentWord() >> 4) & 3) == 3 ? PC_TEXT_SEGMENT_MONO : PC_TEXT_SEGMENT_COLOR);
    if (c.text == nullptr) std::_Exit(3);
    PcSetCursorType(0x2000);

    c.Wait();
    DrawForm(c, ' ');
    // Drawing only stores bytes in memory. This call into the platform layer comes before the
    // report, so that the step's output belongs to the step.
    PcKeyAvailable();
    // A step line is "step ", a name, a bar and the number of changed cells. The parent cuts it by
    // position and at the first bar, so a name must not contain one.
    c.Say("step first full screen, with the takeover|2000");

    c.Wait();
    // Idle polls wait longer each time (up to a quarter of a second): a few suffice.
    for (int i = 0; i < 10; ++i) PcKeyAvailable();
    c.Say("step 10 polls with nothing changed|0");

    c.Wait();
    c.Put(34, 9, "Hello world!", 0x70);
    PcKeyAvailable();
    c.Say("step one short line (12 cells)|12");

    c.Wait();
    // The highlight moves from one label to the next: both change colour.
    for (int column = 3; column < 33; ++column) c.text[(9 * 80 + column) * 2 + 1] = 0x1B;
    // Columns 3 to 32 are 30 cells, and with the row above that makes the 60 reported. Only
    // attributes change.
    for (int column = 3; column < 33; ++column) c.text[(10 * 80 + column) * 2 + 1] = 0x4F;
    PcKeyAvailable();
    c.Say("step highlight moved one field (60 cells)|60");

    c.Wait();
    PcSetCursorType(0x0D0E);
    PcSetCursorPos(34, 10);
    // Zero cells makes the parent print dashes in place of bytes per cell.
    c.Say("step cursor shown as an underline|0");

    std::string typed = "Composer";
    c.Wait();
    for (std::size_t i = 0; i < typed.size(); ++i) {
        c.text[(10 * 80 + 34 + static_cast<int>(i)) * 2] = static_cast<std::uint8_t>(typed[i]);
        // The cursor follows each letter at once: the eighth goes to column 41 and leaves the
        // cursor at 42.
        PcSetCursorPos(static_cast<std::uint8_t>(35 + i), 10);
    }
    c.Say("step 8 typed characters, the cursor following|8");

    c.Wait();
    DrawForm(c, '\xB1');
    PcKeyAvailable();
    c.Say("step full screen repainted (720 cells differ)|720");

    // Seven step lines have been reported by now, the number the parent's table loop expects; a
    // step added or removed above needs that loop changed too.
    c.Wait();
    rusage before{};
    rusage after{};
    ::getrusage(RUSAGE_SELF, &before);
    const auto start = Clock::now();
    long polls = 0;
    while (std::chrono::duration<double>(Clock::now() - start).count() < kIdleSeconds) {
        PcKeyAvailable();
        ++polls;
    }
    ::getrusage(RUSAGE_SELF, &after);
    // Measured again after the loop, because the last poll can run past the limit and its time
    // belongs in the divisor.
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    // User and system time are added, so the cost of system calls made while polling is included.
    const double cpu = Seconds(after.ru_utime) - Seconds(before.ru_utime) + Seconds(after.ru_stime) - Seconds(before.ru_stime);
    char idle[160];
    // The parent reads this line back with sscanf, so the word and the order of the three figures
    // must match there.
    std::snprintf(idle, sizeof idle, "idle %.2f %.3f %ld", wall, cpu, polls);
    c.Say(idle);

    for (int round = 0; round < kEscapeRounds; ++round) {
        c.Wait();
        for (;;) {
            // A key is read only when one is waiting, and anything other than 27 is dropped while
            // the loop goes on.
            if (!PcKeyAvailable()) continue;
            if (PcReadKey() == 27) break;
        }
        c.Say("escape");
    }

    c.Wait();
    PcReleaseDisplay();
    c.Say("step giving the terminal back|0");
    // Keeps the child alive after its report, so the parent can count the bytes of the release
    // before the process ends.
    c.Wait();
    std::exit(0);
}

// ---- the parent: the terminal's side of the pty ----

struct Parent {
    int master;
    int report;
    int go;
    std::string pending;  // report text not yet taken
    long bytes = 0;
    Clock::time_point reportedAt{};

    void Go() const {
        if (::write(go, "g", 1) != 1) std::exit(2);
    }

    void ReadMaster() {
        std::array<char, 8192> chunk{};
        // Takes at most 8192 bytes a time; callers come back while poll shows more. An end or an
        // error adds nothing to the count.
        const auto got = ::read(master, chunk.data(), chunk.size());
        if (got > 0) bytes += got;
        if (got > 0 && std::getenv("BENCH_DUMP")) std::fwrite(chunk.data(), 1, static_cast<std::size_t>(got), stderr);
    }

    // Reads the terminal output until the child reports a line; what the
    // child sent before reporting is already in the pty by then.
    std::string Next() {
        for (;;) {
            // Looks at the stored text before polling, since one read can bring several lines or a
            // part of one. From "step a|0\nid" it returns "step a|0" and keeps "id" for the next
            // call.
            if (const auto end = pending.find('\n'); end != std::string::npos) {
                auto line = pending.substr(0, end);
                pending.erase(0, end + 1);
                // Stamped before draining, which waits for the pty to fall quiet; the other way
                // round that wait would be added to the Escape delay.
                reportedAt = Clock::now();
                DrainMaster();
                return line;
            }
            std::array<pollfd, 2> ready{{{master, POLLIN, 0}, {report, POLLIN, 0}}};
            if (::poll(ready.data(), ready.size(), 10'000) <= 0) {
                std::fprintf(stderr, "bench_terminal: the program under measurement stopped answering\n");
                std::exit(2);
            }
            if ((ready[0].revents & POLLIN) != 0) ReadMaster();
            // A hang-up is also read, so that a child that has died shows as the end of the pipe
            // and stops the run with a message.
            if ((ready[1].revents & (POLLIN | POLLHUP)) != 0) {
                std::array<char, 256> chunk{};
                const auto got = ::read(report, chunk.data(), chunk.size());
                if (got <= 0) {
                    std::fprintf(stderr, "bench_terminal: the program under measurement ended early\n");
                    std::exit(2);
                }
                pending.append(chunk.data(), static_cast<std::size_t>(got));
            }
        }
    }

    // Reads on until 20 ms pass without output, so the tail of a step is counted with that step
    // and not with the next.
    void DrainMaster() {
        pollfd ready{master, POLLIN, 0};
        while (::poll(&ready, 1, 20) > 0 && (ready.revents & POLLIN) != 0) ReadMaster();
    }

    // Returns the count and sets it back to zero, so each figure covers only what came since the
    // last call.
    long Take() {
        const auto taken = bytes;
        bytes = 0;
        return taken;
    }
};

}  // namespace

int main(int argc, char** argv) {
    const char* type = argc > 1 ? argv[1] : "xterm-256color";
    std::array<int, 2> report{};
    std::array<int, 2> go{};
    // Both pipes are made before the child starts, so that each side inherits the ends it needs
    // and then closes the others.
    if (::pipe(report.data()) != 0 || ::pipe(go.data()) != 0) return 2;
    auto child = pty_test::StartOnPty(
        pty_test::PtySize(80, 25),
        [&]() -> int {
            ::close(report[0]);
            ::close(go[1]);
            ::setenv("TERM", type, 1);
            ::setenv("LANG", "C.UTF-8", 1);
            const int null = ::open("/dev/null", O_WRONLY);
            // Text printed to standard output thus stays off the pty and out of the byte counts.
            if (null >= 0) ::dup2(null, STDOUT_FILENO);
            RunChild(report[1], go[0]);
        },
        "bench_terminal");
    if (!child.Started()) return 2;
    const int master = child.master;
    ::close(report[1]);
    ::close(go[0]);
    // The parent has just closed its copy of the report pipe's writing end; while it held one, the
    // end of the child would not show as the end of the pipe.
    Parent p{master, report[0], go[1], {}, 0, {}};

    std::printf("Terminal backend on a pty, TERM=%s, 80x25\n\n", type);
    std::printf("%-48s %8s %8s %10s\n", "screen change", "bytes", "cells", "bytes/cell");
    for (int step = 0; step < 7; ++step) {
        p.Go();
        const auto line = p.Next();
        const auto bar = line.find('|');
        // Skips the five characters of "step ". In "step one short line (12 cells)|12" the bar is
        // at 30, so the name is 25 characters long and the number after the bar is 12.
        const auto name = line.substr(5, bar - 5);
        const int cells = std::atoi(line.c_str() + bar + 1);
        const long bytes = p.Take();
        if (std::getenv("BENCH_DUMP")) std::fprintf(stderr, "\n----- %s\n", name.c_str());
        if (cells > 0) {
            std::printf("%-48s %8ld %8d %10.1f\n", name.c_str(), bytes, cells, static_cast<double>(bytes) / cells);
        } else {
            std::printf("%-48s %8ld %8s %10s\n", name.c_str(), bytes, "-", "-");
        }
    }

    p.Go();
    const auto idle = p.Next();
    double wall = 0;
    double cpu = 0;
    long polls = 0;
    std::sscanf(idle.c_str(), "idle %lf %lf %ld", &wall, &cpu, &polls);
    const long idleBytes = p.Take();
    std::printf("\nIdle keyboard polling: %ld polls in %.2f s, CPU %.3f s = %.2f%% of one core, %ld bytes sent\n", polls,
                wall, cpu, 100.0 * cpu / wall, idleBytes);

    std::vector<double> delays;
    for (int round = 0; round < kEscapeRounds; ++round) {
        p.Go();
        ::usleep(50'000);  // the child is waiting in its polling loop
        const auto start = Clock::now();
        if (::write(master, "\x1b", 1) != 1) return 2;
        p.Next();
        // Runs from the write to the moment the child's line was found, so the trip back through
        // the report pipe is included.
        delays.push_back(std::chrono::duration<double, std::milli>(p.reportedAt - start).count());
        // Drops the bytes of this round, so that the figure for giving the terminal back starts
        // from zero.
        p.Take();
    }
    std::sort(delays.begin(), delays.end());
    std::printf("Lone Escape to key byte 27: median %.1f ms, worst %.1f ms (%d rounds)\n", delays[delays.size() / 2],
                delays.back(), kEscapeRounds);

    p.Go();
    p.Next();
    std::printf("Giving the terminal back: %ld bytes\n", p.Take());
    // Releases the child's last Wait. It must come before Reap, or the child would still be
    // waiting to be told to exit.
    p.Go();
    const int status = pty_test::Reap(child);
    std::printf("\nReference (dialog --form): ~7500 bytes first screen, ~90 bytes per highlight move,\n"
                "~34 bytes per typed character, 0%% CPU idle, 1000 ms Escape delay.\n");
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
