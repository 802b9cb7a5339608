/*
 * Turns a paletted picture into terminal bytes that draw it with half-block characters, two dots
 * to a cell. Frame fits a box to the terminal, brings the palette map up to date, works out the
 * two colours of each cell and hands the cells that differ from its record to an Emitter. The
 * emitter weighs glyphs, colour changes and cursor moves by their length in bytes and writes the
 * shortest it finds. The record of cells, sizes and palette lasts between calls, while the
 * emitter's idea of cursor and colours lasts one frame. The record changes as the bytes are made,
 * so frames must reach the terminal in order, and Forget must follow one that did not.
 */
#include "platform/ansi/picture_writer.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <utility>

namespace pc_ansi {

namespace {

constexpr int kPictureWidth = static_cast<int>(PC_PICTURE_WIDTH);
constexpr int kPictureHeight = static_cast<int>(PC_PICTURE_HEIGHT);
constexpr long long kMostColumns = 5LL * kPictureWidth;

// Widens 6 bits to 8 by repeating the top two bits at the bottom, so that both ends of the range
// are reached: 63 gives 252 | 3 = 255, 32 gives 128 | 2 = 130. Bits above the sixth are dropped.
constexpr std::uint8_t DacLevel(std::uint8_t component) {
    const auto six = static_cast<std::uint8_t>(component & 0x3F);
    return static_cast<std::uint8_t>(six << 2 | six >> 4);
}

// The levels of the xterm colour cube.
constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

// The VGA's text colours in ANSI order (black, red, green, yellow, blue,
// magenta, cyan, white, then the bright ones): a terminal's 16 are near them.
// clang-format off
constexpr std::array<std::array<std::uint8_t, 3>, 16> kAnsi16 = {{
    {0x00, 0x00, 0x00}, {0xAA, 0x00, 0x00}, {0x00, 0xAA, 0x00}, {0xAA, 0x55, 0x00},
    {0x00, 0x00, 0xAA}, {0xAA, 0x00, 0xAA}, {0x00, 0xAA, 0xAA}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0xFF, 0x55, 0x55}, {0x55, 0xFF, 0x55}, {0xFF, 0xFF, 0x55},
    {0x55, 0x55, 0xFF}, {0xFF, 0x55, 0xFF}, {0x55, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF},
}};
// clang-format on

int Distance(std::array<std::uint8_t, 3> a, int r, int g, int b) {
    // The squared distance is enough, as callers only compare results. The largest, 3 * 255 * 255
    // = 195075, fits an int easily.
    const int dr = a[0] - r;
    const int dg = a[1] - g;
    const int db = a[2] - b;
    return dr * dr + dg * dg + db * db;
}

// The steps are unevenly spaced, so each is tried. A tie keeps the lower step: 115 lies 20 from
// both 95 and 135 and gives step 1.
int NearestCubeStep(int level) {
    int best = 0;
    for (int step = 1; step < 6; ++step) {
        if (std::abs(kCubeLevels[step] - level) < std::abs(kCubeLevels[best] - level)) best = step;
    }
    return best;
}

// Counts what AppendNumber will write for the same number, with 0 as one digit. The byte costs
// below are right only while the two agree.
int Digits(int n) {
    int digits = 1;
    while (n >= 10) {
        n /= 10;
        ++digits;
    }
    return digits;
}

// Takes the digits lowest first and writes them out in reverse; the do loop makes 0 come out as
// "0". The number must not be negative.
void AppendNumber(std::string& out, int n) {
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (count > 0) out += digits[--count];
}

// Lies outside the packed and indexed colours that TerminalColourOfLevels returns. As a noted
// colour it means "not known", so a real colour compared with it always counts as a change.
constexpr TerminalColour kNoColour = std::numeric_limits<TerminalColour>::max();

// What a cell is drawn with: the glyph, and the colours it needs (kNoColour
// where either will do).
enum class Glyph { kUpperHalf, kLowerHalf, kSpace, kFullBlock };
// The blocks take three bytes in UTF-8 and the space one, a difference that Cheapest and Rewrite
// make use of.
constexpr std::string_view GlyphBytes(Glyph glyph) {
    switch (glyph) {
        case Glyph::kUpperHalf: return "\xE2\x96\x80";
        case Glyph::kLowerHalf: return "\xE2\x96\x84";
        case Glyph::kSpace: return " ";
        case Glyph::kFullBlock: return "\xE2\x96\x88";
    }
    return " ";
}

// Builds one frame's bytes, keeping the terminal's cursor and colours as
// the bytes so far leave them.
class Emitter {
public:
    // Keeps a reference to the string, which must outlive the emitter. Cursor and colours start as
    // not known, so the first cell drawn in a frame is reached by an absolute move and names the
    // colours it needs.
    Emitter(std::string& out, TerminalColours colours, int terminalColumns)
        : out_(out), colours_(colours), terminalColumns_(terminalColumns) {}

    // Colours are reset before the erase, because many terminals fill erased cells with the
    // current background. Erasing does not move the cursor, whose place is still not known, hence
    // the -1s.
    void Clear() {
        out_ += "\x1b[0m\x1b[?25l\x1b[2J";
        row_ = -1;
        column_ = -1;
    }

    // Draws the cell at (row, column) of the terminal. Unchanged cells of the
    // same row to its left, from the cursor on, are in shownLeft (the
    // nearest last), so that rewriting them may stand in for a cursor move.
    void Draw(int row, int column, TerminalColour upper, TerminalColour lower,
              std::span<const std::pair<TerminalColour, TerminalColour>> gap) {
        // The move has to come first: it may rewrite the gap in the colours now set, and Put may
        // change them.
        MoveTo(row, column, gap);
        Put(upper, lower);
        ++column_;
        // After the last column the cursor waits to wrap; where it stands
        // then differs between terminals, so its column is not relied on.
        if (column_ >= terminalColumns_) column_ = -1;
    }

    // Gives the terminal its own colours back, which is also what the next frame's emitter starts
    // from. With no colour set nothing is added, so a frame without changes stays empty.
    void Finish() {
        if (coloured_) out_ += "\x1b[0m";
    }

private:
    struct Choice {
        Glyph glyph;
        TerminalColour foreground;
        TerminalColour background;
    };

    // The length of what AppendParam writes for the same colour; the two must change together. A
    // direct colour of 255, 0, 10 is "38;2;255;0;10": 5 + 3 + 1 + 1 + 1 + 2 = 13.
    int ParamLength(TerminalColour colour, bool foreground) const {
        switch (colours_) {
            case TerminalColours::kDirect:
                return 5 + Digits(static_cast<int>(colour >> 16 & 0xFF)) + 1 +
                       Digits(static_cast<int>(colour >> 8 & 0xFF)) + 1 + Digits(static_cast<int>(colour & 0xFF));
            case TerminalColours::k256: return 5 + Digits(static_cast<int>(colour));
            // Only the bright backgrounds, 100 to 107, have three digits.
            case TerminalColours::k16: return colour >= 8 && !foreground ? 3 : 2;
        }
        return 0;
    }

    void AppendParam(TerminalColour colour, bool foreground) {
        switch (colours_) {
            case TerminalColours::kDirect:
                out_ += foreground ? "38;2;" : "48;2;";
                AppendNumber(out_, static_cast<int>(colour >> 16 & 0xFF));
                out_ += ';';
                AppendNumber(out_, static_cast<int>(colour >> 8 & 0xFF));
                out_ += ';';
                AppendNumber(out_, static_cast<int>(colour & 0xFF));
                break;
            case TerminalColours::k256:
                out_ += foreground ? "38;5;" : "48;5;";
                AppendNumber(out_, static_cast<int>(colour));
                break;
            case TerminalColours::k16: {
                const int index = static_cast<int>(colour);
                // The bright codes start at 90 and 100 for index 8, so 8 is taken off the base:
                // index 9 gives 82 + 9 = 91 as foreground and 92 + 9 = 101 as background, while
                // index 3 gives 33 and 43.
                const int base = foreground ? (index < 8 ? 30 : 90 - 8) : (index < 8 ? 40 : 100 - 8);
                AppendNumber(out_, base + index);
                break;
            }
        }
    }

    // Bytes of the SGR sequence that a choice needs from the colours now.
    int SgrCost(const Choice& choice) const {
        int params = 0;
        int length = 0;
        if (choice.foreground != kNoColour && choice.foreground != foreground_) {
            ++params;
            length += ParamLength(choice.foreground, true);
        }
        if (choice.background != kNoColour && choice.background != background_) {
            ++params;
            length += ParamLength(choice.background, false);
        }
        // The 3 is for the escape, the bracket and the final m, and params - 1 for the semicolons
        // between. With 256 colours, a new foreground 196 and background 16 cost 3 + (8 + 7) + 1 =
        // 19. With nothing to change no sequence is sent at all.
        return params == 0 ? 0 : 3 + length + (params - 1);
    }

    int Cost(const Choice& choice) const { return SgrCost(choice) + static_cast<int>(GlyphBytes(choice.glyph).size()); }

    // Greedy: it weighs this cell alone, not what its colours will cost the next one. On a tie the
    // earlier candidate stays, so the upper half block is the default.
    Choice Cheapest(TerminalColour upper, TerminalColour lower) const {
        Choice best{Glyph::kUpperHalf, upper, lower};
        int bestCost = Cost(best);
        const auto consider = [&](Choice choice) {
            const int cost = Cost(choice);
            if (cost < bestCost) {
                best = choice;
                bestCost = cost;
            }
        };
        // The same picture with the colours swapped. Where the last cell left red on black and
        // this one is black over red, it needs no colour change and costs 3 bytes.
        consider({Glyph::kLowerHalf, lower, upper});
        if (upper == lower) {
            // A space shows only the background and a full block only the foreground, so each asks
            // for one colour and leaves the other as it was. On a background already right, the
            // space costs a single byte.
            consider({Glyph::kSpace, kNoColour, upper});
            consider({Glyph::kFullBlock, upper, kNoColour});
        }
        return best;
    }

    void Put(TerminalColour upper, TerminalColour lower) {
        const Choice choice = Cheapest(upper, lower);
        // These tests must match those in SgrCost, or the bytes written would not be the ones
        // weighed. A kNoColour leaves both the terminal's colour and the noted one alone.
        const bool newForeground = choice.foreground != kNoColour && choice.foreground != foreground_;
        const bool newBackground = choice.background != kNoColour && choice.background != background_;
        if (newForeground || newBackground) {
            out_ += "\x1b[";
            if (newForeground) AppendParam(choice.foreground, true);
            if (newForeground && newBackground) out_ += ';';
            if (newBackground) AppendParam(choice.background, false);
            out_ += 'm';
            if (newForeground) foreground_ = choice.foreground;
            if (newBackground) background_ = choice.background;
            coloured_ = true;
        }
        out_ += GlyphBytes(choice.glyph);
    }

    // The bytes that rewrite the gap's cells as they are, with the colours
    // as they are; empty, and false, where a cell would need new colours.
    bool Rewrite(std::span<const std::pair<TerminalColour, TerminalColour>> gap, std::string& bytes) const {
        // Glyphs are added to bytes as the loop goes, so on false it may hold those of the earlier
        // cells; Horizontal then drops the whole string.
        for (const auto& [upper, lower] : gap) {
            if (upper == foreground_ && lower == background_) {
                bytes += GlyphBytes(Glyph::kUpperHalf);
            } else if (upper == background_ && lower == foreground_) {
                bytes += GlyphBytes(Glyph::kLowerHalf);
            } else if (upper == lower && upper == background_) {
                bytes += GlyphBytes(Glyph::kSpace);
            } else if (upper == lower && upper == foreground_) {
                bytes += GlyphBytes(Glyph::kFullBlock);
            } else {
                return false;
            }
        }
        return true;
    }

    // A count of 1 is left out, being the default. Terminals take a count of 0 as 1 too, so
    // callers must skip the move when there is no distance to go.
    static void AppendCsi(std::string& out, int n, char final) {
        out += "\x1b[";
        if (n != 1) AppendNumber(out, n);
        out += final;
    }

    // The moves along a row from a known column.
    void Horizontal(std::string& best, int from, int to, std::span<const std::pair<TerminalColour, TerminalColour>> gap,
                    std::string_view prefix) const {
        // An empty best means that nothing has been offered yet. No real candidate is empty:
        // MoveTo returns early when the cursor is already in place, and a move between rows brings
        // a prefix.
        const auto offer = [&](std::string candidate) {
            if (best.empty() || candidate.size() < best.size()) best = std::move(candidate);
        };
        std::string s(prefix);
        if (to == from) {
            offer(s);
            return;
        }
        if (to > from) {
            std::string forward = s;
            AppendCsi(forward, to - from, 'C');
            offer(std::move(forward));
            // The gap may stand in for the move only if it covers the whole way, which rules out
            // the empty gap passed after a change of row. One cell rewritten as a space takes 1
            // byte against 3 for the move; as a half block it also takes 3, and the move stays.
            if (static_cast<int>(gap.size()) == to - from && gap.size() <= 12) {
                std::string rewrite = s;
                if (Rewrite(gap, rewrite)) offer(std::move(rewrite));
            }
        } else {
            std::string back = s;
            if (from - to == 1) {
                back += '\b';
            } else {
                AppendCsi(back, from - to, 'D');
            }
            offer(std::move(back));
            // By way of the screen's first column, which pays off for targets near it: from column
            // 40 to 0 this is 1 byte, against 5 for moving back by 40.
            std::string home = s + '\r';
            if (to > 0) AppendCsi(home, to, 'C');
            offer(std::move(home));
        }
    }

    void MoveTo(int row, int column, std::span<const std::pair<TerminalColour, TerminalColour>> gap) {
        if (row == row_ && column == column_) return;
        // Absolute: CUP, always right.
        std::string best = "\x1b[";
        // Parameters left out count as 1: the top left corner is just the bare sequence, row 4
        // column 0 needs "5" and row 0 column 5 needs "1;6".
        if (row > 0 || column > 0) AppendNumber(best, row + 1);
        if (column > 0) {
            best += ';';
            AppendNumber(best, column + 1);
        }
        best += 'H';
        const auto offer = [&](std::string candidate) {
            if (candidate.size() < best.size()) best = std::move(candidate);
        };
        // The row can be known while the column is not, after a cell in the last column. Then only
        // moves that set the column outright are offered.
        if (row_ >= 0) {
            // The column alone, absolute.
            std::string cha;
            if (row == row_) {
                cha = "\x1b[";
                if (column > 0) AppendNumber(cha, column + 1);
                cha += 'G';
                offer(cha);
                std::string cr = "\r";
                if (column > 0) AppendCsi(cr, column, 'C');
                offer(cr);
                if (column_ >= 0) {
                    std::string along;
                    Horizontal(along, column_, column, gap, "");
                    offer(along);
                }
            } else {
                // Rows first, keeping the column, then along the row.
                std::string vertical;
                if (row > row_) {
                    AppendCsi(vertical, row - row_, 'B');
                } else {
                    AppendCsi(vertical, row_ - row, 'A');
                }
                // The gap is not passed on: it holds cells of the target's row counted from the
                // box's edge, not from the column where the cursor arrives.
                if (column_ >= 0) {
                    std::string along;
                    Horizontal(along, column_, column, {}, vertical);
                    offer(along);
                }
                std::string withCha = vertical + "\x1b[";
                if (column > 0) AppendNumber(withCha, column + 1);
                withCha += 'G';
                offer(withCha);
                // Carriage return and line feeds: column 0 whatever the tty
                // does with a line feed, and no scrolling, as the target row
                // is on the screen.
                if (row > row_ && row - row_ <= 3) {
                    std::string lines = "\r";
                    for (int i = row_; i < row; ++i) lines += '\n';
                    if (column > 0) AppendCsi(lines, column, 'C');
                    offer(lines);
                }
            }
        }
        out_ += best;
        row_ = row;
        column_ = column;
    }

    std::string& out_;
    TerminalColours colours_;
    int terminalColumns_;
    int row_ = -1;  // -1: not known
    int column_ = -1;
    TerminalColour foreground_ = kNoColour;  // the terminal's own colours until set
    TerminalColour background_ = kNoColour;
    bool coloured_ = false;
};

}  // namespace

// Either sign of direct colour outweighs the count, so "truecolor" with a count of 8 still gives
// kDirect. The names must match exactly, and a count below 256, negative ones included, gives k16.
TerminalColours ChooseTerminalColours(std::string_view colorterm, int terminfoColours, bool terminfoDirect) {
    if (colorterm == "truecolor" || colorterm == "24bit" || terminfoDirect) return TerminalColours::kDirect;
    return terminfoColours >= 256 ? TerminalColours::k256 : TerminalColours::k16;
}

// The pixel under the dot's centre, (column + 1/2) * width / columns, doubled to stay in whole
// numbers. For 320 pixels on 80 columns, column 0 takes pixel 2 and column 79 pixel 318; on 320
// columns each takes its own. There must be at least one column.
int PictureLayout::SourceColumn(int column) const {
    return static_cast<int>((2LL * column + 1) * kPictureWidth / (2LL * columns));
}

int PictureLayout::SourceRow(int halfRow) const {
    return static_cast<int>((2LL * halfRow + 1) * kPictureHeight / (4LL * rows));
}

// First pixel and one past the last. Both ends round up by the same rule, so neighbouring spans
// meet with no pixel lost or counted twice: 320 pixels on 3 columns give 0 to 107, 107 to 214 and
// 214 to 320. With more columns than pixels some spans would be empty.
std::pair<int, int> PictureLayout::CoveredColumns(int column) const {
    const auto first = [&](int c) { return static_cast<int>((1LL * c * kPictureWidth + columns - 1) / columns); };
    return {first(column), first(column + 1)};
}

std::pair<int, int> PictureLayout::CoveredRows(int halfRow) const {
    const int halves = 2 * rows;
    const auto first = [&](int h) { return static_cast<int>((1LL * h * kPictureHeight + halves - 1) / halves); };
    return {first(halfRow), first(halfRow + 1)};
}

PictureLayout LayoutPicture(int terminalColumns, int terminalRows, int cellWidth, int cellHeight) {
    PictureLayout layout;
    if (terminalColumns <= 0 || terminalRows <= 0) return layout;
    // The shape needs both sizes, so if either is missing both are replaced by a cell twice as
    // high as it is wide.
    const bool known = cellWidth > 0 && cellHeight > 0;
    const long long cw = known ? cellWidth : 1;
    const long long ch = known ? cellHeight : 2;
    // At 4:3 the box's pixels are columns * cw by rows * ch: as many
    // columns as 4/3 of the rows' height over the cell's width, rounded.
    // Past five times the picture's width nothing more shows, and a huge
    // size reported by mistake must not cost a huge grid.
    const long long fitting = known ? (8LL * terminalRows * ch + 3 * cw) / (6 * cw) : (8LL * terminalRows + 1) / 3;
    // With 80 by 24 cells of 8 by 16 pixels, fitting is (3072 + 24) / 48 = 64, so the height
    // decides and the box is 64 columns wide.
    const long long columns = std::max<long long>(1, std::min<long long>({terminalColumns, fitting, kMostColumns}));
    // Worked out from the columns chosen, which the terminal's width may have cut. On 40 by 24
    // cells of 8 by 16 the box is 40 wide and (960 + 32) / 64 = 15 rows high, with 4 rows above
    // it.
    long long rows = std::clamp<long long>((3 * columns * cw + 2 * ch) / (4 * ch), 1, terminalRows);
    long long wide = columns;
    // Where the terminal has room for a dot for every pixel, the box grows to that even if it
    // leaves 4:3. For a 320 by 200 picture on 320 by 100 cells of 8 by 16, the width goes from 267
    // to 320. The condition keeps the larger box inside the terminal.
    if (terminalColumns >= kPictureWidth && terminalRows >= kPictureHeight / 2) {
        wide = std::max<long long>(wide, kPictureWidth);
        rows = std::max<long long>(rows, kPictureHeight / 2);
    }
    layout.columns = static_cast<int>(wide);
    layout.rows = static_cast<int>(rows);
    layout.left = (terminalColumns - layout.columns) / 2;
    layout.top = (terminalRows - layout.rows) / 2;
    return layout;
}

// Gives an index from 16 to 255, not one of the first sixteen, whose colours users can change in
// many terminals.
int Nearest256(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    // The cube's nearest is the nearest step of each component; the grey
    // ramp's is the one nearest the mean. The nearer of the two wins.
    const int r = NearestCubeStep(red);
    const int g = NearestCubeStep(green);
    const int b = NearestCubeStep(blue);
    const int cube = 16 + 36 * r + 6 * g + b;
    int best = cube;
    int bestDistance = Distance(LevelsOf256(cube), red, green, blue);
    const int mean = (red + green + blue) / 3;
    // The ramp runs 8, 18 and so on to 238, and the 5 rounds to the nearest: a mean of 100 gives
    // 97 / 10 = 9, the grey 98. For 100, 100, 100 that is 12 away against 75 for the cube's 95s,
    // so 241 is returned. On a tie the cube's colour stays.
    const int step = std::clamp((mean - 8 + 5) / 10, 0, 23);
    for (int grey = std::max(0, step - 1); grey <= std::min(23, step + 1); ++grey) {
        const int distance = Distance(LevelsOf256(232 + grey), red, green, blue);
        if (distance < bestDistance) {
            best = 232 + grey;
            bestDistance = distance;
        }
    }
    return best;
}

// A tie keeps the lower index. A grey of 128 is 42 a component from 170 and 43 from 85, so it
// becomes 7, not 8.
int Nearest16(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (int index = 0; index < 16; ++index) {
        const int distance = Distance(kAnsi16[index], red, green, blue);
        if (distance < bestDistance) {
            best = index;
            bestDistance = distance;
        }
    }
    return best;
}

// The way back from an index to its levels. Indices below 0 count as 0 and those above 255 as 255.
// In the cube, 59 is 43 past the start: 43 / 36 = 1, 43 / 6 % 6 = 1 and 43 % 6 = 1, so 95, 95, 95.
std::array<std::uint8_t, 3> LevelsOf256(int index) {
    if (index < 16) return LevelsOf16(std::max(index, 0));
    if (index >= 232) {
        const auto grey = static_cast<std::uint8_t>(8 + 10 * (std::min(index, 255) - 232));
        return {grey, grey, grey};
    }
    const int cube = index - 16;
    return {static_cast<std::uint8_t>(kCubeLevels[cube / 36]), static_cast<std::uint8_t>(kCubeLevels[cube / 6 % 6]),
            static_cast<std::uint8_t>(kCubeLevels[cube % 6])};
}

std::array<std::uint8_t, 3> LevelsOf16(int index) { return kAnsi16[static_cast<std::size_t>(index & 15)]; }

// Takes DAC components of 6 bits. Levels already widened, such as the means in Frame, must go to
// TerminalColourOfLevels instead, as the mask here would turn 128 into 0.
TerminalColour TerminalColourOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue, TerminalColours colours) {
    return TerminalColourOfLevels(DacLevel(red), DacLevel(green), DacLevel(blue), colours);
}

TerminalColour TerminalColourOfLevels(std::uint8_t r, std::uint8_t g, std::uint8_t b, TerminalColours colours) {
    switch (colours) {
        // The packing that ParamLength and AppendParam take apart again.
        case TerminalColours::kDirect: return TerminalColour{r} << 16 | TerminalColour{g} << 8 | b;
        case TerminalColours::k256: return static_cast<TerminalColour>(Nearest256(r, g, b));
        case TerminalColours::k16: return static_cast<TerminalColour>(Nearest16(r, g, b));
    }
    return 0;
}

PictureWriter::PictureWriter(TerminalColours colours) : colours_(colours) {}

// The next Frame clears the screen and draws every cell. The colour map is kept, as it does not
// depend on what the terminal shows.
void PictureWriter::Forget() { drawn_ = false; }

void PictureWriter::SetColours(TerminalColours colours) {
    if (colours == colours_) return;
    colours_ = colours;
    // The map and the recorded cells both hold colours encoded for the old kind, so neither can be
    // compared with new ones.
    mapValid_ = false;
    drawn_ = false;
}

void PictureWriter::UpdateColourMap(std::span<const std::uint8_t, PC_DAC_SIZE> dac) {
    for (std::size_t entry = 0; entry < 256; ++entry) {
        const std::size_t at = entry * 3;
        // Only entries whose bytes changed are converted again, which spares the nearest-colour
        // searches while the palette stands still. After SetColours the stored bytes may match
        // though the colours are stale, so mapValid_ is asked first.
        if (mapValid_ && mappedDac_[at] == dac[at] && mappedDac_[at + 1] == dac[at + 1] &&
            mappedDac_[at + 2] == dac[at + 2]) {
            continue;
        }
        colourOf_[entry] = TerminalColourOf(dac[at], dac[at + 1], dac[at + 2], colours_);
        mappedDac_[at] = dac[at];
        mappedDac_[at + 1] = dac[at + 1];
        mappedDac_[at + 2] = dac[at + 2];
    }
    mapValid_ = true;
}

std::string PictureWriter::Frame(std::span<const std::uint8_t, PC_PICTURE_SIZE> picture,
                                 std::span<const std::uint8_t, PC_DAC_SIZE> dac, int terminalColumns, int terminalRows,
                                 int cellWidth, int cellHeight) {
    terminalColumns = std::max(terminalColumns, 0);
    terminalRows = std::max(terminalRows, 0);
    std::string out;
    Emitter emit(out, colours_, terminalColumns);
    if (!drawn_ || terminalColumns != terminalColumns_ || terminalRows != terminalRows_ || cellWidth != cellWidth_ ||
        cellHeight != cellHeight_) {
        terminalColumns_ = terminalColumns;
        terminalRows_ = terminalRows;
        cellWidth_ = cellWidth;
        cellHeight_ = cellHeight;
        layout_ = LayoutPicture(terminalColumns, terminalRows, cellWidth, cellHeight);
        // No dot has the colour kNoColour, so every cell of the new layout differs from its record
        // and gets drawn. A terminal without columns or rows leaves an empty layout, and only the
        // clear is sent.
        shown_.assign(static_cast<std::size_t>(layout_.columns) * static_cast<std::size_t>(layout_.rows),
                      Cell{kNoColour, kNoColour});
        emit.Clear();
        drawn_ = true;
    }
    // Needed on each frame: a palette change alone alters cells whose picture bytes stay the same.
    UpdateColourMap(dac);

    // The picture columns and rows each dot takes, worked out once: one
    // pixel, or the span it covers where the box is smaller than the picture.
    std::vector<std::pair<int, int>> columnSpan(static_cast<std::size_t>(layout_.columns));
    for (int column = 0; column < layout_.columns; ++column) {
        const int x = layout_.SourceColumn(column);
        columnSpan[static_cast<std::size_t>(column)] =
            layout_.AveragesColumns() ? layout_.CoveredColumns(column) : std::pair{x, x + 1};
    }
    const auto rowSpan = [&](int halfRow) {
        const int y = layout_.SourceRow(halfRow);
        return layout_.AveragesRows() ? layout_.CoveredRows(halfRow) : std::pair{y, y + 1};
    };
    const bool averaging = layout_.AveragesColumns() || layout_.AveragesRows();
    // The DAC's 8-bit levels, for the means.
    std::array<std::array<std::uint16_t, 3>, 256> levels{};
    if (averaging) {
        for (std::size_t entry = 0; entry < 256; ++entry) {
            for (std::size_t c = 0; c < 3; ++c) levels[entry][c] = DacLevel(dac[entry * 3 + c]);
        }
    }
    // One half row's dots: the colour of the one pixel, or the mean of the
    // pixels covered, in the DAC's levels, then the terminal's nearest.
    std::vector<TerminalColour> upper(static_cast<std::size_t>(layout_.columns));
    std::vector<TerminalColour> lower(static_cast<std::size_t>(layout_.columns));
    std::vector<std::array<std::uint32_t, 3>> sums(static_cast<std::size_t>(layout_.columns));
    const auto dots = [&](int halfRow, std::vector<TerminalColour>& into) {
        const auto [y0, y1] = rowSpan(halfRow);
        // With one pixel to a dot the map already holds the answer. The averaging path cannot use
        // it, because a mean may be a colour that no palette entry has.
        if (!averaging) {
            const auto* row = &picture[static_cast<std::size_t>(y0) * PC_PICTURE_WIDTH];
            for (std::size_t column = 0; column < into.size(); ++column)
                into[column] = colourOf_[row[columnSpan[column].first]];
            return;
        }
        // The sums are shared by all half rows, so they start again from zero here.
        std::fill(sums.begin(), sums.end(), std::array<std::uint32_t, 3>{});
        for (int y = y0; y < y1; ++y) {
            const auto* row = &picture[static_cast<std::size_t>(y) * PC_PICTURE_WIDTH];
            for (std::size_t column = 0; column < into.size(); ++column) {
                auto& sum = sums[column];
                for (int x = columnSpan[column].first; x < columnSpan[column].second; ++x) {
                    const auto& level = levels[row[x]];
                    sum[0] += level[0];
                    sum[1] += level[1];
                    sum[2] += level[2];
                }
            }
        }
        const auto height = static_cast<std::uint32_t>(y1 - y0);
        for (std::size_t column = 0; column < into.size(); ++column) {
            const auto count =
                height * static_cast<std::uint32_t>(columnSpan[column].second - columnSpan[column].first);
            const auto mean = [&](std::size_t c) {
                // Half the count is added to round to nearest: 255 and 0 give (255 + 1) / 2 = 128.
                // A 320 by 200 picture on 80 by 25 cells has 4 * 4 = 16 pixels to a dot.
                return static_cast<std::uint8_t>((sums[column][c] + count / 2) / count);
            };
            into[column] = TerminalColourOfLevels(mean(0), mean(1), mean(2), colours_);
        }
    };

    std::vector<std::pair<TerminalColour, TerminalColour>> gap;
    for (int row = 0; row < layout_.rows; ++row) {
        dots(2 * row, upper);
        dots(2 * row + 1, lower);
        Cell* shownRow = &shown_[static_cast<std::size_t>(row) * static_cast<std::size_t>(layout_.columns)];
        // A gap is only of use along one row, so it does not carry over to the next.
        gap.clear();
        for (int column = 0; column < layout_.columns; ++column) {
            const Cell cell{upper[static_cast<std::size_t>(column)], lower[static_cast<std::size_t>(column)]};
            // Compares the colours as the terminal gets them, so a palette change too small to
            // alter the nearest colour sends nothing.
            if (cell == shownRow[column]) {
                gap.emplace_back(cell.upper, cell.lower);
                continue;
            }
            emit.Draw(layout_.top + row, layout_.left + column, cell.upper, cell.lower, gap);
            shownRow[column] = cell;
            // The cursor now stands just past this cell, so the next gap is counted from here.
            gap.clear();
        }
    }
    emit.Finish();
    return out;
}

}  // namespace pc_ansi
