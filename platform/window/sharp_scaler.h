// A picture (mode 19's 320x200, or the text screen's 640x400) scaled to a
// 4:3 box of any size with sharp pixels: as
// if first enlarged many times over, nearest, and that then filtered down to
// the box. An output pixel that lies within one picture pixel takes its
// colour; one across the edge of two blends them by how much of each it
// covers, so that edges stay where they belong at fractional sizes and no
// pixel smears into its neighbours. Done on the processor, one pass each way,
// so that it costs the same on every machine (no GL, whose software fallback
// is slow) and nothing at all while the picture is still.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/pc.h"

namespace pc_detail {

struct PictureBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PictureBox&) const = default;
};

// The largest 4:3 box an output of that size holds, centred: each picture
// pixel 1.2 times as tall as wide, as on a 4:3 monitor.
PictureBox PictureBoxIn(int outputWidth, int outputHeight);

class SharpScaler {
public:
    // The size scaled to, 1x1 at the least, from a picture of the source
    // size (1x1 at the least, 65535 pixels across and down at the most).
    void Resize(int width, int height, int sourceWidth = static_cast<int>(PC_PICTURE_WIDTH),
                int sourceHeight = static_cast<int>(PC_PICTURE_HEIGHT));
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Writes the picture, each byte through colours (32-bit output pixels),
    // into height rows of width pixels, pitch bytes apart. A picture of
    // another size than the source's draws nothing.
    void Scale(std::span<const std::uint8_t> picture, const std::array<std::uint32_t, 256>& colours, std::uint8_t* out,
               std::ptrdiff_t pitch);

    // As Scale, for a picture that differs from the one scaled last (with the
    // same colours, into the same output) only in rows firstRow to lastRow:
    // writes only the output rows those show, and says which. The first
    // scale after a resize writes them all.
    struct Rows {
        int first = 0;
        int count = 0;
        bool operator==(const Rows&) const = default;
    };
    Rows ScaleRows(std::span<const std::uint8_t> picture, const std::array<std::uint32_t, 256>& colours,
                   std::uint8_t* out, std::ptrdiff_t pitch, std::size_t firstRow, std::size_t lastRow);

private:
    // For each output column (or row): the picture column it begins in, the
    // next, and the next one's share, 0-255 of 256; 0 for most.
    struct Tap {
        std::uint16_t first;
        std::uint16_t second;
        std::uint16_t weight;
    };
    static std::vector<Tap> Taps(int outputs, int inputs);

    int width_ = 0;
    int height_ = 0;
    std::size_t sourceWidth_ = 0;
    std::size_t sourceHeight_ = 0;
    std::vector<std::uint16_t> starts_;  // for each output column, the picture column it begins in
    std::vector<Tap> edges_;             // output columns across an edge: column, picture column, share
    std::vector<Tap> rows_;
    std::vector<std::uint32_t> wideRows_;  // the picture's rows scaled across, sourceHeight_ of width_
    std::vector<std::uint16_t> wideOf_;    // the wide row that shows each picture row
    bool scaledOnce_ = false;              // wideRows_ hold the last picture scaled
};

}  // namespace pc_detail
