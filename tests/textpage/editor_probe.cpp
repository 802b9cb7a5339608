// A field to edit in a real terminal: "Name:" and the field at column 10,
// row 5, yellow on blue, 20 characters, starting as "hello". On Enter or
// Escape the result is printed, and written to the file named by the first
// argument if there is one.
#include <cstdio>

#include "platform/pc.h"
#include "platform/pc_start.h"
#include "textpage/kq.h"

int main(int argc, char** argv) {
    PcStart();
    KQ_InitScreen();
    KQ_ClearPage(&KQ_Screen);
    KQ_SetColor(14, 1);
    KQ_GotoXY(2, 5);
    KQ_Print("Name:");
    char text[21] = "hello";
    KQ_GotoXY(10, 5);
    KQ_EditField(20, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 ", text);
    KQ_RestoreScreen();
    std::printf("edited: [%s]\n", text);
    if (argc > 1) {
        if (std::FILE* out = std::fopen(argv[1], "w")) {
            std::fputs(text, out);
            std::fclose(out);
        }
    }
    PcExit(0);
}
