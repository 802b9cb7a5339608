// Palette operations against the headless DAC and its record at each retrace.
#include "gfx_fixture.h"

namespace {

using Kind = PcBiosVideoCall::Kind;

// Entering graphics passes no retrace, so the tests may compare the retrace count with fixed
// numbers such as 0 and 1 as well as with a saved start.
class GfxPaletteTest : public GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        GfxEnterGraphics();
    }

    // A fade's step k sets the DAC after its retrace, so the next retrace
    // shows it; the last step's colours are the DAC now.
    static Dac AfterStep(std::uint64_t startRetrace, int step) {
        // A fade passes 64 retraces, so step 63 is read from the record at start + 64, while step
        // 64 would need start + 65, which has not happened yet. The live DAC serves for it until
        // something else programs the DAC.
        if (step == 64) return PcHeadlessDac();
        const auto dac = PcHeadlessDacAtRetrace(startRetrace + static_cast<std::uint64_t>(step) + 1);
        EXPECT_TRUE(dac.has_value());
        return dac.value_or(Dac{});
    }

    // Entry 200, for example, is {8, 3, 57}: 200 & 63, 200 >> 6 and 1401 & 63. No entry is black,
    // since entry 0 has blue 1, so a programmed entry can be told from a blacked DAC.
    static GfxPalette Distinct() {
        GfxPalette palette{};
        // Every entry its own colour: red and green together give the entry number.
        for (std::size_t k = 0; k < 256; ++k) {
            palette[k * 3] = static_cast<std::uint8_t>(k & 63);
            palette[k * 3 + 1] = static_cast<std::uint8_t>(k >> 6);
            palette[k * 3 + 2] = static_cast<std::uint8_t>((k * 7 + 1) & 63);
        }
        return palette;
    }
};

TEST_F(GfxPaletteTest, SetColourAndSetPaletteProgramTheDac) {
    // Entry 0x107 means entry 7 and red 0x101 means 1; the bits above the low byte are dropped.
    GfxSetColour(0x107, 0x101, 20, 63);  // low bytes
    EXPECT_EQ(Entry(PcHeadlessDac(), 7), (Rgb{1, 20, 63}));
    const auto palette = Distinct();
    GfxSetPalette(&palette);
    EXPECT_EQ(PcHeadlessDac(), palette);
    GfxBlackPalette();
    EXPECT_EQ(PcHeadlessDac(), Dac{});
    EXPECT_EQ(PcHeadlessBiosVideoCalls().back(), (PcBiosVideoCall{Kind::kSetDacBlock, 0}));
    EXPECT_EQ(PcHeadlessRetraceCount(), 0u);  // none of them waits
}

TEST_F(GfxPaletteTest, FadeInStepsEachComponentUpByOnePerRetrace) {
    GfxPalette palette{};
    // Targets of 63, 32 and 5 are reached at different steps, so a fade that scaled all components
    // to arrive together would fail.
    palette[3 * 9] = 63, palette[3 * 9 + 1] = 32, palette[3 * 9 + 2] = 0;
    palette[3 * 200 + 2] = 5;
    const auto before = PcHeadlessDac();
    const auto start = PcHeadlessRetraceCount();
    GfxFadePalette(1, &palette);
    EXPECT_EQ(PcHeadlessRetraceCount(), start + 64);
    EXPECT_EQ(PcHeadlessDacAtRetrace(start + 1), before);  // the screen keeps its colours until the first step
    struct Case {
        int step;
        Rgb entry9;
        std::uint8_t blue200;
    };
    // After step k a component is the smaller of k and its target: at step 5 entry 9 is {5, 5, 0},
    // and from step 32 green stands still while red goes on. Steps 63 and 64 look alike because
    // even 63 is reached one step before the end.
    for (const Case& c : {Case{1, {1, 1, 0}, 1}, Case{5, {5, 5, 0}, 5}, Case{32, {32, 32, 0}, 5},
                          Case{63, {63, 32, 0}, 5}, Case{64, {63, 32, 0}, 5}}) {
        SCOPED_TRACE(c.step);
        const auto dac = AfterStep(start, c.step);
        EXPECT_EQ(Entry(dac, 9), c.entry9);
        EXPECT_EQ(Entry(dac, 200), (Rgb{0, 0, c.blue200}));
        EXPECT_EQ(Entry(dac, 10), (Rgb{0, 0, 0}));
    }
    EXPECT_EQ(PcHeadlessDac(), palette);
}

TEST_F(GfxPaletteTest, FadeOutStepsDownToBlackAndLeavesTheBlockAlone) {
    GfxPalette palette{};
    palette[3 * 9] = 63, palette[3 * 9 + 1] = 32;
    const auto copy = palette;
    const auto start = PcHeadlessRetraceCount();
    GfxFadePalette(0, &palette);
    EXPECT_EQ(PcHeadlessRetraceCount(), start + 64);
    // Each component falls by one a step and stops at 0: from 63 and 32, step 1 gives 62 and 31,
    // step 32 gives 31 and 0, and step 63 leaves only zeros. Step 64 has nothing left to lower.
    EXPECT_EQ(Entry(AfterStep(start, 1), 9), (Rgb{62, 31, 0}));
    EXPECT_EQ(Entry(AfterStep(start, 32), 9), (Rgb{31, 0, 0}));
    EXPECT_EQ(AfterStep(start, 63), Dac{});
    EXPECT_EQ(AfterStep(start, 64), Dac{});
    EXPECT_EQ(palette, copy);
}

TEST_F(GfxPaletteTest, FadeInToAllZerosSetsBlackSixtyFourTimes) {
    const GfxPalette black{};
    const auto start = PcHeadlessRetraceCount();
    const auto callsBefore = PcHeadlessBiosVideoCalls().size();
    GfxFadePalette(1, &black);
    EXPECT_EQ(PcHeadlessRetraceCount(), start + 64);
    for (int step = 1; step <= 64; ++step) EXPECT_EQ(AfterStep(start, step), Dac{}) << step;
    EXPECT_EQ(PcHeadlessBiosVideoCalls().size(), callsBefore);  // through the ports, not the BIOS
}

TEST_F(GfxPaletteTest, FadeInOtherDirectionsDoesNothing) {
    const auto palette = Distinct();
    // 256 and -32768 have a low byte of 0 and would fade out if only that byte were looked at; 2
    // and -1 would fade in if every value but 0 meant in.
    for (int direction : {2, -1, 256, -32768}) {
        SCOPED_TRACE(direction);
        const auto dac = PcHeadlessDac();
        const auto clock = PcHeadlessClockNs();
        GfxFadePalette(static_cast<std::int16_t>(direction), &palette);
        EXPECT_EQ(PcHeadlessRetraceCount(), 0u);
        EXPECT_EQ(PcHeadlessClockNs(), clock);
        EXPECT_EQ(PcHeadlessDac(), dac);
    }
}

TEST_F(GfxPaletteTest, RangesSetTheirEntriesAndTheSyncedFormWaitsOnceEvenWhenEmpty) {
    const auto palette = Distinct();
    const auto before = PcHeadlessDac();
    // A first entry above the last makes an empty range, not one that wraps round past 255.
    GfxSetPaletteRange(5, 4, &palette);
    EXPECT_EQ(PcHeadlessDac(), before);
    EXPECT_EQ(PcHeadlessRetraceCount(), 0u);
    GfxSetPaletteRangeSynced(5, 4, &palette);
    EXPECT_EQ(PcHeadlessDac(), before);
    EXPECT_EQ(PcHeadlessRetraceCount(), 1u);

    GfxSetPaletteRangeSynced(10, 12, &palette);
    EXPECT_EQ(PcHeadlessRetraceCount(), 2u);
    const auto dac = PcHeadlessDac();
    for (int entry = 0; entry < 256; ++entry) {
        const bool set = entry >= 10 && entry <= 12;
        EXPECT_EQ(Entry(dac, entry), Entry(set ? palette : before, entry)) << entry;
    }
    GfxSetPaletteRange(0x1FE, 0x2FF, &palette);  // the low bytes: 254 and 255
    EXPECT_EQ(Entry(PcHeadlessDac(), 255), Entry(palette, 255));
    EXPECT_EQ(Entry(PcHeadlessDac(), 253), Entry(before, 253));
}

using Cycle = void (*)(std::uint16_t, std::uint16_t, GfxPalette*);

TEST_F(GfxPaletteTest, CyclesRotateTheSpanTheyProgram) {
    const Rgb x{1, 2, 3}, y{4, 5, 6}, z{7, 8, 9};
    struct Case {
        const char* name;
        Cycle cycle;
        bool synced;
        std::array<Rgb, 3> after;
    };
    // Forward moves each colour one entry up and brings the last to the front, so x y z becomes z
    // x y; backward moves each one down and sends the first to the end, giving y z x.
    for (const Case& c : {Case{"forward", GfxCyclePaletteForward, false, {z, x, y}},
                          Case{"forward synced", GfxCyclePaletteForwardSynced, true, {z, x, y}},
                          Case{"backward", GfxCyclePaletteBackward, false, {y, z, x}},
                          Case{"backward synced", GfxCyclePaletteBackwardSynced, true, {y, z, x}}}) {
        SCOPED_TRACE(c.name);
        GfxPalette palette{};
        // The value 60 marks the neighbours. Entries 19 and 23 must keep it in the palette, and it
        // must not turn up in the DAC at entry 23, as it would if more than the span were
        // programmed.
        palette.fill(60);
        for (int i = 0; i < 3; ++i) std::copy_n((i == 0 ? x : i == 1 ? y : z).begin(), 3, palette.begin() + (20 + i) * 3);
        const auto outside = Entry(palette, 19);
        const auto retraces = PcHeadlessRetraceCount();
        c.cycle(20, 22, &palette);
        EXPECT_EQ(PcHeadlessRetraceCount(), retraces + (c.synced ? 1 : 0));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Entry(palette, 20 + i), c.after[static_cast<std::size_t>(i)]);
            EXPECT_EQ(Entry(PcHeadlessDac(), 20 + i), c.after[static_cast<std::size_t>(i)]);
        }
        EXPECT_EQ(Entry(palette, 19), outside);
        EXPECT_EQ(Entry(palette, 23), outside);
        EXPECT_NE(Entry(PcHeadlessDac(), 23), outside);  // not programmed
    }
}

TEST_F(GfxPaletteTest, CyclesGiveTheBlockBack) {
    struct Span {
        std::uint16_t first, last;
    };
    // In the last span only the low bytes count: 0x105 to 0x10A is entries 5 to 10, a length of 6.
    for (const Span& s : {Span{20, 22}, Span{0, 255}, Span{1, 2}, Span{100, 100}, Span{0x105, 0x10A}}) {
        SCOPED_TRACE(::testing::Message() << s.first << "-" << s.last);
        const auto original = Distinct();
        auto palette = original;
        GfxCyclePaletteForward(s.first, s.last, &palette);
        GfxCyclePaletteBackward(s.first, s.last, &palette);
        EXPECT_EQ(palette, original);
        GfxCyclePaletteBackwardSynced(s.first, s.last, &palette);
        GfxCyclePaletteForwardSynced(s.first, s.last, &palette);
        EXPECT_EQ(palette, original);

        const int length = (s.last & 0xFF) - (s.first & 0xFF) + 1;
        for (int i = 0; i < length; ++i) {
            // After 1 to length - 1 rotations the palette must differ from the start, which relies
            // on Distinct repeating no colour. A span of one entry cannot change, so it is left
            // out.
            if (length > 1 && i > 0) {
                EXPECT_NE(palette, original);
            }
            GfxCyclePaletteForward(s.first, s.last, &palette);
        }
        EXPECT_EQ(palette, original);
    }
}

TEST_F(GfxPaletteTest, SpansWithoutEntriesRotateNothingAndProgramWhatTheRangeWould) {
    struct Case {
        std::uint16_t first, last;
        int firstSet, lastSet;  // the entries programmed, none when first is above last
    };
    // Rotating and programming part ways here: 250 to 0xFFFF programs 250 to 255, going by the low
    // byte, yet rotates nothing. The pair 1, 0 stands for no entries, since no number is both at
    // least 1 and at most 0.
    for (const Case& c : {Case{5, 4, 1, 0}, Case{0, 0, 0, 0}, Case{3, 0, 1, 0}, Case{250, 0xFFFF, 250, 255},
                          Case{0, 0x8000, 0, 0}}) {
        for (Cycle cycle : {Cycle{GfxCyclePaletteForward}, Cycle{GfxCyclePaletteBackward}, Cycle{GfxCyclePaletteForwardSynced},
                            Cycle{GfxCyclePaletteBackwardSynced}}) {
            SCOPED_TRACE(::testing::Message() << c.first << "-" << c.last);
            // The DAC is blacked before each cycle, or entries set by the cycle before would look
            // programmed by this one.
            GfxBlackPalette();
            const auto original = Distinct();
            auto palette = original;
            const auto retraces = PcHeadlessRetraceCount();
            cycle(c.first, c.last, &palette);
            const bool synced = cycle == GfxCyclePaletteForwardSynced || cycle == GfxCyclePaletteBackwardSynced;
            EXPECT_EQ(PcHeadlessRetraceCount(), retraces + (synced ? 1 : 0));
            EXPECT_EQ(palette, original);
            const auto dac = PcHeadlessDac();
            for (int entry = 0; entry < 256; ++entry) {
                const bool set = entry >= c.firstSet && entry <= c.lastSet;
                EXPECT_EQ(Entry(dac, entry), set ? Entry(original, entry) : (Rgb{0, 0, 0})) << entry;
            }
        }
    }
}

}  // namespace
