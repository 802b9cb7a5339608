// Draws a framed greeting on a text page and waits for a key.
#include "platform/pc.h"
#include "platform/pc_start.h"
#include "textpage/kq.h"

int main() {
    PcStart();
    KQ_InitScreen();
    TextPage page;
    KQ_AllocPage(&page);
    KQ_OutputToPage(&page);
    KQ_SetColor(15, 1);
    KQ_GotoXY(20, 10);
    KQ_Print("Hello from the text page library");
    KQ_ShowPage(&page);
    PcReadKey();
    KQ_FreePage(&page);
    KQ_RestoreScreen();
    return 0;
}
