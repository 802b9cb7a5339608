#include "platform/terminal/tty.h"

#include <sys/ioctl.h>
#include <unistd.h>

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

std::optional<TtySize> SizeOf(int fd) {
    struct winsize size {};
    if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return std::nullopt;
    return TtySize{size.ws_row, size.ws_col};
}

bool StdoutIsControllingTerminal() {
    // tcgetsid fails for a terminal that is not this session's own.
    const pid_t session = ::tcgetsid(STDOUT_FILENO);
    return session >= 0 && session == ::getsid(0);
}

}  // namespace pc_detail
