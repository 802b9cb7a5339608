/*
 * Finds out what the terminal can show in two ways: the colour depth comes from the environment
 * and the terminfo entry, with no query sent, while the pixel abilities come from a query whose
 * replies are read against a deadline. The asking may change the tty's modes, and both ways out
 * after that put them back. The cell size is worked out from the tty's window size together with
 * those answers.
 */
#include "platform/terminal/picture_colours.h"

#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>


#include "platform/unique_fd.h"

namespace pc_detail {

using pc_ansi::TerminalColours;
using pc_ansi::ChooseTerminalColours;
using pc_ansi::CapabilityQuery;
using pc_ansi::TerminalAnswers;
using pc_ansi::TerminalReplyReader;
using pc_ansi::CellPixels;
using pc_ansi::CellPixelsOf;

TerminalColours ColoursOfThisTerminal() {
    const char* colorterm = std::getenv("COLORTERM");
    const char* type = std::getenv("TERM");
    int colours = 0;
    bool direct = false;
    if (type != nullptr && *type != '\0') {
        const UniqueFd tty(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
        int status = 0;
        // setupterm makes the entry it loads the current one, so the caller's is kept here and set
        // again below, whether or not the load succeeds.
        TERMINAL* before = cur_term;
        // With a status pointer given, setupterm returns an error for an unknown type instead of
        // ending the program.
        if (setupterm(type, tty.Valid() ? tty.Get() : STDOUT_FILENO, &status) == OK) {
            colours = tigetnum("colors");
            direct = tigetflag("RGB") > 0 || tigetflag("Tc") > 0;
            del_curterm(cur_term);
        }
        set_curterm(before);
    }
    return ChooseTerminalColours(colorterm ? colorterm : "", colours, direct);
}

}  // namespace pc_detail

namespace pc_detail {

TerminalAsked AskTerminal(int fd, std::chrono::milliseconds limit) {
    TerminalAsked asked;
    struct termios before {};
    const bool isTty = ::tcgetattr(fd, &before) == 0;
    if (isTty && (before.c_lflag & (ICANON | ECHO)) != 0) {
        struct termios quiet = before;
        quiet.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        // With both at zero a read returns at once with whatever has come; the waiting is left to
        // poll.
        quiet.c_cc[VMIN] = 0;
        quiet.c_cc[VTIME] = 0;
        ::tcsetattr(fd, TCSANOW, &quiet);
    } else {
        before.c_lflag = 0;  // nothing to put back
    }
    const std::string query = CapabilityQuery(!pc_ansi::InsideTerminalMultiplexer(std::getenv("TMUX"), std::getenv("TERM")));
    if (!WriteAll(fd, query.data(), query.size())) {
        if ((before.c_lflag & (ICANON | ECHO)) != 0) ::tcsetattr(fd, TCSANOW, &before);
        return asked;
    }
    TerminalReplyReader reader;
    const auto until = std::chrono::steady_clock::now() + limit;
    std::array<char, 512> buffer;
    while (!asked.whole) {
        // Rounded up, so 0.3 ms left still polls for 1 ms instead of counting as expired.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        struct pollfd in {fd, POLLIN, 0};
        const int ready = ::poll(&in, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;
        asked.whole = reader.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
    reader.Finish();
    asked.answers = reader.Answers();
    asked.other = reader.TakeOther();
    if ((before.c_lflag & (ICANON | ECHO)) != 0) ::tcsetattr(fd, TCSANOW, &before);
    return asked;
}

CellPixels CellPixelsOfTty(int fd, const TerminalAnswers& answers) {
    struct winsize size {};
    // Without a size all four figures are zero, leaving only the answers to go by.
    if (fd < 0 || ::ioctl(fd, TIOCGWINSZ, &size) != 0) size = {};
    return CellPixelsOf(size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel, answers);
}

}  // namespace pc_detail
