/*
 * Keeps one buffer of canvas pixels and redraws only the rectangle that a new text screen or
 * picture changes. ShowText takes the changed lines from textImage_, while ShowPicture finds them
 * by comparing with its copy of the last picture; both gather them in a Bounds and turn colour
 * numbers into RGBA words inside it. shown_ records which kind the buffer holds, because a switch
 * between the two changes its size and makes the old pixels useless for comparison.
 */
#include "platform/web/canvas_image.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "platform/monitor/vga_fonts.h"
#include "platform/picture_png.h"
#include "platform/vga.h"

namespace pc_detail {
namespace {

// A word's bytes in memory are ImageData's red, green, blue, alpha.
static_assert(std::endian::native == std::endian::little);

// Red lands in the lowest byte, which little-endian memory puts first: 1, 2, 3 makes 0xFF030201,
// stored as 01 02 03 FF.
constexpr std::uint32_t Opaque(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return std::uint32_t{red} | std::uint32_t{green} << 8 | std::uint32_t{blue} << 16 | 0xFF000000u;
}

constexpr int kTextWidth = static_cast<int>(kTextScreenWidth);
constexpr int kTextHeight = static_cast<int>(kTextScreenHeight);
constexpr int kPictureWidth = static_cast<int>(PC_PICTURE_WIDTH);
constexpr int kPictureHeight = static_cast<int>(PC_PICTURE_HEIGHT);

// Grows a rectangle (left, top, right, bottom, the last two past the end)
// to take in another.
struct Bounds {
    // Starts inside out, so that the first Add sets all four edges and a Bounds without any Add
    // gives an empty rectangle.
    int left = INT32_MAX;
    int top = INT32_MAX;
    int right = 0;
    int bottom = 0;
    void Add(int x0, int y0, int x1, int y1) {
        left = std::min(left, x0);
        top = std::min(top, y0);
        right = std::max(right, x1);
        bottom = std::max(bottom, y1);
    }
    CanvasRect Rect() const {
        if (right <= left || bottom <= top) return {};
        return {left, top, right - left, bottom - top};
    }
};

// The first and one past the last byte where two lines differ, when they do.
// Whether a line of pixels differs from what it was, and where: [first, end).
bool LineDiffers(const std::uint8_t* now, const std::uint8_t* before, int length, int& first, int& end) {
    if (std::memcmp(now, before, static_cast<std::size_t>(length)) == 0) return false;
    // The lines are known to differ, so both scans stop at a differing byte without checking the
    // length. Differences at bytes 3 and 7 give first 3 and end 8.
    first = 0;
    while (now[first] == before[first]) ++first;
    end = length;
    while (now[end - 1] == before[end - 1]) --end;
    return true;
}

}  // namespace

// Words already in the buffer keep their old values, so a caller that changes the size must redraw
// the whole image.
void CanvasImage::Resize(int width, int height) {
    width_ = width;
    height_ = height;
    pixels_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
}

// A view into pixels_, not a copy: a later Resize that reallocates leaves it dangling.
std::span<const std::uint8_t> CanvasImage::Rgba() const {
    return {reinterpret_cast<const std::uint8_t*>(pixels_.data()), pixels_.size() * sizeof(std::uint32_t)};
}

CanvasRect CanvasImage::ShowText(const TextFrame& text, BlinkPhase phase) {
    static const std::array<std::uint32_t, 16> kColours = [] {
        std::array<std::uint32_t, 16> colours{};
        for (std::uint8_t colour = 0; colour < 16; ++colour) {
            const Rgb rgb = TextColourRgb(colour);
            colours[colour] = Opaque(rgb.red, rgb.green, rgb.blue);
        }
        return colours;
    }();
    // A picture showed in between: what the image holds is not the text.
    if (shown_ != Shown::kText) {
        Resize(kTextWidth, kTextHeight);
        textImage_.Forget();
    }
    Bounds changed;
    for (const auto& line : textImage_.Update(text, phase)) changed.Add(line.first, line.y, line.end, line.y + 1);
    const CanvasRect rect = changed.Rect();
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * kTextScreenWidth + static_cast<std::size_t>(rect.x);
        const std::uint8_t* from = textImage_.Pixels().data() + at;
        std::uint32_t* to = pixels_.data() + at;
        // The mask keeps the index inside the 16 colours.
        for (int x = 0; x < rect.width; ++x) to[x] = kColours[from[x] & 0x0F];
    }
    shown_ = Shown::kText;
    return rect;
}

CanvasRect CanvasImage::ShowPicture(const PictureFrame& picture) {
    Bounds changed;
    // The pixels are DAC entry numbers, so after a DAC change equal numbers no longer mean equal
    // colours, and comparing lines would miss changes.
    if (shown_ != Shown::kPicture || picture.dac != picture_.dac) {
        // Every pixel may take another colour.
        Resize(kPictureWidth, kPictureHeight);
        changed.Add(0, 0, kPictureWidth, kPictureHeight);
    } else {
        for (int y = 0; y < kPictureHeight; ++y) {
            const std::size_t at = static_cast<std::size_t>(y) * PC_PICTURE_WIDTH;
            int first = 0;
            int end = 0;
            if (LineDiffers(picture.pixels.data() + at, picture_.pixels.data() + at, kPictureWidth, first, end)) {
                changed.Add(first, y, end, y + 1);
            }
        }
    }
    const CanvasRect rect = changed.Rect();
    // Only the comparing branch can end up empty, so shown_ and picture_ already describe this
    // picture and need no update.
    if (rect.Empty()) return rect;
    std::array<std::uint32_t, 256> colours{};
    for (std::size_t entry = 0; entry < colours.size(); ++entry) {
        colours[entry] = Opaque(PcDacLevel(picture.dac[entry * 3]), PcDacLevel(picture.dac[entry * 3 + 1]),
                                PcDacLevel(picture.dac[entry * 3 + 2]));
    }
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * PC_PICTURE_WIDTH + static_cast<std::size_t>(rect.x);
        const std::uint8_t* from = picture.pixels.data() + at;
        std::uint32_t* to = pixels_.data() + at;
        for (int x = 0; x < rect.width; ++x) to[x] = colours[from[x]];
    }
    shown_ = Shown::kPicture;
    // Copied only after the comparison above has used the old picture; the next call compares
    // against this one.
    picture_ = picture;
    return rect;
}

}  // namespace pc_detail
