// The PC's 80x25 text screen on an ANSI terminal at the least cost: from what
// the terminal shows now and what the screen now holds, the bytes that bring
// the terminal up to date. No I/O: the caller writes the bytes.
//
// Only changed cells are drawn; colours and attributes are sent only where
// they change and carry over from one update to the next (no reset at the
// end); the cursor goes by the cheapest of absolute, relative, CR, backspace
// and re-writing the glyphs already there. Nothing sent asks the terminal for
// an answer.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/ansi/screen_caps.h"
#include "platform/ansi/screen_glyphs.h"
#include "platform/codepage.h"

namespace pc_ansi {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr std::size_t kScreenBytes = kScreenColumns * kScreenRows * 2;
// One row short still shows the form; the bottom row is rarely used.
inline constexpr int kMinTerminalColumns = 80;
inline constexpr int kMinTerminalRows = 24;
inline constexpr std::string_view kEnlargeNotice = "Please enlarge the terminal to at least 80x24";

// What the PC shows: text memory (character byte, attribute byte), the
// hardware cursor and the code page of the character generator.
struct PcScreen {
    std::span<const std::uint8_t, kScreenBytes> text;
    std::uint8_t cursorColumn = 0;
    std::uint8_t cursorRow = 0;
    std::uint16_t cursorShape = 0x0607;
    PcCodePageId codePage = PcCodePageId::k437;
};

enum class CursorLook { kHidden, kUnderline, kBlock };

// Start scan line * 256 + end scan line. Bit 5 of the start hides the cursor,
// as does a start below the end; 0000h is taken for hidden too, as programs
// set it to hide the cursor. An underline covers at most the lower third of
// the lines down to its end; anything taller is a block.
CursorLook CursorLookOf(std::uint16_t shape);

// How a cell's attribute shows on the terminal.
struct Pen {
    std::uint8_t foreground = 7;  // PC colour 0-15 (0-7 where bright is bold)
    std::uint8_t background = 0;  // PC colour 0-7
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool underline = false;
    bool operator==(const Pen&) const = default;
};

// With colours: the PC colours, bright foregrounds as the terminal's bright
// set where it has 16 or more (else bold), bit 7 as blink. Without colours
// the distinct PC colours stay apart: bright is bold; a coloured background
// is reverse, and a red one is underlined as well, so that a highlight in
// white on red stands out from labels in white on magenta; blue on black is
// underlined, as the monochrome adapter showed it.
Pen PenOf(std::uint8_t attribute, int colours, bool brightColours);

class ScreenWriter {
public:
    explicit ScreenWriter(ScreenCaps caps, GlyphSource glyphOf = &PcGlyphOf);

    // The terminal's size; the next update redraws it all. A terminal larger
    // than 80x25 shows the screen in its middle, black around it.
    void Resize(int columns, int rows);
    // What the terminal shows is no longer known (taken over, given back,
    // written by someone else): the next update redraws it all.
    void Invalidate();

    // The bytes that make the terminal show the screen.
    std::string Update(const PcScreen& screen);

    // The bytes that give the terminal back: default attributes, a visible
    // cursor in the user's own style. What the terminal shows is unknown
    // afterwards.
    std::string Leave();

    bool TooSmall() const { return columns_ < kMinTerminalColumns || rows_ < kMinTerminalRows; }
    int OriginColumn() const { return (columns_ - kScreenColumns) / 2 > 0 ? (columns_ - kScreenColumns) / 2 : 0; }
    int OriginRow() const { return (rows_ - kScreenRows) / 2 > 0 ? (rows_ - kScreenRows) / 2 : 0; }
    int ShownRows() const { return rows_ < kScreenRows ? rows_ : kScreenRows; }

private:
    struct Cell {
        std::uint8_t glyph = ' ';  // the first byte of the code page drawing the same
        Pen pen;
        bool operator==(const Cell&) const = default;
    };

    bool Same(const Cell& a, const Cell& b) const;
    bool PenFits(const Pen& want, bool blank) const;
    void FullRedraw(std::string& out);
    void ShowNotice(std::string& out);
    void DrawCell(std::string& out, int row, int column);
    void DrawBottomRight(std::string& out, int row, int column);
    void Emit(std::string& out, const Cell& cell, const Pen* next = nullptr);
    int RunLength(int row, int column) const;
    void Advance(int count);
    void SetPen(std::string& out, const Pen& want, bool blank);
    void SetPenEcma(std::string& out, const Pen& want);
    void SetPenTerminfo(std::string& out, const Pen& want);
    void PlainCharset(std::string& out);
    void MoveTo(std::string& out, int row, int column);
    std::string Cup(int row, int column) const;
    std::optional<std::string> Horizontal(int row, int from, int to, std::size_t limit) const;
    std::optional<std::string> Vertical(int from, int to) const;
    std::optional<std::string> Rewrite(int row, int from, int to, std::size_t limit) const;
    void ShowCursor(std::string& out, CursorLook look);
    std::size_t Index(int row, int column) const { return static_cast<std::size_t>(row * kScreenColumns + column); }

    ScreenCaps caps_;
    GlyphSource glyphOf_;
    bool ecma_ = false;        // attributes as ECMA-48 SGR numbers, combined in one sequence
    bool ansiCup_ = false;     // cup is CSI row;col H, so its short forms do
    bool ansiRepeat_ = false;  // rep is CSI n b after the glyph
    bool brightColours_ = false;
    bool useAcs_ = false;

    int columns_ = kScreenColumns;
    int rows_ = kScreenRows;
    bool redraw_ = true;
    bool noticeShown_ = false;

    std::optional<PcCodePageId> codePage_;
    std::array<TerminalGlyph, 256> glyphs_{};
    std::array<std::uint8_t, 256> canonical_{};

    std::array<Cell, kScreenColumns * kScreenRows> want_{};
    std::array<Cell, kScreenColumns * kScreenRows> shown_{};
    std::array<bool, kScreenColumns * kScreenRows> known_{};

    Pen pen_;
    bool penKnown_ = false;
    bool acs_ = false;
    bool acsKnown_ = false;
    // Terminal cursor; column -1: just past the last column, wrap pending.
    int row_ = 0;
    int column_ = 0;
    bool cursorKnown_ = false;
    enum class Visibility { kUnknown, kHidden, kVisible } visibility_ = Visibility::kUnknown;
    std::optional<CursorLook> look_;
    bool styleSent_ = false;
};

}  // namespace pc_ansi
