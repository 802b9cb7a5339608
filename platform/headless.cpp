#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/pc_headless.h"

namespace {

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
        tone_ = PcTone{hertz, nowMs_, 0};
    }
    void ToneOff() override { EndTone(); }

    void Delay(std::uint32_t milliseconds) override { nowMs_ += milliseconds; }
    std::uint64_t NowMs() override { return nowMs_; }

    [[noreturn]] void Exit(int status) override { throw PcExitRequested{status}; }

    void Feed(std::string_view bytes) {
        for (char c : bytes) keys_.push_back(static_cast<std::uint8_t>(c));
    }
    std::size_t KeysLeft() const { return keys_.size(); }
    std::vector<PcTone> Tones() const { return tones_; }

private:
    void EndTone() {
        if (!tone_) return;
        tone_->lengthMs = nowMs_ - tone_->startMs;
        tones_.push_back(*tone_);
        tone_.reset();
    }

    std::deque<std::uint8_t> keys_;
    std::uint64_t nowMs_ = 0;
    std::optional<PcTone> tone_;
    std::vector<PcTone> tones_;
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
