// Choosing the backend a program runs on, in one place. A program calls
// PcStart before it uses the PC (pc.h); the libraries never choose.
//
//   CF_BACKEND=terminal   the user's terminal (the default)
//   CF_BACKEND=headless   no display; keys are read from standard input as
//                         PC key bytes, and the run ends, status 1, when
//                         they run out while the program looks for a key
//   CF_DISPLAY=colour|mono|none
//                         the display the BIOS equipment word reports: an
//                         80x25 colour or monochrome adapter, or none. By
//                         default the terminal's: colour where it has
//                         colours, else monochrome; colour when headless.
//
// A value it does not know ends the program with a message and status 2.
#pragma once

void PcStart();
