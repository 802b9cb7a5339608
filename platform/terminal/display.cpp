#include "platform/terminal/display.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/ansi/screen_writer.h"
#include "platform/terminal/tty.h"

namespace pc_detail {
namespace {

class TerminalDisplay final : public TextDisplay {
public:
    explicit TerminalDisplay(std::shared_ptr<TerminalSession> session) : session_(std::move(session)) {
        session_->WhenTaken([this] { FollowSize(); });
        session_->WhenGivingBack([this] { return writer_ ? Writer().Leave() : std::string(); });
    }

    void Acquire() override { session_->Take(); }

    void Present(const TextFrame& view) override {
        if (!session_->Taken()) return;
        FollowUtf8Keys();
        // The cursor moved and nothing else: held until the next
        // presentation, which comes at the latest when the program waits for a
        // key or time (the same view presented again). A program that follows
        // its printing with the cursor, or goes to the start of a field to
        // redraw it, then costs the bytes of what changed, not of every step.
        const bool onScreen = view.cursorRow < pc_ansi::kScreenRows && view.cursorColumn < pc_ansi::kScreenColumns &&
                              cursorRow_ < pc_ansi::kScreenRows && cursorColumn_ < pc_ansi::kScreenColumns;
        const bool moved = view.cursorColumn != cursorColumn_ || view.cursorRow != cursorRow_;
        const bool onlyMoved = viewKnown_ && !mustDraw_ && moved && onScreen && view.cursorShape == cursorShape_ &&
                               view.codePage == codePage_ && view.monochrome == monochrome_ &&
                               view.cells == text_;
        if (onlyMoved) {
            cursorColumn_ = view.cursorColumn;
            cursorRow_ = view.cursorRow;
            cursorHeld_ = true;
            return;
        }
        // Presented again as it stands: nothing to send, and a polling loop
        // costs next to nothing.
        if (viewKnown_ && !mustDraw_ && !cursorHeld_ && !moved && view.cursorShape == cursorShape_ && view.codePage == codePage_ &&
            view.monochrome == monochrome_ && view.cells == text_) {
            return;
        }
        cursorHeld_ = false;
        text_ = view.cells;
        cursorColumn_ = view.cursorColumn;
        cursorRow_ = view.cursorRow;
        cursorShape_ = view.cursorShape;
        codePage_ = view.codePage;
        if (view.monochrome != monochrome_ && writer_) {
            // Another adapter: the other writer, which knows nothing of what
            // the terminal shows.
            monochrome_ = view.monochrome;
            FollowSize();
        }
        monochrome_ = view.monochrome;
        viewKnown_ = true;
        Draw();
    }

    // Resized, or Ctrl-L: the size anew, and all of the screen drawn.
    void Repaint() override {
        if (!session_->ScreenTaken() || session_->Covered()) return;
        FollowUtf8Keys();
        FollowSize();
        if (viewKnown_) Draw();
    }

    void Release() override { session_->GiveBack(); }
    void ClearReleasedConsole() override { session_->ClearReleasedConsole(); }

private:
    // The writers are made once the terminal is open and its capabilities
    // known; a monochrome adapter is drawn as on a terminal without colours.
    pc_ansi::ScreenWriter& Writer() {
        if (!writer_) {
            auto caps = utf8Drawn_ ? pc_ansi::WithUtf8Glyphs(session_->Caps()) : session_->Caps();
            auto mono = caps;
            mono.colours = 0;
            writer_.emplace(std::move(caps));
            monoWriter_.emplace(std::move(mono));
        }
        return monochrome_ ? *monoWriter_ : *writer_;
    }

    // A terminal whose keys came in UTF-8 in a locale of another encoding
    // shows UTF-8 too: from then on the glyphs go as UTF-8, every cell drawn
    // anew once.
    void FollowUtf8Keys() {
        if (utf8Drawn_ || session_->Caps().utf8 || !session_->Utf8KeysSeen()) return;
        utf8Drawn_ = true;
        // The old writer's line-drawing set and colours are undone first.
        if (writer_) session_->Write(Writer().Leave());
        writer_.reset();
        monoWriter_.reset();
        FollowSize();
    }

    // Taken over, retaken or resized: the terminal's size anew, and what it
    // shows unknown.
    void FollowSize() {
        auto& writer = Writer();
        const auto size = SizeOf(session_->Fd());
        writer.Resize(size ? size->width : pc_ansi::kScreenColumns, size ? size->height : pc_ansi::kScreenRows);
        writer.Invalidate();
        mustDraw_ = true;
        session_->HoldKeys(writer.TooSmall());
    }

    void Draw() {
        const pc_ansi::PcScreen screen{std::span<const std::uint8_t, pc_ansi::kScreenBytes>(text_), cursorColumn_,
                                       cursorRow_, cursorShape_, codePage_};
        session_->Write(Writer().Update(screen));
        mustDraw_ = false;
    }

    std::shared_ptr<TerminalSession> session_;
    std::optional<pc_ansi::ScreenWriter> writer_;
    std::optional<pc_ansi::ScreenWriter> monoWriter_;

    // The last view presented.
    std::array<std::uint8_t, PC_TEXT_MEMORY_SIZE> text_{};
    std::uint8_t cursorColumn_ = 0;
    std::uint8_t cursorRow_ = 0;
    std::uint16_t cursorShape_ = 0x0607;
    PcCodePageId codePage_ = PcCodePageId::k850;
    bool monochrome_ = false;
    bool viewKnown_ = false;
    bool cursorHeld_ = false;  // a cursor move not sent yet
    bool mustDraw_ = true;     // what the terminal shows is unknown
    bool utf8Drawn_ = false;   // glyphs in UTF-8 whatever the locale
};

static_assert(PC_TEXT_MEMORY_SIZE == pc_ansi::kScreenBytes, "the writer draws the whole text page");

}  // namespace

std::unique_ptr<TextDisplay> MakeTerminalDisplay(std::shared_ptr<TerminalSession> session) {
    return std::make_unique<TerminalDisplay>(std::move(session));
}

}  // namespace pc_detail
