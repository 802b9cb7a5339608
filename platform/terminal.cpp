// The terminal backend: the PC's text screen, cursor and keyboard on the
// user's terminal through ncursesw, opened on /dev/tty so that standard output
// may go elsewhere. The terminal is always given back as the user had it: on
// release, at exit, and on the signals that end a program.
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/backend.h"
#include "platform/speaker.h"
#include "platform/terminal_map.h"

namespace pc_detail {
namespace {

const auto kProcessStart = std::chrono::steady_clock::now();

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kMinRows = 24;  // one row short still shows the form; the bottom row is rarely used
constexpr int kEscapeDelayMs = 25;
constexpr int kIdlePollMs = 5;
constexpr int kCursorQueryTimeoutMs = 100;
constexpr std::string_view kEnlargeNotice = "Please enlarge the terminal to at least 80x24";

// What a signal handler writes to give the terminal back: computed while
// taking the terminal over, because a handler may not call into curses.
struct EmergencyRestore {
    std::array<char, 512> bytes{};
    std::size_t length = 0;
    struct termios userModes {};
    int fd = -1;
};
EmergencyRestore g_emergency;
volatile std::sig_atomic_t g_terminalTaken = 0;

void WriteAll(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const auto written = ::write(fd, data, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
}

// A crash handler that was there before (a sanitizer's, a crash reporter's)
// still runs after the terminal is back, so that its report can be read.
constexpr std::array<int, 5> kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
std::array<struct sigaction, kCrashSignals.size()> g_earlierCrashHandlers{};

void GiveTerminalBackNow() {
    if (g_terminalTaken == 0) return;
    g_terminalTaken = 0;
    WriteAll(g_emergency.fd, g_emergency.bytes.data(), g_emergency.length);
    ::tcsetattr(g_emergency.fd, TCSANOW, &g_emergency.userModes);
}

void OnEndingSignal(int signal, siginfo_t* info, void* context) {
    GiveTerminalBackNow();
    for (std::size_t i = 0; i < kCrashSignals.size(); ++i) {
        if (kCrashSignals[i] != signal) continue;
        const auto& earlier = g_earlierCrashHandlers[i];
        if ((earlier.sa_flags & SA_SIGINFO) != 0) {
            ::sigaction(signal, &earlier, nullptr);
            earlier.sa_sigaction(signal, info, context);
            return;
        }
        if (earlier.sa_handler != SIG_DFL && earlier.sa_handler != SIG_IGN) {
            ::sigaction(signal, &earlier, nullptr);
            earlier.sa_handler(signal);
            return;
        }
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);  // ends the program as the signal would have, once this handler returns
}

// Catches the signals that end a program. Where the program already chose
// how to treat an interrupt, termination or hangup (a handler of its own, or
// ignored as under nohup), that choice stands; a crash always gives the
// terminal back first.
void CatchEndingSignals() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction ours {};
    ours.sa_sigaction = OnEndingSignal;
    ours.sa_flags = SA_SIGINFO;
    sigemptyset(&ours.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0) continue;
        if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
        ::sigaction(signal, &ours, nullptr);
    }
    for (std::size_t i = 0; i < kCrashSignals.size(); ++i) {
        auto& earlier = g_earlierCrashHandlers[i];
        if (::sigaction(kCrashSignals[i], nullptr, &earlier) != 0) continue;
        if ((earlier.sa_flags & SA_SIGINFO) == 0 && earlier.sa_handler == SIG_IGN) continue;
        ::sigaction(kCrashSignals[i], &ours, nullptr);
    }
}

bool Usable(const char* capability) { return capability != nullptr && capability != reinterpret_cast<const char*>(-1); }

std::string Capability(const char* name) {
    const char* value = tigetstr(name);
    return Usable(value) ? std::string(value) : std::string();
}

// Wide characters reach the terminal as UTF-8 only under a UTF-8 locale; a
// program that never set one (or runs under LANG=C) still gets its glyphs.
void UseUtf8Locale() {
    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            Reset();
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }

private:
    void Reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

struct ScreenDeleter {
    void operator()(SCREEN* screen) const { delscreen(screen); }
};

// Asks the terminal where its cursor is (column, 1-based), briefly switching
// off line editing and echo so that the answer is read, not shown.
std::optional<int> CursorColumn(int fd) {
    struct termios modes {};
    if (::tcgetattr(fd, &modes) != 0) return std::nullopt;
    auto quiet = modes;
    quiet.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    quiet.c_cc[VMIN] = 0;
    quiet.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &quiet) != 0) return std::nullopt;
    WriteAll(fd, "\x1b[6n", 4);
    std::string reply;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCursorQueryTimeoutMs);
    while (reply.find('R') == std::string::npos && reply.size() < 64) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        struct pollfd ready {fd, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
        std::array<char, 32> chunk{};
        const auto got = ::read(fd, chunk.data(), chunk.size());
        if (got > 0) reply.append(chunk.data(), static_cast<std::size_t>(got));
    }
    ::tcsetattr(fd, TCSANOW, &modes);
    const auto start = reply.rfind("\x1b[");
    if (start == std::string::npos) return std::nullopt;
    int row = 0;
    int column = 0;
    if (std::sscanf(reply.c_str() + start, "\x1b[%d;%dR", &row, &column) != 2) return std::nullopt;
    return column;
}

class TerminalBackend;
TerminalBackend* g_terminal = nullptr;
void ShutDownAtExit();

class TerminalBackend final : public Backend {
public:
    TerminalBackend() { g_terminal = this; }
    ~TerminalBackend() override {
        ShutDown();
        if (g_terminal == this) g_terminal = nullptr;
    }
    TerminalBackend(const TerminalBackend&) = delete;
    TerminalBackend& operator=(const TerminalBackend&) = delete;

    void Acquire() override {
        if (taken_) return;
        if (!screen_) {
            Open();
        } else {
            g_terminalTaken = 1;
            taken_ = true;
            // The next refresh brings curses back: program modes, alternate
            // screen, keypad; everything is drawn anew.
            clearok(curscr, TRUE);
            FollowSize();
        }
        Invalidate();
    }

    void Present(const ConsoleView& view) override {
        if (!taken_) return;
        if (shownValid_ && !tooSmall_ && view.codePage == codePage_ && view.cursorColumn == cursorColumn_ &&
            view.cursorRow == cursorRow_ && view.cursorShape == cursorShape_ &&
            std::equal(view.text.begin(), view.text.end(), shown_.begin())) {
            return;  // nothing changed: nothing is sent, not even to curses
        }
        std::copy(view.text.begin(), view.text.end(), view_.begin());
        cursorColumn_ = view.cursorColumn;
        cursorRow_ = view.cursorRow;
        cursorShape_ = view.cursorShape;
        codePage_ = view.codePage;
        Draw();
    }

    void Release() override {
        if (!taken_) return;
        endwin();  // leaves the alternate screen, restores the user's modes and cursor
        if (cursorStyleSent_) WriteAll(tty_.Get(), cursorStyleReset_.data(), cursorStyleReset_.size());
        cursorStyleSent_ = false;
        taken_ = false;
        g_terminalTaken = 0;
    }

    bool PollKey() override {
        if (!keys_.empty() || !taken_) return !keys_.empty();
        // Curses holds nothing back once a read has come up empty, so the
        // terminal itself says whether a key waits. While none does, the
        // processor is given away for a moment, so that a program polling in
        // a loop costs next to nothing.
        struct pollfd ready {tty_.Get(), POLLIN, 0};
        if (::poll(&ready, 1, kIdlePollMs) != 0) ReadWaitingKeys();  // a resize interrupts the wait
        return !keys_.empty();
    }

    std::uint8_t WaitKey() override {
        while (keys_.empty()) {
            if (!taken_) Acquire();
            wtimeout(stdscr, 250);  // wakes now and then, so a resize is never missed
            wint_t key = 0;
            const int kind = wget_wch(stdscr, &key);
            if (kind != ERR) Take(kind, key);
            ReadWaitingKeys();
        }
        const auto byte = keys_.front();
        keys_.pop_front();
        return byte;
    }

    void ToneOn(std::uint16_t hertz) override {
        bool sounding = false;
        try {
            sounding = speaker_.Start(hertz);
        } catch (...) {
            sounding = false;
        }
        if (!sounding) Bell();
    }

    void ToneOff() override {
        try {
            speaker_.Stop();
        } catch (...) {
        }
    }

    std::uint64_t NowNs() override {
        const auto since = std::chrono::steady_clock::now() - kProcessStart;
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
    }

    void SleepUntilNs(std::uint64_t ns) override {
        std::this_thread::sleep_until(kProcessStart + std::chrono::nanoseconds(ns));
    }

    // No window can be had yet: the picture cannot be shown.
    void ShowPicture() override {
        Release();
        std::fprintf(stderr, "Cannot show the 320x200 picture: no window is available\n");
        std::exit(1);
    }
    void HidePicture() override {}

    void ClearReleasedConsole() override {
        if (taken_ || !tty_.Valid()) return;
        std::fflush(stdout);  // what was printed before the clear goes with it
        WriteAll(tty_.Get(), "\x1b[H\x1b[2J", 7);
    }

    [[noreturn]] void Exit(int status) override {
        Release();
        std::exit(status);
    }

    // Gives the terminal back and, when the run's output went to this
    // terminal, leaves its cursor on a fresh line for the shell's prompt.
    void ShutDown() {
        if (shutDown_) return;
        shutDown_ = true;
        Release();
        if (everTaken_) EndOnFreshLine();
    }

private:
    [[noreturn]] static void Fail(const std::string& why) {
        std::fprintf(stderr, "Cannot use the terminal: %s\n", why.c_str());
        std::exit(1);
    }

    void Open() {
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
        g_emergency.fd = tty.Get();
        g_emergency.userModes = userModes;
        g_terminalTaken = 1;
        SCREEN* screen = newterm(type, stream.get(), stream.get());
        if (screen == nullptr) {
            g_terminalTaken = 0;
            Fail(std::string("cannot start terminal type '") + type + "'");
        }
        tty_ = std::move(tty);
        stream_ = std::move(stream);
        screen_.reset(screen);
        taken_ = true;
        everTaken_ = true;

        cbreak();  // keys unbuffered, yet Ctrl-C still interrupts
        noecho();
        nonl();
        intrflush(stdscr, FALSE);
        keypad(stdscr, TRUE);
        set_escdelay(kEscapeDelayMs);
        AddCommonKeySequences();
        // Ctrl-S and Ctrl-Q are keys here, not flow control.
        struct termios modes {};
        if (::tcgetattr(tty_.Get(), &modes) == 0) {
            modes.c_iflag &= static_cast<tcflag_t>(~(IXON | IXOFF));
            ::tcsetattr(tty_.Get(), TCSANOW, &modes);
            def_prog_mode();
        }
        SetUpColours();
        SetUpCursorStyles();
        PrepareEmergencyRestore();
        static bool hooked = false;
        if (!hooked) {
            hooked = true;
            std::atexit(ShutDownAtExit);
        }
        FollowSize();
    }

    // Terminals often send other sequences than their TERM entry names (an
    // xterm entry inside tmux, vt220 Home and End): the usual ones are taken
    // too, where they mean nothing else.
    static void AddCommonKeySequences() {
        struct Sequence {
            const char* text;
            int key;
        };
        static constexpr std::array<Sequence, 38> kSequences = {{
            {"\x1b[A", KEY_UP},      {"\x1bOA", KEY_UP},      {"\x1b[B", KEY_DOWN},     {"\x1bOB", KEY_DOWN},
            {"\x1b[C", KEY_RIGHT},   {"\x1bOC", KEY_RIGHT},   {"\x1b[D", KEY_LEFT},     {"\x1bOD", KEY_LEFT},
            {"\x1b[H", KEY_HOME},    {"\x1bOH", KEY_HOME},    {"\x1b[1~", KEY_HOME},    {"\x1b[7~", KEY_HOME},
            {"\x1b[F", KEY_END},     {"\x1bOF", KEY_END},     {"\x1b[4~", KEY_END},     {"\x1b[8~", KEY_END},
            {"\x1b[2~", KEY_IC},     {"\x1b[3~", KEY_DC},     {"\x1b[5~", KEY_PPAGE},   {"\x1b[6~", KEY_NPAGE},
            {"\x1bOP", KEY_F(1)},    {"\x1bOQ", KEY_F(2)},    {"\x1bOR", KEY_F(3)},     {"\x1bOS", KEY_F(4)},
            {"\x1b[11~", KEY_F(1)},  {"\x1b[12~", KEY_F(2)},  {"\x1b[13~", KEY_F(3)},   {"\x1b[14~", KEY_F(4)},
            {"\x1b[15~", KEY_F(5)},  {"\x1b[17~", KEY_F(6)},  {"\x1b[18~", KEY_F(7)},   {"\x1b[19~", KEY_F(8)},
            {"\x1b[20~", KEY_F(9)},  {"\x1b[21~", KEY_F(10)}, {"\x1b[23~", KEY_F(11)},  {"\x1b[24~", KEY_F(12)},
            {"\x1b[Z", KEY_BTAB},    {"\x1bOM", KEY_ENTER},
        }};
        for (const auto& sequence : kSequences) {
            if (key_defined(sequence.text) == 0) define_key(sequence.text, sequence.key);
        }
    }

    void SetUpColours() {
        colours_ = 0;
        if (!has_colors() || start_color() != OK) return;
        if (COLOR_PAIRS < ColourPairCount(COLORS)) return;
        colours_ = COLORS;
        pairZero_ = COLOR_PAIRS > ColourPairCount(COLORS) && use_default_colors() == OK ? PairZero::kTerminalDefault
                                                                                          : PairZero::kDosDefault;
        if (pairZero_ == PairZero::kDosDefault) assume_default_colors(COLOR_WHITE, COLOR_BLACK);
        const int foregrounds = colours_ >= 16 ? 16 : 8;
        for (int background = 0; background < 8; ++background) {
            for (int foreground = 0; foreground < foregrounds; ++foreground) {
                const auto attribute = static_cast<std::uint8_t>(background << 4 | foreground);
                const short pair = ColourPairOf(attribute, colours_, pairZero_);
                if (pair == 0) continue;
                const auto look = LookOf(attribute, colours_);
                init_pair(pair, look.foreground, look.background);
            }
        }
        // Erased cells, also beyond 80x25, are blank on black.
        if (pairZero_ == PairZero::kTerminalDefault) wbkgdset(stdscr, COLOR_PAIR(ColourPairOf(0x07, colours_, pairZero_)));
    }

    void SetUpCursorStyles() {
        cursorStyleSet_ = Capability("Ss");
        cursorStyleReset_.clear();
        if (cursorStyleSet_.empty()) return;
        // Where styles are DECSCUSR, style 0 asks for the user's own style,
        // which is what giving the terminal back means; Se often names a
        // fixed style instead.
        if (cursorStyleSet_.starts_with("\x1b[") && cursorStyleSet_.ends_with(" q")) {
            cursorStyleReset_ = "\x1b[0 q";
        } else {
            cursorStyleReset_ = Capability("Se");
        }
    }

    void PrepareEmergencyRestore() {
        std::string restore;
        for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) restore += Capability(name);
        restore += cursorStyleReset_;
        const auto length = std::min(restore.size(), g_emergency.bytes.size());
        std::memcpy(g_emergency.bytes.data(), restore.data(), length);
        g_emergency.length = length;
    }

    void Invalidate() {
        shownValid_ = false;
        noticeShown_ = false;
        cursorKnown_ = false;
    }

    // Takes the terminal's present size, also after a resize that curses has
    // not reported yet (for instance while the terminal was given back).
    void FollowSize() {
        struct winsize size {};
        if (::ioctl(tty_.Get(), TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
            (size.ws_row != LINES || size.ws_col != COLS)) {
            resizeterm(size.ws_row, size.ws_col);
        }
        tooSmall_ = COLS < kColumns || LINES < kMinRows;
        Invalidate();
    }

    void Draw() {
        if (codePage_ != glyphsCodePage_ || !glyphsReady_) {
            BuildGlyphs();
            shownValid_ = false;
        }
        if (tooSmall_) {
            if (!noticeShown_) ShowNotice();
            return;
        }
        bool changed = false;
        if (!shownValid_) {
            werase(stdscr);  // all blank on black, also beyond 80x25
            changed = true;
        }
        const int rows = std::min(kRows, LINES);
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < kColumns; ++column) {
                const auto at = static_cast<std::size_t>((row * kColumns + column) * 2);
                if (shownValid_ && shown_[at] == view_[at] && shown_[at + 1] == view_[at + 1]) continue;
                DrawCell(row, column, view_[at], view_[at + 1]);
                changed = true;
            }
        }
        shown_ = view_;
        shownValid_ = true;

        const auto style = CursorStyleOf(cursorShape_);
        const bool visible = style != TerminalCursorStyle::kHidden && cursorColumn_ < kColumns && cursorRow_ < rows;
        if (!cursorKnown_ || visible != cursorVisible_ || (visible && style != cursorStyle_)) {
            ShowCursor(visible, style);
            changed = true;
        }
        if (visible && (changed || cursorColumn_ != cursorAtColumn_ || cursorRow_ != cursorAtRow_)) {
            wmove(stdscr, cursorRow_, cursorColumn_);
            cursorAtColumn_ = cursorColumn_;
            cursorAtRow_ = cursorRow_;
            changed = true;
        }
        if (changed) {
            wnoutrefresh(stdscr);
            doupdate();
        }
        // Straight to the terminal, after curses has sent all it had: the
        // style is no screen content curses would diff or need to know of.
        if (!pendingCursorStyle_.empty()) {
            WriteAll(tty_.Get(), pendingCursorStyle_.data(), pendingCursorStyle_.size());
            pendingCursorStyle_.clear();
            cursorStyleSent_ = true;
        }
    }

    void ShowCursor(bool visible, TerminalCursorStyle style) {
        leaveok(stdscr, visible ? FALSE : TRUE);
        if (!visible) {
            curs_set(0);
        } else if (!cursorStyleSet_.empty()) {
            curs_set(1);
            if (const char* set = tiparm(cursorStyleSet_.c_str(), DecscusrOf(style)); Usable(set)) pendingCursorStyle_ = set;
        } else {
            curs_set(style == TerminalCursorStyle::kBlock ? 2 : 1);
        }
        cursorKnown_ = true;
        cursorVisible_ = visible;
        cursorStyle_ = style;
    }

    void ShowNotice() {
        werase(stdscr);
        mvwaddnstr(stdscr, 0, 0, kEnlargeNotice.data(), static_cast<int>(kEnlargeNotice.size()));
        leaveok(stdscr, TRUE);
        curs_set(0);
        cursorKnown_ = false;
        wnoutrefresh(stdscr);
        doupdate();
        noticeShown_ = true;
        shownValid_ = false;
    }

    void BuildGlyphs() {
        for (int byte = 0; byte < 256; ++byte) {
            auto glyph = static_cast<wchar_t>(PcGlyphOf(codePage_, static_cast<std::uint8_t>(byte)));
            // A glyph that would not take exactly one cell would shift the row.
            if (glyph == 0 || ::wcwidth(glyph) != 1) glyph = byte == 0 || byte == 0xFF ? L' ' : L'?';
            glyphs_[static_cast<std::size_t>(byte)] = glyph;
        }
        glyphsCodePage_ = codePage_;
        glyphsReady_ = true;
    }

    void DrawCell(int row, int column, std::uint8_t character, std::uint8_t attribute) {
        const std::array<wchar_t, 2> text{glyphs_[character], L'\0'};
        attr_t attributes = A_NORMAL;
        short pair = 0;
        if (colours_ > 0) {
            const auto look = LookOf(attribute, colours_);
            pair = ColourPairOf(attribute, colours_, pairZero_);
            if (look.bold) attributes |= A_BOLD;
            if (look.blink) attributes |= A_BLINK;
        } else {
            // No colours: brightness as bold, a coloured background as reverse.
            if ((attribute & 0x08) != 0) attributes |= A_BOLD;
            if ((attribute & 0x70) != 0) attributes |= A_REVERSE;
            if ((attribute & 0x80) != 0) attributes |= A_BLINK;
        }
        cchar_t cell{};
        setcchar(&cell, text.data(), attributes, pair, nullptr);
        // The bottom-right cell cannot advance the cursor; curses still draws it.
        mvwadd_wch(stdscr, row, column, &cell);
    }

    void ReadWaitingKeys() {
        wtimeout(stdscr, 0);
        for (;;) {
            wint_t key = 0;
            const int kind = wget_wch(stdscr, &key);
            if (kind == ERR) break;
            Take(kind, key);
        }
    }

    void Take(int kind, wint_t key) {
        if (kind == KEY_CODE_YES && key == KEY_RESIZE) {
            FollowSize();
            clearok(curscr, TRUE);
            Draw();
            return;
        }
        const auto bytes = PcBytesOfTerminalKey(kind == KEY_CODE_YES, static_cast<std::uint32_t>(key), codePage_);
        for (std::size_t i = 0; i < bytes.count; ++i) keys_.push_back(bytes.bytes[i]);
    }

    void Bell() {
        if (taken_) {
            beep();
        } else if (tty_.Valid()) {
            WriteAll(tty_.Get(), "\a", 1);
        }
    }

    void EndOnFreshLine() {
        std::fflush(stdout);
        if (!tty_.Valid() || ::isatty(STDOUT_FILENO) == 0) return;
        const auto column = CursorColumn(tty_.Get());
        if (column && *column > 1) {
            std::fputs("\n", stdout);
            std::fflush(stdout);
        }
    }

    UniqueFd tty_;
    std::unique_ptr<std::FILE, FileCloser> stream_;
    std::unique_ptr<SCREEN, ScreenDeleter> screen_;
    bool taken_ = false;
    bool everTaken_ = false;
    bool shutDown_ = false;

    int colours_ = 0;
    PairZero pairZero_ = PairZero::kDosDefault;
    std::string cursorStyleSet_;
    std::string cursorStyleReset_;
    bool cursorStyleSent_ = false;
    std::string pendingCursorStyle_;

    // The last view presented, and what the terminal shows of it.
    std::array<std::uint8_t, PC_TEXT_MEMORY_SIZE> view_{};
    std::uint8_t cursorColumn_ = 0;
    std::uint8_t cursorRow_ = 0;
    std::uint16_t cursorShape_ = 0x0607;
    PcCodePageId codePage_ = PcCodePageId::k850;

    std::array<std::uint8_t, PC_TEXT_MEMORY_SIZE> shown_{};
    bool shownValid_ = false;
    bool tooSmall_ = false;
    bool noticeShown_ = false;
    bool cursorKnown_ = false;
    bool cursorVisible_ = false;
    TerminalCursorStyle cursorStyle_ = TerminalCursorStyle::kHidden;
    std::uint8_t cursorAtColumn_ = 0xFF;
    std::uint8_t cursorAtRow_ = 0xFF;

    std::array<wchar_t, 256> glyphs_{};
    PcCodePageId glyphsCodePage_ = PcCodePageId::k850;
    bool glyphsReady_ = false;

    std::deque<std::uint8_t> keys_;
    SquareWaveSpeaker speaker_;
};

void ShutDownAtExit() {
    if (g_terminal != nullptr) g_terminal->ShutDown();
}

}  // namespace

std::unique_ptr<Backend> MakeTerminalBackend() { return std::make_unique<TerminalBackend>(); }

}  // namespace pc_detail
