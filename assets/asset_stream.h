// A file opened for reading without text translation, closed when the
// object goes, with the seek and block read that the loaders use. Only
// regular files open: a FIFO or a device has no fixed bytes to load, and
// opening one could wait for a writer forever.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>

enum class AssetOpen : std::uint8_t {
    kOpened,
    kCannotOpen,  // missing, unreadable
    kNotRegular,  // a directory, FIFO, socket or device
};

class AssetStream {
public:
    AssetStream() = default;

    AssetOpen Open(const char* path) {
        file_.reset();
        // Look before opening: opening some devices has effects of its own.
        struct stat info {};
        if (::stat(path, &info) != 0) return AssetOpen::kCannotOpen;
        if (!S_ISREG(info.st_mode)) return AssetOpen::kNotRegular;
        // Non-blocking, should the path have become a FIFO since the look.
        const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return AssetOpen::kCannotOpen;
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            return AssetOpen::kNotRegular;
        }
        std::FILE* file = ::fdopen(fd, "rb");
        if (file == nullptr) {
            ::close(fd);
            return AssetOpen::kCannotOpen;
        }
        file_.reset(file);
        return AssetOpen::kOpened;
    }
    bool IsOpen() const { return file_ != nullptr; }
    void Close() { file_.reset(); }

    // Origin 0 from the start, 1 from the current position, 2 from the end.
    // False when the seek fails (a position before the start, an origin
    // that is none of the three): the position is then where it was.
    bool Seek(std::int32_t offset, std::int16_t origin) {
        static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
        if (!file_ || origin < 0 || origin > 2) return false;
        return std::fseek(file_.get(), offset, kWhence[origin]) == 0;
    }

    // The position from the start, or -1; and back to such a position.
    long Tell() const { return file_ ? std::ftell(file_.get()) : -1; }
    bool SeekTo(long position) { return file_ && position >= 0 && std::fseek(file_.get(), position, SEEK_SET) == 0; }

    // Reads up to destination.size() bytes; gives how many arrived.
    std::size_t Read(std::span<std::uint8_t> destination) {
        if (!file_ || destination.empty()) return 0;
        return std::fread(destination.data(), 1, destination.size(), file_.get());
    }

private:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
};
