// A terminal's screen of pixels for the tests of the sixel writer (its
// unit tests and its fuzz target): cursor positions, erase display and
// sixel images decoded onto it, as the writer sends them; whatever else it
// meets it notes as an error.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace sixel_test {

using Rgb = std::array<int, 3>;  // percent, as sixel colour registers hold them
// Minus one is no percent, so a pixel that no image has covered since the last erase differs from
// any colour a test expects.
inline constexpr Rgb kUnpainted = {-1, -1, -1};

// A terminal's screen of pixels that runs cursor positions, erase display
// and sixel images, as the writer sends them.
class SixelScreen {
public:
    // width_ and height_ are declared ahead of pixels_, and members are initialised in that order,
    // so the buffer can be sized from them. 80 by 25 cells of 10 by 20 give 800 by 500 pixels.
    SixelScreen(int columns, int rows, int cellWidth, int cellHeight)
        : width_(columns * cellWidth), height_(rows * cellHeight), cellWidth_(cellWidth), cellHeight_(cellHeight),
          pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), kUnpainted) {}

    // Pixels, cursor and errors carry over from call to call, so a later frame is drawn on top of
    // the earlier ones. A sequence must lie whole within one call, since no partial bytes are
    // kept.
    void Feed(std::string_view bytes) {
        // The box starts inside out, so the first painted pixel sets all four sides through min
        // and max. It stays like this when nothing is painted.
        painted_ = {width_, height_, -1, -1};
        std::size_t i = 0;
        while (i < bytes.size()) {
            // At the last byte substr gives a shorter view, which simply compares unequal.
            if (bytes.substr(i, 2) == "\x1bP") {
                const std::size_t end = bytes.find("\x1b\\", i);
                if (end == std::string_view::npos) {
                    errors_.push_back("unfinished sixel image");
                    return;
                }
                Image(bytes.substr(i + 2, end - i - 2));
                i = end + 2;
            } else if (bytes.substr(i, 2) == "\x1b[") {
                // Parameters such as digits, ';' and '?' lie below 0x40, so the first byte from
                // 0x40 to 0x7E ends the sequence.
                std::size_t end = i + 2;
                while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
                const std::string body(bytes.substr(i + 2, end - i - 2));
                // A sequence cut short gets a zero final byte, which matches no known command and
                // is noted as an error.
                const char final = end < bytes.size() ? bytes[end] : '\0';
                if (final == 'H') {
                    // Positions are sent counting from one: "1;9" becomes row 0, column 8. Both
                    // numbers must be written out, as std::stoi throws on an empty one.
                    const auto semicolon = body.find(';');
                    row_ = std::stoi(body.substr(0, semicolon)) - 1;
                    column_ = std::stoi(body.substr(semicolon + 1)) - 1;
                } else if (final == 'J' && body == "2") {
                    std::fill(pixels_.begin(), pixels_.end(), kUnpainted);
                } else if (!(final == 'm' && body == "0") && !(final == 'l' && body == "?25")) {
                    errors_.push_back("CSI " + body + final);
                }
                i = end + 1;
            } else {
                errors_.push_back("byte outside a sequence");
                ++i;
            }
        }
    }

    // Pixels are stored row by row. The caller keeps x and y on the screen; nothing is checked
    // here.
    const Rgb& At(int x, int y) const {
        return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
    }
    const std::vector<std::string>& Errors() const { return errors_; }
    // The pixels the last Feed painted: left, top, right, bottom (exclusive).
    std::array<int, 4> Painted() const { return painted_; }

private:
    // Draws one image with its top left at the cursor's cell. The cursor is not moved, so the
    // writer has to position it again for an image elsewhere.
    void Image(std::string_view body) {
        const std::size_t q = body.find('q');
        // The middle 1 asks that pixels with no bit set keep their old colour, which is how put
        // treats them. Other parameters are noted and the image is not drawn.
        if (q == std::string_view::npos || body.substr(0, q) != "0;1;0") {
            errors_.push_back("sixel parameters " + std::string(body.substr(0, q)));
            return;
        }
        // Registers start black for each image, so a colour defined only in an earlier image is
        // not found here.
        std::vector<Rgb> registers(256, Rgb{0, 0, 0});
        const int originX = column_ * cellWidth_;
        const int originY = row_ * cellHeight_;
        int x = 0;
        int band = 0;
        int selected = 0;
        int declaredWidth = 0;
        int declaredHeight = 0;
        std::size_t i = q + 1;
        // Reads digits from i and stops on the first other byte. With no digits it gives 0 and
        // leaves i alone, so callers step over separators themselves.
        const auto number = [&] {
            int n = 0;
            while (i < body.size() && body[i] >= '0' && body[i] <= '9') n = n * 10 + (body[i++] - '0');
            return n;
        };
        // A sixel is six pixels in a column, the lowest bit on top: 'A' is 65 - 63 = 2, the second
        // row alone, and '~' is 63, all six.
        const auto put = [&](char sixel, int count) {
            for (int k = 0; k < count; ++k, ++x) {
                const int bitsOf = sixel - 63;
                for (int r = 0; r < 6; ++r) {
                    if (!(bitsOf & 1 << r)) continue;
                    const int y = band * 6 + r;
                    // Noted but still painted. With a height of 20, band 3 covers rows 18 to 23,
                    // so just its two lowest bits may be set.
                    if (x >= declaredWidth || y >= declaredHeight) errors_.push_back("a pixel outside the image");
                    const int px = originX + x;
                    const int py = originY + y;
                    if (px >= width_ || py >= height_) {
                        errors_.push_back("a pixel off the screen");
                        continue;
                    }
                    pixels_[static_cast<std::size_t>(py) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(px)] =
                        registers[static_cast<std::size_t>(selected)];
                    painted_ = {std::min(painted_[0], px), std::min(painted_[1], py), std::max(painted_[2], px + 1),
                                std::max(painted_[3], py + 1)};
                }
            }
        };
        while (i < body.size()) {
            const char c = body[i];
            if (c == '"') {
                // In "1;1;640;20 each step skips the quote or a semicolon. The first two numbers
                // are read only to get past them.
                ++i;
                number();
                ++i;
                number();
                ++i;
                declaredWidth = number();
                ++i;
                declaredHeight = number();
            } else if (c == '#') {
                ++i;
                selected = number();
                if (selected > 255) errors_.push_back("register past 255");
                // Keeps the index inside the 256 registers after the error is noted.
                selected = std::min(selected, 255);
                // "#5" only selects register 5, while "#5;2;100;0;0" also defines it as full red.
                if (i < body.size() && body[i] == ';') {
                    ++i;
                    if (number() != 2) errors_.push_back("a colour not in RGB");
                    Rgb rgb{};
                    for (int& part : rgb) {
                        ++i;
                        part = number();
                    }
                    registers[static_cast<std::size_t>(selected)] = rgb;
                }
            } else if (c == '!') {
                ++i;
                const int count = number();
                put(body[i++], count);
            } else if (c == '$') {
                // Back to the left edge of the same band, so that another colour can be laid over
                // it.
                x = 0;
                ++i;
            } else if (c == '-') {
                x = 0;
                ++band;
                ++i;
            } else if (c >= 63 && c <= 126) {
                // The control characters tested above are all below 63, so none of them can be
                // taken for a sixel.
                put(c, 1);
                ++i;
            } else {
                errors_.push_back(std::string("sixel byte ") + c);
                ++i;
            }
        }
    }

    int width_, height_, cellWidth_, cellHeight_;
    std::vector<Rgb> pixels_;
    int row_ = 0;
    int column_ = 0;
    std::array<int, 4> painted_{};
    std::vector<std::string> errors_;
};

}  // namespace sixel_test
