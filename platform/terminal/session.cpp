#include "platform/terminal/session.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/process_end.h"
#include "platform/terminal/tty.h"

namespace pc_detail {
namespace {

template <std::size_t N>
std::size_t CopyInto(std::array<char, N>& into, const std::string& bytes) {
    const auto length = std::min(bytes.size(), into.size());
    std::memcpy(into.data(), bytes.data(), length);
    return length;
}

[[noreturn]] void Fail(const std::string& why) {
    FatalStop(1, std::string(program_invocation_short_name) + ": Cannot use the terminal: " + why);
}

bool Usable(const char* capability) { return capability != nullptr && capability != reinterpret_cast<const char*>(-1); }

// A string capability as it may be sent: empty where the terminal lacks it,
// and where the entry has it ask for an answer, which would come after the
// program had gone.
std::string Capability(const char* name) {
    const char* value = tigetstr(name);
    if (!Usable(value) || pc_ansi::AsksForAnswer(value)) return {};
    // Padding ($<5>, $<2*/>) is for tputs on slow serial lines; the bytes
    // here go straight out, parameters still to be filled in.
    std::string text(value);
    for (auto at = text.find("$<"); at != std::string::npos; at = text.find("$<", at)) {
        const auto end = text.find('>', at);
        if (end == std::string::npos) break;
        text.erase(at, end + 1 - at);
    }
    return text;
}

// The screen writer's view of the terminal that setupterm loaded, in the
// locale's encoding.
pc_ansi::ScreenCaps CapsFromTerminfo(bool utf8) {
    pc_ansi::ScreenCaps caps;
    const int colours = tigetnum("colors");
    const bool setsColours = Usable(tigetstr("setaf")) && Usable(tigetstr("setab"));
    caps.colours = setsColours && colours > 0 ? colours : 0;
    caps.backColourErase = tigetflag("bce") > 0;
    caps.autoMargins = tigetflag("am") > 0;
    caps.newlineGlitch = tigetflag("xenl") > 0;
    caps.utf8 = utf8;
    if (utf8) {
        caps.cellWidth = [](char32_t character) { return ::wcwidth(static_cast<wchar_t>(character)); };
    } else {
        caps.encode = [](char32_t character) -> std::optional<std::string> {
            std::array<char, MB_LEN_MAX> bytes{};
            std::mbstate_t state{};
            const std::size_t length = std::wcrtomb(bytes.data(), static_cast<wchar_t>(character), &state);
            if (length == static_cast<std::size_t>(-1) || length == 0) return std::nullopt;
            return std::string(bytes.data(), length);
        };
    }
    struct Entry {
        std::string pc_ansi::ScreenCaps::*field;
        const char* name;
    };
    static constexpr std::array<Entry, 34> kStrings = {{
        {&pc_ansi::ScreenCaps::cursorAddress, "cup"},
        {&pc_ansi::ScreenCaps::carriageReturn, "cr"},
        {&pc_ansi::ScreenCaps::cursorRight, "cuf"},
        {&pc_ansi::ScreenCaps::cursorLeft, "cub"},
        {&pc_ansi::ScreenCaps::cursorUp, "cuu"},
        {&pc_ansi::ScreenCaps::cursorDown, "cud"},
        {&pc_ansi::ScreenCaps::cursorRight1, "cuf1"},
        {&pc_ansi::ScreenCaps::cursorLeft1, "cub1"},
        {&pc_ansi::ScreenCaps::cursorUp1, "cuu1"},
        {&pc_ansi::ScreenCaps::cursorDown1, "cud1"},
        {&pc_ansi::ScreenCaps::columnAddress, "hpa"},
        {&pc_ansi::ScreenCaps::rowAddress, "vpa"},
        {&pc_ansi::ScreenCaps::clearScreen, "clear"},
        {&pc_ansi::ScreenCaps::eraseCharacters, "ech"},
        {&pc_ansi::ScreenCaps::repeatCharacter, "rep"},
        {&pc_ansi::ScreenCaps::insertCharacter, "ich"},
        {&pc_ansi::ScreenCaps::insertCharacter1, "ich1"},
        {&pc_ansi::ScreenCaps::enterInsert, "smir"},
        {&pc_ansi::ScreenCaps::exitInsert, "rmir"},
        {&pc_ansi::ScreenCaps::setForeground, "setaf"},
        {&pc_ansi::ScreenCaps::setBackground, "setab"},
        {&pc_ansi::ScreenCaps::exitAttributes, "sgr0"},
        {&pc_ansi::ScreenCaps::bold, "bold"},
        {&pc_ansi::ScreenCaps::blink, "blink"},
        {&pc_ansi::ScreenCaps::reverse, "rev"},
        {&pc_ansi::ScreenCaps::underline, "smul"},
        {&pc_ansi::ScreenCaps::hideCursor, "civis"},
        {&pc_ansi::ScreenCaps::showCursor, "cnorm"},
        {&pc_ansi::ScreenCaps::veryVisibleCursor, "cvvis"},
        {&pc_ansi::ScreenCaps::setCursorStyle, "Ss"},
        {&pc_ansi::ScreenCaps::resetCursorStyle, "Se"},
        {&pc_ansi::ScreenCaps::enterAcs, "smacs"},
        {&pc_ansi::ScreenCaps::exitAcs, "rmacs"},
        {&pc_ansi::ScreenCaps::acsChars, "acsc"},
    }};
    for (const auto& entry : kStrings) caps.*entry.field = Capability(entry.name);
    if (caps.carriageReturn.empty()) caps.carriageReturn = "\r";
    return caps;
}

}  // namespace

void TerminalSession::GiveBackNow(void* self) {
    auto& e = *static_cast<Emergency*>(self);
    const auto hold = e.hold.load();
    e.holdBeforeStop.store(hold);
    if (hold == 0) return;
    e.hold.store(0);
    const auto& level = e.levels[static_cast<std::size_t>(hold)];
    WriteAll(e.fd, level.leave.data(), level.leaveLength);
    ::tcsetattr(e.fd, TCSANOW, &e.userModes);
}

// After a stop: taken again as it was; the display draws anew when woken.
void TerminalSession::TakeAgainNow(void* self) {
    auto& e = *static_cast<Emergency*>(self);
    const auto hold = e.holdBeforeStop.exchange(0);
    if (hold == 0) return;
    ::tcsetattr(e.fd, TCSADRAIN, &e.programModes);
    const auto& level = e.levels[static_cast<std::size_t>(hold)];
    WriteAll(e.fd, level.enter.data(), level.enterLength);
    e.hold.store(hold);
}

TerminalSession::~TerminalSession() {
    ShutDown();
    if (emergencyPart_.Registered()) {
        emergencyPart_.Remove();
        WakeOnResizeAndContinue(-1);
    }
}

void TerminalSession::Take(Hold level) {
    if (hold_ >= level || shutDown_) return;
    if (!opened_) Open();
    if (hold_ == Hold::kUser) {
        ::tcsetattr(tty_.Get(), TCSADRAIN, &programModes_);
        Write(keysEnter_);
    }
    if (level == Hold::kScreen) Write(screenEnter_);
    hold_ = level;
    emergency_->hold.store(static_cast<int>(level));
    if (level == Hold::kScreen && whenTaken_) whenTaken_();
}

void TerminalSession::GiveBack() {
    if (hold_ == Hold::kUser) return;
    if (GivenBackByStop()) {
        // The handler gave it back already, and the shell may have it now.
        hold_ = Hold::kUser;
        emergency_->holdBeforeStop.store(0);
        return;
    }
    std::string out;
    if (hold_ == Hold::kScreen) {
        out = leave_ ? leave_() : std::string();
        out += screenExit_;
    }
    out += keysExit_;
    Write(out);
    ::tcsetattr(tty_.Get(), TCSADRAIN, &userModes_);
    hold_ = Hold::kUser;
    emergency_->hold.store(0);
}

void TerminalSession::Write(std::string_view bytes) {
    // Nothing onto the shell's screen while a stop holds the terminal back.
    if (GivenBackByStop()) return;
    if (!bytes.empty() && tty_.Valid()) WriteAll(tty_.Get(), bytes.data(), bytes.size());
}

bool TerminalSession::Resized() {
    std::array<char, 64> drained{};
    bool came = false;
    while (resizeRead_.Valid() && ::read(resizeRead_.Get(), drained.data(), drained.size()) > 0) came = true;
    return came;
}

void TerminalSession::Bell() {
    if (tty_.Valid()) {
        WriteAll(tty_.Get(), "\a", 1);
    } else if (const UniqueFd tty(::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC)); tty.Valid()) {
        WriteAll(tty.Get(), "\a", 1);
    }
}

void TerminalSession::ClearReleasedConsole() {
    if (ScreenTaken() || !tty_.Valid()) return;
    std::fflush(stdout);  // what was printed before the clear goes with it
    WriteAll(tty_.Get(), "\x1b[H\x1b[2J", 7);
}

void TerminalSession::ShutDown(std::string_view keep) {
    if (shutDown_) return;
    GiveBack();
    shutDown_ = true;
    if (!opened_) return;
    Write(keep);
    EndOnFreshLine();
}

void TerminalSession::Open() {
    // The locale's own encoding, whatever it is: a terminal that is not UTF-8
    // gets its own characters, not bytes it would show as junk.
    std::setlocale(LC_CTYPE, "");
    UniqueFd tty(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!tty.Valid()) Fail(std::string("/dev/tty: ") + std::strerror(errno));
    if (::tcgetattr(tty.Get(), &userModes_) != 0) Fail(std::string("/dev/tty: ") + std::strerror(errno));
    const char* type = std::getenv("TERM");
    if (type == nullptr || *type == '\0') Fail("TERM is not set");
    int status = 0;
    if (setupterm(type, tty.Get(), &status) != OK) Fail(std::string("unknown terminal type '") + type + "'");
    if (!Usable(tigetstr("cup")) || tigetflag("hc") > 0) {
        Fail(std::string("terminal type '") + type + "' cannot place the cursor");
    }
    const char* codeset = nl_langinfo(CODESET);
    encoding_ = TerminalEncodingOf(codeset);
    caps_ = CapsFromTerminfo(encoding_ == TerminalEncoding::kUtf8);
    // Keys need the keypad's sequences and pastes marked; the screen the
    // alternate screen, and enacs readies the line-drawing set where the
    // terminal needs it.
    keysEnter_ = Capability("smkx") + "\x1b[?2004h";
    keysExit_ = "\x1b[?2004l" + Capability("rmkx");
    screenEnter_ = Capability("smcup") + Capability("enacs");
    screenExit_ = Capability("rmcup");
    programModes_ = ProgramModes(userModes_);
    if (!SizeOf(tty.Get())) {
        std::fprintf(stderr, "%s: the terminal reports no size: 80x25 is assumed (LINES and COLUMNS give it one)\n",
                     program_invocation_short_name);
    }

    std::array<int, 2> pipe{-1, -1};
    if (::pipe2(pipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) Fail(std::string("pipe: ") + std::strerror(errno));
    resizeRead_ = UniqueFd(pipe[0]);
    resizeWrite_ = UniqueFd(pipe[1]);
    tty_ = std::move(tty);

    CatchEndingSignals();
    CatchSuspend();
    emergency_->fd = tty_.Get();
    emergency_->userModes = userModes_;
    PrepareEmergencyRestore();
    emergencyPart_ = RegisterEmergencyPart({EndOrder::kText, GiveBackNow, TakeAgainNow, emergency_.get(), tty_.Get()});
    WakeOnResizeAndContinue(resizeWrite_.Get());
    opened_ = true;
}

void TerminalSession::PrepareEmergencyRestore() {
    std::string restore = Capability("sgr0") + Capability("rmacs") + Capability("cnorm");
    // Where styles are DECSCUSR, style 0 is the user's own.
    const auto& style = caps_.setCursorStyle;
    if (!style.empty()) restore += style.starts_with("\x1b[") && style.ends_with(" q") ? "\x1b[0 q" : caps_.resetCursorStyle;
    auto& keys = emergency_->levels[static_cast<std::size_t>(Hold::kKeys)];
    keys.leaveLength = CopyInto(keys.leave, keysExit_);
    keys.enterLength = CopyInto(keys.enter, keysEnter_);
    auto& screen = emergency_->levels[static_cast<std::size_t>(Hold::kScreen)];
    screen.leaveLength = CopyInto(screen.leave, restore + screenExit_ + keysExit_);
    screen.enterLength = CopyInto(screen.enter, keysEnter_ + screenEnter_);
    emergency_->programModes = programModes_;
}

// The shell's prompt starts on a fresh line without asking the terminal
// where its cursor is (an answer that comes late lands in the shell's
// input): a line's worth of blanks wraps only when the cursor is not at the
// start of a line, then CR and erase to the end of the line.
void TerminalSession::EndOnFreshLine() {
    std::fflush(stdout);
    if (!tty_.Valid() || !StdoutIsControllingTerminal()) return;
    const auto size = SizeOf(tty_.Get());
    if (!size || !caps_.autoMargins) return;
    // Without the newline glitch the last column wraps at once, so one blank
    // fewer reaches it.
    const int blanks = caps_.newlineGlitch ? size->width : size->width - 1;
    std::string out(static_cast<std::size_t>(std::max(blanks, 0)), ' ');
    out += caps_.carriageReturn;
    const std::string erase = Capability("el");
    out += erase.empty() ? std::string("\x1b[K") : erase;
    Write(out);
}

bool TerminalCanBeTaken() {
    const char* type = std::getenv("TERM");
    if (type == nullptr || *type == '\0') return false;
    const UniqueFd tty(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    struct termios modes {};
    if (!tty.Valid() || ::tcgetattr(tty.Get(), &modes) != 0) return false;
    int status = 0;
    if (setupterm(type, tty.Get(), &status) != OK) return false;
    const bool usable = Usable(tigetstr("cup")) && tigetflag("hc") <= 0;
    del_curterm(cur_term);
    return usable;
}

bool TerminalHasColours() {
    const char* type = std::getenv("TERM");
    if (type == nullptr || *type == '\0') return false;
    const UniqueFd tty(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!tty.Valid()) return false;
    int status = 0;
    if (setupterm(type, tty.Get(), &status) != OK) return false;
    const int colours = tigetnum("colors");
    const bool foreground = Usable(tigetstr("setaf"));
    const bool background = Usable(tigetstr("setab"));
    del_curterm(cur_term);
    // As the display will find them: eight colours at least, set by number.
    return colours >= 8 && foreground && background;
}

}  // namespace pc_detail
