// The colour depth of the terminal that TERM names, for its picture.
#pragma once

#include "platform/ansi/picture_writer.h"

namespace pc_detail {

// From COLORTERM and terminfo, asked before the terminal is taken over (as
// curses may not be disturbed once it runs); 16 colours where neither says more.
TerminalColours ColoursOfThisTerminal();

}  // namespace pc_detail
