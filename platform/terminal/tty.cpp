#include "platform/terminal/tty.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/unique_fd.h"

namespace pc_detail {
namespace {

constexpr int kCursorQueryTimeoutMs = 100;

}  // namespace

void UseUtf8Locale() {
    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

bool StopFlowControl(int fd) {
    struct termios modes {};
    if (::tcgetattr(fd, &modes) != 0) return false;
    modes.c_iflag &= static_cast<tcflag_t>(~(IXON | IXOFF));
    return ::tcsetattr(fd, TCSANOW, &modes) == 0;
}

std::optional<TtySize> SizeOf(int fd) {
    struct winsize size {};
    if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return std::nullopt;
    return TtySize{size.ws_row, size.ws_col};
}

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

}  // namespace pc_detail
