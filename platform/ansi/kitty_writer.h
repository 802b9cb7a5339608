// The picture of mode 19 through the kitty graphics protocol, for terminals
// that answer its query (kitty, WezTerm, Konsole, Ghostty): every pixel, sent
// as an image once and scaled by the terminal into a box of cells at 4:3.
//
// Like the other picture writers it does no I/O and takes and drops frames
// the same way (see picture_writer.h). After the first frame only the
// rectangles whose colours changed go out, as edits of the image's one frame
// (or the image again, where that is smaller); a still picture sends nothing.
// Every part is a paletted PNG of the colours it holds, in base64 chunks the
// protocol allows (an edit always in one); every command asks the terminal
// to answer nothing, so no reply is ever left for the shell.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc.h"

namespace pc_ansi {

// Where the image lands: a box of whole cells, the largest whose pixels are
// nearest 4:3, centred. The cell size in pixels (0: not known, taken as 10 by
// 20) decides the shape.
struct KittyLayout {
    int left = 0;  // first cell, 0-based
    int top = 0;
    int columns = 0;  // none on a terminal too small
    int rows = 0;
    bool operator==(const KittyLayout&) const = default;
};
KittyLayout LayoutKitty(int terminalColumns, int terminalRows, int cellWidth, int cellHeight);

// The image number the writer uses; chosen so as not to meet one of a shell's.
inline constexpr std::uint32_t kKittyImageId = 1'900'319;

// A rectangle of the picture, in pixels.
struct PictureRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PictureRect&) const = default;
};

// The rectangles that hold every changed pixel (changed[y * 320 + x] true),
// few and tight: tiles of 16 by 8 pixels joined along rows and down columns,
// each cropped to the changed pixels it holds. Past 32 rectangles the one
// box around them all.
std::vector<PictureRect> ChangedRectangles(std::span<const std::uint8_t, PC_PICTURE_SIZE> changed);

// A PNG of width x height palette indices (8 bits each) with that palette;
// empty should zlib fail.
std::string EncodeIndexedPng(std::span<const std::uint8_t> indices, int width, int height,
                             std::span<const std::array<std::uint8_t, 3>> palette);

std::string Base64(std::string_view bytes);

class KittyPictureWriter {
public:
    std::string Frame(std::span<const std::uint8_t, PC_PICTURE_SIZE> picture,
                      std::span<const std::uint8_t, PC_DAC_SIZE> dac, int terminalColumns, int terminalRows,
                      int cellWidth, int cellHeight);
    // The terminal no longer shows what the writer sent.
    void Forget() { drawn_ = false; }
    // The bytes that take the image away, data and all.
    static std::string Leave();
    const KittyLayout& Layout() const { return layout_; }
    // The rectangles the last frame sent, each in one command.
    const std::vector<PictureRect>& Sent() const { return sent_; }

private:
    // False, with nothing added, where the part could not be made.
    bool AppendPart(std::string& out, std::span<const std::uint8_t, PC_PICTURE_SIZE> picture,
                    std::span<const std::uint8_t, PC_DAC_SIZE> dac, const PictureRect& rect, std::string_view keys);
    // The whole picture as the image, placed in the layout's box; noted as
    // sent. False, with nothing added, where it could not be made.
    bool AppendWhole(std::string& out, std::span<const std::uint8_t, PC_PICTURE_SIZE> picture,
                     std::span<const std::uint8_t, PC_DAC_SIZE> dac);
    // The rectangle as edits of the image, each one command; the rectangles
    // sent noted. False where a part could not be made.
    bool AppendEdit(std::string& out, std::span<const std::uint8_t, PC_PICTURE_SIZE> picture,
                    std::span<const std::uint8_t, PC_DAC_SIZE> dac, const PictureRect& rect);

    bool drawn_ = false;
    int terminalColumns_ = 0;
    int terminalRows_ = 0;
    KittyLayout layout_;
    // The colour each pixel was sent with (the DAC's 18 bits).
    std::vector<std::uint32_t> shown_;
    std::vector<PictureRect> sent_;
};

}  // namespace pc_ansi
