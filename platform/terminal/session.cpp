#include "platform/terminal/session.h"

#include <curses.h>
#include <fcntl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/process_end.h"
#include "platform/terminal/terminal_map.h"
#include "platform/terminal/tty.h"

namespace pc_detail {
namespace {

// What the emergency restore writes to give the terminal back: computed
// while taking the terminal over, because a signal handler may not call
// into curses.
struct EmergencyBytes {
    std::array<char, 512> bytes{};
    std::size_t length = 0;
    struct termios userModes {};
    int fd = -1;
};
EmergencyBytes g_emergency;
volatile std::sig_atomic_t g_terminalTaken = 0;

void GiveTerminalBackNow() {
    if (g_terminalTaken == 0) return;
    g_terminalTaken = 0;
    WriteAll(g_emergency.fd, g_emergency.bytes.data(), g_emergency.length);
    ::tcsetattr(g_emergency.fd, TCSANOW, &g_emergency.userModes);
}

TerminalSession* g_session = nullptr;

void ShutDownAtExit() {
    if (g_session != nullptr) g_session->ShutDown();
}

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "Cannot use the terminal: %s\n", why.c_str());
    std::exit(1);
}

}  // namespace

bool Usable(const char* capability) { return capability != nullptr && capability != reinterpret_cast<const char*>(-1); }

std::string Capability(const char* name) {
    const char* value = tigetstr(name);
    return Usable(value) ? std::string(value) : std::string();
}

void TerminalSession::ScreenDeleter::operator()(screen* opened) const { delscreen(opened); }

TerminalSession::~TerminalSession() {
    ShutDown();
    if (g_session == this) g_session = nullptr;
}

bool TerminalSession::Take() {
    if (taken_) return false;
    if (!screen_) {
        Open();
        return true;
    }
    g_terminalTaken = 1;
    taken_ = true;
    // The next refresh brings curses back: program modes, alternate screen,
    // keypad; everything is drawn anew.
    clearok(curscr, TRUE);
    return false;
}

void TerminalSession::GiveBack() {
    if (!taken_) return;
    endwin();  // leaves the alternate screen, restores the user's modes and cursor
    if (cursorStyleSent_) WriteAll(tty_.Get(), cursorStyleReset_.data(), cursorStyleReset_.size());
    cursorStyleSent_ = false;
    taken_ = false;
    g_terminalTaken = 0;
}

void TerminalSession::Resized() {
    if (whenResized_) whenResized_();
}

void TerminalSession::Bell() {
    if (taken_) {
        beep();
    } else if (tty_.Valid()) {
        WriteAll(tty_.Get(), "\a", 1);
    }
}

void TerminalSession::ClearReleasedConsole() {
    if (taken_ || !tty_.Valid()) return;
    std::fflush(stdout);  // what was printed before the clear goes with it
    WriteAll(tty_.Get(), "\x1b[H\x1b[2J", 7);
}

void TerminalSession::ShutDown() {
    if (shutDown_) return;
    shutDown_ = true;
    GiveBack();
    if (everTaken_) EndOnFreshLine();
}

void TerminalSession::Open() {
    UseUtf8Locale();
    UniqueFd tty(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!tty.Valid()) Fail(std::string("/dev/tty: ") + std::strerror(errno));
    struct termios userModes {};
    if (::tcgetattr(tty.Get(), &userModes) != 0) Fail(std::string("/dev/tty: ") + std::strerror(errno));
    const char* type = std::getenv("TERM");
    if (type == nullptr || *type == '\0') Fail("TERM is not set");
    {
        // Checked on its own first: curses would end the program with a
        // message of its own on a terminal type it cannot use.
        int status = 0;
        if (setupterm(type, tty.Get(), &status) != OK) Fail(std::string("unknown terminal type '") + type + "'");
        const bool addressable = Usable(tigetstr("cup")) && tigetflag("hc") <= 0;
        del_curterm(cur_term);
        if (!addressable) Fail(std::string("terminal type '") + type + "' cannot place the cursor");
    }
    const int streamFd = ::fcntl(tty.Get(), F_DUPFD_CLOEXEC, 0);
    std::unique_ptr<std::FILE, FileCloser> stream(streamFd >= 0 ? ::fdopen(streamFd, "r+") : nullptr);
    if (!stream) {
        if (streamFd >= 0) ::close(streamFd);
        Fail(std::string("/dev/tty: ") + std::strerror(errno));
    }

    CatchEndingSignals();  // before curses, so that it leaves these signals to us
    AddEmergencyRestore(GiveTerminalBackNow);
    g_emergency.fd = tty.Get();
    g_emergency.userModes = userModes;
    g_terminalTaken = 1;
    SCREEN* opened = newterm(type, stream.get(), stream.get());
    if (opened == nullptr) {
        g_terminalTaken = 0;
        Fail(std::string("cannot start terminal type '") + type + "'");
    }
    tty_ = std::move(tty);
    stream_ = std::move(stream);
    screen_.reset(opened);
    taken_ = true;
    everTaken_ = true;
    g_session = this;

    cbreak();  // keys unbuffered, yet Ctrl-C still interrupts
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    if (StopFlowControl(tty_.Get())) def_prog_mode();
    for (const auto& setUp : whenOpened_) setUp();
    SetUpCursorStyles();
    PrepareEmergencyRestore();
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        std::atexit(ShutDownAtExit);
    }
}

void TerminalSession::SetUpCursorStyles() {
    cursorStyleSet_ = Capability("Ss");
    cursorStyleReset_.clear();
    if (cursorStyleSet_.empty()) return;
    // Where styles are DECSCUSR, style 0 asks for the user's own style,
    // which is what giving the terminal back means; Se often names a fixed
    // style instead.
    if (cursorStyleSet_.starts_with("\x1b[") && cursorStyleSet_.ends_with(" q")) {
        cursorStyleReset_ = "\x1b[0 q";
    } else {
        cursorStyleReset_ = Capability("Se");
    }
}

void TerminalSession::PrepareEmergencyRestore() {
    std::string restore;
    for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) restore += Capability(name);
    restore += cursorStyleReset_;
    const auto length = std::min(restore.size(), g_emergency.bytes.size());
    std::memcpy(g_emergency.bytes.data(), restore.data(), length);
    g_emergency.length = length;
}

void TerminalSession::EndOnFreshLine() {
    std::fflush(stdout);
    if (!tty_.Valid() || ::isatty(STDOUT_FILENO) == 0) return;
    const auto column = CursorColumn(tty_.Get());
    if (column && *column > 1) {
        std::fputs("\n", stdout);
        std::fflush(stdout);
    }
}

bool TerminalHasColours() {
    const char* type = std::getenv("TERM");
    if (type == nullptr || *type == '\0') return false;
    const UniqueFd tty(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!tty.Valid()) return false;
    int status = 0;
    if (setupterm(type, tty.Get(), &status) != OK) return false;
    const int colours = tigetnum("colors");
    const int pairs = tigetnum("pairs");
    const bool foreground = Usable(tigetstr("setaf")) || Usable(tigetstr("setf"));
    const bool background = Usable(tigetstr("setab")) || Usable(tigetstr("setb"));
    del_curterm(cur_term);
    // As the display will find them: eight colours at least, and a pair for
    // each foreground and background.
    return colours >= 8 && pairs >= ColourPairCount(colours) && foreground && background;
}

}  // namespace pc_detail
