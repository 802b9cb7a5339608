#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/pc_headless.h"
#include "platform/vga.h"

namespace {

constexpr std::uint64_t kNsPerMs = 1'000'000;
constexpr std::uint64_t kPortReadNs = 1'000;  // an ISA bus read takes about a microsecond

// The DAC as it stood at a run of consecutive retraces.
struct DacRun {
    std::uint64_t firstRetrace;  // counted from 1
    std::uint64_t count;
    pc_detail::DacColours dac;
};

class HeadlessBackend final : public pc_detail::Backend {
public:
    void Acquire() override {}
    void Present(const pc_detail::ConsoleView&) override {}
    void Release() override {}
    void ClearReleasedConsole() override {}

    bool PollKey() override { return !keys_.empty(); }

    std::uint8_t WaitKey() override {
        if (keys_.empty()) throw PcKeyScriptExhausted();
        const auto key = keys_.front();
        keys_.pop_front();
        return key;
    }

    void ToneOn(std::uint16_t hertz) override {
        EndTone();
        tone_ = PcTone{hertz, NowMs(), 0};
    }
    void ToneOff() override { EndTone(); }

    std::uint64_t NowNs() override { return nowNs_; }
    void SleepUntilNs(std::uint64_t ns) override { AdvanceTo(ns); }
    void PortReadTakesTime() override { AdvanceTo(nowNs_ + kPortReadNs); }

    void ShowPicture() override { pictureShown_ = true; }
    void HidePicture() override { pictureShown_ = false; }

    [[noreturn]] void Exit(int status) override { throw PcExitRequested{status}; }

    void Feed(std::string_view bytes) {
        for (char c : bytes) keys_.push_back(static_cast<std::uint8_t>(c));
    }
    std::size_t KeysLeft() const { return keys_.size(); }
    std::vector<PcTone> Tones() const { return tones_; }
    bool PictureShown() const { return pictureShown_; }
    std::uint64_t Retraces() const { return retraces_; }

    std::optional<pc_detail::DacColours> DacAt(std::uint64_t retrace) const {
        for (const auto& run : dacRuns_) {
            if (retrace >= run.firstRetrace && retrace < run.firstRetrace + run.count) return run.dac;
        }
        return std::nullopt;
    }

private:
    std::uint64_t NowMs() const { return nowNs_ / kNsPerMs; }

    // Every retrace that the clock passes is counted and the DAC recorded as
    // it stood then; runs of the same colours are kept once.
    void AdvanceTo(std::uint64_t ns) {
        if (ns <= nowNs_) return;
        const std::uint64_t framesBefore = pc_detail::FrameOf(nowNs_);
        const std::uint64_t framesAfter = pc_detail::FrameOf(ns);
        nowNs_ = ns;
        if (framesAfter == framesBefore) return;
        const std::uint64_t passed = framesAfter - framesBefore;
        const auto dac = pc_detail::VgaDac();
        if (!dacRuns_.empty() && dacRuns_.back().dac == dac) {
            dacRuns_.back().count += passed;
        } else {
            dacRuns_.push_back({retraces_ + 1, passed, dac});
        }
        retraces_ += passed;
    }

    void EndTone() {
        if (!tone_) return;
        tone_->lengthMs = NowMs() - tone_->startMs;
        tones_.push_back(*tone_);
        tone_.reset();
    }

    std::deque<std::uint8_t> keys_;
    std::uint64_t nowNs_ = 0;
    std::optional<PcTone> tone_;
    std::vector<PcTone> tones_;
    bool pictureShown_ = false;
    std::uint64_t retraces_ = 0;
    std::vector<DacRun> dacRuns_;
};

HeadlessBackend* g_headless = nullptr;

HeadlessBackend& Headless() {
    if (!g_headless) PcHeadlessStart();
    return *g_headless;
}

}  // namespace

void PcHeadlessStart() {
    auto backend = std::make_unique<HeadlessBackend>();
    g_headless = backend.get();
    pc_detail::InstallBackend(std::move(backend));
}

void PcHeadlessFeedKeys(std::string_view bytes) { Headless().Feed(bytes); }
std::size_t PcHeadlessKeysLeft() { return Headless().KeysLeft(); }

std::span<const std::uint8_t> PcHeadlessTextMemory() {
    Headless();
    return pc_detail::CurrentView().text;
}

PcCursorPos PcHeadlessCursorPos() {
    Headless();
    const auto view = pc_detail::CurrentView();
    return {view.cursorColumn, view.cursorRow};
}

PcCursorPos PcHeadlessConsoleCursor() {
    Headless();
    return pc_detail::ConsoleCursor();
}

bool PcHeadlessDisplayTaken() {
    Headless();
    return pc_detail::DisplayTaken();
}

void PcHeadlessSetEquipmentWord(std::uint16_t word) {
    Headless();
    pc_detail::SetEquipmentWord(word);
}

void PcHeadlessSetFarFreeBytes(std::uint32_t bytes) {
    Headless();
    pc_detail::SetFarFreeBytes(bytes);
}

std::vector<PcTone> PcHeadlessTones() { return Headless().Tones(); }

std::uint64_t PcHeadlessClockNs() { return Headless().NowNs(); }

std::span<const std::uint8_t, PC_PICTURE_SIZE> PcHeadlessPicture() {
    Headless();
    return pc_detail::VgaPicture();
}

std::array<std::uint8_t, PC_DAC_SIZE> PcHeadlessDac() {
    Headless();
    return pc_detail::VgaDac();
}

bool PcHeadlessPictureShown() { return Headless().PictureShown(); }
std::uint64_t PcHeadlessRetraceCount() { return Headless().Retraces(); }

std::optional<std::array<std::uint8_t, PC_DAC_SIZE>> PcHeadlessDacAtRetrace(std::uint64_t retrace) {
    return Headless().DacAt(retrace);
}

std::uint8_t PcHeadlessSequencerIndex() {
    Headless();
    return pc_detail::VgaSequencerIndex();
}

std::vector<PcBiosVideoCall> PcHeadlessBiosVideoCalls() {
    Headless();
    std::vector<PcBiosVideoCall> calls;
    for (const auto& call : pc_detail::VgaBiosCalls()) {
        calls.push_back({static_cast<PcBiosVideoCall::Kind>(call.kind), call.value});
    }
    return calls;
}
