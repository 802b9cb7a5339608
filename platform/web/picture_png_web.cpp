// The browser build writes no PNG files: the canvas is the picture.
#include <array>

#include "platform/picture_png.h"

bool PcWritePicturePng(const std::string&, std::span<const std::uint8_t>, int, int,
                       std::span<const std::uint8_t, PC_DAC_SIZE>, std::string* error) {
    if (error != nullptr) *error = "PNG pictures are not written in the browser";
    return false;
}

bool PcSavePicturePng(const std::string& path, std::string* error) {
    static constexpr std::array<std::uint8_t, PC_DAC_SIZE> kNoDac{};
    return PcWritePicturePng(path, {}, 0, 0, kNoDac, error);
}
