/*
 * Draws a framed box through the shared writer: top edge, side rows, bottom edge, then the title
 * over the finished top edge. PutFrame looks up each frame byte and prints it singly, so colours
 * and target are the writer's own, and the writer's position is left moved.
 */
#include <cstring>

#include "textpage/kq.h"
#include "textpage/kq_detail.h"

// Same order as Frame, whose values are the indexes here.
const std::array<std::uint8_t, 9> KQ_FrameChars = {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA, 0xB9, 0xCC, 0x20};

namespace {

// clang-format off
enum Frame : std::size_t { kTopLeft, kTopRight, kBottomLeft, kBottomRight, kHorizontal, kVertical, kTitleLeft, kTitleRight, kFill };
// clang-format on

using kq_detail::PrintByte;
using kq_detail::Wrap16;

void PutFrame(Frame which) { PrintByte(static_cast<char>(KQ_FrameChars[which])); }

// Counts of zero or below write nothing.
void PutFrame(Frame which, int count) {
    for (int i = 0; i < count; ++i) PutFrame(which);
}

}  // namespace

void KQ_Box(std::int16_t column, std::int16_t row, std::int16_t width, std::int16_t height, const char* title) {
    const int inner = width - 2;
    KQ_GotoXY(column, row);
    PutFrame(kTopLeft);
    PutFrame(kHorizontal, inner);
    PutFrame(kTopRight);
    for (int i = 1; i <= height - 2; ++i) {
        KQ_GotoXY(column, Wrap16(row + i));
        PutFrame(kVertical);
        PutFrame(kFill, inner);
        PutFrame(kVertical);
    }
    KQ_GotoXY(column, Wrap16(row + height - 1));
    PutFrame(kBottomLeft);
    PutFrame(kHorizontal, inner);
    PutFrame(kBottomRight);
    if (title) {
        // With width 20, 12 characters fit between the marks and their spaces: the right mark
        // falls at column + 17, leaving one cell of edge before the corner.
        const int room = width - 8;
        const std::size_t shown = room > 0 ? strnlen(title, static_cast<std::size_t>(room)) : 0;
        KQ_GotoXY(Wrap16(column + 2), row);
        PutFrame(kTitleLeft);
        PrintByte(' ');
        for (std::size_t i = 0; i < shown; ++i) PrintByte(title[i]);
        PrintByte(' ');
        PutFrame(kTitleRight);
    }
}
