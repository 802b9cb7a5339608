// The PC's keyboard buffer, filled from every key source a backend has:
// a terminal and a window may both be typed into, and PcReadKey gets their
// keys in the order they arrived.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/devices.h"

namespace pc_detail {

class Keyboard {
public:
    struct Options {
        // How long a poll that finds no key gives the processor away, so
        // that a program polling in a loop costs next to nothing.
        int idleWaitMs = 5;
        // Polled again and again with nothing else happening, the wait
        // doubles up to this, as DOS idle detection gave an idle program
        // less and less time; a key still ends the wait at once. No longer
        // than idleWaitMs: the wait stays as it is.
        int idleWaitLimitMs = 0;
        // Called when the program reads a key (or, with pollEndsToo, polls)
        // and every source has ended, so none can ever come. It must not
        // return: it throws or ends the program.
        std::function<void()> whenEnded;
        bool pollEndsToo = false;
        // Where the sources have no descriptor to wait on (a browser page),
        // how to wait up to that long for a key: set, it stands for poll().
        std::function<void(int timeoutMs)> waitWithoutDescriptors;
    };

    Keyboard() = default;
    Keyboard(std::vector<std::unique_ptr<KeySource>> sources, Options options);

    // A key byte waiting? Never waits for a key; polled again and again
    // without one, it yields the processor for a moment each time.
    bool Poll();
    // Waits for the next key byte, on all sources' descriptors at once.
    std::uint8_t Wait();
    // No key can come any more: every source has ended and every byte
    // taken from them has been read. Never ends the program.
    bool Ended() const { return buffer_.empty() && AllEnded(); }
    // Key bytes taken from the sources and not read yet.
    std::size_t Buffered() const { return buffer_.size(); }

private:
    // Waits up to timeoutMs for a source to become readable, then takes
    // what the ready ones (all of them after a signal, and after a timeout
    // when asked to) have.
    void Gather(int timeoutMs, bool askAllAfterTimeout);
    void TakeFromAll();
    // The sources without a descriptor: their keys are taken at every look.
    void TakeFromUnwaitable();
    bool AllEnded() const;
    void WhenEnded();

    std::vector<std::unique_ptr<KeySource>> sources_;
    std::vector<bool> hungUp_;
    Options options_;
    std::deque<std::uint8_t> buffer_;
    bool pollFoundNothing_ = false;
    int idleWaitMs_ = 0;
    std::chrono::steady_clock::time_point lastPollEnd_{};
};

}  // namespace pc_detail
