/*
 * Runs the raw, plain font and packed font loaders over small files built for each case, and
 * checks both the bytes they deliver and the exact messages they stop with. Most tests call the
 * core functions, which hand a fatal stop back as an optional value, so a failure can be inspected
 * inside the test process; an empty optional means success. A font load that succeeds leaves a far
 * memory block in the record, which the test passes to the fixture to be freed. The last test
 * instead goes through the outer loaders, after starting the headless platform, with font files
 * made at build time.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>
#include <regex>
#include <string>

#include "assets/loaders.h"
#include "assets/loaders_core.h"
#include "assets/pack.h"
#include "assets/unpack_core.h"
#include "platform/pc_headless.h"
#include "support/scratch_directory.h"
#include "tests/assets/asset_files.h"

namespace {

using ::testing::ElementsAre;
using ::testing::MatchesRegex;

// Gives each test its own scratch directory and a list of glyph blocks to free. Since the
// destructor does the freeing, blocks already handed over are released even when an ASSERT leaves
// the test early.
class LoaderCoreTest : public ::testing::Test {
protected:
    ScratchDirectory scratch{"loaders"};
    std::vector<std::uint8_t*> blocks;
    ~LoaderCoreTest() override {
        for (auto* block : blocks) PcFarFree(block);
    }
    std::string Write(const std::string& name, const Bytes& bytes) {
        const auto path = scratch.Path() / name;
        WriteBytes(path, bytes);
        return path.string();
    }
    // Builds a name in the scratch directory without creating the file, which is how the tests get
    // a path that does not open.
    std::string Path(const std::string& name) const { return (scratch.Path() / name).string(); }
    // Call this right after a successful load and once per block, because each entry is freed at
    // the end. A record without a block is passed over.
    void Own(const FontRecord& font) {
        if (font.glyphData) blocks.push_back(font.glyphData);
    }
    // Checks the three lines shared by open, seek and read failures of the raw and plain font
    // loaders. A failed ASSERT in here returns from this helper alone, so the calling test goes
    // on.
    static void ExpectReadError(const std::optional<GfxFatalStop>& stop, const std::string& path) {
        ASSERT_TRUE(stop.has_value());
        EXPECT_EQ(stop->status, 1);
        ASSERT_EQ(stop->lines.size(), 3u);
        // The address differs between runs and builds, so its form is checked rather than its
        // value: two groups of four upper-case hex digits.
        EXPECT_THAT(stop->lines[0], MatchesRegex("\n File I/O error at [0-9A-F]{4}:[0-9A-F]{4}"));
        EXPECT_EQ(stop->lines[1], "\n An error occured while reading " + path + ". Please report to Marvok");
        EXPECT_EQ(stop->lines[2], "\n Exiting program...");
    }
};

}  // namespace

TEST_F(LoaderCoreTest, RawBlockFillsExactlyWidthTimesHeight) {
    Bytes file(20);
    std::iota(file.begin(), file.end(), std::uint8_t{1});
    const auto path = Write("five-by-three.raw", file);
    // 3 x 5 takes 15 of the 20 bytes. The filler 0xEE in the last five places shows a write past
    // the block, which the file's own bytes 16 to 20 would otherwise make.
    Bytes destination(20, 0xEE);
    EXPECT_FALSE(GfxLoadRawCore(3, 5, path.c_str(), destination.data(), std::nullopt));
    EXPECT_EQ(Bytes(destination.begin(), destination.begin() + 15), Bytes(file.begin(), file.begin() + 15));
    EXPECT_EQ(Bytes(destination.begin() + 15, destination.end()), Bytes(5, 0xEE));
}

TEST_F(LoaderCoreTest, RawSizeOfZeroOrLessReadsNothingButTheFileMustOpen) {
    const auto path = Write("one.raw", {1});
    Bytes destination(4, 0xEE);
    // The pair -1 and -1 has the positive product 1, so each dimension has to be tested by itself;
    // a check of the product alone would read one byte here.
    for (const auto& [w, h] : {std::pair<std::int16_t, std::int16_t>{0, 5}, {5, 0}, {-3, 4}, {4, -3}, {-1, -1}}) {
        EXPECT_FALSE(GfxLoadRawCore(w, h, path.c_str(), destination.data(), std::nullopt));
        EXPECT_EQ(destination, Bytes(4, 0xEE));
    }
    ExpectReadError(GfxLoadRawCore(0, 0, Path("missing.raw").c_str(), destination.data(), std::nullopt),
                    Path("missing.raw"));
}

TEST_F(LoaderCoreTest, RawFromTheLast64000BytesOfTheFile) {
    Bytes file(70000);
    // i * 13 alone repeats every 256 bytes. Adding i >> 8 makes each run of 256 differ by one from
    // the run before it, so a read that starts 256 bytes off does not match.
    for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<std::uint8_t>(i * 13 + (i >> 8));
    const auto path = Write("picture.dat", file);
    Bytes destination(64000);
    // 64000 bytes back from the end of 70000 is offset 6000, so this seek and the one from the
    // start below must deliver the same picture.
    EXPECT_FALSE(GfxLoadRawCore(320, 200, path.c_str(), destination.data(), GfxSeek{-64000, 2}));
    EXPECT_EQ(destination, Bytes(file.end() - 64000, file.end()));
    EXPECT_FALSE(GfxLoadRawCore(320, 200, path.c_str(), destination.data(), GfxSeek{6000, 0}));
    EXPECT_EQ(destination, Bytes(file.begin() + 6000, file.begin() + 70000));
}

TEST_F(LoaderCoreTest, RawFileThatEndsEarlyIsAReadError) {
    const auto path = Write("short.raw", Bytes(14, 1));
    Bytes destination(15);
    // The block needs 15 bytes and the file has 14. In the next call the file is long enough as a
    // whole, but the seek to 12 leaves 2 of the 4 bytes wanted.
    ExpectReadError(GfxLoadRawCore(3, 5, path.c_str(), destination.data(), std::nullopt), path);
    ExpectReadError(GfxLoadRawCore(2, 2, path.c_str(), destination.data(), GfxSeek{12, 0}), path);
}

TEST_F(LoaderCoreTest, RawBlockPastSixteenBitOffsetsIsRefused) {
    const auto path = Write("large.raw", Bytes(10, 1));
    Bytes destination(1);
    // 256 x 256 is 65536, one more than the limit, and would wrap to 0 in 16 bits. The refusal has
    // to come before any reading: the destination is a single byte, and the ten-byte file would
    // otherwise give a read error instead of this message.
    const auto stop = GfxLoadRawCore(256, 256, path.c_str(), destination.data(), std::nullopt);
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->status, 1);
    EXPECT_THAT(stop->lines, ElementsAre("\n A raw block of 256 x 256 bytes from " + path +
                                             " is more than the 65535 a block holds",
                                         "\n Exiting program..."));
}

TEST_F(LoaderCoreTest, FontKeepsItsHeaderAndGetsItsOwnBlock) {
    const Bytes file = FontFile(3, 4, 5);
    const auto path = Write("small.fnt", file);
    FontRecord font;
    ASSERT_FALSE(GfxLoadFontCore(path.c_str(), font, std::nullopt));
    Own(font);
    EXPECT_EQ(font.glyphWidth, 3);
    EXPECT_EQ(font.glyphHeight, 4);
    EXPECT_EQ(font.glyphCount, 5);
    const auto header = GfxFontRecordToBytes(font);
    // The comparison ends at 90 because the last four of the 94 header bytes are replaced on
    // loading.
    EXPECT_TRUE(std::equal(header.begin(), header.begin() + 90, file.begin()));
    ASSERT_NE(font.glyphData, nullptr);
    EXPECT_EQ(Bytes(font.glyphData, font.glyphData + 60), Bytes(file.begin() + 94, file.end()));
    // The four bytes at 90 now name the block, whatever the file held there.
    EXPECT_EQ(font.glyphDataFile, GfxFarAddressBytes(GfxFarAddressWords(font.glyphData)));
}

TEST_F(LoaderCoreTest, TwoFontsBackToBack) {
    const Bytes first = FontFile(2, 3, 4, 10);
    const Bytes second = FontFile(5, 1, 2, 50);
    Bytes file = first;
    Append(file, second);
    const auto path = Write("two.fnt", file);
    FontRecord a, b;
    ASSERT_FALSE(GfxLoadFontCore(path.c_str(), a, GfxSeek{0, 0}));
    Own(a);
    // The second font starts where the first one's glyphs end, at 94 + 24 = 118. Its reserved
    // bytes start at 50 instead of 10, which tells the two headers apart.
    ASSERT_FALSE(GfxLoadFontCore(path.c_str(), b, GfxSeek{94 + 2 * 3 * 4, 0}));
    Own(b);
    EXPECT_EQ(Bytes(a.glyphData, a.glyphData + 24), Bytes(first.begin() + 94, first.end()));
    EXPECT_EQ(b.glyphWidth, 5);
    EXPECT_EQ(b.reserved1[0], 50);
    EXPECT_EQ(Bytes(b.glyphData, b.glyphData + 10), Bytes(second.begin() + 94, second.end()));
}

TEST_F(LoaderCoreTest, FontFaultsStopWithTheirLines) {
    const Bytes whole = FontFile(2, 2, 3);
    // Each file is one byte short: 93 bytes of a 94-byte header, then a full header with 11 of its
    // 12 glyph bytes.
    const auto shortHeader = Write("header.fnt", Bytes(whole.begin(), whole.begin() + 93));
    const auto shortBlock = Write("block.fnt", Bytes(whole.begin(), whole.end() - 1));
    FontRecord font;
    // A marker value: the loader may not write to the caller's record until the header and the
    // glyphs have both been read.
    font.glyphWidth = 77;
    ExpectReadError(GfxLoadFontCore(shortHeader.c_str(), font, std::nullopt), shortHeader);
    ExpectReadError(GfxLoadFontCore(shortBlock.c_str(), font, std::nullopt), shortBlock);
    ExpectReadError(GfxLoadFontCore(Path("none.fnt").c_str(), font, std::nullopt), Path("none.fnt"));
    EXPECT_EQ(font.glyphWidth, 77);  // a stop leaves the record as it was
    EXPECT_EQ(font.glyphData, nullptr);

    // One zero factor is enough to make the glyph block empty. An empty block is reported as out
    // of memory, not as a read error or as a font without glyphs.
    for (const auto& [w, h, n] : {std::tuple<int, int, int>{8, 8, 0}, {0, 8, 75}, {8, 0, 75}}) {
        const auto path = Write("zero.fnt", FontFile(static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h),
                                                     static_cast<std::uint16_t>(n)));
        const auto stop = GfxLoadFontCore(path.c_str(), font, std::nullopt);
        ASSERT_TRUE(stop);
        EXPECT_EQ(stop->status, 1);
        EXPECT_THAT(stop->lines, ElementsAre("\nOut of memory loading " + path));
    }
    // Each refused with its true size, whether or not it passes 32 bits.
    struct Oversized {
        std::uint16_t w, h, n;
        // The true size in decimal, as it must appear in the message. It is kept as text because
        // it is compared as part of a line.
        const char* size;
    };
    for (const Oversized& c : {Oversized{256, 256, 1, "65536"}, Oversized{0x8000, 0x8000, 4, "4294967296"},
                               Oversized{6201, 9235, 75, "4294967625"},  // 329 bytes in 32 bits
                               Oversized{0xFFFF, 0xFFFF, 0xFFFF, "281462092005375"}}) {
        // Only the header: a glyph block this large is never read.
        Bytes header = FontFile(c.w, c.h, 0);
        // The file builder is given a count of 0 so that it makes a header without glyphs; the
        // real count is then written over it.
        GfxWriteWord(header, FONT_GLYPH_COUNT_OFFSET, c.n);
        // These 329 bytes are what the third font would ask for if its size wrapped at 32 bits.
        // Without them such a load would fail as a short read; with them it would succeed and be
        // noticed.
        Append(header, Bytes(329, 1));
        const auto hugePath = Write("huge.fnt", header);
        const auto stop = GfxLoadFontCore(hugePath.c_str(), font, std::nullopt);
        ASSERT_TRUE(stop) << c.size;
        EXPECT_THAT(stop->lines, ElementsAre("\n The font in " + hugePath + " has " + c.size +
                                                 " bytes of glyphs, more than the 65535 a block holds",
                                             "\n Exiting program..."));
        EXPECT_EQ(font.glyphData, nullptr);
    }
}

TEST_F(LoaderCoreTest, FontOutOfFarMemory) {
    const auto path = Write("ok.fnt", FontFile(10, 10, 10));
    // Takes 4096-byte blocks until the allocator returns null, so that the 1000 glyph bytes of
    // this font find no room.
    std::vector<std::uint8_t*> held;
    while (auto* block = PcFarAlloc(4096)) held.push_back(block);
    FontRecord font;
    const auto stop = GfxLoadFontCore(path.c_str(), font, std::nullopt);
    // Given back before the first ASSERT, so that a failure here does not leave later tests
    // without far memory.
    for (auto* block : held) PcFarFree(block);
    ASSERT_TRUE(stop);
    EXPECT_THAT(stop->lines, ElementsAre("\nOut of memory loading " + path));
}

TEST_F(LoaderCoreTest, PackedFontLoadsAndLeavesTheReservedBytes) {
    Bytes fontFile = FontFile(3, 2, 4);
    fontFile[45] = 0x01;  // glyphWidth 0x0103: the loader takes the low byte, 3
    const auto path = Write("font.pfn", PackBytes(fontFile, *PackedSourceName("font.fnt")).file);
    FontRecord font;
    // A packed load sets the three size words and the glyph block but not the reserved areas,
    // unlike a plain load, which takes them from the file. Two different fill values show that
    // each area keeps its own.
    font.reserved1.fill(0x5C);
    font.reserved2.fill(0xC5);
    ASSERT_FALSE(GfxLoadPackedFontCore(path.c_str(), font, {}));
    Own(font);
    EXPECT_EQ(font.glyphWidth, 3);
    EXPECT_EQ(font.glyphHeight, 2);
    EXPECT_EQ(font.glyphCount, 4);
    EXPECT_TRUE(std::all_of(font.reserved1.begin(), font.reserved1.end(), [](auto b) { return b == 0x5C; }));
    EXPECT_TRUE(std::all_of(font.reserved2.begin(), font.reserved2.end(), [](auto b) { return b == 0xC5; }));
    EXPECT_EQ(Bytes(font.glyphData, font.glyphData + 24), Bytes(fontFile.begin() + 94, fontFile.end()));
}

TEST_F(LoaderCoreTest, PackedFontWidth0108IsLoadedAsEight) {
    Bytes fontFile = FontFile(8, 1, 1);
    // Makes the width word 0x0108, or 264. Taken whole, it would call for 264 glyph bytes where
    // the file has 8; the low byte alone gives the 8 x 1 x 1 block that is there.
    fontFile[45] = 0x01;
    const auto path = Write("w.pfn", PackBytes(fontFile, *PackedSourceName("w.fnt")).file);
    FontRecord font;
    ASSERT_FALSE(GfxLoadPackedFontCore(path.c_str(), font, {}));
    Own(font);
    EXPECT_EQ(font.glyphWidth, 8);
}

TEST_F(LoaderCoreTest, PackedFontInsideALargerFile) {
    const Bytes fontFile = FontFile(4, 4, 2);
    // The 33 bytes in front belong to no font, so the packed header and its decode table must be
    // found relative to the seek position and not to the start of the file.
    Bytes file(33, 0xAB);
    Append(file, PackBytes(fontFile, *PackedSourceName("f.fnt")).file);
    const auto path = Write("archive.dat", file);
    FontRecord font;
    ASSERT_FALSE(GfxLoadPackedFontCore(path.c_str(), font, {33, 0}));
    Own(font);
    EXPECT_EQ(Bytes(font.glyphData, font.glyphData + 32), Bytes(fontFile.begin() + 94, fontFile.end()));
}

TEST_F(LoaderCoreTest, PackedFontFaultsStopWithStatusOne) {
    constexpr const char* kFailed = "Fatal Error occured decompressing font..";
    const auto pack = [](const Bytes& data) { return PackBytes(data, *PackedSourceName("f.fnt")).file; };
    Bytes shortFont = FontFile(4, 4, 2);
    // A 4 x 4 font of 2 glyphs takes 94 + 32 = 126 bytes. With one dropped, it still packs and
    // unpacks without error, and the fault shows up only when the size is compared with the
    // header.
    shortFont.resize(shortFont.size() - 1);
    Bytes damaged = pack(FontFile(2, 2, 2));
    // The decode table follows the 19-byte packed header. The bytes 0xFF and 0x01, low byte first,
    // make 0x01FF, the entry 511 named in the expected message.
    damaged[19 + 2] = 0xFF;  // the root's childOne now points past the table
    damaged[19 + 3] = 0x01;
    struct Case {
        const char* name;
        Bytes file;
        std::vector<std::string> lines;  // %s for the path
    };
    // The cases follow the stages of a load: header, original size, decode table, bit stream, then
    // the unpacked font. In the plain font, 319951120 is 0x13121110, four consecutive filler bytes
    // read as a size. The one-byte stream yields 8 of 200 bytes, one for each bit. The last case
    // unpacks well but has no glyphs, so it gets the out of memory line alone, without the closing
    // line of the others.
    const std::vector<Case> cases = {
        {"header.pfn", Bytes(18, 0), {"Unable to read the 19-byte packed header from %s\n", kFailed}},
        // The size is checked before anything is allocated for it: one
        // message whatever the size, a plain font's reserved bytes included.
        {"zero.pfn", PackedFileOf(2, 0, kThreeEntries, {0x40}), {"Original byte count 0 in %s is outside 1 to 65535\n", kFailed}},
        {"large.pfn", PackedFileOf(2, 100'000, kThreeEntries, {0x40}),
         {"Original byte count 100000 in %s is outside 1 to 65535\n", kFailed}},
        {"full.pfn", PackedFileOf(2, 0xFFFF'FFFF, kThreeEntries, {0x40}),
         {"Original byte count 4294967295 in %s is outside 1 to 65535\n", kFailed}},
        {"plain.pfn", FontFile(8, 16, 75), {"Original byte count 319951120 in %s is outside 1 to 65535\n", kFailed}},
        {"table.pfn", damaged,
         {"Decode table entry 0 in %s points to entry 511, outside entries 1 to " +
              std::to_string(ParsePackedLayout(pack(FontFile(2, 2, 2))).table.size() - 1) + "\n",
          kFailed}},
        {"stream.pfn", PackedFileOf(2, 200, kThreeEntries, {0x40}), {"Bit stream in %s ends after 8 of its 200 bytes\n", kFailed}},
        {"tiny.pfn", pack(Bytes(60, 1)), {"Unpacked data of %s holds 60 bytes, fewer than the 94 of a font header\n", kFailed}},
        {"short.pfn", pack(shortFont), {"Unpacked data of %s holds 125 bytes, fewer than the 126 of its font\n", kFailed}},
        {"empty.pfn", pack(FontFile(8, 8, 0)), {"\nOut of memory loading %s"}},
    };
    for (const Case& c : cases) {
        const auto path = Write(c.name, c.file);
        std::vector<std::string> expected = c.lines;
        for (auto& line : expected) {
            if (const auto at = line.find("%s"); at != std::string::npos) line.replace(at, 2, path);
        }
        // A fresh record for each case, so a null glyph pointer afterwards shows that this very
        // load left no block behind.
        FontRecord font;
        const auto stop = GfxLoadPackedFontCore(path.c_str(), font, {});
        ASSERT_TRUE(stop) << c.name;
        EXPECT_EQ(stop->status, 1) << c.name;
        EXPECT_EQ(stop->lines, expected) << c.name;
        EXPECT_EQ(font.glyphData, nullptr);
    }
    FontRecord font;
    const auto missing = GfxLoadPackedFontCore(Path("none.pfn").c_str(), font, {});
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 1);  // the old loader ended this one with 0, as if all went well
    // With no file open there is no detail to report, so the closing line stands alone.
    EXPECT_THAT(missing->lines, ElementsAre(kFailed));
}

// A seek that fails is no longer passed over: reading on from wherever the
// stream stood would load the wrong bytes as if all had gone well.
TEST_F(LoaderCoreTest, ASeekThatFailsStopsEveryLoader) {
    const Bytes font = FontFile(2, 2, 3);
    const auto fontPath = Write("font.fnt", font);
    const auto packedPath = Write("font.pfn", PackBytes(font, *PackedSourceName("font.fnt")).file);
    Bytes destination(4);
    // The first two land before the start, since a newly opened file stands at 0. The third goes
    // back 500 bytes from the end of a font of 94 + 12 = 106 bytes. The last two have an origin
    // other than 0, 1 and 2, which must fail even though the offset is 0.
    for (const GfxSeek seek : {GfxSeek{-5, 0}, GfxSeek{-5, 1}, GfxSeek{-500, 2}, GfxSeek{0, 7}, GfxSeek{0, -1}}) {
        SCOPED_TRACE(std::to_string(seek.offset) + " from " + std::to_string(seek.origin));
        ExpectReadError(GfxLoadRawCore(2, 2, fontPath.c_str(), destination.data(), seek), fontPath);
        FontRecord record;
        ExpectReadError(GfxLoadFontCore(fontPath.c_str(), record, seek), fontPath);
        EXPECT_EQ(record.glyphData, nullptr);
        const auto stop = GfxLoadPackedFontCore(packedPath.c_str(), record, seek);
        ASSERT_TRUE(stop);
        EXPECT_EQ(stop->status, 1);
        // The packed loader does not use the three read error lines: it gives one line for the
        // cause, then its usual closing line. The causes are checked after the loop.
        ASSERT_EQ(stop->lines.size(), 2u);
        EXPECT_EQ(stop->lines[1], "Fatal Error occured decompressing font..");
        EXPECT_EQ(record.glyphData, nullptr);
    }
    FontRecord record;
    const auto fromStart = GfxLoadPackedFontCore(packedPath.c_str(), record, {-5, 0});
    EXPECT_EQ(fromStart->lines[0], "Unable to seek to offset -5 from the start of " + packedPath + "\n");
    const auto badOrigin = GfxLoadPackedFontCore(packedPath.c_str(), record, {0, 7});
    EXPECT_EQ(badOrigin->lines[0], "Unable to seek in " + packedPath + ": origin 7 is none of 0, 1 and 2\n");
    // A seek past the end succeeds; what is missing there is a read error as before.
    ExpectReadError(GfxLoadFontCore(fontPath.c_str(), record, GfxSeek{1000, 0}), fontPath);
}

// The font maker's files at build time, through the loaders as a program
// calls them: the plain file byte for byte, the packed one to the same font.
TEST(DemoFont, PlainAndPackedLoadTheSameGlyphs) {
#ifndef DEMO_FONT_DIR
    GTEST_SKIP() << "no demo font was made (no console font at build time)";
#else
    const std::string plain = DEMO_FONT_DIR "/demo-font.fnt";
    const std::string packed = DEMO_FONT_DIR "/demo-font.pfn";
    // Must come before the loader calls below. These outer loaders return no stop to check; a
    // fatal one ends the process.
    PcHeadlessStart();
    const Bytes file = ReadBytes(plain);
    ASSERT_GT(file.size(), FONT_RECORD_SIZE);
    FontRecord fromPlain;
    GfxLoadFont(plain.c_str(), &fromPlain);
    FontRecord fromPacked;
    fromPacked.reserved1.fill(0xA5);
    GfxLoadPackedFont(packed.c_str(), &fromPacked, 0, 0);
    // Taken from the plain font and used for both comparisons, so the packed font's width, height
    // and count have to match for the second one to be meaningful.
    const std::uint32_t size = GfxFontBlockSize(fromPlain);
    EXPECT_EQ(fromPlain.glyphCount, GFX_GLYPH_COUNT);
    // Header and glyphs together must account for the whole file, with no bytes left over at the
    // end.
    EXPECT_EQ(FONT_RECORD_SIZE + size, file.size());
    const auto header = GfxFontRecordToBytes(fromPlain);
    EXPECT_TRUE(std::equal(header.begin(), header.begin() + FONT_GLYPH_DATA_OFFSET, file.begin()));
    EXPECT_EQ(Bytes(fromPlain.glyphData, fromPlain.glyphData + size), Bytes(file.begin() + FONT_RECORD_SIZE, file.end()));
    EXPECT_EQ(fromPacked.glyphWidth, fromPlain.glyphWidth);
    EXPECT_EQ(fromPacked.glyphHeight, fromPlain.glyphHeight);
    EXPECT_EQ(fromPacked.glyphCount, fromPlain.glyphCount);
    EXPECT_EQ(Bytes(fromPacked.glyphData, fromPacked.glyphData + size), Bytes(file.begin() + FONT_RECORD_SIZE, file.end()));
    EXPECT_TRUE(std::all_of(fromPacked.reserved1.begin(), fromPacked.reserved1.end(), [](auto b) { return b == 0xA5; }));
    // This test has no fixture to own the blocks, so it frees both itself.
    PcFarFree(fromPlain.glyphData);
    PcFarFree(fromPacked.glyphData);
#endif
}
