// The signals that end, stop and resize the program, in one place: what
// the program took over (the user's terminal, the picture on it) is given
// back from the handler when the program ends by a signal or is stopped
// (Ctrl-Z), and taken again when it continues (fg). Used by the terminal and
// reusable by a window. The normal end (PcExit, exit) is the backend's.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/devices.h"

namespace pc_detail {

// Puts something back when the program ends by a signal or is stopped. It
// runs inside a signal handler, so it may only make async-signal-safe
// calls, and it must do nothing when there is nothing to put back.
using EmergencyRestore = void (*)();
// Adds a restore (once; a second add of the same one is ignored), and what
// takes it again when a stopped program continues (none: nothing to take).
// Restores run in the order added, and take-agains in the reverse order. Up
// to four.
void AddEmergencyRestore(EmergencyRestore restore, EmergencyRestore takeAgain = nullptr);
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

// Catches Ctrl-Z: the restores run, the program stops, and when it goes on
// the take-agains run, ContinuesAfterStop() counts one more and the wake
// descriptor gets a byte. Where the program chose how to treat a suspend
// (ignored, say), that choice stands. Installed once.
void CatchSuspend();
// How many times the program went on after a stop; read from any thread.
std::uint32_t ContinuesAfterStop();

// A byte is written to fd at each resize (SIGWINCH) and each continue after
// a stop, so that a poll on its other end wakes; -1: none.
void WakeOnResizeAndContinue(int fd);

// Ends the process as Ctrl-C does: SIGINT, which the handlers above turn
// into the restores and status 130. Where the program ignores SIGINT, the
// restores run and it ends with 130 all the same. Safe from any thread.
void InterruptProcess();

// The process end of a real program: std::exit, and InterruptProcess.
std::unique_ptr<ProcessEnd> MakeRealProcessEnd();

}  // namespace pc_detail
