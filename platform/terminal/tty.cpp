#include "platform/terminal/tty.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

namespace pc_detail {

struct termios ProgramModes(const struct termios& user) {
    auto modes = user;
    modes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL | IEXTEN));
    modes.c_lflag |= ISIG;
    modes.c_iflag &= static_cast<tcflag_t>(~(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP));
    modes.c_oflag &= static_cast<tcflag_t>(~(ONLCR | OCRNL | ONOCR | ONLRET));
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    return modes;
}

namespace {

// A count from the environment, as curses reads LINES and COLUMNS.
std::optional<int> Count(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    char* end = nullptr;
    const long count = std::strtol(value, &end, 10);
    if (*end != '\0' || count <= 0 || count > 10'000) return std::nullopt;
    return static_cast<int>(count);
}

}  // namespace

std::optional<TtySize> SizeOf(int fd) {
    struct winsize size {};
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row != 0 && size.ws_col != 0) {
        return TtySize{size.ws_row, size.ws_col};
    }
    // A pty that reports no size (0x0, as some containers and serial
    // consoles make them): the size the user gave.
    const auto rows = Count("LINES");
    const auto columns = Count("COLUMNS");
    if (rows && columns) return TtySize{*rows, *columns};
    return std::nullopt;
}

bool StdoutIsControllingTerminal() {
    // tcgetsid fails for a terminal that is not this session's own.
    const pid_t session = ::tcgetsid(STDOUT_FILENO);
    return session >= 0 && session == ::getsid(0);
}

}  // namespace pc_detail
