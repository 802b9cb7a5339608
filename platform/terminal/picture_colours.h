// What the terminal that TERM names can show of the picture: its colour
// depth, and what it answers when asked about pixels.
#pragma once

#include <chrono>
#include <string>

#include "platform/ansi/picture_writer.h"
#include "platform/ansi/terminal_replies.h"

namespace pc_detail {

// From COLORTERM and terminfo; 16 colours where neither says more. Whatever
// terminal entry is in use (curses') is left as it was.
pc_ansi::TerminalColours ColoursOfThisTerminal();

struct TerminalAsked {
    pc_ansi::TerminalAnswers answers;
    bool whole = false;  // the answer came whole before the deadline
    std::string other;   // bytes read that were no reply: keys typed meanwhile
};

// Asks the terminal on fd (capability query, cell sizes, device attributes)
// and reads until its answer is whole or the limit passes. The tty is put in
// non-canonical mode without echo for the while, if it is not already, so
// that no reply shows or waits for a line's end. Inside tmux or screen no
// kitty query is sent.
TerminalAsked AskTerminal(int fd, std::chrono::milliseconds limit);

// The cell size in pixels: the tty's own figures, else the answers.
pc_ansi::CellPixels CellPixelsOfTty(int fd, const pc_ansi::TerminalAnswers& answers);

}  // namespace pc_detail
