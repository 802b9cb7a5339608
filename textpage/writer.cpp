/*
 * Writes text straight into a page of character and attribute byte pairs, at a position and in
 * colours kept in globals between calls. Each printed character moves the position on, and with
 * cursor following switched on it moves the cursor as well. Resetting returns position, colours
 * and following to zero but touches neither the page nor the cursor.
 */
#include "platform/pc.h"
#include "textpage/kq.h"

std::int16_t KQ_Column = 0;
std::int16_t KQ_Row = 0;
std::int16_t KQ_Foreground = 0;
std::int16_t KQ_Background = 0;
std::uint8_t KQ_CursorFollow = 0;
const std::uint16_t KQ_InsertCursorShape = 0x0D0E;
const std::uint16_t KQ_OverwriteCursorShape = 0x0009;

void KQ_ResetWriter() {
    KQ_Column = KQ_Row = KQ_Foreground = KQ_Background = 0;
    KQ_CursorFollow = 0;
}

void KQ_Print(const char* text) {
    // Background fills the high four bits and foreground the low four: foreground 14 on background
    // 1 gives 1 * 16 + 14 = 30.
    const auto attribute = static_cast<std::uint8_t>((KQ_Background & 15) * 16 + (KQ_Foreground & 15));
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '\n') {
            KQ_NewLine();
            continue;
        }
        // A position off the screen writes nothing rather than outside the page.
        const bool onScreen = KQ_Column >= 0 && KQ_Column < KQ_COLUMNS && KQ_Row >= 0 && KQ_Row < KQ_ROWS;
        if (onScreen && KQ_Output) {
            const int offset = KQ_Row * KQ_COLUMNS * 2 + KQ_Column * 2;
            KQ_Output[offset] = static_cast<std::uint8_t>(*p);
            KQ_Output[offset + 1] = attribute;
        }
        // No scrolling: past the last column the next row, past the last row the first.
        if (++KQ_Column >= KQ_COLUMNS) {
            KQ_Column = 0;
            if (++KQ_Row >= KQ_ROWS) KQ_Row = 0;
        }
        if (KQ_CursorFollow) KQ_GotoXY(KQ_Column, KQ_Row);
    }
}

void KQ_NewLine() {
    KQ_Column = 0;
    if (++KQ_Row >= KQ_ROWS) KQ_Row = 0;
}

void KQ_GotoXY(std::int16_t column, std::int16_t row) {
    // The position is stored with following off too, so printing starts there either way.
    if (KQ_CursorFollow)
        PcSetCursorPos(static_cast<std::uint8_t>(column & 0xFF), static_cast<std::uint8_t>(row & 0xFF));
    KQ_Column = column;
    KQ_Row = row;
}

void KQ_SetColor(std::int16_t foreground, std::int16_t background) {
    // Foreground 20 on background 1 becomes foreground 4 on background 9, which sets the
    // attribute's top bit.
    if (foreground > 15) {
        foreground = static_cast<std::int16_t>(foreground - 16);
        background = static_cast<std::int16_t>(background + 8);
    }
    KQ_Foreground = foreground;
    KQ_Background = background;
}

void KQ_CursorFollowOn() { KQ_CursorFollow = 1; }
void KQ_CursorFollowOff() { KQ_CursorFollow = 0; }
void KQ_SetCursorShape(std::uint16_t shape) { PcSetCursorType(shape); }
std::uint16_t KQ_GetCursorShape() { return PcGetCursorType(); }
