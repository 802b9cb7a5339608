// The emulated VGA on the headless PC: mode sets, the DAC through its ports
// and the BIOS, and retraces on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/pc_headless.h"
#include "platform/vga.h"

namespace {

// Each test starts the headless PC anew, because the exact clock readings, retrace counts and BIOS
// call lists expected below hold only from a known beginning.
class HeadlessVga : public ::testing::Test {
protected:
    void SetUp() override { PcHeadlessStart(); }

    // An entry is three bytes in a row, red, green and blue, so entry 255 is bytes 765 to 767. The
    // index is not checked and must lie in 0 to 255.
    static std::array<std::uint8_t, 3> Entry(const std::array<std::uint8_t, PC_DAC_SIZE>& dac, int entry) {
        return {dac[entry * 3], dac[entry * 3 + 1], dac[entry * 3 + 2]};
    }
};

TEST_F(HeadlessVga, FrameClockKeepsSeventyHertzWithoutDrift) {
    using pc_detail::FrameOf;
    using pc_detail::FrameStartNs;
    EXPECT_EQ(FrameStartNs(0), 0u);
    EXPECT_EQ(FrameStartNs(1), 14'268'185u);  // 1 / 70.086 s, rounded up
    // 70,086 frames at 70.086 Hz last 1000 s to the nanosecond, so the rounding of single frames
    // must not add up.
    EXPECT_EQ(FrameStartNs(70'086), 1'000'000'000'000u);
    for (std::uint64_t frame : {1ull, 2ull, 69ull, 70'085ull, 70'086ull, 123'456'789ull}) {
        EXPECT_EQ(FrameOf(FrameStartNs(frame)), frame);
        // With its start rounded up, a frame begins on its first whole nanosecond: 14,268,185 is
        // in frame 1, 14,268,184 still in frame 0.
        EXPECT_EQ(FrameOf(FrameStartNs(frame) - 1), frame - 1);
    }
    // The retrace opens its frame, and its end is exclusive.
    EXPECT_TRUE(pc_detail::InRetrace(FrameStartNs(5)));
    EXPECT_TRUE(pc_detail::InRetrace(FrameStartNs(5) + PC_RETRACE_NS - 1));
    EXPECT_FALSE(pc_detail::InRetrace(FrameStartNs(5) + PC_RETRACE_NS));
}

TEST_F(HeadlessVga, ModeSetsClearTheirMemory) {
    auto* video = PcVideoMemory();
    // Marks on the first and last of the 64,000 pixels show up a clear that stops short.
    video[0] = 9;
    video[63'999] = 9;
    PcBiosSetMode(PC_MODE_PICTURE);
    EXPECT_TRUE(PcHeadlessPictureShown());
    EXPECT_EQ(PcBiosVideoMode(), PC_MODE_PICTURE);
    const auto picture = PcHeadlessPicture();
    EXPECT_TRUE(std::all_of(picture.begin(), picture.end(), [](std::uint8_t pixel) { return pixel == 0; }));
    EXPECT_EQ(Entry(PcHeadlessDac(), 15), (std::array<std::uint8_t, 3>{63, 63, 63}));  // the BIOS's own colours

    auto* text = PcTextMemory(PC_TEXT_SEGMENT_COLOR);
    text[0] = 'X';
    PcSetCursorPos(10, 10);
    PcBiosSetMode(PC_MODE_TEXT);
    EXPECT_FALSE(PcHeadlessPictureShown());
    EXPECT_EQ(text[0], ' ');
    EXPECT_EQ(PcHeadlessCursorPos(), (PcCursorPos{0, 0}));
}

TEST_F(HeadlessVga, ModesNotOfferedLeaveTheDisplayAsItWas) {
    PcBiosSetMode(PC_MODE_PICTURE);
    PcVideoMemory()[100] = 7;
    PcBiosSetMode(0x12);
    PcBiosSetExtendedMode(0x66);
    EXPECT_EQ(PcBiosVideoMode(), PC_MODE_PICTURE);
    EXPECT_EQ(PcHeadlessPicture()[100], 7);
    // Refused modes are still logged, in call order; 19 is the picture mode's number.
    const std::vector<PcBiosVideoCall> expected{{PcBiosVideoCall::Kind::kSetMode, 19},
                                                {PcBiosVideoCall::Kind::kSetMode, 0x12},
                                                {PcBiosVideoCall::Kind::kSetExtendedMode, 0x66}};
    EXPECT_EQ(PcHeadlessBiosVideoCalls(), expected);
}

TEST_F(HeadlessVga, DacPortsTakeRedGreenBlueAndMoveOn) {
    PcOutPort(PC_PORT_DAC_WRITE_INDEX, 255);
    // The first three bytes fill entry 255. The index then wraps to entry 0, where the low six
    // bits remain: 0xFF gives 63, 0x40 gives 0 and 0x7F gives 63.
    for (int value : {10, 20, 30, 0xFF, 0x40, 0x7F}) PcOutPort(PC_PORT_DAC_DATA, static_cast<std::uint8_t>(value));
    const auto dac = PcHeadlessDac();
    EXPECT_EQ(Entry(dac, 255), (std::array<std::uint8_t, 3>{10, 20, 30}));
    EXPECT_EQ(Entry(dac, 0), (std::array<std::uint8_t, 3>{63, 0, 63}));  // wrapped round, masked to 6 bits

    PcOutPort(PC_PORT_DAC_READ_INDEX, 255);
    EXPECT_EQ(PcInPort(PC_PORT_DAC_DATA), 10);
    EXPECT_EQ(PcInPort(PC_PORT_DAC_DATA), 20);
    EXPECT_EQ(PcInPort(PC_PORT_DAC_DATA), 30);
    // The fourth read has moved on to entry 0 and gives its red.
    EXPECT_EQ(PcInPort(PC_PORT_DAC_DATA), 63);

    PcOutPort(PC_PORT_SEQUENCER_INDEX, 6);
    EXPECT_EQ(PcHeadlessSequencerIndex(), 6);
    EXPECT_EQ(PcInPort(0x2F8), 0xFF);
}

TEST_F(HeadlessVga, DacBlockMasksAndStopsAtTheLastEntry) {
    std::array<std::uint8_t, 9> colours{1, 2, 3, 0x41, 0x42, 0x43, 7, 8, 9};
    // Only two of the three entries fit. 0x41 to 0x43 are masked to 1 to 3, and 7, 8, 9 are
    // dropped instead of wrapping to entry 0 as they would through the ports.
    PcBiosSetDacBlock(254, 3, colours.data());
    const auto dac = PcHeadlessDac();
    EXPECT_EQ(Entry(dac, 254), (std::array<std::uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(Entry(dac, 255), (std::array<std::uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(Entry(dac, 0), (std::array<std::uint8_t, 3>{0, 0, 0}));  // past 255: not there
}

// What a program does to wait for the start of a retrace.
void WaitForRetrace() {
    // Lets a retrace already under way pass; without this loop a second call straight after the
    // first would return at once. Both loops can end only because reading the port moves the
    // virtual clock.
    while ((PcInPort(PC_PORT_INPUT_STATUS) & PC_INPUT_STATUS_RETRACE) != 0) {
    }
    while ((PcInPort(PC_PORT_INPUT_STATUS) & PC_INPUT_STATUS_RETRACE) == 0) {
    }
}

TEST_F(HeadlessVga, RetraceWaitsMoveTheVirtualClockOneFrameEach) {
    PcBiosSetMode(PC_MODE_PICTURE);
    WaitForRetrace();  // at the start the clock stands in retrace 0
    EXPECT_EQ(pc_detail::FrameOf(PcHeadlessClockNs()), 1u);
    EXPECT_EQ(PcHeadlessRetraceCount(), 1u);
    for (int i = 0; i < 63; ++i) WaitForRetrace();
    EXPECT_EQ(PcHeadlessRetraceCount(), 64u);
    EXPECT_EQ(PcHeadlessClockNs(), pc_detail::FrameStartNs(64));  // the wait ends at the retrace's start
    EXPECT_EQ(PcClockMs(), 913u);                                   // 64 frames of 14.27 ms
}

TEST_F(HeadlessVga, DacIsRecordedAtEachRetrace) {
    PcBiosSetMode(PC_MODE_PICTURE);
    // Colours written after retrace n starts are first recorded at retrace n + 1, hence the fourth
    // wait below and a level of retrace - 1.
    for (std::uint8_t step = 1; step <= 3; ++step) {
        WaitForRetrace();
        PcOutPort(PC_PORT_DAC_WRITE_INDEX, 1);
        for (int c = 0; c < 3; ++c) PcOutPort(PC_PORT_DAC_DATA, step);
    }
    WaitForRetrace();
    ASSERT_EQ(PcHeadlessRetraceCount(), 4u);
    for (std::uint8_t retrace = 2; retrace <= 4; ++retrace) {
        const auto dac = PcHeadlessDacAtRetrace(retrace);
        ASSERT_TRUE(dac);
        const auto level = static_cast<std::uint8_t>(retrace - 1);
        EXPECT_EQ(Entry(*dac, 1), (std::array<std::uint8_t, 3>{level, level, level}));
    }
    EXPECT_FALSE(PcHeadlessDacAtRetrace(5));
    // 1000 ms is 70.086 frames, so from the start of frame 4 the clock comes to stand in frame 74.
    PcDelay(1000);  // 70 more retraces with the same colours
    EXPECT_EQ(PcHeadlessRetraceCount(), 74u);
    EXPECT_EQ(PcHeadlessDacAtRetrace(74), PcHeadlessDac());
}

}  // namespace
