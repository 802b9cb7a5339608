// The picture of mode 19 in the terminal, as a user meets it: a program
// (picture_probe) in a tmux pane, read back with capture-pane -e cell by
// cell, at 80x25 and 200x60 and across a resize, in each colour depth; the
// bytes it writes counted by the kernel; the text screen back on mode 3; the
// terminal given back on every way out. Without tmux: status 77 (skipped).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ansi/picture_scene.h"
#include "ansi/virtual_terminal.h"
#include "platform/ansi/picture_writer.h"
#include "support/tmux_pane.h"
#include "support/wait_until.h"

namespace {

using ansi_test::Scene;
using ansi_test::VirtualTerminal;
using pc_ansi::PictureWriter;
using pc_ansi::TerminalColours;
using tmux_test::Run;
using test_support::WaitUntil;
using tmux_test::Trim;

const char* g_probe = nullptr;

// A stretch of time in which the test looks for what must not happen.
void Observe(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

struct Depth {
    const char* name;
    const char* environment;  // what tells the program the terminal's colours
    TerminalColours colours;
};

constexpr Depth kDepths[] = {
    {"Direct", "TERM=tmux-256color COLORTERM=truecolor", TerminalColours::kDirect},
    {"Colours256", "TERM=tmux-256color COLORTERM=", TerminalColours::k256},
    {"Colours16", "TERM=screen COLORTERM=", TerminalColours::k16},
};

// A tmux server of its own with the probe in its one pane. A shell waits
// for it and notes its status (128 + the signal that ended it), then keeps
// the pane open, so that what the terminal was left as can be read.
class ProbeInTmux {
public:
    ProbeInTmux(int columns, int rows, const Depth& depth)
        : socket_("cf-picdev-" + std::to_string(getpid()) + "-" + std::to_string(++count_)),
          notes_(::testing::TempDir() + socket_ + ".notes"),
          status_(::testing::TempDir() + socket_ + ".status"),
          output_(::testing::TempDir() + socket_ + ".output") {
        const std::string probe = std::string("env -u DISPLAY -u WAYLAND_DISPLAY ") + depth.environment +
                                  " CF_PICTURE=terminal " + g_probe + " " + notes_;
        // The trap keeps the shell alive through a Ctrl-C and leaves the
        // probe the signal's default action.
        Command("-f /dev/null new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
                " \"trap true INT; " + probe + "; echo \\$? > " + status_ + "; exec sleep 600\" \\; pipe-pane -o 'cat >> " + output_ + "'");
    }
    ~ProbeInTmux() {
        Command("kill-server");
        std::remove((notes_ + ".computing").c_str());
        std::remove(notes_.c_str());
        std::remove(status_.c_str());
        std::remove(output_.c_str());
    }
    ProbeInTmux(const ProbeInTmux&) = delete;
    ProbeInTmux& operator=(const ProbeInTmux&) = delete;

    std::string Command(const std::string& arguments) {
        return Run("LANG=C.UTF-8 tmux -L " + socket_ + " " + arguments + " 2>/dev/null");
    }
    std::string Format(const std::string& format) { return Trim(Command("display -p '" + format + "'")); }

    void Keys(const std::string& keys) { Command("send-keys " + keys); }
    void Resize(int columns, int rows) {
        Command("resize-window -x " + std::to_string(columns) + " -y " + std::to_string(rows));
    }

    VirtualTerminal Capture(int columns, int rows, TerminalColours colours) {
        return tmux_test::PaneScreen(Command("capture-pane -e -p -N"), columns, rows, colours);
    }

    ::testing::AssertionResult Shows(const Scene& scene, int columns, int rows, TerminalColours colours) {
        auto result = ::testing::AssertionFailure();
        WaitUntil([&] { return static_cast<bool>(result = ansi_test::ShowsScene(Capture(columns, rows, colours), scene, colours)); });
        return result;
    }

    ::testing::AssertionResult TextShows(const std::string& text) {
        if (WaitUntil([&] { return Command("capture-pane -p").find(text) != std::string::npos; })) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "the pane never showed \"" << text << "\":\n" << Command("capture-pane -p");
    }

    // The probe's status once it ended, or -1 when it runs on after ten seconds.
    int Status() {
        int status = -1;
        WaitUntil([&] {
            std::ifstream in(status_);
            return static_cast<bool>(in >> status);
        });
        return status;
    }

    // Whether the probe has begun computing after a u, writing nothing more.
    bool Computing() {
        return WaitUntil([&] { return std::filesystem::exists(notes_ + ".computing"); });
    }

    // Bytes the pane's tty has carried from the program to the terminal so
    // far: once tmux has passed on what came, and nothing more came for a
    // tenth of a second.
    std::uintmax_t BytesShown() {
        std::uintmax_t size = RecordedBytes();
        int quiet = 0;
        WaitUntil([&] {
            const auto now = RecordedBytes();
            quiet = now == size ? quiet + 1 : 0;
            size = now;
            return quiet >= 2;
        });
        return size;
    }

    // What the probe noted on each w: bytes written, processor time, time.
    struct Note {
        std::uint64_t bytes;
        std::uint64_t processorNs;
        std::uint64_t ns;
    };
    std::vector<Note> Notes() const {
        std::vector<Note> notes;
        std::ifstream in(notes_);
        for (Note note{}; in >> note.bytes >> note.processorNs >> note.ns;) notes.push_back(note);
        return notes;
    }

private:
    std::uintmax_t RecordedBytes() const {
        std::error_code error;
        const auto size = std::filesystem::file_size(output_, error);
        return error ? 0 : size;
    }

    static inline int count_ = 0;
    std::string socket_;
    std::string notes_;
    std::string status_;
    std::string output_;
};

// What the picture writer sends for a change, from the first scene to the second.
std::size_t BytesOfChange(const Scene& from, const Scene& to, int columns, int rows, TerminalColours colours) {
    PictureWriter writer(colours);
    (void)writer.Frame(from.Picture(), from.dac, columns, rows);
    return writer.Frame(to.Picture(), to.dac, columns, rows).size();
}

std::size_t BytesOfWhole(const Scene& scene, int columns, int rows, TerminalColours colours) {
    PictureWriter writer(colours);
    return writer.Frame(scene.Picture(), scene.dac, columns, rows).size();
}

class TerminalPicture : public ::testing::TestWithParam<Depth> {};

TEST_P(TerminalPicture, ShowsCyclesFollowsAResizeAndGivesTheTextBack) {
    const Depth depth = GetParam();
    Scene scene = ansi_test::PlasmaScene();
    ProbeInTmux tmux(80, 25, depth);

    ASSERT_TRUE(tmux.Shows(scene, 80, 25, depth.colours)) << "80x25";
    ansi_test::ExpectPictureBox(tmux.Capture(80, 25, depth.colours), scene, depth.colours, 6, 72, 24);
    EXPECT_EQ(tmux.Format("#{alternate_on}"), "1");

    // A still picture: not a byte in half a second (35 frames).
    tmux.Keys("w");
    const auto still = tmux.BytesShown();
    Observe(500);
    tmux.Keys("w");
    const auto stillAfter = tmux.BytesShown();

    // A colour cycle over the lower right quarter: the cells of the cycled
    // entries, no more.
    const Scene before = scene;
    std::rotate(scene.dac.begin() + 192 * 3, scene.dac.begin() + 200 * 3, scene.dac.end());
    tmux.Keys("c");
    EXPECT_TRUE(tmux.Shows(scene, 80, 25, depth.colours)) << "80x25 after a colour cycle";
    const auto cycle = tmux.BytesShown() - stillAfter;

    tmux.Resize(200, 60);
    EXPECT_TRUE(tmux.Shows(scene, 200, 60, depth.colours)) << "200x60";
    ansi_test::ExpectPictureBox(tmux.Capture(200, 60, depth.colours), scene, depth.colours, 20, 179, 59);

    // The same text as before the picture: drawn again, though it did not change.
    tmux.Keys("t");
    EXPECT_TRUE(tmux.TextShows("Text mode is back"));
    EXPECT_EQ(tmux.Format("#{alternate_on}"), "1") << "the text screen, still taken over";
    EXPECT_EQ(tmux.Format("#{cursor_flag}"), "0") << "the cursor hidden, as the program has it";
    tmux.Keys("x");
    EXPECT_EQ(tmux.Status(), 0);
    EXPECT_EQ(tmux.Format("#{alternate_on}"), "0") << "the terminal given back";

    const auto notes = tmux.Notes();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(stillAfter - still, 0u) << "bytes sent for a still picture";
    const auto expected = BytesOfChange(before, scene, 80, 25, depth.colours);
    const auto whole = BytesOfWhole(scene, 80, 25, depth.colours);
    // A frame may catch the DAC half reprogrammed, and the rest comes a frame later.
    EXPECT_GE(cycle, expected);
    EXPECT_LE(cycle, 2 * expected);
    EXPECT_LT(cycle, whole / 2) << "a quarter of the picture changed";
    const double stillCpu = 100.0 * static_cast<double>(notes[1].processorNs - notes[0].processorNs) /
                            static_cast<double>(notes[1].ns - notes[0].ns);
    std::printf("[ figures  ] %s at 80x25: whole picture %zu bytes, colour cycle %ju (writer alone %zu), "
                "a still picture 0 bytes and %.2f%% of a core\n",
                depth.name, whole, cycle, expected, stillCpu);
}

INSTANTIATE_TEST_SUITE_P(EachDepth, TerminalPicture, ::testing::ValuesIn(kDepths),
                         [](const ::testing::TestParamInfo<Depth>& depth) { return std::string(depth.param.name); });

// The display given back in mode 19 (a shell run from the program) takes the
// picture with it, and taken again, brings it back whole.
TEST(TerminalPictureReleased, GoesWithTheDisplayAndComesBack) {
    const Scene scene = ansi_test::PlasmaScene();
    ProbeInTmux tmux(80, 25, kDepths[0]);
    ASSERT_TRUE(tmux.Shows(scene, 80, 25, TerminalColours::kDirect));
    tmux.Keys("r");
    EXPECT_TRUE(WaitUntil([&] { return tmux.Format("#{alternate_on}") == "0"; }, std::chrono::seconds(1)))
        << "the terminal given back";
    const auto released = tmux.BytesShown();
    Observe(500);
    EXPECT_EQ(tmux.BytesShown(), released) << "the picture drawn on the terminal given back";
    EXPECT_TRUE(tmux.Shows(scene, 80, 25, TerminalColours::kDirect)) << "the picture back";
    EXPECT_EQ(tmux.Format("#{alternate_on}"), "1");
    tmux.Keys("x");
    EXPECT_EQ(tmux.Status(), 0);
}

// The picture's thread shows only what the program handed over at a call
// into the platform: a picture written in video memory with no call after
// it does not show while the program computes, and shows at its next call.
TEST(TerminalPictureHandOver, AWriteShowsAtTheNextCallOnly) {
    const Scene scene = ansi_test::PlasmaScene();
    ProbeInTmux tmux(80, 25, kDepths[0]);
    ASSERT_TRUE(tmux.Shows(scene, 80, 25, TerminalColours::kDirect));
    tmux.Keys("u");
    ASSERT_TRUE(tmux.Computing());
    Observe(300);  // some twenty of the display's frames
    EXPECT_TRUE(ansi_test::ShowsScene(tmux.Capture(80, 25, TerminalColours::kDirect), scene, TerminalColours::kDirect))
        << "a picture shown that the program had not handed over";
    Scene changed = scene;  // as the probe's u changes it
    for (auto& pixel : changed.picture) pixel = static_cast<std::uint8_t>((pixel + 97) % 192);
    EXPECT_TRUE(tmux.Shows(changed, 80, 25, TerminalColours::kDirect)) << "the picture handed over at the next call";
    tmux.Keys("x");
    EXPECT_EQ(tmux.Status(), 0);
}

// Every way out of mode 19 gives the terminal back: out of the alternate
// screen, with the status the way out has.
struct WayOut {
    const char* name;
    const char* keys;
    int status;
};

class TerminalPictureEnd : public ::testing::TestWithParam<WayOut> {};

TEST_P(TerminalPictureEnd, GivesTheTerminalBack) {
    const WayOut way = GetParam();
    Scene scene = ansi_test::PlasmaScene();
    ProbeInTmux tmux(80, 25, kDepths[0]);
    ASSERT_TRUE(tmux.Shows(scene, 80, 25, TerminalColours::kDirect));
    // Frames are being sent while it ends.
    tmux.Keys("f c f c");
    tmux.Keys(way.keys);
    EXPECT_EQ(tmux.Status(), way.status);
    EXPECT_EQ(tmux.Format("#{alternate_on}"), "0");
    EXPECT_EQ(tmux.Format("#{cursor_flag}"), "1") << "the cursor shown";
    // What is written after it ends takes the terminal's own colours.
    tmux.Command("respawn-pane -k \"printf plain; sleep 5\"");
    std::string line;
    WaitUntil([&] { return (line = Trim(tmux.Command("capture-pane -e -p -S 0 -E 0"))).find("plain") != std::string::npos; });
    EXPECT_EQ(line, "plain");
}

constexpr WayOut kWaysOut[] = {
    {"PcExit", "x", 0},
    {"ReturnFromMain", "q", 0},
    {"CtrlC", "C-c", 130},
};

INSTANTIATE_TEST_SUITE_P(EachWay, TerminalPictureEnd, ::testing::ValuesIn(kWaysOut),
                         [](const ::testing::TestParamInfo<WayOut>& way) { return std::string(way.param.name); });

// A terminal that takes nothing: a pty whose other end is not read while
// the probe changes the whole picture at each of 64 retraces. The frames
// the terminal cannot take are dropped, and the program keeps the VGA's
// time (64 frames, 0.91 s) instead of waiting for the terminal.
TEST(TerminalPictureStalled, TheProgramKeepsItsTime) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string slave = ptsname(master);
    struct winsize size {};
    size.ws_col = 200;
    size.ws_row = 60;
    ioctl(master, TIOCSWINSZ, &size);
    const std::string notes = ::testing::TempDir() + "cf-picdev-stalled-" + std::to_string(getpid()) + ".notes";
    std::remove(notes.c_str());

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setsid();
        const int tty = open(slave.c_str(), O_RDWR);
        if (tty < 0) _exit(126);
        ioctl(tty, TIOCSCTTY, 0);
        dup2(tty, 0);
        dup2(tty, 1);
        dup2(tty, 2);
        setenv("TERM", "xterm-256color", 1);
        setenv("COLORTERM", "truecolor", 1);
        setenv("CF_PICTURE", "terminal", 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        execl(g_probe, g_probe, notes.c_str(), "frames", "64", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Not a byte read until the probe noted its time.
    std::uint64_t took = 0;
    WaitUntil(
        [&] {
            std::ifstream in(notes);
            return static_cast<bool>(in >> took) && took != 0;
        },
        std::chrono::seconds(20));
    // Then the terminal reads again, and the probe is told to end.
    int status = -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool told = false;
    std::size_t drained = 0;
    while (std::chrono::steady_clock::now() < until) {
        struct pollfd in {master, POLLIN, 0};
        if (poll(&in, 1, 20) > 0) {
            char buffer[65536];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n > 0) drained += static_cast<std::size_t>(n);
        }
        if (!told) told = write(master, "x", 1) == 1;
        if (waitpid(child, &status, WNOHANG) == child) break;
    }
    if (!WIFEXITED(status) && !WIFSIGNALED(status)) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    close(master);
    std::remove(notes.c_str());

    ASSERT_NE(took, 0u) << "the probe never finished its frames while the terminal took nothing";
    std::printf("[ figures  ] 64 frames of whole-picture changes on a terminal that takes nothing: %.3f s "
                "(the VGA's 0.913 s); %zu bytes taken afterwards\n",
                static_cast<double>(took) / 1e9, drained);
    // A bound far from the VGA's time: it tells a program that waits on the
    // terminal (which would take for ever here) from one that does not.
    EXPECT_LT(took, 5'000'000'000u);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc < 2) {
        std::fputs("usage: terminal_picture_test PROBE\n", stderr);
        return 2;
    }
    g_probe = argv[1];
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) {
        std::puts("tmux is not installed: skipped");
        return 77;
    }
    return RUN_ALL_TESTS();
}
