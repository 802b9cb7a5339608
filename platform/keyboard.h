// The PC's keyboard buffer, filled from every key source a backend has:
// a terminal and a window may both be typed into, and PcReadKey gets their
// keys in the order they arrived.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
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
        // What the sources are told of the program (its code page, whether
        // a field is edited); none: KeyContext's defaults.
        std::function<KeyContext()> context;
        // A redraw typed (Ctrl-L, a resize): the screen drawn whole.
        std::function<void()> whenRedraw;
    };

    Keyboard() = default;
    Keyboard(std::vector<std::unique_ptr<KeySource>> sources, Options options);

    // A key byte waiting? Never waits for a key; polled again and again
    // without one, it yields the processor for a moment each time.
    bool Poll();
    // Waits for the next key byte, on all sources' descriptors at once.
    std::uint8_t Wait();
    // No key can come any more: every source has ended and every byte
    // taken from them has been read (and every untypable character noted).
    // Never ends the program.
    bool Ended() const { return buffer_.empty() && pending_.empty() && untypable_.empty() && AllEnded(); }
    // Key bytes taken from the sources and not read yet.
    std::size_t Buffered() const { return buffer_.size(); }
    // What the sources are told of the program from now on.
    void SetContext(std::function<KeyContext()> context) { options_.context = std::move(context); }

    // A character was typed that has no key byte (one the code page lacks),
    // after the key bytes buffered now. Sources hand their keys straight
    // into the buffer, so a note made while one does falls in its place.
    void NoteUntypable();
    // True, once, when such a character is next: every key byte before it
    // has been read. Never waits. A program that never asks sees nothing:
    // the notes it reads past are dropped.
    bool TakeUntypable();
    // Waits as Wait does, for a key byte or such a character, whichever is
    // next; nothing for the character.
    std::optional<std::uint8_t> WaitForKeyOrUntypable();
    // Notes not taken or read past yet.
    std::size_t UntypableWaiting() const { return untypable_.size(); }

private:
    // Waits up to timeoutMs for a source to become readable, then takes
    // what the ready ones (all of them after a signal, and after a timeout
    // when asked to) have.
    void Gather(int timeoutMs, bool askAllAfterTimeout);
    void TakeFromAll();
    // Takes a source's events; whether it had any.
    bool TakeFrom(KeySource& source);
    // The events taken, in order, into the buffer: a paste waits until the
    // keys before it are read, since whether it types depends on what they
    // did (an Enter opens an answer).
    void Apply();
    KeyContext Context() const { return options_.context ? options_.context() : KeyContext{}; }
    // The sources without a descriptor: their keys are taken at every look.
    void TakeFromUnwaitable();
    bool AllEnded() const;
    void WhenEnded();
    bool UntypableNext();

    std::vector<std::unique_ptr<KeySource>> sources_;
    std::vector<bool> hungUp_;
    Options options_;
    std::deque<std::uint8_t> buffer_;
    std::deque<KeyEvent> pending_;  // taken, not yet in the buffer (behind a paste)
    // Key bytes read so far, and where among them untypable characters came
    // (the count of bytes before each), oldest first.
    std::uint64_t read_ = 0;
    std::deque<std::uint64_t> untypable_;
    bool pollFoundNothing_ = false;
    int idleWaitMs_ = 0;
    std::chrono::steady_clock::time_point lastPollEnd_{};
};

}  // namespace pc_detail
