// Pixels, lines and blits, and their clipping at every edge.
#include "gfx_fixture.h"

namespace {

using Points = std::vector<std::pair<int, int>>;

// Sends the drawing of each test to a zeroed 320 x 200 block in memory, apart from the screen, so
// that a test can tell which of the two a call wrote.
class GfxDraw : public GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        // This has to come before GfxSetBuffer: entering graphics points drawing back at the
        // screen, and the other order would lose the block.
        GfxEnterGraphics();
        GfxSetBuffer(block_.data());
    }
    // On the heap at its exact size, so that a write past it is caught under ASan.
    std::vector<std::uint8_t> block_ = std::vector<std::uint8_t>(64000);
};

// A line has as many pixels as the longer of its two clamped distances, since the end point is
// left out. A start equal to the end therefore draws nothing.
TEST_F(GfxDraw, LinesWriteTheirPixelsAndNotTheirEndPoint) {
    struct Case {
        int x1, y1, x2, y2;
        Points points;  // in row order
    };
    // A tie between two rows goes the way the line travels. From (0, 0) to (4, 2) the exact y at x
    // = 1 is 0.5 and becomes 1; on the way back it becomes 0. The points are listed by row and
    // then by column, whatever the direction, because the comparison below depends on their order.
    const std::vector<Case> cases{
        {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}},
        {4, 2, 0, 0, {{1, 0}, {2, 1}, {3, 1}, {4, 2}}},  // the other way, other pixels
        {0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}}},
        {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},
        {7, 9, 7, 9, {}},
        {10, 5, 10, 8, {{10, 5}, {10, 6}, {10, 7}}},
        {12, 5, 9, 5, {{10, 5}, {11, 5}, {12, 5}}},
        // Clamps: x to 0-318, a y above 199 to 198, a y of 199 kept.
        {310, 199, 330, 199, {{310, 199}, {311, 199}, {312, 199}, {313, 199}, {314, 199}, {315, 199}, {316, 199}, {317, 199}}},
        {5, -9, 5, 2, {{5, 0}, {5, 1}}},
        {3, 250, 3, 196, {{3, 197}, {3, 198}}},  // from 198 up: 196 is the end point
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
        std::ranges::fill(block_, 0);
        GfxLine(static_cast<std::int16_t>(c.x1), static_cast<std::int16_t>(c.y1), static_cast<std::int16_t>(c.x2),
                static_cast<std::int16_t>(c.y2), 0x105);
        EXPECT_EQ(PointsNot(block_.data(), 0), c.points);
        for (const auto& [x, y] : c.points) EXPECT_EQ(block_[y * 320 + x], 5);  // the low byte of the colour
    }
}

// End points are moved onto the picture, not clipped away: this line lies wholly below the picture
// and still shows. It becomes (0, 198) to (318, 198), and without its end point it covers x = 0 to
// 317.
TEST_F(GfxDraw, ALineClampedFromFarOffThePictureRunsAlongRow198) {
    GfxLine(-20, 250, 400, 250, 7);
    Points expected;
    for (int x = 0; x <= 317; ++x) expected.emplace_back(x, 198);
    EXPECT_EQ(PointsNot(block_.data(), 0), expected);
}

TEST_F(GfxDraw, MaskedCopiesLeaveZeroBytesTransparent) {
    struct Case {
        const char* name;
        int x, y, w, h;
        std::vector<std::uint8_t> image;
        Points changed;
    };
    // In the wide row the bytes at offsets 0, 2, 16 and 17 are not zero. 0xFF and 0x80 must be
    // drawn like any other value, and the last two lie beyond the first sixteen bytes, where a
    // copy working in groups of sixteen would have its remainder.
    const std::vector<Case> cases{
        {"all 0 changes nothing", 10, 10, 4, 3, std::vector<std::uint8_t>(12, 0), {}},
        {"0 then 5", 10, 10, 2, 1, {0, 5}, {{11, 10}}},
        {"a wide row", 0, 3, 19, 1, {1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0x80, 0}, {{0, 3}, {2, 3}, {16, 3}, {17, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The background is not 0, so a zero byte copied by mistake would show up as a changed
        // point. No image byte may be 0x33, or its pixel would look untouched.
        std::ranges::fill(block_, 0x33);
        GfxPutImageMasked(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y), static_cast<std::int16_t>(c.w),
                          static_cast<std::int16_t>(c.h), c.image.data());
        EXPECT_EQ(PointsNot(block_.data(), 0x33), c.changed);
        for (const auto& [x, y] : c.changed) EXPECT_EQ(block_[y * 320 + x], c.image[(y - c.y) * c.w + (x - c.x)]);
    }
}

TEST_F(GfxDraw, ImageCopiesPlaceRowsAtPitch320) {
    // A 6 x 3 image: the opaque copies write every byte, zeros included.
    std::vector<std::uint8_t> image(18);
    // Gives the values 0 to 4, with zeros at offsets 0, 5, 10 and 15. None equals the 0x44
    // background, so every written byte can be counted.
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i % 5);
    using Copy = void (*)(std::int16_t, std::int16_t, std::int16_t, std::int16_t, const std::uint8_t*);
    for (Copy copy : {Copy{GfxPutImage}, Copy{GfxPutImage4}, Copy{GfxPutImageSynced}, Copy{GfxPutImage4Synced}}) {
        std::ranges::fill(block_, 0x44);
        copy(100, 50, 6, 3, image.data());
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 6; ++c) EXPECT_EQ(block_[(50 + r) * 320 + 100 + c], image[r * 6 + c]);
        }
        EXPECT_EQ(PointsNot(block_.data(), 0x44).size(), 18u);  // the 0 bytes too
        // The image covers columns 100 to 105 and rows 50 to 52; these are the first bytes to its
        // right and below it.
        EXPECT_EQ(block_[50 * 320 + 106], 0x44);
        EXPECT_EQ(block_[53 * 320 + 100], 0x44);
    }
}

// With a width of 7, three bytes of each row are left over after one group of four. Rounding the
// width down would lose them, and rounding it up would write an eighth column; the count of 14
// rules out both.
TEST_F(GfxDraw, TheFourByteFormsCopyAWidthThatIsNotAMultipleOfFourInFull) {
    std::vector<std::uint8_t> image(7 * 2);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i + 1);
    GfxPutImage4(20, 20, 7, 2, image.data());
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 7; ++c) EXPECT_EQ(block_[(20 + r) * 320 + 20 + c], image[r * 7 + c]);
    }
    EXPECT_EQ(PointsNot(block_.data(), 0).size(), 14u);

    GfxShowRegion(20, 20, 7, 2);
    EXPECT_EQ(PointsNot(PcHeadlessPicture().data(), 0).size(), 14u);
    // The last pixel of the region, row 1 and column 6, holds image byte 13, whose value is 14.
    EXPECT_EQ(Screen(26, 21), 14);
}

TEST_F(GfxDraw, ShowRegionCopiesTheRectangleToTheSamePlaceOnScreen) {
    // No byte is 0, so a 0 on the screen means that nothing was copied there. Since 320 is not a
    // multiple of 250, neighbouring rows differ too, and a copy from the wrong row is noticed.
    for (std::size_t i = 0; i < block_.size(); ++i) block_[i] = static_cast<std::uint8_t>(1 + i % 250);
    GfxShowRegion(4, 0, 8, 2);
    Points expected;
    for (int y = 0; y < 2; ++y) {
        for (int x = 4; x < 12; ++x) expected.emplace_back(x, y);
    }
    EXPECT_EQ(PointsNot(PcHeadlessPicture().data(), 0), expected);  // buffer bytes 4-11 and 324-331
    for (const auto& [x, y] : expected) EXPECT_EQ(Screen(x, y), block_[y * 320 + x]);

    // The count is taken just before the call, so that only the retrace the synced form waits for
    // is measured.
    const auto retraces = PcHeadlessRetraceCount();
    GfxShowRegionSynced(200, 100, 16, 16);
    EXPECT_EQ(PcHeadlessRetraceCount(), retraces + 1);
    EXPECT_EQ(Screen(215, 115), block_[115 * 320 + 215]);
    // Column 216 is the first one past the region. The buffer holds 17 there, so one column too
    // many would show.
    EXPECT_EQ(Screen(216, 115), 0);
}

TEST_F(GfxDraw, GetPixelReadsTheScreenNotTheDrawingBuffer) {
    struct Case {
        bool onScreen;
        std::uint8_t expected;
    };
    // The order of the two passes matters: the first leaves 77 on the screen, and the second
    // expects 0 at the same place. Entering graphics again must therefore clear the screen as well
    // as make it the drawing target.
    for (const Case& c : {Case{true, 77}, Case{false, 0}}) {
        GfxEnterGraphics();
        if (!c.onScreen) GfxSetBuffer(block_.data());
        GfxPutPixel(40, 30, 77);
        EXPECT_EQ(GfxGetPixel(40, 30), c.expected);
    }
    // The second pass did draw its pixel, into the block, so the 0 read above is not the result of
    // a pixel that was dropped.
    EXPECT_EQ(block_[30 * 320 + 40], 77);
    PcVideoMemory()[199 * 320 + 319] = 12;
    EXPECT_EQ(GfxGetPixel(319, 199), 12);
    // Coordinates off the picture read as 0. They have to be checked before an offset is made of
    // them, as (0, 200) would give 64000, just past the picture.
    for (auto [x, y] : Points{{-1, 0}, {320, 0}, {0, -1}, {0, 200}, {-32768, 32767}}) {
        EXPECT_EQ(GfxGetPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)), 0);
    }
}

TEST_F(GfxDraw, PixelsOffThePictureAreNotDrawn) {
    // Checking the offset alone would not do: (320, 0) gives offset 320, which is the valid pixel
    // (0, 1), so x and y each need their own bounds.
    for (auto [x, y] : Points{{-1, 0}, {320, 0}, {0, -1}, {0, 200}, {319, 200}, {-32768, -32768}, {32767, 32767}}) {
        GfxPutPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 9);
    }
    EXPECT_TRUE(PointsNot(block_.data(), 0).empty());
    GfxPutPixel(319, 199, 9);
    EXPECT_EQ(PointsNot(block_.data(), 0), (Points{{319, 199}}));
}

// Rectangles half off each edge and wholly off: what lands is the part on the
// picture, read from the matching part of the image.
TEST_F(GfxDraw, RectanglesLeavingThePictureAreClipped) {
    constexpr int kW = 10;
    constexpr int kH = 6;
    std::vector<std::uint8_t> image(kW * kH);
    // The values 1 to 60 are all different, so a clipped copy that starts at the wrong row or
    // column of the image is caught by value, not only by place.
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i + 1);  // no 0: masked writes all
    struct Case {
        const char* name;
        int x, y, w, h;
    };
    // Off two edges, at (-4, 196), image columns 4 to 9 and rows 0 to 3 remain, 24 pixels in all.
    // In the far-off case y + h is 32773, which does not fit in 16 bits; a wrapped sum would give
    // a false bottom edge.
    const std::vector<Case> cases{
        {"half off the left", -5, 20, kW, kH},
        {"half off the right", 315, 20, kW, kH},
        {"half off the top", 40, -3, kW, kH},
        {"half off the bottom", 40, 197, kW, kH},
        {"off two edges", -4, 196, kW, kH},
        {"wholly off the left", -10, 20, kW, kH},
        {"wholly off the right", 320, 20, kW, kH},
        {"wholly off the top", 40, -6, kW, kH},
        {"wholly off the bottom", 40, 200, kW, kH},
        {"far off", -32768, 32767, kW, kH},
        {"width 0", 10, 10, 0, kH},
        {"height 0", 10, 10, kW, 0},
        {"negative width", 10, 10, -kW, kH},
        {"negative height", 10, 10, kW, -kH},
    };
    using Copy = void (*)(std::int16_t, std::int16_t, std::int16_t, std::int16_t, const std::uint8_t*);
    const std::vector<std::pair<const char*, Copy>> copies{
        {"GfxPutImage", GfxPutImage}, {"GfxPutImage4", GfxPutImage4}, {"GfxPutImageMasked", GfxPutImageMasked},
        {"GfxPutImageSynced", GfxPutImageSynced}, {"GfxPutImage4Synced", GfxPutImage4Synced},
        {"GfxPutImageMaskedSynced", GfxPutImageMaskedSynced}};
    for (const auto& [copyName, copy] : copies) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << copyName << ", " << c.name);
            std::ranges::fill(block_, 0);
            // The image is copied to the heap at its exact size, so that a read past it is caught under ASan.
            const std::vector<std::uint8_t> exact(image.begin(), image.begin() + std::max(0, c.w) * std::max(0, c.h));
            // An empty vector may have a null data pointer, so the sizes with nothing to draw get
            // the full image instead.
            copy(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y), static_cast<std::int16_t>(c.w),
                 static_cast<std::int16_t>(c.h), exact.empty() ? image.data() : exact.data());
            Points expected;
            for (int y = std::max(c.y, 0); y < std::min(c.y + c.h, 200); ++y) {
                for (int x = std::max(c.x, 0); x < std::min(c.x + c.w, 320); ++x) expected.emplace_back(x, y);
            }
            EXPECT_EQ(PointsNot(block_.data(), 0), expected);
            // The source index counts from the unclipped corner: half off the left, screen x = 0
            // reads column 0 - (-5) = 5, whose value in the first row is 6.
            for (const auto& [x, y] : expected) EXPECT_EQ(block_[y * 320 + x], image[(y - c.y) * c.w + (x - c.x)]);
        }
    }
    // The region copies clip the same way.
    for (std::size_t i = 0; i < block_.size(); ++i) block_[i] = static_cast<std::uint8_t>(1 + i % 200);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "GfxShowRegion, " << c.name);
        // The screen keeps what the previous case showed, so it is cleared each time. Only the
        // picture is: a stray byte beyond it stays for the check at the end of the loop.
        std::fill_n(PcVideoMemory(), 64000, 0);
        GfxShowRegion(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y), static_cast<std::int16_t>(c.w),
                      static_cast<std::int16_t>(c.h));
        Points expected;
        for (int y = std::max(c.y, 0); y < std::min(c.y + c.h, 200); ++y) {
            for (int x = std::max(c.x, 0); x < std::min(c.x + c.w, 320); ++x) expected.emplace_back(x, y);
        }
        EXPECT_EQ(PointsNot(PcHeadlessPicture().data(), 0), expected);
        // Video memory goes on past the picture to the end of its segment: nothing lands there either.
        EXPECT_TRUE(std::all_of(PcVideoMemory() + 64000, PcVideoMemory() + PC_VIDEO_MEMORY_SIZE, [](auto b) { return b == 0; }));
    }
}

TEST_F(GfxDraw, ABufferThatIsTheScreenShowsItsRegionsUnchanged) {
    // Undoes the GfxSetBuffer of SetUp. With the block still set, the region copy would put its
    // zeros over the byte written next.
    GfxEnterGraphics();
    PcVideoMemory()[1000] = 3;
    GfxShowRegion(0, 0, 320, 200);
    // Source and destination are the same memory here, and the copy must leave it as it was:
    // offset 1000 is the pixel (40, 3), still the only one set.
    EXPECT_EQ(PointsNot(PcHeadlessPicture().data(), 0), (Points{{1000 % 320, 1000 / 320}}));
}

}  // namespace
