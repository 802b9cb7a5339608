// How the program ends: normally with a status, or by a signal, after which
// what the program took over (the user's terminal) is given back from the
// signal handler. Used by the terminal and reusable by a window.
#pragma once

#include <memory>

#include "platform/devices.h"

namespace pc_detail {

// Puts something back when the program ends by a signal. It runs inside a
// signal handler, so it may only make async-signal-safe calls, and it must
// do nothing when there is nothing to put back.
using EmergencyRestore = void (*)();
// Adds a restore (once; a second add of the same one is ignored). Up to four.
void AddEmergencyRestore(EmergencyRestore restore);
void RunEmergencyRestores();

// Catches the signals that end a program, so that the restores run first.
// Where the program already chose how to treat an interrupt, termination or
// hangup (a handler of its own, or ignored as under nohup), that choice
// stands; a crash always runs the restores, and a crash handler that was
// there before (a sanitizer's) still runs after them. Installed once.
void CatchEndingSignals();

// Ends the process as Ctrl-C does: SIGINT, which the handlers above turn
// into the restores and status 130. Where the program ignores SIGINT, the
// restores run and it ends with 130 all the same. Safe from any thread.
void InterruptProcess();

// The process end of a real program: std::exit, and InterruptProcess.
std::unique_ptr<ProcessEnd> MakeRealProcessEnd();

}  // namespace pc_detail
