// The picture of mode 19 drawn in a terminal with half blocks: each character
// cell shows two pixels, one above the other (U+2580, the upper pixel in the
// foreground, the lower in the background), through the DAC.
//
// The writer does no I/O. Each frame it is given the picture, the DAC and the
// terminal's size, and returns the bytes that take the terminal from what the
// writer sent before to this frame: only the cells that changed, colour codes
// only where they change, the cheapest cursor moves. A frame that changes
// nothing returns no bytes.
//
// Dropping frames. The writer takes it that the bytes of one frame reach the
// terminal whole before the bytes of the next. A caller that writes to the
// terminal without blocking keeps the bytes it could not write yet and asks
// for no frame until they are all out; when they are, it asks for a frame of
// the picture as it is then. The frames in between are dropped, never queued,
// and as the writer diffs against what it really sent, the next frame takes
// the terminal straight to the newest picture, however many were dropped:
//
//     if (pending.empty() && frameDue) pending = writer.Frame(picture, dac, columns, rows);
//     const ssize_t n = write(tty, pending.data(), pending.size());  // O_NONBLOCK
//     if (n > 0) pending.erase(0, static_cast<std::size_t>(n));      // EAGAIN: at the next tick
//
// Bytes given up unwritten, text shown in between, or a terminal cleared by
// someone else: call Forget(), and the next frame draws the whole picture.
// A writer belongs to one thread; as it reads each sampled pixel once per
// frame, a copy of video memory taken before the call is all it needs.
//
// The terminal is taken to speak UTF-8 and the common ANSI sequences (cursor
// position, SGR colours, erase display). A frame that draws ends with the
// colours reset (SGR 0), so that a text writer sharing the terminal finds it
// as it expects; the cursor is hidden on a full redraw and is left wherever
// the last cell put it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/pc.h"

namespace pc_ansi {

// The colours a terminal takes; the caller decides from terminfo and COLORTERM.
enum class TerminalColours {
    kDirect,  // 24-bit: SGR 38;2;r;g;b
    k256,     // the xterm 256: the 6x6x6 cube and the grey ramp, SGR 38;5;n
    k16,      // the 16 ANSI colours, SGR 30-37 and 90-97
};

// The depth to use: 24-bit where COLORTERM says "truecolor" or "24bit" or
// terminfo has the RGB (or Tc) flag; else 256 where terminfo has 256 colours
// or more; else 16.
TerminalColours ChooseTerminalColours(std::string_view colorterm, int terminfoColours, bool terminfoDirect);

// Where the picture lands in a terminal of that many columns and rows: a box
// of cells, each cell two dots high. The largest box that fits at 4:3 by the
// cell's size in pixels (0 where not known: a cell taken as twice as tall as
// wide), centred. A box smaller than the picture shows in each dot the mean
// of the pixels it covers (Covers), so that one-pixel lines and small text
// stay visible; along a side where the box has a dot per pixel or more, each
// dot shows the pixel nearest its centre. From 320 columns by 100 rows on, the box is
// never smaller than 320 by 100 cells, so that every pixel shows: there a
// 4:3 box would drop pixel columns, and the whole picture beats its shape.
// No box is larger than 1600 by 600 cells, five times the picture.
struct PictureLayout {
    int left = 0;  // first cell, 0-based
    int top = 0;
    int columns = 0;  // size in cells; no cells at all on a terminal too small
    int rows = 0;

    // The picture column that a cell column of the box shows, and the picture
    // row that a half row shows (half row 2r is the upper half of box row r).
    int SourceColumn(int column) const;
    int SourceRow(int halfRow) const;
    // Whether the dots are means of several pixels along a side.
    bool AveragesColumns() const { return columns < 320; }
    bool AveragesRows() const { return 2 * rows < 200; }
    // The picture columns a cell column covers, and the rows a half row
    // covers, first and past the last: pixel x belongs to column
    // x * columns / 320 (rounded down).
    std::pair<int, int> CoveredColumns(int column) const;
    std::pair<int, int> CoveredRows(int halfRow) const;
    bool operator==(const PictureLayout&) const = default;
};
PictureLayout LayoutPicture(int terminalColumns, int terminalRows, int cellWidth = 0, int cellHeight = 0);

// A colour as the terminal is told it: 0xRRGGBB for kDirect, the palette
// index for k256 (16-255) and k16 (0-15, ANSI order).
using TerminalColour = std::uint32_t;

// The colour for a DAC entry of 6-bit components, each shown as the 8-bit
// level a monitor shows ((v << 2) | (v >> 4)); the nearest of the 256 or the
// 16 by distance in RGB.
TerminalColour TerminalColourOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue, TerminalColours colours);
// The same from 8-bit levels.
TerminalColour TerminalColourOfLevels(std::uint8_t red, std::uint8_t green, std::uint8_t blue, TerminalColours colours);
int Nearest256(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
int Nearest16(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
// The 8-bit levels that a 256- or 16-colour index stands for (the 16 as the
// VGA shows its text colours).
std::array<std::uint8_t, 3> LevelsOf256(int index);
std::array<std::uint8_t, 3> LevelsOf16(int index);

class PictureWriter {
public:
    explicit PictureWriter(TerminalColours colours);

    // The bytes that bring the terminal to this picture through this DAC at
    // this size. A new size (or the first frame, or one after Forget or
    // SetColours) clears the terminal and draws every cell at once. The
    // cell's size in pixels gives the box its shape (0: not known).
    std::string Frame(std::span<const std::uint8_t, PC_PICTURE_SIZE> picture,
                      std::span<const std::uint8_t, PC_DAC_SIZE> dac, int terminalColumns, int terminalRows,
                      int cellWidth = 0, int cellHeight = 0);

    // The terminal no longer shows what the writer sent.
    void Forget();
    void SetColours(TerminalColours colours);
    TerminalColours Colours() const { return colours_; }
    // The box of the last frame.
    const PictureLayout& Layout() const { return layout_; }

private:
    struct Cell {
        TerminalColour upper;
        TerminalColour lower;
        bool operator==(const Cell&) const = default;
    };

    void UpdateColourMap(std::span<const std::uint8_t, PC_DAC_SIZE> dac);

    TerminalColours colours_;
    bool drawn_ = false;  // the terminal shows shown_
    int terminalColumns_ = 0;
    int terminalRows_ = 0;
    int cellWidth_ = 0;
    int cellHeight_ = 0;
    PictureLayout layout_;
    std::vector<Cell> shown_;  // the box's cells as sent, row by row
    // The terminal colour of each DAC entry, kept from the DAC it came from,
    // so that a frame maps only the entries that changed.
    std::array<std::uint8_t, PC_DAC_SIZE> mappedDac_{};
    std::array<TerminalColour, 256> colourOf_{};
    bool mapValid_ = false;
};

}  // namespace pc_ansi
