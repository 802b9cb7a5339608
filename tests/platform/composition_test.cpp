// The backend's hand-over of the screen between the text display and the
// picture displays: which device is told what, at each mode change,
// release, retake, key and end.
#include <gtest/gtest.h>

#include <cctype>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc_services.h"
#include "platform/pc.h"
#include "platform/pc_headless.h"
#include "support/case_name.h"

namespace {

using Log = std::vector<std::string>;

// Text display that draws nothing and appends a line per call to a log it shares with the picture
// displays. One common log is what makes the order of calls across devices visible, such as a
// picture hidden before the text screen is uncovered.
class TextLog final : public pc_detail::TextDisplay {
public:
    explicit TextLog(std::shared_ptr<Log> log) : log_(std::move(log)) {}
    void Acquire() override { log_->push_back("text acquire"); }
    void AcquireKeys() override { log_->push_back("text keys"); }
    void Present(const pc_detail::TextFrame&) override { log_->push_back("text present"); }
    void Redraw() override { log_->push_back("text redraw"); }
    void Repaint() override { log_->push_back("text repaint"); }
    void Cover(bool covered) override { log_->push_back(covered ? "text covered" : "text uncovered"); }
    void Release() override { log_->push_back("text release"); }
    // The pointer itself is not read further: a frame is logged as "keeping" and null as a plain
    // end, so a case can tell the two endings apart.
    void End(const pc_detail::TextFrame* left) override { log_->push_back(left ? "text end keeping" : "text end"); }
    void ClearReleasedConsole() override { log_->push_back("text clear released"); }

private:
    std::shared_ptr<Log> log_;
};

// Picture display with its answers fixed at construction: whether it covers the text screen and
// whether it can show at all.
class PictureLog final : public pc_detail::PictureDisplay {
public:
    PictureLog(std::shared_ptr<Log> log, std::string name, bool covers, bool can)
        : log_(std::move(log)), name_(std::move(name)), covers_(covers), can_(can) {}
    bool Show(std::string& whyNot) override {
        // A refusal is logged too, so the cases see which displays were tried and in what order.
        // The reason is filled in only on refusal.
        log_->push_back(name_ + (can_ ? " show" : " refuses"));
        if (!can_) whyNot = name_ + " is not there";
        return can_;
    }
    void Hide() override { log_->push_back(name_ + " hide"); }
    void Pause() override { log_->push_back(name_ + " pause"); }
    bool CoversText() const override { return covers_; }

private:
    std::shared_ptr<Log> log_;
    std::string name_;
    bool covers_;
    bool can_;
};

// The user asks for the screen anew (Ctrl-L, a resize) before the next key.
bool g_redrawTyped = false;

// Key source that never runs dry: every take yields a "y", so a step that reads a key does not
// block.
class OneKey final : public pc_detail::KeySource {
public:
    // There is no descriptor to wait on; the keys come from TakeEvents alone.
    int KeyReadyFd() const override { return -1; }
    void TakeEvents(const pc_detail::KeyContext&, std::vector<pc_detail::KeyEvent>& into) override {
        // The exchange clears the flag as it reads it, so one request gives one redraw event,
        // placed ahead of the key.
        if (std::exchange(g_redrawTyped, false)) into.push_back(pc_detail::KeyEvent::Redraw());
        into.push_back(pc_detail::KeyEvent::Bytes("y"));
    }
};

struct Ended {
    int status;
};

// Exit may not return, and really ending the process would end the test run. Throwing Ended
// satisfies both and carries the status out to the test.
class ThrowingEnd final : public pc_detail::ProcessEnd {
public:
    [[noreturn]] void Exit(int status) override { throw Ended{status}; }
    void Interrupt() override {}
};

struct PictureRow {
    const char* name;
    bool covers;
    bool can;
};

enum class Step { kMode19, kMode3, kRelease, kDraw, kReadKey, kRedrawThenKey, kCursor, kExit };

// One action and the exact log it must produce. An empty list is a check as well: no device may be
// told anything at that step.
struct StepAndTold {
    Step step;
    Log told;  // in order, by every device
};

struct HandOverCase {
    const char* what;
    std::vector<PictureRow> pictures;
    std::vector<StepAndTold> steps;
};

// Runs a step through the same calls a program would make. kDraw both asks for the text memory and
// stores a byte in it, so it can take the screen and also change what is on it.
void Perform(Step step) {
    switch (step) {
        case Step::kMode19: PcBiosSetMode(PC_MODE_PICTURE); break;
        case Step::kMode3: PcBiosSetMode(PC_MODE_TEXT); break;
        case Step::kRelease: PcReleaseDisplay(); break;
        case Step::kDraw: PcTextMemory(PC_TEXT_SEGMENT_COLOR)[0] = 'A'; break;
        case Step::kReadKey: PcReadKey(); break;
        case Step::kRedrawThenKey:
            g_redrawTyped = true;
            PcReadKey();
            break;
        case Step::kCursor: PcSetCursorPos(1, 1); break;
        case Step::kExit: PcExit(0); break;
    }
}

// The steps of a case share one backend, so each builds on the state the earlier ones left. A
// display that covers needs the text screen taken first: where the window refuses, "text acquire"
// comes after the refusal and before "text covered". A window beside the text takes nothing, so a
// cursor move still presents text, while under a covering picture the same move is silent. The
// ending differs likewise: "text end keeping" after a return to mode 3, but plain "text end" when
// the program exits under a covering picture.
const HandOverCase kCases[] = {
    {"a picture over the text screen",
     {{"terminal", true, true}},
     {{Step::kDraw, {"text acquire"}},
      {Step::kMode19, {"text covered", "terminal show"}},
      {Step::kCursor, {}},  // covered: the text display draws nothing
      {Step::kMode3, {"terminal hide", "text uncovered", "text redraw", "text present"}},
      {Step::kExit, {"text end keeping"}}}},
    {"released and retaken in mode 19",
     {{"terminal", true, true}},
     {{Step::kMode19, {"text acquire", "text covered", "terminal show"}},
      {Step::kRelease, {"terminal pause", "text uncovered", "text release"}},
      {Step::kReadKey, {"text acquire", "text covered", "terminal show"}},
      {Step::kDraw, {}},
      {Step::kExit, {"terminal pause", "text uncovered", "text end"}}}},
    {"mode 3 while given back",
     {{"terminal", true, true}},
     {{Step::kMode19, {"text acquire", "text covered", "terminal show"}},
      {Step::kRelease, {"terminal pause", "text uncovered", "text release"}},
      {Step::kMode3, {"text clear released"}},
      {Step::kDraw, {"text acquire"}},
      {Step::kExit, {"text end keeping"}}}},
    {"a window beside the text screen",
     {{"window", false, true}, {"terminal", true, true}},
     {{Step::kDraw, {"text acquire"}},
      {Step::kMode19, {"window show"}},
      {Step::kCursor, {"text present"}},
      {Step::kRelease, {"text present", "text release"}},  // the window stays
      {Step::kMode3, {"window hide", "text clear released"}},
      {Step::kExit, {"text end"}}}},
    {"the next row where the first cannot",
     {{"window", false, false}, {"terminal", true, true}},
     {{Step::kMode19, {"window refuses", "text acquire", "text covered", "terminal show"}},
      {Step::kMode3, {"terminal hide", "text uncovered", "text redraw", "text present"}},
      {Step::kMode19, {"window refuses", "text covered", "terminal show"}},
      {Step::kExit, {"terminal pause", "text uncovered", "text end"}}}},
    {"a question answered before the screen is taken",
     {{"window", false, true}},
     {{Step::kReadKey, {"text keys"}},  // what was printed stays in view
      {Step::kReadKey, {}},
      {Step::kDraw, {"text acquire"}},
      {Step::kMode19, {"window show"}},
      {Step::kExit, {"window pause", "text end keeping"}}}},
    {"a redraw typed goes to the text screen where it shows",
     {{"terminal", true, true}},
     {{Step::kDraw, {"text acquire"}},
      {Step::kRedrawThenKey, {"text present", "text repaint"}},
      {Step::kMode19, {"text covered", "terminal show"}},
      {Step::kRedrawThenKey, {}},  // covered: the picture follows the terminal itself
      {Step::kRelease, {"terminal pause", "text uncovered", "text release"}},
      {Step::kMode3, {"text clear released"}},
      {Step::kExit, {"text end"}}}},
    {"a redraw typed before the screen is taken",
     {{"window", false, true}},
     {{Step::kRedrawThenKey, {"text keys"}},  // nothing shown to draw anew
      {Step::kExit, {"text end"}}}},
};

class HandOver : public ::testing::TestWithParam<HandOverCase> {
protected:
    // Each case installs a backend whose end throws and whose keys never stop, so the headless one
    // is put back for whatever test runs next.
    void TearDown() override { PcHeadlessStart(); }
};

TEST_P(HandOver, GivesEachDeviceItsPart) {
    // The displays move into the backend, so the test keeps its own share of the log to read it.
    auto log = std::make_shared<Log>();
    pc_detail::Backend::Parts parts;
    parts.text = std::make_unique<TextLog>(log);
    for (const auto& row : GetParam().pictures) {
        // The order of the rows is the order in which the displays are tried.
        parts.pictures.push_back(std::make_unique<PictureLog>(log, row.name, row.covers, row.can));
    }
    parts.keys.push_back(std::make_unique<OneKey>());
    parts.keyboard.idleWaitMs = 0;
    parts.end = std::make_unique<ThrowingEnd>();
    pc_detail::InstallBackend(std::make_unique<pc_detail::Backend>(std::move(parts)));
    for (const auto& [step, told] : GetParam().steps) {
        // Clearing first makes the log hold this step's calls only, without those of earlier
        // steps.
        log->clear();
        // The exit step leaves by exception. It is swallowed here so that the calls logged on the
        // way out are still compared.
        try {
            Perform(step);
        } catch (const Ended&) {
        }
        // Whole vectors are compared, so a missing, extra or reordered call fails. The number
        // printed is the position in Step, such as 0 for kMode19.
        EXPECT_EQ(*log, told) << "at step " << static_cast<int>(step);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HandOver, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return CaseNameOfWords(param.param.what); });

// Both displays refuse, so setting the mode has to end the program. The message carries the
// window's reason, the first one given, although the terminal refused after it. The terminal is a
// covering display, so the text screen is covered before it is tried and uncovered once it
// refuses.
TEST(HandOverEnd, NoPictureDisplayCanShowItEndsWithTheFirstReason) {
    auto log = std::make_shared<Log>();
    pc_detail::Backend::Parts parts;
    parts.text = std::make_unique<TextLog>(log);
    parts.pictures.push_back(std::make_unique<PictureLog>(log, "window", false, false));
    parts.pictures.push_back(std::make_unique<PictureLog>(log, "terminal", true, false));
    parts.end = std::make_unique<ThrowingEnd>();
    pc_detail::InstallBackend(std::make_unique<pc_detail::Backend>(std::move(parts)));
    // Takes the text screen beforehand, so that the failure has something to give back.
    PcTextMemory(PC_TEXT_SEGMENT_COLOR);
    testing::internal::CaptureStderr();
    // Stays -1 if nothing is thrown, which cannot pass for the expected 1.
    int status = -1;
    try {
        PcBiosSetMode(PC_MODE_PICTURE);
    } catch (const Ended& ended) {
        status = ended.status;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot show the 320x200 picture: window is not there\n");
    EXPECT_EQ(status, 1);
    // Given back before the message, and not covered after the refusals.
    EXPECT_EQ(*log, (Log{"text acquire", "window refuses", "text covered", "terminal refuses", "text uncovered",
                         "text present", "text release"}));
    // There is no fixture here to do this in a teardown.
    PcHeadlessStart();
}

}  // namespace
