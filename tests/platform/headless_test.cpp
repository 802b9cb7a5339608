/*
 * Drives the PC services on the headless backend, where screen, keys, clock, tones and far memory
 * are simulated. The tests act through the calls a program makes and then look at the outcome
 * through the headless accessors. The fixture starts a fresh headless PC before each of its tests,
 * so fed keys, elapsed time or a changed equipment word do not carry over. The last test stands
 * outside the fixture because it swaps the backend itself.
 */
#include <gtest/gtest.h>

#include <optional>

#include "platform/pc_services.h"
#include "platform/pc_headless.h"

namespace {

class HeadlessPc : public ::testing::Test {
protected:
    void SetUp() override { PcHeadlessStart(); }
};

TEST_F(HeadlessPc, ColourDisplayAnswersAtB800Only) {
    // Bits 4 and 5 of the equipment word give the display kind: 2 is 80-column colour and 3 is
    // monochrome. Below, 0x0030 puts 3 there and only the mono segment answers, while 0x0010 puts
    // 1 there and mono is null again.
    EXPECT_EQ((PcEquipmentWord() >> 4) & 3, 2);
    EXPECT_NE(PcTextMemory(PC_TEXT_SEGMENT_COLOR), nullptr);
    EXPECT_EQ(PcTextMemory(PC_TEXT_SEGMENT_MONO), nullptr);
    PcHeadlessSetEquipmentWord(0x0030);
    EXPECT_EQ(PcTextMemory(PC_TEXT_SEGMENT_COLOR), nullptr);
    EXPECT_NE(PcTextMemory(PC_TEXT_SEGMENT_MONO), nullptr);
    PcHeadlessSetEquipmentWord(0x0010);
    EXPECT_EQ(PcTextMemory(PC_TEXT_SEGMENT_MONO), nullptr);
}

TEST_F(HeadlessPc, TextMemoryIsSharedWithTheDisplay) {
    auto* text = PcTextMemory(PC_TEXT_SEGMENT_COLOR);
    // A row is 80 cells of two bytes, so row 2, column 3 is 320 + 6 = 326, with its attribute at
    // 327.
    text[160 * 2 + 3 * 2] = 'X';
    text[160 * 2 + 3 * 2 + 1] = 0x4F;
    const auto shown = PcHeadlessTextMemory();
    ASSERT_EQ(shown.size(), PC_TEXT_MEMORY_SIZE);
    EXPECT_EQ(shown[326], 'X');
    EXPECT_EQ(shown[327], 0x4F);
    EXPECT_TRUE(PcHeadlessDisplayTaken());
}

TEST_F(HeadlessPc, ClearScreenBlanksAndHomesTheCursor) {
    auto* text = PcTextMemory(PC_TEXT_SEGMENT_COLOR);
    text[0] = 'A';
    text[1] = 0x1E;
    PcSetCursorPos(40, 12);
    PcClearScreen();
    // Steps by cell, character then attribute. ASSERT stops at the first wrong cell instead of
    // reporting thousands.
    for (std::size_t i = 0; i < PC_TEXT_MEMORY_SIZE; i += 2) {
        ASSERT_EQ(text[i], ' ');
        ASSERT_EQ(text[i + 1], 0x07);
    }
    EXPECT_EQ(PcHeadlessCursorPos(), (PcCursorPos{0, 0}));
}

TEST_F(HeadlessPc, CursorPositionAndShape) {
    EXPECT_EQ(PcGetCursorType(), 0x0607);
    PcSetCursorType(0x0D0E);
    EXPECT_EQ(PcGetCursorType(), 0x0D0E);
    PcSetCursorPos(79, 24);
    EXPECT_EQ(PcHeadlessCursorPos(), (PcCursorPos{79, 24}));
    PcMoveCursor(1, 24);  // console cursor counts from 1
    EXPECT_EQ(PcHeadlessCursorPos(), (PcCursorPos{0, 23}));
    EXPECT_EQ(PcHeadlessConsoleCursor(), (PcCursorPos{1, 24}));
}

TEST_F(HeadlessPc, KeysComeFromTheScriptAndADryScriptFailsLoudly) {
    EXPECT_EQ(PcKeyAvailable(), 0);
    // The length is passed explicitly because the string would otherwise end at its null. An
    // extended key arrives as two reads, 0 and then its code, here 'H' or 0x48.
    PcHeadlessFeedKeys(std::string_view("a\0H", 3));
    EXPECT_NE(PcKeyAvailable(), 0);
    EXPECT_EQ(PcReadKey(), 'a');
    EXPECT_EQ(PcReadKey(), 0);
    EXPECT_EQ(PcReadKey(), 0x48);
    EXPECT_EQ(PcKeyAvailable(), 0);
    EXPECT_THROW(PcReadKey(), PcKeyScriptExhausted);
}

// A character with no key byte is told in its place among the keys, once,
// to a program that asks; one that reads past it never sees it.
TEST_F(HeadlessPc, UntypableKeysAreToldInTheirPlaceOnlyToWhoAsks) {
    PcHeadlessFeedKeys("a");
    PcHeadlessFeedUntypableKey();
    PcHeadlessFeedKeys("b");
    PcHeadlessFeedUntypableKey();
    EXPECT_FALSE(PcTakeUntypableKey()) << "the a came first";
    EXPECT_EQ(PcReadKeyOrUntypable(), std::optional<std::uint8_t>('a'));
    EXPECT_EQ(PcReadKeyOrUntypable(), std::nullopt);
    EXPECT_EQ(PcReadKey(), 'b');
    EXPECT_TRUE(PcTakeUntypableKey());
    EXPECT_FALSE(PcTakeUntypableKey()) << "told once";
    EXPECT_EQ(PcHeadlessKeysLeft(), 0u);

    PcHeadlessFeedUntypableKey();
    PcHeadlessFeedKeys("c");
    // The plain read skips the untypable entry in front of the c and discards it, which leaves
    // nothing to tell afterwards.
    EXPECT_EQ(PcReadKey(), 'c');
    EXPECT_FALSE(PcTakeUntypableKey()) << "read past: dropped";
    EXPECT_EQ(PcHeadlessKeysLeft(), 0u);
    EXPECT_THROW(PcReadKeyOrUntypable(), PcKeyScriptExhausted);
}

TEST_F(HeadlessPc, DelaysAndTonesRunOnTheVirtualClock) {
    EXPECT_EQ(PcClockMs(), 0u);
    PcToneOn(500);
    PcDelay(50);
    PcToneOff();
    PcDelay(10);
    PcToneOn(1000);
    PcDelay(500);
    // The 1000 tone began at 50 + 10 = 60 and is cut off here at 560, so it is recorded with a
    // length of 500. The last 5 ms bring the clock to 565.
    PcToneOn(250);  // a new tone ends the one before
    PcDelay(5);
    PcToneOff();
    EXPECT_EQ(PcClockMs(), 565u);
    const std::vector<PcTone> expected{{500, 0, 50}, {1000, 60, 500}, {250, 560, 5}};
    EXPECT_EQ(PcHeadlessTones(), expected);
}

TEST_F(HeadlessPc, FarMemoryKeepsToItsBudget) {
    EXPECT_EQ(PcFarFreeBytes(), PC_FAR_MEMORY_BUDGET);
    PcHeadlessSetFarFreeBytes(5000);
    auto* first = PcFarAlloc(4000);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(PcFarFreeBytes(), 1000u);
    // Only 1000 bytes are left, so this is refused, and a refusal must not change the count.
    EXPECT_EQ(PcFarAlloc(4000), nullptr);
    EXPECT_EQ(PcFarFreeBytes(), 1000u);
    PcFarFree(first);
    EXPECT_EQ(PcFarFreeBytes(), 5000u);
    auto* second = PcFarAlloc(4000);
    ASSERT_NE(second, nullptr);
    second[3999] = 0x5A;  // the whole block is usable
    PcFarFree(second);
}

TEST_F(HeadlessPc, FarCopyMovesExactlyCountBytes) {
    std::array<std::uint8_t, 8> source{1, 2, 3, 4, 5, 6, 7, 8};
    std::array<std::uint8_t, 8> destination{};
    PcFarCopy(source.data(), destination.data(), 5);
    // The source comes first in the call. The last three bytes keep their zeros, which shows that
    // nothing is written past the count.
    EXPECT_EQ(destination, (std::array<std::uint8_t, 8>{1, 2, 3, 4, 5, 0, 0, 0}));
}

TEST_F(HeadlessPc, ExitIsReportedToTheTestAndGivesTheDisplayBack) {
    PcTextMemory(PC_TEXT_SEGMENT_COLOR);
    try {
        PcExit(3);
        // Reached only if PcExit comes back, which would otherwise go unnoticed.
        FAIL() << "PcExit returned";
    } catch (const PcExitRequested& exit) {
        EXPECT_EQ(exit.status, 3);
    }
    EXPECT_FALSE(PcHeadlessDisplayTaken());
}

TEST_F(HeadlessPc, ReleasedDisplayIsTakenBackWhenTheProgramDrawsAgain) {
    auto* text = PcTextMemory(PC_TEXT_SEGMENT_COLOR);
    PcReleaseDisplay();
    EXPECT_FALSE(PcHeadlessDisplayTaken());
    PcSetCursorType(0x0607);  // a cursor call alone does not take it back
    PcClearScreen();          // nor does clearing the console
    EXPECT_FALSE(PcHeadlessDisplayTaken());
    // The pointer from before the release is still used. A plain store calls no service, so the
    // display is checked after the cursor call that follows.
    text[0] = 'Z';
    PcSetCursorPos(0, 0);
    EXPECT_TRUE(PcHeadlessDisplayTaken());
}

}  // namespace

namespace {

// A backend of another kind installed after the headless one: the headless
// accessors start a fresh headless PC rather than reach for the one gone.
TEST(HeadlessAccessors, NeverReachABackendThatWasReplaced) {
    PcHeadlessStart();
    // Leaves three keys, one tone and 10 ms behind, so that any state surviving the swap would
    // show up as something other than empty or zero below.
    PcHeadlessFeedKeys("abc");
    PcToneOn(440);
    PcDelay(10);
    PcToneOff();
    pc_detail::InstallBackend(std::make_unique<pc_detail::Backend>(pc_detail::Backend::Parts{}));
    EXPECT_TRUE(PcHeadlessTones().empty());
    EXPECT_EQ(PcHeadlessKeysLeft(), 0u);
    EXPECT_EQ(PcHeadlessClockNs(), 0u);
}

}  // namespace
