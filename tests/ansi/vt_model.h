// A small terminal for the tests: what an xterm-like terminal shows after a
// byte stream, for the sequences a screen writer may send. Anything else it
// notes as a fault: a sequence it does not know, a query, a scroll.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

struct Cell {
    char32_t glyph = U' ';
    bool lineDrawing = false;  // glyph is a VT100 line-drawing character
    int foreground = -1;       // ANSI colour number 0-255, -1 the terminal's own
    int background = -1;
    bool bold = false;
    bool underline = false;
    bool blink = false;
    bool reverse = false;
};

struct Options {
    int columns = 80;
    int rows = 25;
    bool autoMargins = true;
    bool newlineGlitch = true;
    bool backColourErase = true;
    bool utf8 = true;               // else each byte is a Latin-1 character
    bool newlineAddsReturn = false; // the line discipline's ONLCR
};

class Terminal {
public:
    explicit Terminal(Options options);
    void Feed(std::string_view bytes);

    const Cell& At(int column, int row) const { return cells_[static_cast<std::size_t>(row * options_.columns + column)]; }
    int Row() const { return row_; }
    int Column() const { return column_; }
    bool CursorVisible() const { return cursorVisible_; }
    int CursorStyle() const { return cursorStyle_; }
    bool LineDrawing() const { return g0Drawing_; }
    const Cell& Pen() const { return pen_; }
    const std::vector<std::string>& Faults() const { return faults_; }
    // Every row as text, for messages.
    std::string Dump() const;

private:
    void Print(char32_t glyph);
    void Control(char c);
    void Csi(std::string_view params, char final);
    void Sgr(const std::vector<int>& values);
    void Erase(int from, int to);  // cell indices [from, to)
    void LineFeed();
    void Fault(std::string what) { faults_.push_back(std::move(what)); }
    std::vector<int> Numbers(std::string_view params) const;

    Options options_;
    std::vector<Cell> cells_;
    Cell pen_;
    int row_ = 0;
    int column_ = 0;
    bool pending_ = false;
    bool insert_ = false;
    bool cursorVisible_ = true;
    int cursorStyle_ = 0;
    bool g0Drawing_ = false;
    bool g1Drawing_ = true;
    bool shifted_ = false;  // SO: G1 in use
    char32_t last_ = 0;
    std::vector<std::string> faults_;
    // parser
    enum class State { kGround, kEscape, kCsi, kCharset } state_ = State::kGround;
    std::string sequence_;
    char charsetSlot_ = '(';
    std::uint32_t utf8Value_ = 0;
    int utf8Left_ = 0;
};

}  // namespace vt
