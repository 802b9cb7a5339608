// The browser as a backend: the page's canvas is the PC's monitor, its key
// events the keyboard, Web Audio the speaker, performance.now() the clock.
// A call that waits gives the page back (Asyncify) and wakes on a key or at
// its time, so a program that only waits costs the browser nothing.
#pragma once

#include <memory>

#include "platform/backend.h"

namespace pc_detail {

std::unique_ptr<Backend> MakeWebBackend();

}  // namespace pc_detail
