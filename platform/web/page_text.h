// The page's copy of the text screen as text (page.js keeps it beside the
// canvas for assistive technology): told of each change of the screen's
// text, whatever program draws it.
#pragma once

#include <cstddef>

#include "platform/frames.h"

namespace pc_detail {

// The screen now shows `text` (released: the program has given the display
// back and what shows is its console); a text equal to the last told is
// not told again.
void TellPageOfText(const TextFrame& text, bool released);
// The screen now shows a picture, which has no text.
void TellPageOfPicture();

}  // namespace pc_detail

namespace pc_detail {

// How many of a paste's `characters` an answer can take: what is past it
// never becomes keys, which would only be refused one by one. With an
// answer open at the cursor, its room on the screen, and the page is told
// when the paste was cut; with none open yet (a paste right behind the
// Enter that opens one), a row of the screen, which no answer outgrows.
std::size_t PasteKept(std::size_t characters, bool answerOpen);

}  // namespace pc_detail
