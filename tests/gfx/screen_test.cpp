// Entering and leaving graphics, the monochrome question, mode sets, the
// retrace wait, the drawing buffer and whole-picture copies.
#include <cstring>
#include <functional>

#include "gfx_fixture.h"
#include "platform/vga.h"

namespace {

using Kind = PcBiosVideoCall::Kind;
using Calls = std::vector<PcBiosVideoCall>;

// Text memory holds pairs of bytes, the character and then its attribute, so cell i starts at byte
// i * 2. Both helpers count from the top left cell; one writes through the program's pointer, the
// other reads the headless PC's view.
class GfxScreen : public GfxTest {
protected:
    static void WriteText(const char* text) {
        auto* memory = PcTextMemory(PC_TEXT_SEGMENT_COLOR);
        for (std::size_t i = 0; text[i] != '\0'; ++i) {
            memory[i * 2] = static_cast<std::uint8_t>(text[i]);
            // An attribute goes in as well, so that a save of the characters alone would be
            // caught: the entry test looks for it in GfxSavedText[1] and again on the restored
            // screen.
            memory[i * 2 + 1] = 0x1E;
        }
    }
    static std::string TextAt(std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) text.push_back(static_cast<char>(PcHeadlessTextMemory()[i * 2]));
        return text;
    }
};

TEST_F(GfxScreen, ModeNumbersTakeTheStandardOrTheExtendedCall) {
    struct Case {
        std::int16_t mode;
        PcBiosVideoCall call;
        bool selectsSequencerRegister6;
    };
    // 50 takes the standard call and 51 the extended one. The mode is compared as a signed number,
    // so -1 takes the standard call, with its low byte 0xFF; 0x166 is 358, above 50, and goes out
    // as 0x66.
    for (const Case& c : {Case{50, {Kind::kSetMode, 50}, false}, Case{51, {Kind::kSetExtendedMode, 51}, true},
                          Case{-1, {Kind::kSetMode, 0xFF}, false}, Case{19, {Kind::kSetMode, 19}, false},
                          Case{0x166, {Kind::kSetExtendedMode, 0x66}, true}}) {
        SCOPED_TRACE(c.mode);
        // A new PC for each mode empties the call list, which is compared whole, and undoes the
        // register selection of the case before.
        PcHeadlessStart();
        const auto sequencerBefore = PcHeadlessSequencerIndex();
        // If the index were 6 already, the check below could not tell whether the call had
        // selected it.
        ASSERT_NE(sequencerBefore, 6);
        GfxSetMode(c.mode);
        EXPECT_EQ(PcHeadlessBiosVideoCalls(), Calls{c.call});
        EXPECT_EQ(PcHeadlessSequencerIndex(), c.selectsSequencerRegister6 ? 6 : sequencerBefore);
    }
}

TEST_F(GfxScreen, EntryOnAColourDisplaySavesTheTextAndLeaveRestoresIt) {
    WriteText("Hello there");
    // The cursor starts away from (1, 24), so the check after leaving cannot pass just because
    // nothing moved it.
    PcMoveCursor(30, 7);
    GfxEnterGraphics();
    EXPECT_EQ(PcHeadlessBiosVideoCalls(), (Calls{{Kind::kSetMode, 19}}));
    EXPECT_TRUE(PcHeadlessPictureShown());
    EXPECT_EQ(GfxBuffer, PcVideoMemory());
    EXPECT_EQ(GfxTextScreen, PcTextMemory(PC_TEXT_SEGMENT_COLOR));
    EXPECT_EQ(GfxSavedText[0], 'H');
    EXPECT_EQ(GfxSavedText[1], 0x1E);

    GfxLeaveGraphics();
    EXPECT_EQ(PcHeadlessBiosVideoCalls(), (Calls{{Kind::kSetMode, 19}, {Kind::kSetMode, 3}}));
    EXPECT_FALSE(PcHeadlessPictureShown());
    // Mode 3 blanks the screen, so this text has to come from the saved copy, put back after the
    // mode set. Restoring it before the mode set would lose it.
    EXPECT_EQ(TextAt(11), "Hello there");
    EXPECT_EQ(PcHeadlessTextMemory()[1], 0x1E);
    EXPECT_EQ(PcHeadlessConsoleCursor(), (PcCursorPos{1, 24}));
    EXPECT_EQ(GfxBuffer, PcVideoMemory());  // both pointers keep their values
    EXPECT_NE(GfxTextScreen, nullptr);
}

TEST_F(GfxScreen, DisplaysThatAreNeitherColourNorMonochromeGoOnWithoutASave) {
    // Under the mask 0x30 these words give 0, 0x10 and 0, against 0x30 for the word in the
    // monochrome tests. The other bits of 0x4D must not bring up the question.
    for (std::uint16_t word : {std::uint16_t{0x0000}, std::uint16_t{0x0010}, std::uint16_t{0x004D}}) {
        SCOPED_TRACE(word);
        // SetUp runs once for the whole test, so each round restarts the PC and the library
        // itself; otherwise the calls and pointers of the last round would still be there.
        PcHeadlessStart();
        GfxResetState();
        PcHeadlessSetEquipmentWord(word);
        ::testing::internal::CaptureStdout();
        GfxEnterGraphics();
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(GfxTextScreen, nullptr);
        EXPECT_EQ(GfxBuffer, PcVideoMemory());
        EXPECT_EQ(PcHeadlessKeysLeft(), 0u);
        GfxLeaveGraphics();
        EXPECT_EQ(PcHeadlessBiosVideoCalls(), (Calls{{Kind::kSetMode, 19}, {Kind::kSetMode, 3}}));
        EXPECT_EQ(PcHeadlessConsoleCursor(), (PcCursorPos{1, 24}));
    }
}

TEST_F(GfxScreen, LeaveWithoutEntrySetsTextModeAndRestoresNothing) {
    WriteText("kept?");
    GfxLeaveGraphics();
    EXPECT_EQ(PcHeadlessBiosVideoCalls(), (Calls{{Kind::kSetMode, 3}}));
    EXPECT_EQ(TextAt(5), "     ");  // mode 3 blanks the screen; nothing was saved to put back
    EXPECT_EQ(PcHeadlessConsoleCursor(), (PcCursorPos{1, 24}));
    EXPECT_EQ(GfxBuffer, nullptr);
}

// The tests compare the whole output with this text, so every character counts, the spelling and
// the missing newline at the end included. Nothing may follow it, not even an echo of the key.
constexpr const char* kMonochromeQuestion =
    "\nOoops...\nSorry dude, to run this, ya need a COLOUR VGA card."
    "\nWould you like to try it anyway? \nYour system might crash as you continue execution ... [y-N] :";

TEST_F(GfxScreen, MonochromeQuestionAnsweredYesGoesOn) {
    for (const char* key : {"Y", "y"}) {
        SCOPED_TRACE(key);
        PcHeadlessStart();
        GfxResetState();
        PcHeadlessSetEquipmentWord(0x0030);
        PcHeadlessFeedKeys(key);
        ::testing::internal::CaptureStdout();
        GfxEnterGraphics();
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), kMonochromeQuestion);
        EXPECT_EQ(PcHeadlessBiosVideoCalls(), (Calls{{Kind::kSetMode, 19}}));
        EXPECT_EQ(GfxBuffer, PcVideoMemory());
        EXPECT_EQ(GfxTextScreen, nullptr);  // a monochrome adapter has no colour text memory to save
        GfxLeaveGraphics();
        EXPECT_EQ(PcHeadlessConsoleCursor(), (PcCursorPos{1, 24}));
    }
}

TEST_F(GfxScreen, MonochromeQuestionAnsweredOtherwiseEndsWithStatusZero) {
    using namespace std::string_view_literals;
    // The sv suffix keeps the zero byte that begins the extended key, so it is two characters
    // long; read as a plain C string it would be empty. Enter, the space bar and the extended key
    // all count as no.
    for (std::string_view keys : {"N"sv, "n"sv, "\r"sv, "\0\x48"sv, " "sv}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(keys)));
        PcHeadlessStart();
        GfxResetState();
        PcHeadlessSetEquipmentWord(0x0030);
        PcHeadlessFeedKeys(keys);
        const auto [status, printed] = ExpectProgramEnd([] { GfxEnterGraphics(); });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(printed, kMonochromeQuestion);
        EXPECT_TRUE(PcHeadlessBiosVideoCalls().empty());  // still in text mode
        EXPECT_EQ(GfxBuffer, nullptr);
        EXPECT_EQ(PcHeadlessKeysLeft(), keys.size() - 1);  // one key read; an extended key's scan code stays
    }
}

TEST_F(GfxScreen, DrawingWithoutABufferStopsWithStatusOne) {
    static std::array<std::uint8_t, 64000> picture{};
    static GfxPalette palette{};
    struct Case {
        const char* operation;
        std::function<void()> draw;
    };
    // Each name is also the start of the expected message, so a synced form has to report its own
    // name and not that of the form without the wait.
    const std::vector<Case> cases{
        {"GfxShowBuffer", [] { GfxShowBuffer(); }},
        {"GfxShowBufferSynced", [] { GfxShowBufferSynced(); }},
        {"GfxPutScreen", [] { GfxPutScreen(picture.data()); }},
        {"GfxPutScreenSynced", [] { GfxPutScreenSynced(picture.data()); }},
        {"GfxPutImage", [] { GfxPutImage(0, 0, 2, 2, picture.data()); }},
        {"GfxPutImageSynced", [] { GfxPutImageSynced(0, 0, 2, 2, picture.data()); }},
        {"GfxPutImageMasked", [] { GfxPutImageMasked(0, 0, 2, 2, picture.data()); }},
        {"GfxPutImageMaskedSynced", [] { GfxPutImageMaskedSynced(0, 0, 2, 2, picture.data()); }},
        {"GfxPutImage4", [] { GfxPutImage4(0, 0, 4, 2, picture.data()); }},
        {"GfxPutImage4Synced", [] { GfxPutImage4Synced(0, 0, 4, 2, picture.data()); }},
        {"GfxShowRegion", [] { GfxShowRegion(0, 0, 4, 2); }},
        {"GfxShowRegionSynced", [] { GfxShowRegionSynced(0, 0, 4, 2); }},
        {"GfxPutPixel", [] { GfxPutPixel(1, 1, 3); }},
        {"GfxLine", [] { GfxLine(0, 0, 0, 0, 3); }},
    };
    // There are two ways to have no buffer: none was set since the reset, or a null one was set
    // after entry.
    for (bool afterNullBuffer : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.operation);
            PcHeadlessStart();
            GfxResetState();
            PcTextMemory(PC_TEXT_SEGMENT_COLOR);  // the display is taken
            if (afterNullBuffer) {
                GfxEnterGraphics();
                GfxSetBuffer(nullptr);
            }
            const auto retraces = PcHeadlessRetraceCount();
            const auto [status, printed] = ExpectProgramEnd(c.draw);
            EXPECT_EQ(status, 1);
            EXPECT_EQ(printed, std::string(c.operation) + ": no drawing buffer; call GfxEnterGraphics or GfxSetBuffer first\n");
            // Ending the program must give the display back. It was taken above so that this check
            // means something even in the round that does not enter graphics.
            EXPECT_FALSE(PcHeadlessDisplayTaken());
            EXPECT_EQ(PcHeadlessRetraceCount(), retraces);  // stopped before any wait
        }
    }
    (void)palette;
}

TEST_F(GfxScreen, NullImagesPicturesAndPalettesStopWithStatusOne) {
    // Entry provides a drawing buffer, so the drawing calls below have only their null argument to
    // stop for.
    GfxEnterGraphics();
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    const std::vector<Case> cases{
        {[] { GfxPutScreen(nullptr); }, "GfxPutScreen: no picture\n"},
        {[] { GfxPutImage(0, 0, 1, 1, nullptr); }, "GfxPutImage: no image\n"},
        {[] { GfxPutImageMasked(0, 0, 1, 1, nullptr); }, "GfxPutImageMasked: no image\n"},
        {[] { GfxSetPalette(nullptr); }, "GfxSetPalette: no palette\n"},
        {[] { GfxFadePalette(1, nullptr); }, "GfxFadePalette: no palette\n"},
        {[] { GfxCyclePaletteForward(0, 3, nullptr); }, "GfxCyclePaletteForward: no palette\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const auto [status, printed] = ExpectProgramEnd(c.call);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(printed, c.message);
    }
}

TEST_F(GfxScreen, RetraceWaitDuringARetraceReturnsAtTheStartOfTheNextOne) {
    GfxEnterGraphics();
    ASSERT_TRUE(pc_detail::InRetrace(PcHeadlessClockNs()));  // the clock starts in retrace 0
    GfxWaitRetrace();
    // A retrace already under way does not count: the first wait runs from retrace 0 to the start
    // of frame 1, and the second, called exactly at that start, goes on to frame 2 instead of
    // returning at once.
    EXPECT_EQ(PcHeadlessClockNs(), pc_detail::FrameStartNs(1));
    GfxWaitRetrace();
    EXPECT_EQ(PcHeadlessClockNs(), pc_detail::FrameStartNs(2));
    EXPECT_EQ(PcHeadlessRetraceCount(), 2u);
}

TEST_F(GfxScreen, WholePictureCopies) {
    GfxEnterGraphics();
    std::array<std::uint8_t, 64000> block{};
    std::array<std::uint8_t, 64000> picture{};
    // Neighbours in a row differ by 7 and points one above the other by 193 (2240 + 1, modulo
    // 256), so a copy shifted by a column or a row would not match.
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(i * 7 + i / 320);

    // On the screen, a picture shows at once.
    GfxPutScreen(picture.data());
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), PcHeadlessPicture().begin()));
    // The screen shown onto itself does not change.
    GfxShowBuffer();
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), PcHeadlessPicture().begin()));

    // Off screen, nothing shows until the buffer is shown.
    GfxSetBuffer(block.data());
    EXPECT_EQ(GfxBuffer, block.data());
    std::array<std::uint8_t, 64000> other{};
    other.fill(9);
    GfxPutScreenSynced(other.data());
    EXPECT_EQ(block, other);
    // This point is 232 in the old picture (1605 * 7 + 5, modulo 256) and 9 in the new one, so the
    // screen must still show the old.
    EXPECT_EQ(Screen(5, 5), picture[5 * 320 + 5]);
    // The synced copy waits for its retrace even when the buffer is off screen.
    EXPECT_EQ(PcHeadlessRetraceCount(), 1u);
    GfxShowBufferSynced();
    EXPECT_EQ(PcHeadlessRetraceCount(), 2u);
    EXPECT_TRUE(std::all_of(PcHeadlessPicture().begin(), PcHeadlessPicture().end(), [](auto p) { return p == 9; }));
    // The synced copy began at the start of the retrace.
    EXPECT_EQ(PcHeadlessClockNs(), pc_detail::FrameStartNs(2));

    // Entry points the drawing buffer back at the screen.
    GfxEnterGraphics();
    EXPECT_EQ(GfxBuffer, PcVideoMemory());
}

}  // namespace
