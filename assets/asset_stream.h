// A file opened for reading without text translation, closed when the
// object goes, with the seek and block read that the loaders use.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>

class AssetStream {
public:
    AssetStream() = default;

    bool Open(const char* path) {
        file_.reset(std::fopen(path, "rb"));
        return file_ != nullptr;
    }
    bool IsOpen() const { return file_ != nullptr; }
    void Close() { file_.reset(); }

    // Origin 0 from the start, 1 from the current position, 2 from the end.
    // A seek that fails leaves the position where it was, as the loaders
    // always did: their callers never learnt of it.
    void Seek(std::int32_t offset, std::int16_t origin) {
        if (file_) static_cast<void>(std::fseek(file_.get(), offset, origin));
    }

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
