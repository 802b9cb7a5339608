#include "platform/keyboard.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/process_end.h"

namespace pc_detail {
namespace {

// A wait wakes now and then even without a key, so that what a signal
// handler only noted (a resize) is never left lying for long.
constexpr int kWakeMs = 250;
// A program that spent this long between two polls (drawing, a delay, a
// frame wait) is busy, not idle; a bare polling loop comes back in microseconds.
constexpr auto kBusyBetweenPolls = std::chrono::microseconds(250);
// Untypable characters noted while the program reads nothing; more are
// not worth telling one by one.
constexpr std::size_t kUntypableKept = 64;

}  // namespace

Keyboard::Keyboard(std::vector<std::unique_ptr<KeySource>> sources, Options options)
    : sources_(std::move(sources)),
      hungUp_(sources_.size(), false),
      options_(std::move(options)),
      idleWaitMs_(options_.idleWaitMs) {}

bool Keyboard::Poll() {
    Apply();
    if (buffer_.empty()) TakeFromUnwaitable();
    if (buffer_.empty()) {
        if (options_.pollEndsToo && AllEnded()) WhenEnded();
        // An idle poll costs one poll(): the sources are asked only when
        // their descriptors say something came. The first poll that finds
        // nothing returns at once, so that what the program does next (its
        // first screen, say) is not held back; the ones after it yield.
        if (pollFoundNothing_ && std::chrono::steady_clock::now() - lastPollEnd_ > kBusyBetweenPolls) {
            idleWaitMs_ = options_.idleWaitMs;
        }
        Gather(pollFoundNothing_ ? idleWaitMs_ : 0, false);
        if (pollFoundNothing_ && options_.idleWaitLimitMs > options_.idleWaitMs) {
            idleWaitMs_ = std::min(std::max(idleWaitMs_ * 2, 1), options_.idleWaitLimitMs);
        }
    }
    pollFoundNothing_ = buffer_.empty();
    if (!pollFoundNothing_) idleWaitMs_ = options_.idleWaitMs;
    lastPollEnd_ = std::chrono::steady_clock::now();
    return !buffer_.empty();
}

std::uint8_t Keyboard::Wait() {
    Apply();
    if (buffer_.empty()) TakeFromUnwaitable();
    while (buffer_.empty()) {
        Apply();
        if (!buffer_.empty()) break;
        if (AllEnded()) WhenEnded();
        Gather(kWakeMs, true);
    }
    const auto byte = buffer_.front();
    buffer_.pop_front();
    ++read_;
    while (!untypable_.empty() && untypable_.front() < read_) untypable_.pop_front();  // read past
    pollFoundNothing_ = false;
    idleWaitMs_ = options_.idleWaitMs;
    return byte;
}

void Keyboard::NoteUntypable() {
    if (untypable_.size() < kUntypableKept) untypable_.push_back(read_ + buffer_.size());
}

bool Keyboard::UntypableNext() { return !untypable_.empty() && untypable_.front() == read_; }

bool Keyboard::TakeUntypable() {
    Apply();
    if (buffer_.empty() && !UntypableNext()) TakeFromUnwaitable();
    if (!UntypableNext()) return false;
    untypable_.pop_front();
    return true;
}

std::optional<std::uint8_t> Keyboard::WaitForKeyOrUntypable() {
    Apply();
    if (buffer_.empty()) TakeFromUnwaitable();
    while (buffer_.empty() && !UntypableNext()) {
        Apply();
        if (!buffer_.empty() || UntypableNext()) break;
        if (AllEnded()) WhenEnded();
        Gather(kWakeMs, true);
    }
    if (TakeUntypable()) return std::nullopt;
    return Wait();
}

void Keyboard::Gather(int timeoutMs, bool askAllAfterTimeout) {
    std::vector<pollfd> ready;
    std::vector<std::size_t> which;
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        const int fd = sources_[i]->KeyReadyFd();
        if (fd < 0 || hungUp_[i]) continue;
        ready.push_back({fd, POLLIN, 0});
        which.push_back(i);
    }
    if (ready.empty() && options_.waitWithoutDescriptors) {
        if (timeoutMs > 0) options_.waitWithoutDescriptors(timeoutMs);
        TakeFromUnwaitable();
        return;
    }
    const int found = ::poll(ready.data(), ready.size(), timeoutMs);
    if (found < 0 || (found == 0 && askAllAfterTimeout)) {
        // Interrupted by a signal, or a long wait over: every source is
        // asked, as a signal may have brought news (curses reports a resize
        // as a key).
        if (found == 0 || errno == EINTR) TakeFromAll();
        return;
    }
    if (found == 0) {
        TakeFromUnwaitable();
        return;
    }
    // In the sources' order: within one wake there is no telling which came first.
    for (std::size_t i = 0; i < ready.size(); ++i) {
        if (ready[i].revents == 0) continue;
        const bool took = TakeFrom(*sources_[which[i]]);
        // A descriptor hung up and drained stays readable for ever: waiting
        // on it again would spin.
        if ((ready[i].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && !took) hungUp_[which[i]] = true;
    }
    TakeFromUnwaitable();
}

void Keyboard::TakeFromUnwaitable() {
    for (const auto& source : sources_) {
        if (source->KeyReadyFd() < 0) TakeFrom(*source);
    }
}

void Keyboard::TakeFromAll() {
    for (const auto& source : sources_) TakeFrom(*source);
}

bool Keyboard::TakeFrom(KeySource& source) {
    std::vector<KeyEvent> events;
    source.TakeEvents(Context(), events);
    for (auto& event : events) pending_.push_back(std::move(event));
    Apply();
    return !events.empty();
}

void Keyboard::Apply() {
    while (!pending_.empty()) {
        auto& event = pending_.front();
        switch (event.kind) {
            case KeyEvent::Kind::kBytes: buffer_.insert(buffer_.end(), event.bytes.begin(), event.bytes.end()); break;
            // Told in its place: after the key bytes before it.
            case KeyEvent::Kind::kUntypable: NoteUntypable(); break;
            case KeyEvent::Kind::kRedraw:
                if (options_.whenRedraw) options_.whenRedraw();
                break;
            case KeyEvent::Kind::kPaste:
                if (!buffer_.empty()) return;
                // A paste is typed into the field being edited; elsewhere it
                // could only be taken for commands.
                if (Context().textEntry) buffer_.insert(buffer_.end(), event.bytes.begin(), event.bytes.end());
                break;
        }
        pending_.pop_front();
    }
}

bool Keyboard::AllEnded() const {
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        if (!hungUp_[i] && !sources_[i]->Ended()) return false;
    }
    return true;
}

void Keyboard::WhenEnded() {
    if (options_.whenEnded) options_.whenEnded();
    // Nothing can come and nobody said what to do: waiting would be forever.
    FatalStop(1, std::string(program_invocation_short_name) + ": No key can come any more: the keyboard has no source left");
}

}  // namespace pc_detail
