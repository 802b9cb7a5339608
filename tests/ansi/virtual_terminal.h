// A small terminal that runs the picture writer's bytes: the sequences it
// sends (cursor moves, SGR colours, erase display, UTF-8 half blocks) on a
// grid of cells, so that tests see what a terminal would show and which
// cells a frame wrote. Anything else it is sent is an error, as is a line
// feed that would scroll or a wrap.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ansi/picture_writer.h"

namespace ansi_test {

using pc_ansi::TerminalColour;
using pc_ansi::TerminalColours;

// The terminal's own colour: the type's largest value, kept apart from the palette indices and the
// packed 24-bit colours that Sgr stores.
inline constexpr TerminalColour kDefault = std::numeric_limits<TerminalColour>::max();

// What one cell holds after a write or an erase: the glyph and the colours that were set at that
// moment.
struct ScreenCell {
    char32_t glyph = U' ';
    TerminalColour foreground = kDefault;
    TerminalColour background = kDefault;

    // The colours of the cell's upper and lower halves as they show.
    std::pair<TerminalColour, TerminalColour> Halves() const {
        // The upper half block paints its top half in the foreground, the lower half block its
        // bottom half, the full block both. Another glyph counts as background in both halves, its
        // strokes ignored.
        switch (glyph) {
            case U'\u2580': return {foreground, background};
            case U'\u2584': return {background, foreground};
            case U'\u2588': return {foreground, foreground};
            default: return {background, background};
        }
    }
};

// Feed hands escape sequences to Escape and characters to Glyph, while the cursor and colours
// carry over from one Feed to the next. Errors are collected rather than thrown, so a test has to
// look at Errors() besides the cells.
class VirtualTerminal {
public:
    VirtualTerminal(int columns, int rows, TerminalColours colours) : colours_(colours) { Resize(columns, rows); }

    // Blanks the grid without reflowing it and pulls the cursor inside the new size; the colours
    // set and the cursor's visibility stay. Both sizes must be at least 1, or the cursor would
    // become -1.
    void Resize(int columns, int rows) {
        columns_ = columns;
        rows_ = rows;
        cells_.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), ScreenCell{});
        row_ = std::min(row_, rows - 1);
        column_ = std::min(column_, columns - 1);
        pendingWrap_ = false;
    }

    // Runs the bytes; the cells written since the last Feed are in Written().
    void Feed(std::string_view bytes) {
        // The written cells are those of one Feed, while errors_ gathers over the terminal's whole
        // life.
        written_.clear();
        std::size_t i = 0;
        while (i < bytes.size()) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            if (byte == 0x1B) {
                // Escape and Glyph return the index of the next unread byte, at least i + 1 even
                // after an error, so the loop moves on.
                i = Escape(bytes, i);
            } else if (byte == '\r') {
                column_ = 0;
                pendingWrap_ = false;
                ++i;
            } else if (byte == '\n') {
                // The row is advanced even after the error, which puts the cursor below the grid.
                // Glyph's bounds test then refuses to write there until a cursor move clamps the
                // row again. The column is kept, as a bare line feed does.
                if (row_ + 1 >= rows_) Error("line feed at the bottom would scroll");
                ++row_;
                pendingWrap_ = false;
                ++i;
            } else if (byte == '\b') {
                // While a wrap is pending column_ still names the last column, so the step back
                // would land one before it, which a terminal may treat otherwise.
                if (pendingWrap_) Error("backspace from the last column");
                pendingWrap_ = false;
                if (column_ > 0) --column_;
                ++i;
            } else if (byte < 0x20) {
                Error("control byte " + std::to_string(byte));
                ++i;
            } else {
                i = Glyph(bytes, i);
            }
        }
    }

    // Cells lie row by row, so column 3 of row 2 on an 80-column screen is index 163. The position
    // is not checked: it must be inside the grid.
    const ScreenCell& At(int column, int row) const {
        return cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                      static_cast<std::size_t>(column)];
    }
    // Takes row 0 of another terminal as row `row` of this one, its errors too.
    void CopyRow(const VirtualTerminal& line, int row) {
        // Copies the narrower of the two widths, and cells to the right of a shorter line keep
        // what they held. The row must lie in this grid.
        for (int column = 0; column < std::min(columns_, line.columns_); ++column) {
            cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(column)] =
                line.At(column, 0);
        }
        errors_.insert(errors_.end(), line.errors_.begin(), line.errors_.end());
    }

    const std::set<std::pair<int, int>>& Written() const { return written_; }  // (column, row)
    const std::vector<std::string>& Errors() const { return errors_; }
    bool CursorHidden() const { return cursorHidden_; }
    // Tells of the colours the next glyph would take, not of those in the cells.
    bool ColoursReset() const { return foreground_ == kDefault && background_ == kDefault; }
    int Columns() const { return columns_; }
    int Rows() const { return rows_; }

private:
    // Notes the error and lets the run go on, so one Feed can report several.
    void Error(std::string what) { errors_.push_back(std::move(what)); }

    // Decodes one character at i, stores it at the cursor with the current colours and moves the
    // cursor on. ASCII and three-byte UTF-8 are taken, which covers the half blocks.
    std::size_t Glyph(std::string_view bytes, std::size_t i) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        char32_t code = 0;
        std::size_t length = 1;
        if (lead < 0x80) {
            code = lead;
        } else if ((lead & 0xF0) == 0xE0 && i + 2 < bytes.size()) {
            // The lead gives 4 bits and the two bytes after it 6 each: E2 96 80 is 0x2 << 12 |
            // 0x16 << 6 | 0x00 = U+2580.
            code = static_cast<char32_t>((lead & 0x0F) << 12 | (bytes[i + 1] & 0x3F) << 6 | (bytes[i + 2] & 0x3F));
            length = 3;
        } else {
            // Leads of two-byte and four-byte characters, stray continuation bytes and a character
            // cut off by the end of the input come here. One byte is skipped, so the rest of a
            // longer character is reported byte by byte.
            Error("unexpected byte " + std::to_string(lead));
            return i + 1;
        }
        // No wrap is carried out: after the error the glyph overwrites the last column.
        if (pendingWrap_) Error("a glyph after the last column would wrap");
        if (row_ < 0 || row_ >= rows_ || column_ < 0 || column_ >= columns_) {
            Error("a glyph outside the screen");
            return i + length;
        }
        auto& cell = cells_[static_cast<std::size_t>(row_) * static_cast<std::size_t>(columns_) +
                            static_cast<std::size_t>(column_)];
        cell = ScreenCell{code, foreground_, background_};
        // Recorded even when the cell already held the same glyph and colours, so a needless
        // rewrite shows up in Written().
        written_.emplace(column_, row_);
        if (column_ + 1 >= columns_) {
            // The cursor stays on the last column and the wrap waits: on 80 columns, column_
            // remains 79 after the 80th glyph. A row can thus be filled to its edge, and a
            // carriage return, line feed or cursor move clears the flag.
            pendingWrap_ = true;
        } else {
            ++column_;
        }
        return i + length;
    }

    // Splits a CSI body at its semicolons, with -1 for a number left out: "" gives {-1} and ";5"
    // gives {-1, 5}. The result has at least one entry, and the caller chooses what a missing
    // number means.
    static std::vector<int> Params(std::string_view text) {
        std::vector<int> params;
        int value = -1;
        for (char c : text) {
            if (c == ';') {
                params.push_back(value);
                value = -1;
            } else {
                value = (value < 0 ? 0 : value * 10) + (c - '0');
            }
        }
        params.push_back(value);
        return params;
    }

    std::size_t Escape(std::string_view bytes, std::size_t i) {
        // i is at the Escape byte. If no bracket follows, that byte alone is skipped and the one
        // after it is read as ordinary input.
        if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
            Error("escape without CSI");
            return i + 1;
        }
        // The body runs to the first byte from 0x40 to 0x7E, which is the final byte that names
        // the command.
        std::size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
        if (end >= bytes.size()) {
            // Nothing is kept for the next Feed, so a sequence must arrive whole within one call.
            Error("unfinished CSI");
            return bytes.size();
        }
        const std::string_view body = bytes.substr(i + 2, end - i - 2);
        const char final = bytes[end];
        if (!body.empty() && body[0] == '?') {
            // Showing and hiding the cursor are the two private sequences taken.
            if (body == "?25" && final == 'l') {
                cursorHidden_ = true;
            } else if (body == "?25" && final == 'h') {
                cursorHidden_ = false;
            } else {
                Error("private mode " + std::string(body) + final);
            }
            return end + 1;
        }
        const std::vector<int> params = Params(body);
        // A missing or zero number counts as 1, as terminals read cursor moves.
        const auto count = [&](std::size_t at) { return at < params.size() && params[at] > 0 ? params[at] : 1; };
        switch (final) {
            case 'H':
                // The row comes first and both count from 1: "5;10H" goes to column 9, row 4, and
                // a bare H to the top left corner.
                MoveTo(count(1) - 1, count(0) - 1);
                break;
            case 'A': MoveTo(column_, row_ - count(0)); break;
            case 'B': MoveTo(column_, row_ + count(0)); break;
            case 'C':
            case 'D':
                // Terminals differ on where a relative move from a pending
                // wrap lands.
                if (pendingWrap_) Error("relative move from the last column");
                MoveTo(column_ + (final == 'C' ? count(0) : -count(0)), row_);
                break;
            case 'G': MoveTo(count(0) - 1, row_); break;
            case 'd': MoveTo(column_, count(0) - 1); break;
            case 'J':
                // The cursor stays where it is, and the erased cells are not entered in Written(),
                // which lists glyphs alone.
                if (params.size() == 1 && params[0] == 2) {
                    // Erased cells take the background now set, as tmux and
                    // xterm do; the writer resets the colours first.
                    for (auto& cell : cells_) cell = ScreenCell{U' ', kDefault, background_};
                } else {
                    Error("erase other than the whole display");
                }
                break;
            case 'm': Sgr(params); break;
            default: Error(std::string("CSI final ") + final);
        }
        return end + 1;
    }

    // The common end of the cursor moves, which drops a pending wrap. A target outside the grid is
    // an error, but the cursor is clamped so that later glyphs still land in a cell.
    void MoveTo(int column, int row) {
        pendingWrap_ = false;
        if (column < 0 || row < 0 || column >= columns_ || row >= rows_) {
            Error("cursor moved off the screen to " + std::to_string(column) + "," + std::to_string(row));
        }
        column_ = std::clamp(column, 0, columns_ - 1);
        row_ = std::clamp(row, 0, rows_ - 1);
    }

    void Sgr(const std::vector<int>& params) {
        for (std::size_t k = 0; k < params.size(); ++k) {
            // A missing number means 0, so a bare "CSI m" resets the colours.
            const int p = params[k] < 0 ? 0 : params[k];
            if (p == 0) {
                foreground_ = kDefault;
                background_ = kDefault;
            } else if ((p == 38 || p == 48) && k + 1 < params.size()) {
                TerminalColour colour = kDefault;
                if (params[k + 1] == 2 && k + 4 < params.size()) {
                    // A colour form the terminal was not built for is an error, but it is still
                    // applied, so the cells show what was sent.
                    if (colours_ != TerminalColours::kDirect) Error("24-bit colour sent to a lesser terminal");
                    // 38;2;255;128;0 packs to 0xFF8000.
                    colour = static_cast<TerminalColour>(params[k + 2]) << 16 |
                             static_cast<TerminalColour>(params[k + 3]) << 8 | static_cast<TerminalColour>(params[k + 4]);
                    // Steps over the 2 and the three components; the loop's own increment passes
                    // the 38 or 48.
                    k += 4;
                } else if (params[k + 1] == 5 && k + 2 < params.size()) {
                    if (colours_ != TerminalColours::k256) Error("256-colour index sent to another terminal");
                    colour = static_cast<TerminalColour>(params[k + 2]);
                    k += 2;
                } else {
                    Error("bad extended colour");
                    // Without a known form the length of the colour is unknown, and reading on
                    // would take its numbers for other SGR codes.
                    return;
                }
                (p == 38 ? foreground_ : background_) = colour;
            } else if (p >= 30 && p <= 37) {
                foreground_ = static_cast<TerminalColour>(p - 30);
            } else if (p >= 90 && p <= 97) {
                // The bright colours follow the first eight: 94 gives 12.
                foreground_ = static_cast<TerminalColour>(p - 90 + 8);
            } else if (p >= 40 && p <= 47) {
                background_ = static_cast<TerminalColour>(p - 40);
            } else if (p >= 100 && p <= 107) {
                background_ = static_cast<TerminalColour>(p - 100 + 8);
            } else if (p == 39) {
                foreground_ = kDefault;
            } else if (p == 49) {
                background_ = kDefault;
            } else {
                Error("SGR " + std::to_string(p));
            }
        }
    }

    TerminalColours colours_;
    int columns_ = 0;
    int rows_ = 0;
    std::vector<ScreenCell> cells_;
    int row_ = 0;
    int column_ = 0;
    // Set while the cursor sits on the last column after a glyph was written there.
    bool pendingWrap_ = false;
    bool cursorHidden_ = false;
    TerminalColour foreground_ = kDefault;
    TerminalColour background_ = kDefault;
    // A set, so a cell written twice in one Feed counts once.
    std::set<std::pair<int, int>> written_;
    std::vector<std::string> errors_;
};

}  // namespace ansi_test
