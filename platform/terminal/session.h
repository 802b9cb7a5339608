// The user's terminal from the first take-over to the end: opened on
// /dev/tty so that standard output may go elsewhere, its capabilities read
// from terminfo, and always given back as the user had it, on release, at
// exit and, through the process end's emergency restore, on the signals that
// end a program. The terminal's display and key input share one session.
#pragma once

#include <termios.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "platform/ansi/input.h"
#include "platform/ansi/screen_caps.h"
#include "platform/process_end.h"
#include "platform/unique_fd.h"

namespace pc_detail {

class TerminalSession {
public:
    TerminalSession() = default;
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // How much of the terminal the program holds.
    enum class Hold {
        kUser,    // none: the user's modes and screen
        kKeys,    // the modes keys need (raw, keypad, pastes marked); the screen as it was
        kScreen,  // the alternate screen too
    };

    // Takes the terminal over as far as level, opening it the first time; a
    // terminal that cannot be used ends the program with a message and
    // status 1.
    void Take(Hold level = Hold::kScreen);
    // Gives the terminal back to the user as it was before Take.
    void GiveBack();
    // Taken far enough for keys; the screen as well. Not while a stop gave
    // the terminal back and it is not taken again yet (the program continued
    // in the background): its keys are the shell's, its screen too.
    bool Taken() const { return hold_ != Hold::kUser && !GivenBackByStop(); }
    bool ScreenTaken() const { return hold_ == Hold::kScreen && !GivenBackByStop(); }
    bool GivenBackByStop() const { return hold_ != Hold::kUser && emergency_->hold.load() == 0; }
    // The screen is another device's for now (a picture).
    void Cover(bool covered) { covered_ = covered; }
    bool Covered() const { return covered_; }
    int Fd() const { return tty_.Get(); }

    // What the terminal can do, known once it is open.
    const pc_ansi::ScreenCaps& Caps() const { return caps_; }
    TerminalEncoding Encoding() const { return encoding_; }

    // Sends bytes to the terminal as they are.
    void Write(std::string_view bytes);

    // The display's part of taking over and giving back: called after the
    // terminal is taken, and for the bytes that reset what it drew.
    void WhenTaken(std::function<void()> follow) { whenTaken_ = std::move(follow); }
    void WhenGivingBack(std::function<std::string()> leave) { leave_ = std::move(leave); }

    // The terminal changed its size: readable when a resize came (a
    // self-pipe written by the SIGWINCH handler); Resized() drains it and
    // says whether one came (the display is redrawn through the keyboard).
    int ResizeFd() const { return resizeRead_.Get(); }
    bool Resized();
    // Keys came as UTF-8 where the locale names another encoding: the
    // terminal is UTF-8, and the screen may be drawn so.
    void NoteUtf8Keys() { utf8Keys_ = true; }
    bool Utf8KeysSeen() const { return utf8Keys_; }

    // Bytes another reader of the tty took that were no reply to it (keys
    // typed during the picture's query): the key input reads them first.
    void KeepTyped(std::string_view bytes) {
        const std::lock_guard lock(typedMutex_);
        typed_ += bytes;
    }
    std::string TakeTyped() {
        const std::lock_guard lock(typedMutex_);
        return std::exchange(typed_, {});
    }
    bool HasTyped() const {
        const std::lock_guard lock(typedMutex_);
        return !typed_.empty();
    }

    // Keys are held back while the terminal is too small to show the screen.
    void HoldKeys(bool hold) { keysHeld_ = hold; }
    bool KeysHeld() const { return keysHeld_; }
    // The terminal hung up: no key can come from it again.
    void HungUp() { hungUp_ = true; }
    bool IsHungUp() const { return hungUp_; }

    // The bell, on the terminal whether taken over or not.
    void Bell();
    // Clears the user's own screen while the terminal is given back.
    void ClearReleasedConsole();
    // Gives the terminal back for good, writes keep onto the user's screen
    // (what the program left on its own), and, when the run's output went to
    // this terminal, leaves its cursor on a fresh line for the shell's prompt.
    void ShutDown(std::string_view keep = {});

private:
    // What the signal handler uses to give the terminal back and take it
    // again: computed while taking the terminal over, because a handler may
    // only write bytes it already has. Kept for each level of taking; this
    // session's own.
    struct Emergency {
        struct Level {
            std::array<char, 512> leave{};
            std::size_t leaveLength = 0;
            std::array<char, 256> enter{};
            std::size_t enterLength = 0;
        };
        std::array<Level, 3> levels{};  // by Hold
        struct termios userModes {};
        struct termios programModes {};
        int fd = -1;
        // The Hold the terminal is in, and the one it was in before a stop.
        std::atomic<int> hold{0};
        std::atomic<int> holdBeforeStop{0};
    };
    static void GiveBackNow(void* self);
    static void TakeAgainNow(void* self);

    void Open();
    void PrepareEmergencyRestore();
    void EndOnFreshLine();

    UniqueFd tty_;
    UniqueFd resizeRead_;
    UniqueFd resizeWrite_;
    struct termios userModes_ {};
    struct termios programModes_ {};
    pc_ansi::ScreenCaps caps_;
    TerminalEncoding encoding_ = TerminalEncoding::kAscii;
    std::string keysEnter_;    // keypad transmit, bracketed paste
    std::string keysExit_;     // the same undone
    std::string screenEnter_;  // the alternate screen
    std::string screenExit_;
    bool opened_ = false;
    Hold hold_ = Hold::kUser;
    bool covered_ = false;
    bool shutDown_ = false;
    bool keysHeld_ = false;
    bool hungUp_ = false;
    bool utf8Keys_ = false;
    std::function<void()> whenTaken_;
    std::function<std::string()> leave_;
    mutable std::mutex typedMutex_;
    std::string typed_;
    std::unique_ptr<Emergency> emergency_ = std::make_unique<Emergency>();
    EmergencyRegistration emergencyPart_;  // after what it uses, so that it goes first
};

// Whether the terminal that TERM names can show the PC's colours, by its
// terminfo entry, asked without taking the terminal over. False also where
// there is no usable terminal (opening it will say why).
bool TerminalHasColours();
// Whether the terminal can be taken over at all (it opens, TERM names a
// type that places the cursor), asked without taking it.
bool TerminalCanBeTaken();

}  // namespace pc_detail
