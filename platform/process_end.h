// The one teardown of the program. Every device registers its part in it:
//  - its normal end (PcExit, exit, a return from main, a fatal stop): the
//    backend's EndProgram, run once by the one atexit hook, in the order
//    the backend keeps (pictures before text);
//  - its signal-safe restore, run from the handler when the program ends by
//    a signal or is stopped (Ctrl-Z), and its take-again, run when it
//    continues in the terminal's foreground (fg), each in an explicit order
//    (EndOrder) on the device's own state.
// A fatal end (a terminal that cannot be used, no backend) goes through
// FatalStop, which gives everything back and ends through the backend's
// ProcessEnd, as PcExit does.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/devices.h"

namespace pc_detail {

// Where a part stands in the teardown: restores run from the first to the
// last, take-agains from the last to the first.
enum class EndOrder : std::uint8_t {
    kProgramData,  // what the program must keep (a draft of unsaved answers), before anything is given back
    kPicture,      // a picture drawn over the terminal's screen, cut off before the screen is given back
    kText,         // the text screen and the terminal's modes
    kShownAsLeft,  // a normal end only: what shows the screen as the program left it (the web page's last frame)
};

// A device's part in an end by a signal and in a stop. Both functions run
// inside a signal handler: only async-signal-safe calls, on the device's own
// state (self), and nothing where there is nothing to put back.
struct EmergencyPart {
    EndOrder order = EndOrder::kText;
    void (*restore)(void* self) = nullptr;
    void (*takeAgain)(void* self) = nullptr;  // none: nothing to take again
    void* self = nullptr;
    // The terminal the part takes again: after a stop, the take-agains wait
    // until the program's process group is its foreground one (-1: none).
    int terminalFd = -1;
};

// The part stays in the teardown while this lives.
class EmergencyRegistration {
public:
    EmergencyRegistration() = default;
    explicit EmergencyRegistration(int slot) : slot_(slot) {}
    EmergencyRegistration(EmergencyRegistration&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }
    EmergencyRegistration& operator=(EmergencyRegistration&& other) noexcept;
    EmergencyRegistration(const EmergencyRegistration&) = delete;
    EmergencyRegistration& operator=(const EmergencyRegistration&) = delete;
    ~EmergencyRegistration() { Remove(); }
    void Remove();
    bool Registered() const { return slot_ >= 0; }

private:
    int slot_ = -1;
};

// Adds a part (up to twelve at once; beyond that, none is added and the
// registration is empty).
[[nodiscard]] EmergencyRegistration RegisterEmergencyPart(const EmergencyPart& part);

// The program's own data to keep when it ends by a signal or stops (a draft
// of unsaved answers): run first, before any device gives back its screen,
// and kept for the rest of the run. A second add of the same one is
// ignored. takeAgain, where given, runs last after a continue. Adding one
// catches the ending signals (CatchEndingSignals), whatever the backend.
using EmergencyRestore = void (*)();
void AddEmergencyRestore(EmergencyRestore restore, EmergencyRestore takeAgain = nullptr);

// Every part's restore, in order; what the ending signals' handler runs.
void RunEmergencyRestores();

// Work for the end of the program by a signal (an interrupt, a termination,
// a hangup, a crash; never a stop), run after the restores, with the
// signal's number: keeping what the user typed, saying so on the terminal
// that is back. Async-signal-safe calls only, as for the restores. One; a
// later set replaces it, nullptr removes it. Catches the ending signals
// (CatchEndingSignals), so that it runs in a window as in the terminal.
using SignalEndWork = void (*)(int signal);
void SetSignalEndWork(SignalEndWork work);

// Catches the signals that end a program, so that the restores run first.
// Where the program already chose how to treat an interrupt, termination or
// hangup (a handler of its own, or ignored as under nohup), that choice
// stands; a crash always runs the restores, and a crash handler that was
// there before (a sanitizer's) still runs after them. Installed once.
void CatchEndingSignals();

// Catches Ctrl-Z: the restores run (with SIGTTOU blocked, so that a shell
// that took the terminal back meanwhile does not stop the handler), the
// program stops, and once it is continued in the foreground of its
// terminal the take-agains run, ContinuesAfterStop() counts one more and the
// wake descriptor gets a byte. Continued in the background (bg, or a
// wrapper's job brought back while the program was still stopping), nothing
// is taken again until TakeAgainIfOwed finds it in the foreground. Where the
// program chose how to treat a suspend (ignored, say), that choice stands.
// Installed once.
void CatchSuspend();
// How many times the program was taken again after a stop; read from any thread.
std::uint32_t ContinuesAfterStop();
// Called where the program meets its devices (a key read, a frame shown):
// the take-agains owed since a continue in the background run once the
// program is in its terminal's foreground. Cheap when nothing is owed.
void TakeAgainIfOwed();

// A byte is written to fd at each resize (SIGWINCH) and each continue after
// a stop, so that a poll on its other end wakes; -1: none.
void WakeOnResizeAndContinue(int fd);

// Ends the process as Ctrl-C does: SIGINT, which the handlers above turn
// into the restores and status 130. Where the program ignores SIGINT, the
// restores run and it ends with 130 all the same. Safe from any thread.
void InterruptProcess();

// A device's normal end, run at exit by the one atexit hook and by a fatal
// stop, in order (windows, kPicture, close before the backend's EndProgram,
// kText, gives back the rest); each must do nothing the second time. Added
// once each, up to eight.
using NormalEnd = void (*)();
void AddNormalEnd(NormalEnd end, EndOrder order);
// The normal ends, in order, now.
void RunNormalEnds();

// How the program ends: the installed backend's ProcessEnd (none: std::exit).
void SetProcessEnd(ProcessEnd* end);

// The one fatal end: the message on standard error (after what standard
// output holds), every normal end run (the displays given back), and the
// end with that status through the ProcessEnd set (std::exit where none is).
[[noreturn]] void FatalStop(int status, std::string_view message);

// The process end of a real program: std::exit, and InterruptProcess.
std::unique_ptr<ProcessEnd> MakeRealProcessEnd();

}  // namespace pc_detail
