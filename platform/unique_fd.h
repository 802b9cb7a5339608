// A file descriptor that is closed on every way out, and the one loop that
// writes a whole buffer to a descriptor.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <utility>

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            Reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { Reset(); }

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    // Closes now, so that an error of the close is seen.
    bool Close() {
        const int fd = std::exchange(fd_, -1);
        return fd >= 0 && ::close(fd) == 0;
    }
    void Reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

using WriteCall = ssize_t (*)(int fd, const void* bytes, std::size_t count);

// Writes every byte, going on after interruptions and short writes; false
// when a write fails or takes nothing. With the plain write() it calls
// nothing else, so a signal handler may use it.
inline bool WriteAll(int fd, const void* bytes, std::size_t count, WriteCall writer = ::write) {
    const auto* at = static_cast<const unsigned char*>(bytes);
    while (count > 0) {
        const ssize_t written = writer(fd, at, count);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return false;
        if (written == 0) {
            errno = EIO;  // a write that takes nothing would loop for ever
            return false;
        }
        at += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}
