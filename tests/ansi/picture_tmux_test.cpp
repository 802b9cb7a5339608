// The picture writer's bytes in a real terminal: tmux. The bytes of each
// frame go into the pane's tty as cat would write them, and what tmux shows
// is read back with capture-pane -e, cell by cell: the colours, the scale
// and the centring at 80x25 and 200x60, a resize while shown, a colour
// cycle. Without tmux the run ends with status 77 (skipped).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

#include "ansi/picture_scene.h"
#include "ansi/virtual_terminal.h"
#include "platform/ansi/picture_writer.h"
#include "support/tmux_pane.h"

namespace {

using ansi_test::PlasmaScene;
using ansi_test::Scene;
using ansi_test::ShowsScene;
using ansi_test::VirtualTerminal;
using pc_ansi::PictureWriter;
using pc_ansi::TerminalColours;
using tmux_test::Run;
using tmux_test::Trim;

class Tmux {
public:
    // A server of its own each time: the last one may still be going away.
    Tmux(int columns, int rows) : socket_("cf-picture-" + std::to_string(getpid()) + "-" + std::to_string(++made_)) {
        Command("-f /dev/null new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
                " 'stty -echo; exec sleep 600'");
        tty_ = Trim(Command("display -p '#{pane_tty}'"));
    }
    ~Tmux() { Command("kill-server"); }
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;
    static inline int made_ = 0;

    std::string Command(const std::string& arguments) {
        return Run("LANG=C.UTF-8 tmux -L " + socket_ + " " + arguments + " 2>/dev/null");
    }

    void Resize(int columns, int rows) {
        Command("resize-window -x " + std::to_string(columns) + " -y " + std::to_string(rows));
    }

    // Writes into the pane's tty, as a program in the pane would.
    bool Write(const std::string& bytes) {
        const int fd = open(tty_.c_str(), O_WRONLY | O_NOCTTY);
        if (fd < 0) return false;
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        close(fd);
        return done == bytes.size();
    }

    // The pane as tmux shows it, each line run through a terminal model.
    VirtualTerminal Capture(int columns, int rows, TerminalColours colours) {
        return tmux_test::PaneScreen(Command("capture-pane -e -p -N"), columns, rows, colours);
    }

    const std::string& Tty() const { return tty_; }

private:
    std::string socket_;
    std::string tty_;
};

// Polls the pane until it shows the scene, for up to ten seconds.
::testing::AssertionResult PaneShows(Tmux& tmux, const Scene& scene, int columns, int rows, TerminalColours colours) {
    ::testing::AssertionResult result = ::testing::AssertionFailure();
    for (int attempt = 0; attempt < 200; ++attempt) {
        result = ShowsScene(tmux.Capture(columns, rows, colours), scene, colours);
        if (result) return result;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return result;
}

class PictureInTmux : public ::testing::TestWithParam<TerminalColours> {};

TEST_P(PictureInTmux, ShowsScalesAndFollowsAResize) {
    const TerminalColours colours = GetParam();
    Scene scene = PlasmaScene();
    Tmux tmux(80, 25);
    ASSERT_FALSE(tmux.Tty().empty()) << "no tmux pane";
    PictureWriter writer(colours);

    ASSERT_TRUE(tmux.Write(writer.Frame(scene.Picture(), scene.dac, 80, 25)));
    EXPECT_TRUE(PaneShows(tmux, scene, 80, 25, colours)) << "80x25";
    ansi_test::ExpectPictureBox(tmux.Capture(80, 25, colours), scene, colours, 6, 72, 24);

    // A colour cycle: the cells of the cycled entries change, the others stay.
    std::rotate(scene.dac.begin() + 192 * 3, scene.dac.begin() + 200 * 3, scene.dac.end());
    ASSERT_TRUE(tmux.Write(writer.Frame(scene.Picture(), scene.dac, 80, 25)));
    EXPECT_TRUE(PaneShows(tmux, scene, 80, 25, colours)) << "80x25 after a colour cycle";

    tmux.Resize(200, 60);
    ASSERT_TRUE(tmux.Write(writer.Frame(scene.Picture(), scene.dac, 200, 60)));
    EXPECT_TRUE(PaneShows(tmux, scene, 200, 60, colours)) << "200x60";
    ansi_test::ExpectPictureBox(tmux.Capture(200, 60, colours), scene, colours, 20, 179, 59);
}

std::string DepthName(const ::testing::TestParamInfo<TerminalColours>& depth) {
    switch (depth.param) {
        case TerminalColours::kDirect: return "Direct";
        case TerminalColours::k256: return "Colours256";
        case TerminalColours::k16: return "Colours16";
    }
    return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(EachDepth, PictureInTmux,
                         ::testing::Values(TerminalColours::kDirect, TerminalColours::k256, TerminalColours::k16),
                         DepthName);

}  // namespace

int main(int argc, char** argv) {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) {
        std::puts("tmux is not installed: skipped");
        return 77;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
