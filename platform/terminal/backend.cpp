// The terminal backend: the terminal's display and key input over one
// session, the sound output's speaker with the terminal's bell for a tone
// it cannot play, the real clock, and the real process end. The pictures,
// in the terminal or a window, are the caller's choice.
#include "platform/terminal/backend.h"

#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/process_end.h"
#include "platform/speaker_device.h"
#include "platform/terminal/display.h"
#include "platform/terminal/input.h"
#include "platform/terminal/picture.h"
#include "platform/terminal/session.h"
#include "platform/teletype.h"

namespace pc_detail {

using pc_ansi::PictureKind;

namespace {

// An idle program's polls wait up to this long; a key or a resize ends the
// wait at once.
constexpr int kIdlePollLimitMs = 250;

// The terminal's text display, with what the composition asks of the
// session itself: the keys alone, the screen covered, the end.
class TerminalText final : public TextDisplay {
public:
    explicit TerminalText(std::shared_ptr<TerminalSession> session)
        : session_(session), display_(MakeTerminalDisplay(std::move(session))) {}

    void Acquire() override { display_->Acquire(); }
    void AcquireKeys() override { session_->Take(TerminalSession::Hold::kKeys); }
    void Present(const TextFrame& text) override { display_->Present(text); }
    void Redraw() override { display_->Redraw(); }
    void Repaint() override { display_->Repaint(); }
    void Cover(bool covered) override { session_->Cover(covered); }
    void Release() override { display_->Release(); }
    void End(const TextFrame* left) override {
        const bool utf8 = session_->Encoding() == TerminalEncoding::kUtf8 || session_->Utf8KeysSeen();
        session_->ShutDown(left ? ScreenAsLines(left->cells, left->codePage, utf8) : std::string());
    }
    void ClearReleasedConsole() override { display_->ClearReleasedConsole(); }

private:
    std::shared_ptr<TerminalSession> session_;
    std::unique_ptr<TextDisplay> display_;
};

// Another text display, with the terminal's keys taken while it is held.
class TextWithTerminalKeys final : public TextDisplay {
public:
    TextWithTerminalKeys(std::unique_ptr<TextDisplay> shown, std::shared_ptr<TerminalSession> session)
        : shown_(std::move(shown)), session_(std::move(session)) {}

    void Acquire() override {
        shown_->Acquire();
        session_->Take(TerminalSession::Hold::kKeys);
    }
    void AcquireKeys() override {
        shown_->AcquireKeys();
        session_->Take(TerminalSession::Hold::kKeys);
    }
    void Present(const TextFrame& text) override { shown_->Present(text); }
    void Redraw() override { shown_->Redraw(); }
    void Repaint() override { shown_->Repaint(); }
    void Cover(bool covered) override { shown_->Cover(covered); }
    void Release() override {
        session_->GiveBack();
        shown_->Release();
    }
    void End(const TextFrame* left) override {
        session_->ShutDown();
        shown_->End(left);
    }
    void ClearReleasedConsole() override { shown_->ClearReleasedConsole(); }

private:
    std::unique_ptr<TextDisplay> shown_;
    std::shared_ptr<TerminalSession> session_;
};

}  // namespace

void AddTerminalKeys(Backend::Parts& parts) {
    if (!parts.text || !TerminalCanBeTaken()) return;
    auto session = std::make_shared<TerminalSession>();
    parts.text = std::make_unique<TextWithTerminalKeys>(std::move(parts.text), session);
    parts.keys.push_back(MakeTerminalKeys(std::move(session)));
}

void AddHalfBlockPicture(Backend::Parts& parts, const TerminalHandle& terminal) {
    parts.pictures.push_back(MakeTerminalPicture(terminal.ttyFd, terminal.keepTyped));
}

void AddKittyPicture(Backend::Parts& parts, const TerminalHandle& terminal) {
    parts.pictures.push_back(MakeTerminalPicture(terminal.ttyFd, terminal.keepTyped, PictureKind::kKitty));
}

void AddSixelPicture(Backend::Parts& parts, const TerminalHandle& terminal) {
    parts.pictures.push_back(MakeTerminalPicture(terminal.ttyFd, terminal.keepTyped, PictureKind::kSixel));
}

void AddForcedKittyPicture(Backend::Parts& parts, const TerminalHandle& terminal) {
    parts.pictures.push_back(MakeTerminalPicture(terminal.ttyFd, terminal.keepTyped, PictureKind::kKitty, true));
}

void AddForcedSixelPicture(Backend::Parts& parts, const TerminalHandle& terminal) {
    parts.pictures.push_back(MakeTerminalPicture(terminal.ttyFd, terminal.keepTyped, PictureKind::kSixel, true));
}

std::unique_ptr<Backend> MakeTerminalBackend(std::span<const AddPicture> pictures) {
    auto session = std::make_shared<TerminalSession>();
    Backend::Parts parts;
    parts.text = std::make_unique<TerminalText>(session);
    parts.keys.push_back(MakeTerminalKeys(session));
    parts.keys.push_back(MakeTerminalResizes(session));
    parts.keyboard.idleWaitLimitMs = kIdlePollLimitMs;
    parts.speaker = MakeSoundSpeaker([session] { session->Bell(); });
    parts.clock = MakeRealClock();
    parts.end = MakeRealProcessEnd();
    parts.equipmentWord = TerminalHasColours() ? EQUIPMENT_COLOUR_80X25 : EQUIPMENT_MONO_80X25;
    parts.takesStandardOutput = true;
    const TerminalHandle terminal{[session] { return session->Fd(); },
                                  [session](std::string_view typed) { session->KeepTyped(typed); }};
    for (const auto add : pictures) add(parts, terminal);
    return std::make_unique<Backend>(std::move(parts));
}

}  // namespace pc_detail
