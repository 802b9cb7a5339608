/*
 * Packs byte sequences in memory and checks that each result follows the packed format and unpacks
 * to the same bytes. A shared helper parses a packed file, examines its decode table as a tree,
 * then unpacks it and compares. The remaining tests pin the smallest possible table, the size
 * limits, and the stored source name: how it is made from a path, and which stored bytes count as
 * valid.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <string>

#include "assets/pack.h"
#include "assets/unpack_core.h"
#include "tests/assets/asset_files.h"

namespace {

// Every rule of the format, on a file the packer wrote.
void ExpectKeepsEveryRule(const Bytes& file, const Bytes& data) {
    const PackedLayout layout = ParsePackedLayout(file);
    // An ASSERT leaves only this helper, so a layout that failed to parse is not examined below,
    // while the caller's loop still goes on to its next case.
    ASSERT_TRUE(layout.problem.Ok()) << PackedMessage(layout.problem, "packed");
    EXPECT_TRUE(IsPackedSourceName(layout.header.sourceName));
    EXPECT_EQ(layout.header.unpackedSize, data.size());
    // 256 byte values need at most 256 leaves, and a binary tree with 256 leaves has 255 inner
    // entries: 511 in all.
    EXPECT_LE(layout.table.size(), 511u);
    // A tree: every entry but the root is the child of exactly one entry.
    std::vector<int> parents(layout.table.size(), 0);
    for (const DecodeNode& node : layout.table) {
        if (node.IsLeaf()) {
            // Decoding yields just the low byte of a value, so comparing the unpacked bytes would
            // not reveal a set high byte.
            EXPECT_EQ(node.value >> 8, 0);
            continue;
        }
        ++parents[node.childOne];
        ++parents[node.childZero];
    }
    EXPECT_EQ(parents[0], 0);
    for (std::size_t k = 1; k < parents.size(); ++k) EXPECT_EQ(parents[k], 1) << "entry " << k;
    const UnpackedBytes unpacked = UnpackBytes(file);
    ASSERT_TRUE(unpacked.problem.Ok());
    EXPECT_EQ(unpacked.bytes, data);
    // Nothing follows the bit stream.
    EXPECT_EQ(layout.streamOffset + unpacked.streamUsed, file.size());
}

}  // namespace

TEST(Pack, RoundTripsKeepingEveryRule) {
    std::mt19937 random(99);
    Bytes allValues(256);
    std::iota(allValues.begin(), allValues.end(), std::uint8_t{0});
    Bytes randomBytes(65535);
    for (auto& byte : randomBytes) byte = static_cast<std::uint8_t>(random());
    Bytes text;
    const std::string words[] = {"the ", "quick ", "modules ", "tracker ", "of ", "a\n"};
    while (text.size() < 65535) {
        const std::string& word = words[random() % 6];
        text.insert(text.end(), word.begin(), word.end());
    }
    // The last word may run past 65535 bytes, so the surplus is cut off.
    text.resize(65535);
    // Counts that follow the Fibonacci numbers give the deepest tree.
    Bytes fibonacci;
    // Runs of 1, 1, 2, 3, 5 and so on stop before the total would pass 65535: 22 values make
    // 46,367 bytes, and the next run of 28,657 no longer fits.
    for (std::uint32_t a = 1, b = 1, value = 0; fibonacci.size() + a <= 65535; std::tie(a, b) = std::pair(b, a + b)) {
        fibonacci.insert(fibonacci.end(), a, static_cast<std::uint8_t>(value++));
    }
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"one byte", {0x7F}},       {"one value, many times", Bytes(65535, 0xAA)},
        {"two values", {1, 2, 1}},  {"all 256 values once", allValues},
        {"65,535 random bytes", randomBytes}, {"65,535 bytes of text", text},
        {"Fibonacci counts", fibonacci},
    };
    for (const auto& [what, data] : cases) {
        SCOPED_TRACE(what);
        const PackOutcome packed = PackBytes(data, *PackedSourceName("file.dat"));
        ASSERT_TRUE(packed.error.empty()) << packed.error;
        ExpectKeepsEveryRule(packed.file, data);
    }
}

TEST(Pack, OneValueGetsASingleRootLeaf) {
    const PackOutcome packed = PackBytes(Bytes(9, 0x33), *PackedSourceName("x"));
    const PackedLayout layout = ParsePackedLayout(packed.file);
    ASSERT_EQ(layout.table.size(), 1u);
    EXPECT_EQ(layout.table[0], (DecodeNode{0x33, 0, 0}));
    // A byte costs one bit even when the root is the leaf, so nine bytes fill one stream byte and
    // begin a second.
    EXPECT_EQ(packed.file.size(), layout.streamOffset + 2);  // nine bits
}

TEST(Pack, RefusesWhatAPackedFileCannotHold) {
    const auto name = *PackedSourceName("x");
    // 0 and 65536 lie just outside the range; the round trip covers 1 and 65535, just inside it.
    EXPECT_EQ(PackBytes({}, name).error, "a packed file holds 1 to 65535 bytes; this is 0");
    EXPECT_EQ(PackBytes(Bytes(65536, 1), name).error, "a packed file holds 1 to 65535 bytes; this is 65536");
}

// Directories are dropped, letters become upper case, and the two parts are cut to eight and three
// characters. Just the last dot separates them, so a.b.c becomes A_B.C. Replacement works per
// byte: an é of two UTF-8 bytes gives two underscores.
TEST(Pack, SourceNamesAreEightThreeNames) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"demo-font.fnt", "DEMO-FON.FNT"}, {"dir/sub/readme", "README"},     {"a.b.c", "A_B.C"},
        {"Text file.text", "TEXT_FIL.TEX"}, {".hidden", "HIDDEN"},           {"trailing.", "TRAILING"},
        {"été.fnt", "__T__.FNT"},
    };
    for (const auto& [file, expected] : cases) {
        const auto name = PackedSourceName(file);
        ASSERT_TRUE(name.has_value()) << file;
        EXPECT_EQ(PackedSourceNameText(*name), expected) << file;
        EXPECT_TRUE(IsPackedSourceName(*name)) << file;
    }
    EXPECT_FALSE(PackedSourceName(""));
    EXPECT_FALSE(PackedSourceName("..."));
    EXPECT_FALSE(PackedSourceName("dir/"));
}

TEST(Pack, EightThreeCheck) {
    const auto of = [](const std::string& text) {
        // The zero fill supplies the terminator and the padding that must follow a short name.
        std::array<std::uint8_t, PACKED_NAME_SIZE> bytes{};
        std::copy(text.begin(), text.end(), bytes.begin());
        return bytes;
    };
    EXPECT_TRUE(IsPackedSourceName(of("FONT.FNT")));
    EXPECT_TRUE(IsPackedSourceName(of("ABCDEFGH.XYZ")));
    EXPECT_FALSE(IsPackedSourceName(of("ABCDEFGHI.XY")));
    EXPECT_FALSE(IsPackedSourceName(of("font.fnt")));
    EXPECT_FALSE(IsPackedSourceName(of("A.")));
    EXPECT_FALSE(IsPackedSourceName(of("")));
    auto noNul = of("ABCDEFGH.XYZ");
    // Eight characters, a dot and three more fill indexes 0 to 11, so index 12 has to stay zero.
    noNul[12] = 'Q';
    EXPECT_FALSE(IsPackedSourceName(noNul));
    auto junk = of("A.B");
    // This name ends at index 3, and a nonzero byte anywhere in the padding spoils it.
    junk[10] = 'Z';
    EXPECT_FALSE(IsPackedSourceName(junk));
}
