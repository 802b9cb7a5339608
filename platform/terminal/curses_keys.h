// The adapter from curses' function key codes (KEY_UP, KEY_F(1), ...) to
// the PC's keys; the one place that knows curses' names for keys.
#pragma once

#include <optional>

#include "platform/keys.h"

namespace pc_detail {

// The PC key of a curses key code; nothing for keys the PC keyboard lacks
// (and for KEY_RESIZE, which is no key).
std::optional<PcKey> PcKeyOfCursesKey(int code);

}  // namespace pc_detail
