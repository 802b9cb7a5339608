// What the monitor is handed: the program's writes to video and text memory
// reach the displays at its next call into the platform, and only then.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/frames.h"
#include "platform/pc_headless.h"
#include "platform/vga.h"

namespace {

using pc_detail::MonitorFrame;

constexpr std::size_t kSpot = 320 * 100 + 160;

// The frame a display would take now.
std::unique_ptr<MonitorFrame> Shown() {
    auto frame = std::make_unique<MonitorFrame>();
    pc_detail::TakePublishedFrame(0, *frame);
    return frame;
}

struct Call {
    std::string name;
    std::function<void()> make;
};

void WaitRetrace() {
    while ((PcInPort(PC_PORT_INPUT_STATUS) & PC_INPUT_STATUS_RETRACE) != 0) {
    }
    while ((PcInPort(PC_PORT_INPUT_STATUS) & PC_INPUT_STATUS_RETRACE) == 0) {
    }
}

// Each call into the platform that hands the picture over.
std::vector<Call> PictureCalls() {
    return {
        {"key poll", [] { PcKeyAvailable(); }},
        {"key read", [] {
             PcHeadlessFeedKeys("k");
             PcReadKey();
         }},
        {"delay", [] { PcDelay(1); }},
        {"retrace wait", WaitRetrace},
        {"input status read", [] { PcInPort(PC_PORT_INPUT_STATUS); }},
        {"palette port write", [] {
             PcOutPort(PC_PORT_DAC_WRITE_INDEX, 200);
             for (int c = 0; c < 3; ++c) PcOutPort(PC_PORT_DAC_DATA, 9);
         }},
        {"palette BIOS call", [] {
             const std::array<std::uint8_t, 3> grey{9, 9, 9};
             PcBiosSetDacBlock(200, 1, grey.data());
         }},
        {"equipment word", [] { PcEquipmentWord(); }},
        {"video mode asked", [] { PcBiosVideoMode(); }},
        {"cursor move", [] { PcSetCursorPos(1, 1); }},
        {"tone", [] { PcToneOn(440); }},
    };
}

class PublishedFrames : public ::testing::Test {
protected:
    void SetUp() override { PcHeadlessStart(); }

    // Mode 19 set and handed over, and the clock more than a frame and a
    // half on since the last hand-over.
    static void PictureInAFreshFrame() {
        PcBiosSetMode(PC_MODE_PICTURE);
        PcDelay(30);
    }
};

TEST_F(PublishedFrames, ModeSetHandsOverThePictureAtOnce) {
    PcBiosSetMode(PC_MODE_PICTURE);
    const auto frame = Shown();
    EXPECT_EQ(frame->mode, PC_MODE_PICTURE);
    EXPECT_EQ(frame->picture.dac, pc_detail::DefaultDac());
}

TEST_F(PublishedFrames, AWriteShowsAtTheNextCallAndNotBefore) {
    for (const auto& call : PictureCalls()) {
        SCOPED_TRACE(call.name);
        PcHeadlessStart();
        PictureInAFreshFrame();
        PcVideoMemory()[kSpot] = 42;
        EXPECT_EQ(Shown()->picture.pixels[kSpot], 0) << "a write alone is not handed over";
        call.make();
        const auto frame = Shown();
        EXPECT_EQ(frame->mode, PC_MODE_PICTURE);
        EXPECT_EQ(frame->picture.pixels[kSpot], 42);
    }
}

TEST_F(PublishedFrames, APaletteWriteShowsWithItsEntry) {
    PictureInAFreshFrame();
    PcOutPort(PC_PORT_DAC_WRITE_INDEX, 7);
    for (const std::uint8_t level : {std::uint8_t{1}, std::uint8_t{2}, std::uint8_t{3}}) PcOutPort(PC_PORT_DAC_DATA, level);
    const auto frame = Shown();
    EXPECT_EQ(frame->picture.dac[7 * 3], 1);
    EXPECT_EQ(frame->picture.dac[7 * 3 + 2], 3);
}

TEST_F(PublishedFrames, CallsThatGoOnHandOverOncePerFrameAndWaitsAlways) {
    PictureInAFreshFrame();
    PcKeyAvailable();  // the frame's one hand-over
    const auto serial = pc_detail::PublishedSerial();
    PcVideoMemory()[kSpot] = 5;
    PcKeyAvailable();
    PcSetCursorPos(2, 2);
    PcInPort(PC_PORT_INPUT_STATUS);  // a moment passes, within the same frame
    EXPECT_EQ(pc_detail::PublishedSerial(), serial);
    EXPECT_EQ(Shown()->picture.pixels[kSpot], 0);

    PcDelay(0);  // about to wait: what changed is handed over first
    EXPECT_GT(pc_detail::PublishedSerial(), serial);
    EXPECT_EQ(Shown()->picture.pixels[kSpot], 5);
}

TEST_F(PublishedFrames, APollingLoopHandsOverWithinTwoFrames) {
    PictureInAFreshFrame();
    PcKeyAvailable();
    const auto handedOver = PcHeadlessClockNs();
    PcVideoMemory()[kSpot] = 6;
    PcKeyAvailable();
    ASSERT_EQ(Shown()->picture.pixels[kSpot], 0);
    // A loop that never waits, each port read taking a moment.
    while (Shown()->picture.pixels[kSpot] != 6 && PcHeadlessClockNs() - handedOver < 1'000'000'000) {
        PcInPort(PC_PORT_SEQUENCER_INDEX);
    }
    const auto after = PcHeadlessClockNs() - handedOver;
    EXPECT_GT(after, pc_detail::FrameStartNs(1)) << "handed over again within the frame";
    EXPECT_LE(after, pc_detail::FrameStartNs(2)) << "the picture kept from the displays for longer than two frames";
}

// A program that waits for each retrace and then draws: what the displays
// get is always a whole picture, handed over at its waits.
TEST_F(PublishedFrames, ARetraceSyncedProgramHandsOverNoHalfDrawnPicture) {
    PcBiosSetMode(PC_MODE_PICTURE);
    const std::array<std::uint8_t, PC_DAC_SIZE> black{};
    PcBiosSetDacBlock(0, 256, black.data());
    for (std::uint8_t colour = 1; colour <= 20; ++colour) {
        WaitRetrace();
        PcOutPort(PC_PORT_DAC_WRITE_INDEX, 0);
        for (int entry = 0; entry < 256; ++entry) {
            for (int c = 0; c < 3; ++c) PcOutPort(PC_PORT_DAC_DATA, colour);
            const auto shown = Shown();
            const auto& dac = shown->picture.dac;
            ASSERT_TRUE(std::all_of(dac.begin(), dac.end(), [&](std::uint8_t v) { return v == dac[0]; }))
                << "a palette half written handed over, step " << int{colour} << ", entry " << entry;
        }
    }
}

TEST_F(PublishedFrames, AnUnchangedPictureWakesNoDisplay) {
    PictureInAFreshFrame();
    const auto serial = pc_detail::PublishedSerial();
    for (int i = 0; i < 5; ++i) PcDelay(20);
    EXPECT_EQ(pc_detail::PublishedSerial(), serial);
}

TEST_F(PublishedFrames, TextMemoryAndCursorShowAtTheNextCall) {
    const struct {
        const char* name;
        std::function<void()> make;
    } calls[] = {
        {"cursor move", [] { PcSetCursorPos(4, 3); }},
        {"console cursor", [] { PcMoveCursor(5, 4); }},
        {"cursor shape", [] { PcSetCursorType(0x2000); }},
        {"key poll", [] { PcKeyAvailable(); }},
        {"delay", [] { PcDelay(5); }},
    };
    for (const auto& call : calls) {
        SCOPED_TRACE(call.name);
        PcHeadlessStart();
        PcDelay(30);
        auto* text = PcTextMemory(PC_TEXT_SEGMENT_COLOR);
        text[(3 * 80 + 4) * 2] = 'Q';
        text[(3 * 80 + 4) * 2 + 1] = 0x1E;
        EXPECT_NE(Shown()->text.cells[(3 * 80 + 4) * 2], 'Q') << "a write alone is not handed over";
        call.make();
        const auto frame = Shown();
        EXPECT_EQ(frame->mode, PC_MODE_TEXT);
        EXPECT_EQ(frame->text.cells[(3 * 80 + 4) * 2], 'Q');
        EXPECT_EQ(frame->text.cells[(3 * 80 + 4) * 2 + 1], 0x1E);
        const auto cursor = PcHeadlessCursorPos();
        EXPECT_EQ(frame->text.cursorColumn, cursor.column);
        EXPECT_EQ(frame->text.cursorRow, cursor.row);
        EXPECT_EQ(frame->text.cursorShape, PcGetCursorType());
    }
}

TEST_F(PublishedFrames, LeavingThePictureHandsOverTheTextScreen) {
    PcBiosSetMode(PC_MODE_PICTURE);
    PcDelay(20);
    PcBiosSetMode(PC_MODE_TEXT);
    PcDelay(0);
    const auto frame = Shown();
    EXPECT_EQ(frame->mode, PC_MODE_TEXT);
    EXPECT_EQ(frame->text.cells[0], ' ');
    EXPECT_EQ(frame->text.cells[1], 0x07);
}

// A display on its own thread, as the window and the terminal picture are:
// every frame it takes is one the program handed over whole, and the last
// one handed over is the one it ends on.
TEST_F(PublishedFrames, ADisplayThreadTakesWholeFramesAndTheLast) {
    constexpr std::uint8_t kLastColour = 40;
    PcBiosSetMode(PC_MODE_PICTURE);
    std::atomic<bool> torn{false};
    std::atomic<int> lastSeen{-1};
    std::thread display([&] {
        auto frame = std::make_unique<MonitorFrame>();
        std::uint64_t seen = 0;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (lastSeen.load() != kLastColour && pc_detail::WaitForPublishedFrame(seen, giveUp)) {
            if (!pc_detail::TakePublishedFrame(seen, *frame)) continue;
            seen = frame->serial;
            if (frame->mode != PC_MODE_PICTURE) continue;
            const auto& pixels = frame->picture.pixels;
            if (!std::all_of(pixels.begin(), pixels.end(), [&](std::uint8_t p) { return p == pixels[0]; })) torn = true;
            lastSeen = pixels[0];
        }
    });
    for (std::uint8_t colour = 1; colour <= kLastColour; ++colour) {
        // Row by row, as a program draws while the display may be taking a frame.
        for (std::size_t row = 0; row < PC_PICTURE_HEIGHT; ++row) {
            std::fill_n(PcVideoMemory() + row * PC_PICTURE_WIDTH, PC_PICTURE_WIDTH, colour);
        }
        WaitRetrace();
    }
    display.join();
    EXPECT_FALSE(torn.load());
    EXPECT_EQ(lastSeen.load(), kLastColour);

    // Written after the last call: nothing reaches the display.
    const auto serial = pc_detail::PublishedSerial();
    std::fill_n(PcVideoMemory(), PC_PICTURE_SIZE, std::uint8_t{99});
    EXPECT_EQ(pc_detail::PublishedSerial(), serial);
}

}  // namespace
