// A tour of the text page library: pages composed off screen, colours, the
// box-drawing characters, and the keyboard. Ends on Escape.
#include <cstdio>

#include "platform/pc.h"
#include "platform/pc_start.h"
#include "textpage/kq.h"

// Composes a whole page off screen, shows it in one go, then sends further output to the screen
// itself to report keys as they arrive.
int main() {
    PcStart();
    KQ_InitScreen();
    KQ_SetColor(7, 0);
    KQ_ClearPage(&KQ_Screen);
    TextPage page;
    KQ_AllocPage(&page);
    KQ_OutputToPage(&page);
    KQ_GotoXY(2, 1);
    KQ_SetColor(15, 1);
    KQ_Print(" Text page library ");
    for (int colour = 0; colour < 16; ++colour) {
        KQ_GotoXY(static_cast<std::int16_t>(2 + colour * 4), 3);
        // Colour 0 gets background 7, as it would not show on a background of its own colour.
        KQ_SetColor(static_cast<std::int16_t>(colour), colour == 0 ? 7 : 0);
        KQ_Print("\xDB\xDB\xB2\xB1");
    }
    KQ_SetColor(14, 1);
    KQ_GotoXY(2, 5);
    KQ_Print("\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB");
    KQ_GotoXY(2, 6);
    KQ_Print("\xBA \x82\x85\x87\x8A \x9C \xBA");
    KQ_GotoXY(2, 7);
    KQ_Print("\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC");
    // 30 is 16 + 14: the yellow used above plus 16 for blinking.
    KQ_SetColor(30, 4);
    KQ_GotoXY(2, 9);
    KQ_Print("Blinking yellow on red");
    KQ_SetColor(7, 0);
    KQ_GotoXY(2, 11);
    KQ_Print("Press keys to see their codes; Escape ends.");
    KQ_ShowPage(&page);
    KQ_OutputToScreen();
    for (;;) {
        if (!PcKeyAvailable()) continue;
        const auto key = PcReadKey();
        if (key == 27) break;
        char line[40];
        if (key == 0) {
            // A zero byte announces an extended key, and the second read takes its scan code. Left
            // unread, that code would pass for the next key, and a 27 would end the loop.
            std::snprintf(line, sizeof line, "extended key, scan code %02Xh   ", PcReadKey());
        } else {
            std::snprintf(line, sizeof line, "key byte %3u (%02Xh)              ", key, key);
        }
        // Both formats end in spaces, so a shorter message covers the remains of a longer one.
        KQ_GotoXY(2, 13);
        KQ_Print(line);
    }
    KQ_FreePage(&page);
    KQ_RestoreScreen();
    std::puts("Text page library demo ended.");
    return 0;
}
