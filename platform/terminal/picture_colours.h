// The colour depth of the terminal that TERM names, for its picture.
#pragma once

#include "platform/ansi/picture_writer.h"

namespace pc_detail {

// From COLORTERM and terminfo; 16 colours where neither says more. Whatever
// terminal entry is in use (curses') is left as it was.
TerminalColours ColoursOfThisTerminal();

}  // namespace pc_detail
