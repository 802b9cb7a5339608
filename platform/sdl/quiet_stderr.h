// Keeps standard error off the user's terminal for a moment: SDL's sound and
// display back ends (ALSA, Mesa, Xlib) report on it while they start, and it
// would land over the program's screen.
#pragma once

#include <fcntl.h>
#include <unistd.h>

namespace pc_detail {

class QuietStderr {
public:
    QuietStderr() {
        saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

}  // namespace pc_detail
