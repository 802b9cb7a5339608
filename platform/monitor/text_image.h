// The text screen as the VGA draws it, kept from one frame to the next by a
// display that shows it (the window, the web page's canvas): each frame
// draws again only the text rows whose cells, cursor or blink changed, and
// says which pixel lines now differ from what was shown, and where in them.
// A still screen with a blinking cursor costs one text row a blink.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/frames.h"
#include "platform/monitor/text_renderer.h"

namespace pc_detail {

class TextImage {
public:
    // A pixel line that changed, and the columns of it that did: [first, end).
    struct Line {
        int y = 0;
        int first = 0;
        int end = 0;
        bool operator==(const Line&) const = default;
    };

    TextImage();

    // Draws text in that phase of its blink; the lines that differ from what
    // the last Update drew, top to bottom (all of them, whole, at the first
    // Update and after Forget).
    const std::vector<Line>& Update(const TextFrame& text, BlinkPhase phase);
    // What was shown is unknown (another picture showed): the next Update
    // draws and reports every line.
    void Forget() { known_ = false; }

    // 640 x 400 text colours (0-15), a line after another.
    std::span<const std::uint8_t> Pixels() const { return pixels_; }

private:
    // Notes line y where it differs from what it was.
    void Compare(std::size_t y, const std::uint8_t* now, const std::uint8_t* was);

    bool known_ = false;
    TextFrame text_;
    BlinkPhase phase_;
    std::vector<std::uint8_t> pixels_;
    std::vector<std::uint8_t> before_;  // a row of cells' pixels as they were
    std::vector<Line> changed_;
};

}  // namespace pc_detail
