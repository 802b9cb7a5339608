/*
 * Checks a scrambler that XORs a block in place with a key byte that starts at the low byte of the
 * start value and goes up by one per byte. Zero-filled blocks expose the key itself, and a second
 * pass with the same start undoes the first. Each call begins the key afresh, so where a block is
 * cut matters unless the cut is at a multiple of 256.
 */
#include <gtest/gtest.h>

#include <array>
#include <numeric>

#include "form/scrambler.h"

namespace {

TEST(Scrambler, KeyStreamRunsFromTheStartValueAndWrapsAt256) {
    std::array<std::uint8_t, 300> block{};
    ScrambleBytes(block.data(), block.size(), 0x1FE);  // only the low byte counts
    EXPECT_EQ(block[0], 0xFE);
    EXPECT_EQ(block[1], 0xFF);
    EXPECT_EQ(block[2], 0x00);
    EXPECT_EQ(block[3], 0x01);
    // 0xFE + 258 is 512, whose low byte is 0.
    EXPECT_EQ(block[258], 0x00);
}

TEST(Scrambler, TwiceIsTheIdentityAndZeroCountIsANoOp) {
    std::array<std::uint8_t, 367> original{};
    std::iota(original.begin(), original.end(), std::uint8_t{3});
    auto block = original;
    ScrambleBytes(block.data(), 0, SCRAMBLE_START);
    EXPECT_EQ(block, original);
    ScrambleBytes(block.data(), block.size(), SCRAMBLE_START);
    EXPECT_NE(block, original);
    ScrambleBytes(block.data(), block.size(), SCRAMBLE_START);
    EXPECT_EQ(block, original);
}

TEST(Scrambler, SplitCallsRestartTheKeyStream) {
    std::array<std::uint8_t, 600> whole{};
    auto split = whole;
    ScrambleBytes(whole.data(), whole.size(), SCRAMBLE_START);
    ScrambleBytes(split.data(), 100, SCRAMBLE_START);
    ScrambleBytes(split.data() + 100, 500, SCRAMBLE_START);
    // Byte 100 meets the bare start value in the split block, but the start plus 100 in the whole
    // one.
    EXPECT_NE(split, whole);
    auto byWholeBlocks = std::array<std::uint8_t, 600>{};
    ScrambleBytes(byWholeBlocks.data(), 256, SCRAMBLE_START);
    ScrambleBytes(byWholeBlocks.data() + 256, 344, SCRAMBLE_START);
    EXPECT_EQ(byWholeBlocks, whole);  // a split at a multiple of 256 changes nothing
}

TEST(Scrambler, WorksAtCompileTime) {
    constexpr auto scrambled = [] {
        std::array<std::uint8_t, 2> b{0x41, 0x42};
        ScrambleBytes(b.data(), 2, 0x10);
        return b;
    }();
    static_assert(scrambled[0] == (0x41 ^ 0x10) && scrambled[1] == (0x42 ^ 0x11));
    SUCCEED();
}

}  // namespace
