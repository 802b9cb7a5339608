// The window's scaling: the 4:3 box, and every output pixel the mean of the
// picture pixels it covers, by how much of each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "platform/window/sharp_scaler.h"

namespace {

using pc_detail::PictureBox;
using pc_detail::PictureBoxIn;
using pc_detail::SharpScaler;

TEST(PictureBox, IsTheLargestCentredFourByThree) {
    struct Case {
        int width, height;
        PictureBox expected;
    };
    // The tighter side decides and the other is rounded to the nearest pixel: 1000x500 is bound by
    // its height, 500 * 4 / 3 is 666.7, so 667 wide, and the spare 333 halves to 166 on the left.
    // 500x700 is bound by its width: 375 high, with (700 - 375) / 2 = 162 above. A size of zero or
    // less gives an empty box.
    const Case cases[] = {
        {640, 480, {0, 0, 640, 480}},     {1000, 500, {166, 0, 667, 500}}, {500, 700, {0, 162, 500, 375}},
        {320, 240, {0, 0, 320, 240}},     {1920, 1080, {240, 0, 1440, 1080}}, {641, 480, {0, 0, 640, 480}},
        {1, 1, {0, 0, 1, 1}},             {0, 0, {0, 0, 0, 0}},            {-5, 100, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(PictureBoxIn(c.width, c.height), c.expected) << c.width << "x" << c.height;
}

// The picture's coverage of output pixel i of n over m picture pixels.
std::vector<std::pair<int, double>> Covered(int i, int n, int m) {
    // With 480 output rows over 200 picture rows, output row 2 runs from 0.833 to 1.25: 0.167 of
    // it in picture row 0 and 0.25 in row 1. Divided by its length of 0.417 the shares are 0.4 and
    // 0.6.
    const double start = static_cast<double>(i) * m / n;
    const double end = static_cast<double>(i + 1) * m / n;
    std::vector<std::pair<int, double>> parts;
    for (int p = static_cast<int>(std::floor(start)); p < end && p < m; ++p) {
        const double part = std::min<double>(end, p + 1) - std::max<double>(start, p);
        // An edge that should fall exactly on a picture pixel's border can miss it by a rounding
        // error; such a sliver would count as a second part and make a pure pixel look mixed.
        if (part > 1e-9) parts.emplace_back(p, part / (end - start));
    }
    return parts;
}

// Scales a random picture of the source size to each size and checks every
// output pixel against the mean of what it covers; with sharp, that more
// than 3 in 10 lie within one picture pixel (at 2 to 4 output pixels a
// picture pixel; a text screen, at little more than one, has fewer).
void ExpectMeans(int sourceWidth, int sourceHeight, std::initializer_list<std::pair<int, int>> sizes, bool sharp) {
    const auto across = static_cast<std::size_t>(sourceWidth);
    const auto down = static_cast<std::size_t>(sourceHeight);
    // The seed is fixed, so each run scales the same picture and a failure can be repeated.
    std::mt19937 random(20240601);
    std::vector<std::uint8_t> picture(across * down);
    for (auto& byte : picture) byte = static_cast<std::uint8_t>(random() % 7);  // areas of a colour as well as edges
    for (std::size_t x = 0; x < across; ++x) {
        for (std::size_t y : {10u, 11u, 12u, static_cast<unsigned>(down - 1)}) picture[y * across + x] = 3;  // rows like their neighbours
    }
    // One row steps through the palette, starting again at 0 after column 255, so every colour is
    // used and no two neighbours in it are alike.
    for (std::size_t x = 0; x < across; ++x) picture[50 * across + x] = static_cast<std::uint8_t>(x);
    std::array<std::uint32_t, 256> colours{};
    // The top byte is 0xFF in every colour, so the mean of the fourth channel must come out as 255
    // too.
    for (auto& colour : colours) colour = 0xFF000000u | (random() & 0xFFFFFFu);

    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(testing::Message() << sourceWidth << "x" << sourceHeight << " to " << width << "x" << height);
        SharpScaler scaler;
        scaler.Resize(width, height, sourceWidth, sourceHeight);
        const std::ptrdiff_t pitch = width * 4 + 12;  // a surface's rows may be padded
        // The fill value stays in the padding unless Scale writes past the end of a row, which the
        // check after each row would show.
        std::vector<std::uint8_t> out(static_cast<std::size_t>(pitch * height), 0xAB);
        scaler.Scale(picture, colours, out.data(), pitch);
        int worst = 0;
        std::size_t pure = 0;
        for (int y = 0; y < height; ++y) {
            const auto rows = Covered(y, height, sourceHeight);
            for (int x = 0; x < width; ++x) {
                const auto columns = Covered(x, width, sourceWidth);
                // A pixel is pure when it lies in one picture row and one picture column, so its
                // colour needs no mixing.
                if (rows.size() == 1 && columns.size() == 1) ++pure;
                const auto* got = &out[static_cast<std::size_t>(y * pitch + x * 4)];
                for (int channel = 0; channel < 4; ++channel) {
                    double expected = 0;
                    for (const auto& [row, rowShare] : rows) {
                        for (const auto& [column, columnShare] : columns) {
                            const auto colour = colours[picture[static_cast<std::size_t>(row) * across + column]];
                            // Channel 0 is the colour's lowest byte and is compared with the first
                            // byte in memory: 0xFF102030 must be stored as 30 20 10 FF. The
                            // products of row and column shares add up to 1, so the sum is already
                            // the mean.
                            expected += rowShare * columnShare * static_cast<double>(colour >> (channel * 8) & 0xFF);
                        }
                    }
                    worst = std::max(worst, static_cast<int>(std::lround(std::abs(expected - got[channel]))));
                }
            }
            // Padding between rows is left alone.
            ASSERT_EQ(out[static_cast<std::size_t>(y * pitch + width * 4)], 0xAB);
        }
        // Two steps out of 255 are allowed for the scaler's own rounding.
        EXPECT_LE(worst, 2);
        // Most pixels lie within one picture pixel: sharp, not smeared.
        if (sharp) {
            // The bound is written in whole numbers. 320x200 to 320x240 comes closest to it: of
            // every 6 output rows over 5 picture rows only the first and the last are pure, one
            // third of the picture.
            EXPECT_GT(pure * 10, static_cast<std::size_t>(width) * height * 3);
        }
    }
}

TEST(SharpScaler, EveryPixelIsTheMeanOfWhatItCovers) {
    ExpectMeans(320, 200, {{640, 480}, {667, 500}, {533, 400}, {320, 240}, {1024, 768}, {1440, 1080}}, true);
}

TEST(SharpScaler, TheTextScreenScalesAsThePictureDoes) {
    // From 640 to 667 columns, 639 inner borders each fall inside an output column and leave 28
    // unmixed, so the share of pure pixels cannot be asked for here.
    ExpectMeans(640, 400, {{640, 480}, {667, 500}, {1024, 768}, {1440, 1080}}, false);
}

// The scaler is set up for 640x400, and PC_PICTURE_SIZE bytes are not that picture. Scale has to
// return without touching the output; colour 1 is white, so even one pixel drawn would lower the
// count of zeros.
TEST(SharpScaler, APictureOfAnotherSizeDrawsNothing) {
    SharpScaler scaler;
    scaler.Resize(64, 48, 640, 400);
    const std::vector<std::uint8_t> picture(PC_PICTURE_SIZE, 1);
    std::array<std::uint32_t, 256> colours{};
    colours[1] = 0xFFFFFFFFu;
    std::vector<std::uint32_t> out(64 * 48, 0);
    scaler.Scale(picture, colours, reinterpret_cast<std::uint8_t*>(out.data()), 64 * 4);
    EXPECT_EQ(std::count(out.begin(), out.end(), 0u), 64 * 48);
}

TEST(SharpScaler, WholeMultiplesAcrossAreExactCopies) {
    std::array<std::uint8_t, PC_PICTURE_SIZE> picture{};
    // 320 leaves 69 when divided by 251, so a pixel and the one below it always differ and a copy
    // from the wrong row is noticed.
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(i % 251);
    std::array<std::uint32_t, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = static_cast<std::uint32_t>(i * 0x010203u);
    SharpScaler scaler;
    scaler.Resize(640, 480);
    std::vector<std::uint32_t> out(640 * 480);
    scaler.Scale(picture, colours, reinterpret_cast<std::uint8_t*>(out.data()), 640 * 4);
    // Rows 0 and 1 lie within picture row 0, row 3 within row 1 (2.4 rows each).
    for (int y : {0, 1}) {
        for (int x = 0; x < 640; ++x) ASSERT_EQ(out[static_cast<std::size_t>(y * 640 + x)], colours[picture[static_cast<std::size_t>(x / 2)]]);
    }
    // Row 2 is left out because it covers 0.833 to 1.25 and mixes two picture rows; row 3 covers
    // 1.25 to 1.667 and must be an exact copy of row 1.
    for (int y : {3}) {
        for (int x = 0; x < 640; ++x) {
            ASSERT_EQ(out[static_cast<std::size_t>(y * 640 + x)], colours[picture[320 + static_cast<std::size_t>(x / 2)]]);
        }
    }
}

// A change to a few rows, scaled alone, gives what scaling the whole changed
// picture gives, and says every output row that changed.
TEST(SharpScaler, ChangedRowsAloneGiveTheWholeScaledPicture) {
    struct Band {
        std::size_t first, last;  // rows changed
    };
    struct Case {
        std::vector<Band> bands;  // scaled one after another, top first
        // Such rows keep their bytes but stop being like the row above them, so a result shared
        // between alike rows would be out of date there.
        bool alikeBelow;          // the rows below each band were alike to its last before
    };
    const Case cases[] = {{{{10, 12}}, false},  {{{0, 0}}, false},   {{{399, 399}}, false},
                          {{{100, 140}}, true}, {{{200, 201}}, true}, {{{64, 79}, {352, 367}}, false},
                          {{{5, 6}, {8, 8}, {300, 310}}, true}};
    // 600 output rows over 400 picture rows are 1.5 for each, the 3 / 2 in the limit on rows
    // written below.
    constexpr int kWidth = 640, kHeight = 400, kOutWidth = 800, kOutHeight = 600;
    std::array<std::uint32_t, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = static_cast<std::uint32_t>(0xFF000000u | i * 0x030507u);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rows " << c.bands.front().first << " to " << c.bands.back().last);
        std::mt19937 random(7);
        std::vector<std::uint8_t> before(kWidth * kHeight);
        for (auto& byte : before) byte = static_cast<std::uint8_t>(random() % 16);
        auto after = before;
        std::size_t changedRows = 0;
        for (const Band& band : c.bands) {
            if (c.alikeBelow) {
                // Up to five rows below the band, fewer at the bottom of the picture. They are
                // copied into both pictures, so that before and after differ only within the
                // bands.
                for (std::size_t y = band.last + 1; y < std::min<std::size_t>(band.last + 6, kHeight); ++y) {
                    std::copy_n(before.begin() + static_cast<std::ptrdiff_t>(band.last * kWidth), kWidth,
                                before.begin() + static_cast<std::ptrdiff_t>(y * kWidth));
                    std::copy_n(before.begin() + static_cast<std::ptrdiff_t>(band.last * kWidth), kWidth,
                                after.begin() + static_cast<std::ptrdiff_t>(y * kWidth));
                }
            }
            for (std::size_t y = band.first; y <= band.last; ++y) {
                for (std::size_t x = 0; x < kWidth; ++x) after[y * kWidth + x] = static_cast<std::uint8_t>(random() % 16);
            }
            // The five alike rows count as changed, since the scaler may have to write them again
            // although their bytes are the same.
            changedRows += band.last - band.first + 1 + (c.alikeBelow ? 5 : 0);
        }
        SharpScaler scaler;
        scaler.Resize(kOutWidth, kOutHeight, kWidth, kHeight);
        std::vector<std::uint32_t> out(kOutWidth * kOutHeight);
        auto* bytes = reinterpret_cast<std::uint8_t*>(out.data());
        // ScaleRows writes only part of the output, so the whole former picture has to be there
        // first.
        scaler.Scale(before, colours, bytes, kOutWidth * 4);
        const auto old = out;
        std::vector<SharpScaler::Rows> written;
        for (const Band& band : c.bands) {
            // The picture passed already holds every band's change, but each call is answerable
            // only for its own rows, with band.last included. Until the last call the output is
            // part old and part new.
            written.push_back(scaler.ScaleRows(after, colours, bytes, kOutWidth * 4, band.first, band.last));
        }

        SharpScaler whole;
        whole.Resize(kOutWidth, kOutHeight, kWidth, kHeight);
        std::vector<std::uint32_t> expected(kOutWidth * kOutHeight);
        whole.Scale(after, colours, reinterpret_cast<std::uint8_t*>(expected.data()), kOutWidth * 4);
        ASSERT_EQ(out, expected);
        for (int y = 0; y < kOutHeight; ++y) {
            const auto row = static_cast<std::ptrdiff_t>(y) * kOutWidth;
            const bool changed = !std::equal(old.begin() + row, old.begin() + row + kOutWidth, out.begin() + row);
            if (changed) {
                // A Rows value covers first up to but not including first + count. A row that
                // changed outside all of them would never be shown by a caller that redraws only
                // what it is told.
                EXPECT_TRUE(std::any_of(written.begin(), written.end(), [&](const SharpScaler::Rows& rows) {
                    return y >= rows.first && y < rows.first + rows.count;
                })) << "output row " << y;
            }
        }
        int count = 0;
        for (const auto& rows : written) count += rows.count;
        // The sum must stay near the rows really touched, or scaling everything each time would
        // pass. Picture rows 10 to 12 cover output rows 15 to 19, five of them; the limit is 3 * 3
        // / 2 = 4 in whole numbers, plus 2 for the band, so 6.
        EXPECT_LE(count, static_cast<int>(changedRows * 3 / 2 + 2 * c.bands.size()));
    }
}

}  // namespace
