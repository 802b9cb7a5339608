// An in-memory file with a path, for fuzz targets whose code under test
// opens files by name. Each input replaces the whole content.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

class FuzzFile {
public:
    FuzzFile() : fd_(::memfd_create("fuzz-input", 0)) {
        if (fd_ < 0) std::abort();
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    FuzzFile(const FuzzFile&) = delete;
    FuzzFile& operator=(const FuzzFile&) = delete;
    ~FuzzFile() { ::close(fd_); }

    const char* Hold(std::span<const std::uint8_t> bytes) {
        if (::ftruncate(fd_, 0) != 0) std::abort();
        std::size_t done = 0;
        while (done < bytes.size()) {
            const auto written = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
            if (written <= 0) std::abort();
            done += static_cast<std::size_t>(written);
        }
        return path_.c_str();
    }

private:
    int fd_;
    std::string path_;
};

inline void Require(bool condition) {
    if (!condition) std::abort();
}
