#include "platform/backend.h"

#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/clock.h"
#include "platform/process_end.h"
#include "platform/teletype.h"
#include "platform/unique_fd.h"

namespace pc_detail {
namespace {

// What a backend without a display of its own has: nothing to show on.
class NoTextDisplay final : public TextDisplay {
public:
    void Acquire() override {}
    void Present(const TextFrame&) override {}
    void Release() override {}
    void ClearReleasedConsole() override {}
};

class SilentSpeaker final : public Speaker {
public:
    void ToneOn(std::uint16_t) override {}
    void ToneOff() override {}
};

std::unique_ptr<Backend>& Slot() {
    static std::unique_ptr<Backend> backend;
    return backend;
}

// Whether the user's locale (not the program's, which may be "C") writes UTF-8.
bool LocaleIsUtf8() {
    const locale_t user = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (user == static_cast<locale_t>(nullptr)) return false;
    const bool utf8 = std::string_view(::nl_langinfo_l(CODESET, user)) == "UTF-8";
    ::freelocale(user);
    return utf8;
}

// The keyboard sends the redraws typed to the backend's text display.
Keyboard::Options WithRedraw(Keyboard::Options options, Backend* backend) {
    if (!options.whenRedraw) options.whenRedraw = [backend] { backend->Repaint(); };
    return options;
}

template <typename T, typename Make>
std::unique_ptr<T> OrElse(std::unique_ptr<T> part, Make make) {
    return part ? std::move(part) : make();
}

}  // namespace

Backend::Backend(Parts parts)
    : textDisplay_(OrElse(std::move(parts.text), [] { return std::make_unique<NoTextDisplay>(); })),
      pictures_(std::move(parts.pictures)),
      clock_(OrElse(std::move(parts.clock), MakeRealClock)),
      end_(OrElse(std::move(parts.end), MakeRealProcessEnd)),
      keyboard_(std::move(parts.keys), WithRedraw(std::move(parts.keyboard), this)),
      speaker_(OrElse(std::move(parts.speaker), [] { return std::make_unique<SilentSpeaker>(); })),
      equipmentWord_(parts.equipmentWord),
      headless_(std::move(parts.headless)),
      takesStandardOutput_(parts.takesStandardOutput),
      leavesScreenOnStandardOutput_(parts.leavesScreenOnStandardOutput),
      continuesSeen_(ContinuesAfterStop()) {}

Backend::~Backend() {
    SetProcessEnd(nullptr);
    // A backend replaced while the picture shows takes it away with it.
    if (picture_ == PictureHold::kBeside || picture_ == PictureHold::kOver) Shown().Pause();
}

void Backend::TakeKeys() {
    TakeAgainIfOwed();
    // Given back by the program, its screen comes back as it looks for keys
    // again; never shown, only the keys are taken, and what was printed
    // before (a question) stays in view.
    if (text_ == TextHold::kReleased) {
        TakeScreen();
    } else if (text_ == TextHold::kFree) {
        textDisplay_->AcquireKeys();
        text_ = TextHold::kKeys;
    }
}

void Backend::TakeScreen() {
    if (text_ == TextHold::kScreen || text_ == TextHold::kEnded) return;
    textDisplay_->Acquire();
    text_ = TextHold::kScreen;
    if (picture_ == PictureHold::kPaused) {
        textDisplay_->Cover(true);
        std::string whyNot;
        // The display that showed it before is there still; should it fail
        // now, the text screen shows instead.
        if (Shown().Show(whyNot)) {
            picture_ = PictureHold::kOver;
        } else {
            textDisplay_->Cover(false);
            picture_ = PictureHold::kNone;
            shownOn_.reset();
        }
    }
}

void Backend::Present() {
    if (text_ != TextHold::kScreen) return;
    const TextFrame view = PublishedText();
    TakeAgainIfOwed();
    if (const auto continues = ContinuesAfterStop(); continues != continuesSeen_) {
        // Back from a stop (fg): what the terminal shows is unknown, also
        // for a program that reads no key, whose key sources see no wake.
        continuesSeen_ = continues;
        if (picture_ != PictureHold::kOver) textDisplay_->Redraw();
    }
    if (picture_ != PictureHold::kOver) textDisplay_->Present(view);
}

void Backend::Sync(bool drawnSinceRelease) {
    if (text_ != TextHold::kScreen && text_ != TextHold::kEnded && drawnSinceRelease) TakeScreen();
    Present();
}

bool Backend::GiveBack(bool retakenWhenDrawn) {
    if (text_ != TextHold::kScreen && text_ != TextHold::kKeys) return false;
    Present();
    Release(retakenWhenDrawn);
    return true;
}

bool Backend::ClearConsoleIfGivenBack() {
    if (text_ != TextHold::kReleased) return false;
    textDisplay_->ClearReleasedConsole();
    return true;
}

void Backend::Repaint() {
    // Covered, the screen is the picture's, which follows the terminal's
    // size itself; the text is drawn anew when uncovered.
    if (text_ == TextHold::kScreen && picture_ != PictureHold::kOver) textDisplay_->Repaint();
}

void Backend::Release(bool retakenWhenDrawn) {
    if (text_ == TextHold::kFree || text_ == TextHold::kReleased || text_ == TextHold::kEnded) return;
    if (picture_ == PictureHold::kOver) {
        Shown().Pause();
        textDisplay_->Cover(false);
        picture_ = PictureHold::kPaused;
    }
    textDisplay_->Release();
    text_ = retakenWhenDrawn ? TextHold::kReleased : TextHold::kFree;
}

bool Backend::ShowPicture(std::string& whyNot) {
    if (picture_ != PictureHold::kNone) return true;
    for (std::size_t at = 0; at < pictures_.size(); ++at) {
        auto& picture = *pictures_[at];
        std::string why;
        if (picture.CoversText()) {
            TakeScreen();
            textDisplay_->Cover(true);
            if (picture.Show(why)) {
                picture_ = PictureHold::kOver;
                shownOn_ = at;
                return true;
            }
            textDisplay_->Cover(false);
        } else if (picture.Show(why)) {
            picture_ = PictureHold::kBeside;
            shownOn_ = at;
            return true;
        }
        // The first display's reason: the one the user asked for, or would
        // have got had it been there.
        if (whyNot.empty()) whyNot = why;
    }
    if (whyNot.empty()) whyNot = "no window is available";
    return false;
}

void Backend::HidePicture() {
    switch (picture_) {
        case PictureHold::kNone: return;
        case PictureHold::kBeside: Shown().Hide(); break;
        case PictureHold::kOver:
            Shown().Hide();
            textDisplay_->Cover(false);
            textDisplay_->Redraw();
            break;
        case PictureHold::kPaused: break;  // the text screen is drawn anew when taken again
    }
    picture_ = PictureHold::kNone;
    shownOn_.reset();
}

void Backend::EndProgram() {
    if (text_ == TextHold::kEnded) return;
    const TextFrame left = PublishedText();
    // The text screen stays in view where it showed; a picture over it
    // cannot stay, and the text under it was not what the user saw.
    const bool textShown = text_ == TextHold::kScreen && picture_ != PictureHold::kOver;
    if (picture_ == PictureHold::kOver || picture_ == PictureHold::kBeside) Shown().Pause();
    if (picture_ == PictureHold::kOver) textDisplay_->Cover(false);
    picture_ = PictureHold::kNone;
    shownOn_.reset();
    textDisplay_->End(textShown ? &left : nullptr);
    text_ = TextHold::kEnded;
    if (textShown && leavesScreenOnStandardOutput_ && ::isatty(STDOUT_FILENO) == 1) {
        const auto lines = ScreenAsLines(left.cells, left.codePage, LocaleIsUtf8());
        std::fflush(stdout);
        WriteAll(STDOUT_FILENO, lines.data(), lines.size());
    }
}

void SetActiveBackend(std::unique_ptr<Backend> backend) {
    auto& slot = Slot();
    if (slot) slot->Release(false);
    slot = std::move(backend);
    SetProcessEnd(slot ? &slot->End() : nullptr);
}

bool HasBackend() { return Slot() != nullptr; }

Backend& ActiveBackend() {
    auto& slot = Slot();
    if (!slot) {
        // A program chooses its backend (PcStart, pc_start.h) before it uses
        // the PC; none is made up behind its back.
        FatalStop(70, "The PC platform has no backend: the program must call PcStart() first");
    }
    return *slot;
}

std::uint64_t ClockNowNs() { return ActiveBackend().Time().NowNs(); }
void ClockSleepUntilNs(std::uint64_t ns) { ActiveBackend().Time().SleepUntilNs(ns); }

}  // namespace pc_detail
