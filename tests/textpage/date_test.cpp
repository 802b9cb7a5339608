/*
 * Feeds scripted keys to KQ_EditDate and checks the mask on the screen, the cursor, the returned
 * text and the beeps. The fixture lays a row of dots and leaves the writer at the field's start in
 * the field's colours, which is where the editor begins. A script without an accepting Enter ends
 * in PcKeyScriptExhausted, which lets a test look at the field in mid-edit. Further tests cover
 * the state left behind, output into a page, and the beep itself on the virtual clock.
 */
#include <string>
#include <vector>

#include "support/textpage_fixture.h"

namespace {

using namespace std::string_literals;

constexpr std::int16_t kStartColumn = 30;
constexpr std::int16_t kStartRow = 12;
constexpr int kWatched = 10;  // the mask and two cells behind it

// A tone is its frequency, its start on the virtual clock and its length, both in milliseconds.
PcTone ShortBeep(std::uint64_t at) { return PcTone{500, at, 50}; }
PcTone LongBeep(std::uint64_t at) { return PcTone{500, at, 500}; }

class DateField : public TextPageTest {
protected:
    void SetUp() override {
        TextPageTest::SetUp();
        KQ_InitScreen();
        KQ_SetColor(2, 0);
        KQ_GotoXY(0, kStartRow);
        KQ_Print(std::string(80, '.').c_str());
        // White on red, 4 * 16 + 15, is the 0x4F expected in the mask's cells.
        KQ_SetColor(15, 4);
        KQ_GotoXY(kStartColumn, kStartRow);
    }
};

struct DateCase {
    const char* name;
    std::string keys;
    std::string result;  // empty: the keys run out before the date is accepted
    std::string screen;
    int cursor;  // offset of the hardware cursor from the start
    std::vector<PcTone> tones;
};

void PrintTo(const DateCase& c, std::ostream* os) { *os << c.name; }

class DateKeys : public DateField, public ::testing::WithParamInterface<DateCase> {};

TEST_P(DateKeys, KeysFillTheMask) {
    const auto& c = GetParam();
    PcHeadlessFeedKeys(c.keys);
    char result[9] = "########";
    if (c.result.empty()) {
        EXPECT_THROW(KQ_EditDate(result), PcKeyScriptExhausted);
    } else {
        // Compares pointers: the editor returns the caller's own buffer.
        EXPECT_EQ(KQ_EditDate(result), result);
        // All nine bytes are compared, so the terminating NUL is checked too.
        EXPECT_EQ(std::string(result, 9), c.result + '\0');
        EXPECT_EQ(PcHeadlessKeysLeft(), 0u);
    }
    EXPECT_EQ(ScreenText(kStartColumn, kStartRow, kWatched), c.screen);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(AttrAt(kStartColumn + i, kStartRow), 0x4F) << "cell " << i;
    EXPECT_EQ(PcHeadlessCursorPos(), (PcCursorPos{static_cast<std::uint8_t>(kStartColumn + c.cursor), kStartRow}));
    EXPECT_EQ(PcHeadlessTones(), c.tones);
}

// The second and fourth digits bring their slash with them, and a backspace behind a slash takes
// both: "12" puts the cursor at 3, and one backspace puts it at 1. A refused key beeps but editing
// goes on. Each beep holds up the clock for its length, so short, long, short start at 0, 50 and
// 550.
INSTANTIATE_TEST_SUITE_P(
    Table, DateKeys,
    ::testing::Values(
        DateCase{"MaskAtEntry", "", "", "  /  /  ..", 0, {}},
        DateCase{"SlashComesWithTheSecondDigit", "12", "", "12/  /  ..", 3, {}},
        DateCase{"BackspaceTakesTheSlashWithTheDigit", "12\b", "", "1 /  /  ..", 1, {}},
        DateCase{"BackspaceAfterTheSecondSlash", "12345\b\b", "", "12/3 /  ..", 4, {}},
        DateCase{"BackspaceToEmpty", "12\b\b", "", "  /  /  ..", 0, {}},
        DateCase{"CompleteDateAccepted", "311299\r", "31/12/99", "31/12/99..", 8, {}},
        DateCase{"SeventhDigitBeepsShort", "3112999", "", "31/12/99..", 8, {ShortBeep(0)}},
        DateCase{"EarlyEnterBeepsLongAndEditingGoesOn", "12\r", "", "12/  /  ..", 3, {LongBeep(0)}},
        DateCase{"BackspaceOnEmptyBeepsShort", "\b", "", "  /  /  ..", 0, {ShortBeep(0)}},
        DateCase{"BeepsFollowEachOtherOnTheClock", "\b\r\b", "", "  /  /  ..", 0,
                 {ShortBeep(0), LongBeep(50), ShortBeep(550)}},
        DateCase{"OtherKeysAreSilent", "ab\x1b "s + "\0H\0K\0P"s, "", "  /  /  ..", 0, {}},
        DateCase{"CorrectedAfterAnEarlyEnter", "311299\b\r9\r", "31/12/99", "31/12/99..", 8, {LongBeep(0)}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(DateField, RestoresTheShapeAndLeavesFollowingOn) {
    PcSetCursorType(0x2000);
    // Following is switched off first, to show that the editor leaves it on rather than restoring
    // it as it does the cursor shape.
    KQ_CursorFollowOff();
    PcHeadlessFeedKeys("010203\r");
    char result[9];
    KQ_EditDate(result);
    EXPECT_STREQ(result, "01/02/03");
    EXPECT_EQ(PcGetCursorType(), 0x2000);
    EXPECT_EQ(KQ_CursorFollow, 1);
    EXPECT_EQ(KQ_Foreground, 15);
    EXPECT_EQ(KQ_Background, 4);
}

TEST_F(DateField, EditsWhileInsertShaped) {
    PcSetCursorType(0x2000);
    PcHeadlessFeedKeys("1");
    char result[9];
    EXPECT_THROW(KQ_EditDate(result), PcKeyScriptExhausted);
    EXPECT_EQ(PcGetCursorType(), KQ_InsertCursorShape);
}

TEST_F(DateField, WritesIntoTheOutputTarget) {
    TextPage page;
    KQ_AllocPage(&page);
    KQ_OutputToPage(&page);
    PcHeadlessFeedKeys("241224\r");
    char result[9];
    KQ_EditDate(result);
    // Unlike the field editor, the date editor writes to the current output target: the page gets
    // the date, the screen keeps its dot and the target stays set.
    EXPECT_EQ(PageChar(page, kStartColumn, kStartRow), '2');
    EXPECT_EQ(PageChar(page, kStartColumn + 7, kStartRow), '4');
    EXPECT_EQ(PageAttr(page, kStartColumn, kStartRow), 0x4F);
    EXPECT_EQ(CharAt(kStartColumn, kStartRow), '.');
    EXPECT_EQ(KQ_Output, page.cells);
    KQ_FreePage(&page);
}

TEST(Beep, SoundsForTheGivenTime) {
    PcHeadlessStart();
    // Moves the clock off zero, so the recorded start is seen to come from it. The second tone
    // starts at 7 + 120 = 127 and is recorded although its length is 0.
    PcDelay(7);
    KQ_Beep(880, 120);
    KQ_Beep(440, 0);
    EXPECT_EQ(PcHeadlessTones(), (std::vector<PcTone>{{880, 7, 120}, {440, 127, 0}}));
}

}  // namespace
