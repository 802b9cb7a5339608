// The console after a program gave the display back: what it prints goes
// onto the text screen as DOS wrote it, at the cursor, wrapping at the
// 80th column and scrolling up from the last row. Pure, tested natively.
#pragma once

#include <string_view>

#include "platform/frames.h"

// bytes are code page bytes; a newline goes to the next row's start, a
// carriage return to this row's start.
void WebConsolePrint(pc_detail::TextFrame& screen, std::string_view bytes);
