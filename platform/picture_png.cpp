/*
 * Turns palette-indexed pixels into packed RGB in memory, then has libpng encode them to a file;
 * size check and conversion come before the open, so a rejected picture leaves an existing file
 * untouched.
 */
#include "platform/picture_png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/vga.h"

namespace {

// Closes the file on early returns; unique_ptr skips it for null, so a failed fopen never reaches
// fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

void Fail(std::string* error, const std::string& why) {
    if (error != nullptr) *error = why;
}

}  // namespace

bool PcWritePicturePng(const std::string& path, std::span<const std::uint8_t> pixels, int width, int height,
                       std::span<const std::uint8_t, PC_DAC_SIZE> dac, std::string* error) {
    // The signs are tested first because a negative int cast to size_t would become huge. Surplus
    // pixels are ignored.
    if (width <= 0 || height <= 0 ||
        pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        Fail(error, "the picture does not hold width x height pixels");
        return false;
    }
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (std::size_t i = 0; i < rgb.size() / 3; ++i) {
        const std::size_t entry = pixels[i];
        // For entry 5, green (c = 1) reads dac[16]; a level of 63 becomes 252 | 3 = 255.
        for (std::size_t c = 0; c < 3; ++c) rgb[i * 3 + c] = PcDacLevel(dac[entry * 3 + c]);
    }
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        Fail(error, path + ": " + std::strerror(errno));
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // Row stride 0 means tightly packed rows, as rgb is laid out.
    const bool written = png_image_write_to_stdio(&image, file.get(), 0, rgb.data(), 0, nullptr) != 0;
    if (!written) {
        Fail(error, path + ": " + image.message);
        png_image_free(&image);
        return false;
    }
    // Closed by hand because buffered bytes may fail to reach the disk only now; release()
    // prevents a second close.
    if (std::fclose(file.release()) != 0) {
        Fail(error, path + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

bool PcSavePicturePng(const std::string& path, std::string* error) {
    const auto dac = pc_detail::VgaDac();
    return PcWritePicturePng(path, pc_detail::VgaPicture(), PC_PICTURE_WIDTH, PC_PICTURE_HEIGHT, dac, error);
}
