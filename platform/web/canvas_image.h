// What the page's canvas shows, kept as its RGBA pixels: each frame the
// monitor gives it is drawn into the part of the image that changed, and
// that part is what goes to the canvas. A blinking cursor costs one text
// row to draw and one cell to put; a picture whose pixels all change costs
// one pass through the DAC. Pure code, tested natively.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/frames.h"
#include "platform/monitor/text_image.h"
#include "platform/monitor/text_renderer.h"

namespace pc_detail {

// A rectangle of the image, in its pixels; empty when nothing changed.
struct CanvasRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool Empty() const { return width <= 0 || height <= 0; }
    bool operator==(const CanvasRect&) const = default;
};

class CanvasImage {
public:
    // The text screen in this phase of its blink, 640 x 400; the rectangle
    // of the image that changed.
    CanvasRect ShowText(const TextFrame& text, BlinkPhase phase);
    // Mode 19's picture through its DAC, 320 x 200.
    CanvasRect ShowPicture(const PictureFrame& picture);

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Red, green, blue and alpha bytes, a row after another, as a canvas's
    // ImageData holds them.
    std::span<const std::uint8_t> Rgba() const;

private:
    enum class Shown { kNothing, kText, kPicture };
    void Resize(int width, int height);

    Shown shown_ = Shown::kNothing;
    int width_ = 0;
    int height_ = 0;
    // One pixel a word, its bytes in ImageData's order.
    std::vector<std::uint32_t> pixels_;

    TextImage textImage_;  // the text screen as text colours

    PictureFrame picture_;
};

}  // namespace pc_detail
