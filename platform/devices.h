// The devices a backend is made of, one job each. The platform's services
// (pc.cpp, vga.cpp) call them; a backend composes the ones it has, and each
// has a headless twin (headless_devices.h).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/frames.h"
#include "platform/pc.h"

namespace pc_detail {

class TextDisplay {
public:
    virtual ~TextDisplay() = default;
    // Take over the display; called again after a release when the display
    // is used anew. Idempotent.
    virtual void Acquire() = 0;
    // Only what reading keys needs (a terminal's raw mode), the screen left
    // as it is, so that a question printed before the first key stays in
    // view. Acquire takes the rest.
    virtual void AcquireKeys() {}
    // Bring what the display shows up to date with the text screen (only
    // while acquired).
    virtual void Present(const TextFrame& text) = 0;
    // What the display shows is unknown: the next Present draws it all.
    virtual void Redraw() {
        Release();
        Acquire();
    }
    // The user asked for the screen anew (Ctrl-L, a resize of the
    // terminal): drawn whole where it stands. Nothing where the display
    // draws every frame itself.
    virtual void Repaint() {}
    // Another device draws on this display's screen (a picture in the
    // terminal): nothing may be drawn until it is uncovered.
    virtual void Cover(bool /*covered*/) {}
    // Give the display back to the user as it was before Acquire.
    virtual void Release() = 0;
    // The program ends: the display is given back for good. Where its
    // screen still showed (left), what the program left there stays in view,
    // as the PC's screen stayed after a program.
    virtual void End(const TextFrame* /*left*/) { Release(); }
    // The console is cleared while the display is given back: the user's
    // own screen is cleared, as DOS cleared the console.
    virtual void ClearReleasedConsole() = 0;
};

// Shows the picture of mode 19 somewhere: a window, the terminal, a record.
// The backend tries its picture displays in order at every mode 19 and
// shows the picture on the first that can; the hand-over with the text
// display is the backend's, not the picture display's.
class PictureDisplay {
public:
    virtual ~PictureDisplay() = default;
    // Starts showing the picture; false, with the reason in one line, where
    // it cannot here (no display server, no terminal).
    virtual bool Show(std::string& whyNot) = 0;
    // Mode 19 ended: the picture goes away.
    virtual void Hide() = 0;
    // The screen it shares is given back for a while (PcReleaseDisplay,
    // the end of the program): it stops drawing, leaving the screen as the
    // text display expects to find it, until Show again.
    virtual void Pause() { Hide(); }
    // Whether it draws on the text display's screen, which is then covered
    // while the picture shows and drawn anew after it.
    virtual bool CoversText() const { return false; }
};

// What a key source needs to know of the program to turn what was typed
// into keys: passed in, so that no source asks the platform for it.
struct KeyContext {
    PcCodePageId codePage = PcCodePageId::k850;  // text becomes bytes of this code page
    bool textEntry = false;                      // a field is being edited (PcSetTextEntry)
};

// Something typed, as a key source gives it to the keyboard.
struct KeyEvent {
    enum class Kind : std::uint8_t {
        kBytes,      // key bytes, as PcReadKey gives them
        kUntypable,  // a character the code page has no byte for (PcTakeUntypableKey)
        kPaste,      // pasted text, as key bytes: typed into a field being edited, dropped elsewhere
        kRedraw,     // the user asked for the screen anew (Ctrl-L, a resize): drawn whole
    };
    Kind kind = Kind::kBytes;
    std::string bytes;  // kBytes, kPaste

    static KeyEvent Bytes(std::string bytes) { return {Kind::kBytes, std::move(bytes)}; }
    static KeyEvent Untypable() { return {Kind::kUntypable, {}}; }
    static KeyEvent Paste(std::string bytes) { return {Kind::kPaste, std::move(bytes)}; }
    static KeyEvent Redraw() { return {Kind::kRedraw, {}}; }
    bool operator==(const KeyEvent&) const = default;
};

// Keys typed somewhere (a terminal, a window, a script). The keyboard
// merges every source's events, in the order taken, into the one buffer
// PcReadKey reads; the order of a paste after keys, the untypable
// characters and the redraws are the keyboard's, not the source's.
class KeySource {
public:
    virtual ~KeySource() = default;
    // Readable (for poll) when keys may be waiting; -1 when there is nothing
    // to wait on, for a source that has its keys at hand or none at all.
    virtual int KeyReadyFd() const = 0;
    // Moves the events waiting now to the end of into. Never waits.
    virtual void TakeEvents(const KeyContext& context, std::vector<KeyEvent>& into) = 0;
    // No key will ever come from here again (a script run dry, input ended).
    virtual bool Ended() const { return false; }
};

// Any object that offers KeyReadyFd() and TakeEvents(context, into) (a
// window, which is a picture display too) as a key source, shared with its
// other roles.
template <typename Keys>
class SharedKeySource final : public KeySource {
public:
    explicit SharedKeySource(std::shared_ptr<Keys> keys) : keys_(std::move(keys)) {}
    int KeyReadyFd() const override { return keys_->KeyReadyFd(); }
    void TakeEvents(const KeyContext& context, std::vector<KeyEvent>& into) override {
        keys_->TakeEvents(context, into);
    }

private:
    std::shared_ptr<Keys> keys_;
};

class Speaker {
public:
    virtual ~Speaker() = default;
    virtual void ToneOn(std::uint16_t hertz) = 0;
    virtual void ToneOff() = 0;
};

// Nanoseconds since the platform started; the VGA's frame clock (vga.h)
// runs on it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::uint64_t NowNs() = 0;
    virtual void SleepUntilNs(std::uint64_t ns) = 0;
    // A port read takes a moment of the machine's time (on a virtual clock,
    // so that a program polling a port sees time pass).
    virtual void PortReadTakesTime() {}
};

// How the program ends.
class ProcessEnd {
public:
    virtual ~ProcessEnd() = default;
    // Ends with that status; the displays are given back already.
    [[noreturn]] virtual void Exit(int status) = 0;
    // Ends the program as Ctrl-C does (status 130, the displays given back).
    // Safe to call from any thread, for instance a window's.
    virtual void Interrupt() = 0;
    // Called at the points where the program meets the platform (keyboard,
    // delay), where an end asked for from another thread may take effect.
    virtual void AtSafePoint() {}
};

}  // namespace pc_detail
