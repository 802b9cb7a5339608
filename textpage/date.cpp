/*
 * Reads a date at the cursor, one key at a time, and supplies the slashes itself. The local buffer
 * is kept terminated after each change, so it can be printed over the mask at any moment. Enter
 * ends the loop only once all eight places are filled.
 */
#include <array>
#include <cstring>

#include "platform/pc.h"
#include "textpage/kq.h"

namespace {

constexpr char kMask[] = "  /  /  ";
constexpr int kDateLength = 8;
constexpr std::uint16_t kBeepHertz = 500;
constexpr std::uint16_t kShortBeepMs = 50;
constexpr std::uint16_t kLongBeepMs = 500;

}  // namespace

// Returns only after the delay, so no key is read while the tone sounds.
void KQ_Beep(std::uint16_t frequency, std::uint16_t milliseconds) {
    PcToneOn(frequency);
    PcDelay(milliseconds);
    PcToneOff();
}

// A result that isn't null needs room for nine bytes, the NUL included. With null the date is
// still asked for, and null is returned.
char* KQ_EditDate(char* result) {
    const std::uint16_t savedShape = KQ_GetCursorShape();
    const std::int16_t startColumn = KQ_Column;
    const std::int16_t startRow = KQ_Row;
    KQ_CursorFollowOn();
    KQ_SetCursorShape(KQ_InsertCursorShape);
    KQ_GotoXY(startColumn, startRow);
    KQ_Print(kMask);
    KQ_GotoXY(startColumn, startRow);

    std::array<char, kDateLength + 1> date{};
    int count = 0;
    const auto showDate = [&] {
        KQ_GotoXY(startColumn, startRow);
        KQ_Print(date.data());
    };

    for (;;) {
        const std::uint8_t key = PcReadKey();
        if (key == 8) {
            if (count == 0) {
                KQ_Beep(kBeepHertz, kShortBeepMs);
            } else {
                // A slash goes together with the digit before it.
                count -= (count == 3 || count == 6) ? 2 : 1;
                // With "12/" the count goes from 3 to 1, leaving "1".
                date[static_cast<std::size_t>(count)] = '\0';
            }
            // The mask goes first to cover the characters just removed, as showDate prints only
            // those left.
            KQ_GotoXY(startColumn, startRow);
            KQ_Print(kMask);
            showDate();
        } else if (key == 13) {
            if (count == kDateLength) break;
            KQ_Beep(kBeepHertz, kLongBeepMs);
        } else if (key >= '0' && key <= '9') {
            if (count == kDateLength) {
                KQ_Beep(kBeepHertz, kShortBeepMs);
                continue;
            }
            date[static_cast<std::size_t>(count++)] = static_cast<char>(key);
            date[static_cast<std::size_t>(count)] = '\0';
            showDate();
            // The slash follows at once, so no key is read at a count of 2 or 5. That is why
            // Backspace looks for 3 and 6.
            if (count == 2 || count == 5) {
                date[static_cast<std::size_t>(count++)] = '/';
                date[static_cast<std::size_t>(count)] = '\0';
                showDate();
            }
        }
        // Any other byte, the 0 that leads an extended key included, is ignored.
    }

    KQ_SetCursorShape(savedShape);
    if (result) std::memcpy(result, date.data(), date.size());
    return result;
}
