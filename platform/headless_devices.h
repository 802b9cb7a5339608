// The headless twin of each device: the PC without a terminal or window, for
// tests and for runs from a script. What reaches a device is recorded, so
// tests can read it back (pc_headless.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/devices.h"
#include "platform/pc_headless.h"
#include "platform/vga.h"

namespace pc_detail {

// The tests' key script: read in order, and a read with the script run dry
// throws PcKeyScriptExhausted rather than wait for a key that never comes.
class ScriptedKeys final : public KeySource {
public:
    int KeyReadyFd() const override { return -1; }
    void TakeEvents(const KeyContext& context, std::vector<KeyEvent>& into) override;
    bool Ended() const override { return script_.empty() && untypable_.empty(); }
    void Feed(std::string_view bytes);
    // A character typed that has no key byte, after the bytes fed so far.
    void FeedUntypable() { untypable_.push_back(script_.size()); }
    std::size_t Left() const { return script_.size() + untypable_.size(); }

private:
    std::deque<std::uint8_t> script_;
    std::deque<std::size_t> untypable_;  // the count of script bytes before each
};

// PC key bytes as they come from a descriptor (standard input), byte for
// byte. Ended once the descriptor reaches its end.
class DescriptorKeys final : public KeySource {
public:
    explicit DescriptorKeys(int fd) : fd_(fd) {}
    int KeyReadyFd() const override { return ended_ ? -1 : fd_; }
    void TakeEvents(const KeyContext& context, std::vector<KeyEvent>& into) override;
    bool Ended() const override { return ended_; }

private:
    int fd_;
    bool ended_ = false;
};

// Tones that have ended, on the clock they were played by.
class RecordingSpeaker final : public Speaker {
public:
    explicit RecordingSpeaker(Clock& clock) : clock_(clock) {}
    void ToneOn(std::uint16_t hertz) override;
    void ToneOff() override { EndTone(); }
    std::vector<PcTone> Tones() const { return tones_; }

private:
    void EndTone();
    std::uint64_t NowMs() const;

    Clock& clock_;
    std::optional<PcTone> tone_;
    std::vector<PcTone> tones_;
};

// Whether the picture shows, and the DAC at every retrace the clock passes:
// what a monitor would have shown of the palette, frame by frame.
class PictureRecord final : public PictureDisplay {
public:
    bool Show(std::string&) override {
        shown_ = true;
        return true;
    }
    void Hide() override { shown_ = false; }
    // Told by the clock each time it moves on.
    void ClockMoved(std::uint64_t beforeNs, std::uint64_t afterNs);

    bool Shown() const { return shown_; }
    std::uint64_t Retraces() const { return retraces_; }
    std::optional<DacColours> DacAt(std::uint64_t retrace) const;

private:
    // The DAC as it stood at a run of consecutive retraces; runs of the same
    // colours are kept once.
    struct DacRun {
        std::uint64_t firstRetrace;  // counted from 1
        std::uint64_t count;
        DacColours dac;
    };
    bool shown_ = false;
    std::uint64_t retraces_ = 0;
    std::vector<DacRun> dacRuns_;
    std::uint64_t seen_ = 0;  // the serial of the last frame taken
    MonitorFrame latest_;
    DacColours dac_{};  // of the last picture handed over
};

// PcExit throws PcExitRequested, for the test to catch. An interrupt asked
// for from another thread ends the program, with status 130, at its next
// keyboard call or delay.
class HeadlessProcessEnd final : public ProcessEnd {
public:
    [[noreturn]] void Exit(int status) override { throw PcExitRequested{status}; }
    void Interrupt() override { interrupted_.store(true); }
    void AtSafePoint() override;

private:
    std::atomic<bool> interrupted_{false};
};

// The headless records of the active backend, for pc_headless.h. The
// devices belong to the backend, which owns this too: it cannot outlive them.
struct HeadlessTwin {
    ScriptedKeys* keys = nullptr;  // none when the keys come from a descriptor
    RecordingSpeaker* speaker = nullptr;
    VirtualClock* clock = nullptr;
    PictureRecord* picture = nullptr;
};

// The tests' PC: a key script, a virtual clock, records of tones and picture.
std::unique_ptr<Backend> MakeHeadlessBackend();
// The same PC, its keys read from a descriptor; when that input ends and
// the program looks for a key, it ends with a message and status 1.
std::unique_ptr<Backend> MakeHeadlessBackendReading(int fd);

}  // namespace pc_detail
