/*
 * Builds the headless PC and implements its devices, which take keys from a script or a descriptor
 * and record what the program does. The virtual clock drives the records: the speaker reads it to
 * time tones, and each move of it tells the picture record how many retraces went by. The backend
 * owns the devices, while the twin holds plain pointers to them for the test accessors. The two
 * makers differ in where keys come from and in what happens when these run out.
 */
#include "platform/headless_devices.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

namespace pc_detail {
namespace {

constexpr std::uint64_t kNsPerMs = 1'000'000;
constexpr int kDescriptorIdleMs = 5;

struct HeadlessParts {
    Backend::Parts parts;
    std::shared_ptr<HeadlessTwin> twin = std::make_shared<HeadlessTwin>();
};

// Everything but the keys.
HeadlessParts MakeParts() {
    HeadlessParts made;
    auto clock = std::make_unique<VirtualClock>();
    auto speaker = std::make_unique<RecordingSpeaker>(*clock);
    auto picture = std::make_unique<PictureRecord>();
    // The observer and the twin hold raw pointers, which stay good when the unique_ptrs are moved
    // into the parts below, because the devices themselves do not move.
    clock->Observe([record = picture.get()](std::uint64_t before, std::uint64_t after) { record->ClockMoved(before, after); });
    made.twin->clock = clock.get();
    made.twin->speaker = speaker.get();
    made.twin->picture = picture.get();
    made.parts.clock = std::move(clock);
    made.parts.speaker = std::move(speaker);
    made.parts.pictures.push_back(std::move(picture));
    made.parts.end = std::make_unique<HeadlessProcessEnd>();
    made.parts.keyboard.idleWaitMs = 0;  // no real time passes on the virtual clock
    made.parts.headless = made.twin;
    return made;
}

}  // namespace

// Hands over the whole script, cut where untypable characters fall. With the script "abc" and
// untypable_ holding 1 and 1, the events are the bytes "a", two untypables, then the bytes "bc".
void ScriptedKeys::TakeEvents(const KeyContext&, std::vector<KeyEvent>& into) {
    std::size_t taken = 0;
    const auto bytesTo = [&](std::size_t end) {
        if (end > taken) {
            into.push_back(KeyEvent::Bytes(std::string(script_.begin() + static_cast<std::ptrdiff_t>(taken),
                                                       script_.begin() + static_cast<std::ptrdiff_t>(end))));
        }
        taken = end;
    };
    for (const auto before : untypable_) {
        bytesTo(before);
        into.push_back(KeyEvent::Untypable());
    }
    bytesTo(script_.size());
    // Both are cleared together, as the positions in untypable_ count from the start of the
    // script.
    script_.clear();
    untypable_.clear();
}

void ScriptedKeys::Feed(std::string_view bytes) {
    for (char c : bytes) script_.push_back(static_cast<std::uint8_t>(c));
}

void DescriptorKeys::TakeEvents(const KeyContext&, std::vector<KeyEvent>& into) {
    if (ended_) return;
    // Only what is there: a read of a descriptor with nothing would wait.
    pollfd ready{fd_, POLLIN, 0};
    if (::poll(&ready, 1, 0) <= 0) return;
    std::array<std::uint8_t, 256> chunk{};
    const auto got = ::read(fd_, chunk.data(), chunk.size());
    if (got > 0) {
        // At most 256 bytes are taken a call; the rest stays in the descriptor for the next one.
        into.push_back(KeyEvent::Bytes(std::string(chunk.begin(), chunk.begin() + got)));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        // A read of 0 bytes is the end of input. EINTR and EAGAIN pass, so they leave the source
        // open; other errors end it.
        ended_ = true;
    }
}

void RecordingSpeaker::ToneOn(std::uint16_t hertz) {
    // A tone still sounding is ended and recorded first, as the speaker plays one at a time.
    EndTone();
    tone_ = PcTone{hertz, NowMs(), 0};
}

void RecordingSpeaker::EndTone() {
    if (!tone_) return;
    // Both times are cut to whole milliseconds before subtracting: a tone from 1.9 ms to 3.1 ms is
    // recorded as starting at 1 with length 2.
    tone_->lengthMs = NowMs() - tone_->startMs;
    tones_.push_back(*tone_);
    tone_.reset();
}

std::uint64_t RecordingSpeaker::NowMs() const { return clock_.NowNs() / kNsPerMs; }

void PictureRecord::ClockMoved(std::uint64_t beforeNs, std::uint64_t afterNs) {
    const std::uint64_t framesBefore = FrameOf(beforeNs);
    const std::uint64_t framesAfter = FrameOf(afterNs);
    // A move within one frame passes no retrace, so a frame published meanwhile is picked up at a
    // later one.
    if (framesAfter == framesBefore) return;
    const std::uint64_t passed = framesAfter - framesBefore;
    // What the monitor was handed, as a display on its own thread sees it.
    if (TakePublishedFrame(seen_, latest_)) seen_ = latest_.serial;
    // In text mode the colours of the last picture stand.
    if (latest_.mode == PC_MODE_PICTURE) dac_ = latest_.picture.dac;
    const DacColours& dac = dac_;
    if (!dacRuns_.empty() && dacRuns_.back().dac == dac) {
        dacRuns_.back().count += passed;
    } else {
        // retraces_ does not yet include the new ones. If 3 have passed and 2 more follow with
        // other colours, the run starts at 4 and covers 4 and 5.
        dacRuns_.push_back({retraces_ + 1, passed, dac});
    }
    retraces_ += passed;
}

std::optional<DacColours> PictureRecord::DacAt(std::uint64_t retrace) const {
    for (const auto& run : dacRuns_) {
        if (retrace >= run.firstRetrace && retrace < run.firstRetrace + run.count) return run.dac;
    }
    return std::nullopt;
}

void HeadlessProcessEnd::AtSafePoint() {
    // The exchange clears the request, so one interrupt throws once.
    if (interrupted_.exchange(false)) throw PcExitRequested{130};
}

std::unique_ptr<Backend> MakeHeadlessBackend() {
    auto made = MakeParts();
    auto keys = std::make_unique<ScriptedKeys>();
    made.twin->keys = keys.get();
    made.parts.keys.push_back(std::move(keys));
    made.parts.keyboard.whenEnded = [] { throw PcKeyScriptExhausted(); };
    return std::make_unique<Backend>(std::move(made.parts));
}

std::unique_ptr<Backend> MakeHeadlessBackendReading(int fd) {
    auto made = MakeParts();
    // The twin's keys pointer stays null here, which the feeding accessors check for.
    made.parts.keys.push_back(std::make_unique<DescriptorKeys>(fd));
    made.parts.keyboard.idleWaitMs = kDescriptorIdleMs;  // the keys come in real time
    made.parts.keyboard.pollEndsToo = true;              // a polling program would wait for ever
    made.parts.keyboard.whenEnded = [] {
        // Flushed first, so that the program's own output comes before the message where both go
        // to the same place.
        std::fflush(stdout);
        std::fprintf(stderr, "%s: The keys on standard input have run out\n", program_invocation_short_name);
        PcExit(1);
    };
    made.parts.end.reset();  // a real program's end
    return std::make_unique<Backend>(std::move(made.parts));
}

}  // namespace pc_detail
