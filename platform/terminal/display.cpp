#include "platform/terminal/display.h"

#include <curses.h>
#include <term.h>

#include <algorithm>
#include <array>
#include <cwchar>
#include <string>
#include <string_view>

#include "platform/terminal/terminal_map.h"
#include "platform/terminal/tty.h"

namespace pc_detail {
namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kMinRows = 24;  // one row short still shows the form; the bottom row is rarely used
constexpr std::string_view kEnlargeNotice = "Please enlarge the terminal to at least 80x24";

class TerminalDisplay final : public TextDisplay {
public:
    explicit TerminalDisplay(std::shared_ptr<TerminalSession> session) : session_(std::move(session)) {
        session_->WhenOpened([this] { SetUpColours(); });
        session_->WhenResized([this] {
            FollowSize();
            clearok(curscr, TRUE);
            Draw();
        });
    }

    void Acquire() override {
        if (session_->Taken()) return;
        session_->Take();
        FollowSize();
    }

    void Present(const ConsoleView& view) override {
        if (!session_->Taken()) return;
        if (shownValid_ && !tooSmall_ && view.codePage == codePage_ && view.monochrome == monochrome_ &&
            view.cursorColumn == cursorColumn_ && view.cursorRow == cursorRow_ && view.cursorShape == cursorShape_ &&
            std::equal(view.text.begin(), view.text.end(), shown_.begin())) {
            return;  // nothing changed: nothing is sent, not even to curses
        }
        std::copy(view.text.begin(), view.text.end(), view_.begin());
        cursorColumn_ = view.cursorColumn;
        cursorRow_ = view.cursorRow;
        cursorShape_ = view.cursorShape;
        codePage_ = view.codePage;
        if (view.monochrome != monochrome_) shownValid_ = false;
        monochrome_ = view.monochrome;
        Draw();
    }

    void Release() override { session_->GiveBack(); }
    void ClearReleasedConsole() override { session_->ClearReleasedConsole(); }

private:
    void SetUpColours() {
        colours_ = 0;
        if (!has_colors() || start_color() != OK) return;
        if (COLOR_PAIRS < ColourPairCount(COLORS)) return;
        colours_ = COLORS;
        pairZero_ = COLOR_PAIRS > ColourPairCount(COLORS) && use_default_colors() == OK ? PairZero::kTerminalDefault
                                                                                          : PairZero::kDosDefault;
        if (pairZero_ == PairZero::kDosDefault) assume_default_colors(COLOR_WHITE, COLOR_BLACK);
        const int foregrounds = colours_ >= 16 ? 16 : 8;
        for (int background = 0; background < 8; ++background) {
            for (int foreground = 0; foreground < foregrounds; ++foreground) {
                const auto attribute = static_cast<std::uint8_t>(background << 4 | foreground);
                const short pair = ColourPairOf(attribute, colours_, pairZero_);
                if (pair == 0) continue;
                const auto look = LookOf(attribute, colours_);
                init_pair(pair, look.foreground, look.background);
            }
        }
        // Erased cells, also beyond 80x25, are blank on black.
        if (pairZero_ == PairZero::kTerminalDefault) wbkgdset(stdscr, COLOR_PAIR(ColourPairOf(0x07, colours_, pairZero_)));
    }

    void Invalidate() {
        shownValid_ = false;
        noticeShown_ = false;
        cursorKnown_ = false;
    }

    // Takes the terminal's present size, also after a resize that curses has
    // not reported yet (for instance while the terminal was given back).
    void FollowSize() {
        const auto size = SizeOf(session_->Fd());
        if (size && (size->height != LINES || size->width != COLS)) resizeterm(size->height, size->width);
        tooSmall_ = COLS < kColumns || LINES < kMinRows;
        Invalidate();
    }

    void Draw() {
        if (codePage_ != glyphsCodePage_ || !glyphsReady_) {
            BuildGlyphs();
            shownValid_ = false;
        }
        if (tooSmall_) {
            if (!noticeShown_) ShowNotice();
            return;
        }
        bool changed = false;
        if (!shownValid_) {
            werase(stdscr);  // all blank on black, also beyond 80x25
            changed = true;
        }
        const int rows = std::min(kRows, LINES);
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < kColumns; ++column) {
                const auto at = static_cast<std::size_t>((row * kColumns + column) * 2);
                if (shownValid_ && shown_[at] == view_[at] && shown_[at + 1] == view_[at + 1]) continue;
                DrawCell(row, column, view_[at], view_[at + 1]);
                changed = true;
            }
        }
        shown_ = view_;
        shownValid_ = true;

        const auto style = CursorStyleOf(cursorShape_);
        const bool visible = style != TerminalCursorStyle::kHidden && cursorColumn_ < kColumns && cursorRow_ < rows;
        if (!cursorKnown_ || visible != cursorVisible_ || (visible && style != cursorStyle_)) {
            ShowCursor(visible, style);
            changed = true;
        }
        if (visible && (changed || cursorColumn_ != cursorAtColumn_ || cursorRow_ != cursorAtRow_)) {
            wmove(stdscr, cursorRow_, cursorColumn_);
            cursorAtColumn_ = cursorColumn_;
            cursorAtRow_ = cursorRow_;
            changed = true;
        }
        if (changed) {
            wnoutrefresh(stdscr);
            doupdate();
        }
        // Straight to the terminal, after curses has sent all it had: the
        // style is no screen content curses would diff or need to know of.
        if (!pendingCursorStyle_.empty()) {
            WriteAll(session_->Fd(), pendingCursorStyle_.data(), pendingCursorStyle_.size());
            pendingCursorStyle_.clear();
            session_->CursorStyleSent();
        }
    }

    void ShowCursor(bool visible, TerminalCursorStyle style) {
        leaveok(stdscr, visible ? FALSE : TRUE);
        const auto& setStyle = session_->CursorStyleSet();
        if (!visible) {
            curs_set(0);
        } else if (!setStyle.empty()) {
            curs_set(1);
            if (const char* set = tiparm(setStyle.c_str(), DecscusrOf(style)); Usable(set)) pendingCursorStyle_ = set;
        } else {
            curs_set(style == TerminalCursorStyle::kBlock ? 2 : 1);
        }
        cursorKnown_ = true;
        cursorVisible_ = visible;
        cursorStyle_ = style;
    }

    void ShowNotice() {
        werase(stdscr);
        mvwaddnstr(stdscr, 0, 0, kEnlargeNotice.data(), static_cast<int>(kEnlargeNotice.size()));
        leaveok(stdscr, TRUE);
        curs_set(0);
        cursorKnown_ = false;
        wnoutrefresh(stdscr);
        doupdate();
        noticeShown_ = true;
        shownValid_ = false;
    }

    void BuildGlyphs() {
        for (int byte = 0; byte < 256; ++byte) {
            auto glyph = static_cast<wchar_t>(PcGlyphOf(codePage_, static_cast<std::uint8_t>(byte)));
            // A glyph that would not take exactly one cell would shift the row.
            if (glyph == 0 || ::wcwidth(glyph) != 1) glyph = byte == 0 || byte == 0xFF ? L' ' : L'?';
            glyphs_[static_cast<std::size_t>(byte)] = glyph;
        }
        glyphsCodePage_ = codePage_;
        glyphsReady_ = true;
    }

    void DrawCell(int row, int column, std::uint8_t character, std::uint8_t attribute) {
        const std::array<wchar_t, 2> text{glyphs_[character], L'\0'};
        attr_t attributes = A_NORMAL;
        short pair = 0;
        if (colours_ > 0 && !monochrome_) {
            const auto look = LookOf(attribute, colours_);
            pair = ColourPairOf(attribute, colours_, pairZero_);
            if (look.bold) attributes |= A_BOLD;
            if (look.blink) attributes |= A_BLINK;
        } else {
            // No colours, or a monochrome adapter: brightness as bold, a
            // coloured background as reverse.
            if ((attribute & 0x08) != 0) attributes |= A_BOLD;
            if ((attribute & 0x70) != 0) attributes |= A_REVERSE;
            if ((attribute & 0x80) != 0) attributes |= A_BLINK;
        }
        cchar_t cell{};
        setcchar(&cell, text.data(), attributes, pair, nullptr);
        // The bottom-right cell cannot advance the cursor; curses still draws it.
        mvwadd_wch(stdscr, row, column, &cell);
    }

    std::shared_ptr<TerminalSession> session_;
    int colours_ = 0;
    PairZero pairZero_ = PairZero::kDosDefault;
    std::string pendingCursorStyle_;

    // The last view presented, and what the terminal shows of it.
    std::array<std::uint8_t, PC_TEXT_MEMORY_SIZE> view_{};
    std::uint8_t cursorColumn_ = 0;
    std::uint8_t cursorRow_ = 0;
    std::uint16_t cursorShape_ = 0x0607;
    PcCodePageId codePage_ = PcCodePageId::k850;
    bool monochrome_ = false;

    std::array<std::uint8_t, PC_TEXT_MEMORY_SIZE> shown_{};
    bool shownValid_ = false;
    bool tooSmall_ = false;
    bool noticeShown_ = false;
    bool cursorKnown_ = false;
    bool cursorVisible_ = false;
    TerminalCursorStyle cursorStyle_ = TerminalCursorStyle::kHidden;
    std::uint8_t cursorAtColumn_ = 0xFF;
    std::uint8_t cursorAtRow_ = 0xFF;

    std::array<wchar_t, 256> glyphs_{};
    PcCodePageId glyphsCodePage_ = PcCodePageId::k850;
    bool glyphsReady_ = false;
};

}  // namespace

std::unique_ptr<TextDisplay> MakeTerminalDisplay(std::shared_ptr<TerminalSession> session) {
    return std::make_unique<TerminalDisplay>(std::move(session));
}

}  // namespace pc_detail
