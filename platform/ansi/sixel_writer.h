// The picture of mode 19 in sixel graphics, for terminals that say they take
// them (4 among their primary device attributes): every pixel, scaled to
// 4:3, where half blocks show one cell per pixel pair.
//
// Like the half-block writer it does no I/O, and it takes and drops frames
// the same way (see picture_writer.h): each frame's bytes are written whole
// before the next frame is asked for, and Forget() after anything else has
// drawn on the terminal. A frame sends only the smallest box of cells that
// holds every pixel whose colour changed, as one sixel image over the old;
// a still picture sends nothing.
//
// The colour registers are the DAC's entries, one to one, so a frame needs
// no colour matching. A frame sends only the rows of cells that changed, each
// run of them as one image over the columns of cells the changes cover.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc.h"

namespace pc_ansi {

// Whether a reply to the primary device attributes request (ESC [ c), such as
// "ESC [ ? 62 ; 4 ; 22 c", names sixel graphics (4) among the attributes
// after the first, which is the terminal's class.
bool AttributesOfferSixel(std::string_view reply);

// Where the image lands: its top left cell and its size in pixels. The
// largest 4:3 image above the terminal's last row (so that the terminal
// never scrolls for it) with a whole number of image columns per picture
// column, up to four; the largest 4:3 image that fits where even one does
// not. Centred to the cell, sampled at the nearest pixel.
struct SixelLayout {
    int left = 0;  // cell column and row of the top left corner, 0-based
    int top = 0;
    int width = 0;  // pixels; none on a terminal too small
    int height = 0;
    int cellWidth = 0;  // the terminal's cell in pixels, as given
    int cellHeight = 0;

    int SourceColumn(int x) const;
    int SourceRow(int y) const;
    bool operator==(const SixelLayout&) const = default;
};
// A cell size of 0 (not known) is taken as 10 by 20 pixels.
SixelLayout LayoutSixel(int terminalColumns, int terminalRows, int cellWidth, int cellHeight);

class SixelPictureWriter {
public:
    std::string Frame(std::span<const std::uint8_t, PC_PICTURE_SIZE> picture,
                      std::span<const std::uint8_t, PC_DAC_SIZE> dac, int terminalColumns, int terminalRows,
                      int cellWidth, int cellHeight);
    void Forget() { drawn_ = false; }
    // The bytes that take the images away: a terminal may keep sixel images
    // when it leaves the screen they were drawn on (xterm does), but not
    // past an erase of the screen.
    static std::string Leave() { return "\x1b[0m\x1b[H\x1b[2J"; }
    const SixelLayout& Layout() const { return layout_; }

private:
    void AppendImage(std::string& out, std::span<const std::uint8_t, PC_PICTURE_SIZE> picture,
                     std::span<const std::uint8_t, PC_DAC_SIZE> dac, int left, int top, int right, int bottom);

    bool drawn_ = false;
    int terminalColumns_ = 0;
    int terminalRows_ = 0;
    SixelLayout layout_;
    // The colour each picture pixel was sent with (18 bits: the DAC's red,
    // green and blue), to find what changed.
    std::vector<std::uint32_t> shown_;
    // The register each DAC entry is drawn with.
    std::array<std::uint8_t, 256> registerOf_{};
    // The first and last image columns that show each picture column.
    std::vector<int> firstColumn_;
    std::vector<int> lastColumn_;
};

}  // namespace pc_ansi
