/*
 * Checks how text pages are set up, filled, copied and given up, and how the screen itself serves
 * as a page. The fixture restarts the PC and the library before each test, and each test calls
 * KQ_InitScreen itself, so that it can prepare the display first. Calls that must end the program
 * run inside ExpectProgramEnd, which hands back the exit status and the printed text.
 */
#include <cstring>

#include "support/textpage_fixture.h"

namespace {

using Pages = TextPageTest;

// Cells are pairs of character and attribute, hence the step of two. A failed ASSERT returns from
// this helper only, so the calling test runs on.
void ExpectCleared(const TextPage& page) {
    for (std::size_t i = 0; i < KQ_PAGE_SIZE; i += 2) {
        ASSERT_EQ(page.cells[i], 0x00) << i;
        ASSERT_EQ(page.cells[i + 1], 0x07) << i;
    }
}

TEST_F(Pages, InitScreenSavesTheDosScreenAndTargetsTheScreen) {
    auto* text = PcTextMemory(PC_TEXT_SEGMENT_COLOR);
    std::memcpy(text, "C\x1E:\x1E", 4);
    KQ_Column = 7;  // the writer is not touched
    KQ_InitScreen();
    EXPECT_EQ(KQ_VideoBase, text);
    EXPECT_EQ(KQ_Screen.mark, KQ_PAGE_MAGIC);
    EXPECT_EQ(KQ_Screen.cells, text);
    EXPECT_EQ(KQ_Output, text);
    EXPECT_EQ(std::memcmp(KQ_SavedScreen.data(), text, KQ_PAGE_SIZE), 0);
    EXPECT_EQ(KQ_Column, 7);
}

TEST_F(Pages, RestoreScreenPutsTheDosScreenBackAndGivesTheDisplayBack) {
    auto* text = PcTextMemory(PC_TEXT_SEGMENT_COLOR);
    text[0] = 'C';
    KQ_InitScreen();
    // Wiping the screen first means that the 'C' found below can only come from the saved copy.
    KQ_ClearPage(&KQ_Screen);
    KQ_RestoreScreen();
    EXPECT_EQ(CharAt(0, 0), 'C');
    EXPECT_EQ(PcHeadlessConsoleCursor(), (PcCursorPos{1, 24}));
    EXPECT_FALSE(PcHeadlessDisplayTaken());
    EXPECT_EQ(KQ_Screen.mark, KQ_PAGE_MAGIC);
}

TEST_F(Pages, MonochromeAndMissingDisplays) {
    PcHeadlessSetEquipmentWord(0x0030);
    KQ_InitScreen();
    EXPECT_EQ(KQ_VideoBase, PcTextMemory(PC_TEXT_SEGMENT_MONO));
    PcHeadlessStart();
    // The first half left the mono address here, so it is cleared by hand before a display that
    // gives neither text segment is tried.
    KQ_VideoBase = nullptr;
    PcHeadlessSetEquipmentWord(0x0010);
    KQ_InitScreen();
    EXPECT_EQ(KQ_VideoBase, nullptr);
    KQ_Print("x");        // writes nowhere, harmlessly
    KQ_ClearPage(&KQ_Screen);
    KQ_RestoreScreen();
}

TEST_F(Pages, AllocClearsToNulOnGreyAndLeavesAnAllocatedPageAlone) {
    KQ_InitScreen();
    TextPage page;
    KQ_AllocPage(&page);
    EXPECT_EQ(page.mark, KQ_PAGE_MAGIC);
    ExpectCleared(page);
    EXPECT_EQ(PcFarFreeBytes(), PC_FAR_MEMORY_BUDGET - KQ_PAGE_SIZE);
    page.cells[10] = 'Q';
    auto* cells = page.cells;
    // A page that already carries the mark must come back as it is: a second allocation would lose
    // the 'Q' and use up another page of far memory.
    KQ_AllocPage(&page);
    EXPECT_EQ(page.cells, cells);
    EXPECT_EQ(page.cells[10], 'Q');
    KQ_FreePage(&page);
    EXPECT_EQ(page.mark, 0);
    EXPECT_EQ(page.cells, cells);  // the old pointer stays
    EXPECT_EQ(PcFarFreeBytes(), PC_FAR_MEMORY_BUDGET);
}

TEST_F(Pages, ClearScreenPageUsesNulNotBlank) {
    KQ_InitScreen();
    KQ_ClearPage(&KQ_Screen);
    ExpectCleared(KQ_Screen);
}

TEST_F(Pages, CopyShowAndCaptureMoveAllFourThousandBytes) {
    KQ_InitScreen();
    TextPage first;
    TextPage second;
    KQ_AllocPage(&first);
    KQ_AllocPage(&second);
    // 7 shares no factor with 256, so the pattern repeats only every 256 bytes; byte 37 holds 259
    // - 256 = 3. A copy that slips by one byte or swaps characters with attributes would show.
    for (std::size_t i = 0; i < KQ_PAGE_SIZE; ++i) first.cells[i] = static_cast<std::uint8_t>(i * 7);
    KQ_ShowPage(&first);
    EXPECT_EQ(std::memcmp(KQ_VideoBase, first.cells, KQ_PAGE_SIZE), 0);
    KQ_CopyPage(&KQ_Screen, &second);  // capture what the screen shows
    EXPECT_EQ(std::memcmp(second.cells, first.cells, KQ_PAGE_SIZE), 0);
    KQ_OutputToPage(&second);
    EXPECT_EQ(KQ_Output, second.cells);
    KQ_OutputToScreen();
    EXPECT_EQ(KQ_Output, KQ_VideoBase);
}

struct GuardCase {
    const char* name;
    void (*operation)(TextPage*);
};

class PageGuard : public TextPageTest, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(PageGuard, PageWithoutMemoryEndsTheProgramWithTheThreeLines) {
    KQ_InitScreen();
    TextPage page;
    KQ_AllocPage(&page);
    KQ_FreePage(&page);
    // The freed page still has its old cells pointer and has lost only its mark, so the guard has
    // to go by the mark.
    auto [status, printed] = ExpectProgramEnd([&] { GetParam().operation(&page); });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(printed,
              "Assigning output to pages of wich no memory has been allocated for\n"
              "Imediate termination because of the risk of damaged memory locations...\n"
              "\n\nAvoid this by calling KQ_AllocPage(&yourpage) before using your page.\n");
    EXPECT_FALSE(PcHeadlessDisplayTaken());
}

// The lambdas capture nothing and so convert to plain function pointers. The copy case reads from
// the valid KQ_Screen, which leaves the destination as the only cause. Mark 34 shows that a
// nonzero mark is not enough; it has to be the exact value.
INSTANTIATE_TEST_SUITE_P(
    Calls, PageGuard,
    ::testing::Values(GuardCase{"OutputToPage", [](TextPage* p) { KQ_OutputToPage(p); }},
                      GuardCase{"ClearPage", [](TextPage* p) { KQ_ClearPage(p); }},
                      GuardCase{"CopyPageDestination", [](TextPage* p) { KQ_CopyPage(&KQ_Screen, p); }},
                      GuardCase{"ShowPage", [](TextPage* p) { KQ_ShowPage(p); }},
                      GuardCase{"MarkOtherThan35", [](TextPage* p) { p->mark = 34; KQ_OutputToPage(p); }}),
    [](const ::testing::TestParamInfo<GuardCase>& guard) { return std::string(guard.param.name); });

TEST_F(Pages, GuardTestsOnlyTheDestinationOfACopy) {
    KQ_InitScreen();
    TextPage page;
    KQ_AllocPage(&page);
    page.cells[0] = 'P';
    TextPage freed;
    KQ_AllocPage(&freed);
    KQ_FreePage(&freed);
    freed.cells = page.cells;  // a stale but readable source is copied without a guard
    // Both pages share the same cells here, so the copy leaves the 'P' in place; a guard on the
    // source would end the program instead.
    KQ_CopyPage(&freed, &page);
    EXPECT_EQ(page.cells[0], 'P');
}

TEST_F(Pages, OutOfMemoryReportsTheShortfallAndFails) {
    KQ_InitScreen();
    PcHeadlessSetFarFreeBytes(3000);
    TextPage page;
    auto [status, printed] = ExpectProgramEnd([&] { KQ_AllocPage(&page); });
    EXPECT_EQ(status, 1);
    // The page needs 4000 bytes and 3000 are free, so 1000 are short, which is 03E8 in
    // hexadecimal. With nothing free the shortfall is the whole page, 0FA0.
    EXPECT_EQ(printed, "Out of memory for virtual screen\nNeed 03E8 more bytes of free ram!");
    EXPECT_NE(page.mark, KQ_PAGE_MAGIC);
    EXPECT_FALSE(PcHeadlessDisplayTaken());
}

TEST_F(Pages, OutOfMemoryWithNothingFree) {
    KQ_InitScreen();
    PcHeadlessSetFarFreeBytes(0);
    TextPage page;
    EXPECT_EQ(ExpectProgramEnd([&] { KQ_AllocPage(&page); }).second,
              "Out of memory for virtual screen\nNeed 0FA0 more bytes of free ram!");
}

}  // namespace
