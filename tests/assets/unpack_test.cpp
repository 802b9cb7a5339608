/*
 * Tests unpacking at three levels: decoding a bit stream with a table, checking a table before it
 * is walked, and unpacking whole files through the Gfx functions. The decoder tests run a plain
 * tree walk beside the fast decoder and require the same result from both. The table tests expect
 * bad child indexes and loops to be refused with the entry at fault. The file tests write packed
 * files into a scratch directory, then compare the return code, the printed message and the output
 * buffer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <string>

#include "assets/pack.h"
#include "assets/unpack_core.h"
#include "assets/unpacker.h"
#include "support/scratch_directory.h"
#include "tests/assets/asset_files.h"

namespace {

// Both decoders, which must agree on every output and every refusal.
DecodeOutcome DecodeBoth(const std::vector<DecodeNode>& table, const Bytes& stream, Bytes& output) {
    Bytes walked(output.size(), 0xEE);
    const DecodeOutcome walk = DecodeByTreeWalk(table, stream, walked);
    const DecodeOutcome fast = DecodePackedStream(table, stream, output);
    // EXPECT is used because googletest's ASSERT macros need a function that returns void, and
    // this one returns the outcome.
    EXPECT_EQ(fast.problem, walk.problem);
    EXPECT_EQ(fast.yielded, walk.yielded);
    EXPECT_EQ(fast.streamUsed, walk.streamUsed);
    // Just the yielded bytes are compared. Past them the walk's buffer still holds its 0xEE fill
    // while the caller's holds whatever it was given, so a refused stream would differ there for
    // no good reason.
    EXPECT_TRUE(std::equal(output.begin(), output.begin() + static_cast<std::ptrdiff_t>(fast.yielded), walked.begin()));
    return fast;
}

// Gives each test its own scratch directory, a way to put a packed file in it, and a call that
// pairs the unpacker's return code with its printed text. A test can then compare both at once: 0
// with no text for success, 1 with a message for a refusal.
class UnpackFileTest : public ::testing::Test {
protected:
    ScratchDirectory scratch{"unpack"};
    std::string Write(const std::string& name, const Bytes& bytes) {
        const auto path = scratch.Path() / name;
        WriteBytes(path, bytes);
        return path.string();
    }
    // GfxUnpackFile's result and what it printed.
    std::pair<int, std::string> Unpack(const std::string& path, Bytes& output, std::int32_t offset = 0,
                                       std::int16_t origin = 0) {
        ::testing::internal::CaptureStdout();
        // The call passes no buffer size, so output must already have room for the byte count
        // stored in the file.
        const int result = GfxUnpackFile(path.c_str(), output.data(), offset, origin);
        return {result, ::testing::internal::GetCapturedStdout()};
    }
};

}  // namespace

TEST(Decode, ThreeEntryTableAndStreamByte40) {
    Bytes output(3);
    // Bits are taken from the top of each byte. 0x40 is 01000000, so the first three bits are 0,
    // 1, 0; a 0 yields 0x42 and a 1 yields 0x41.
    const DecodeOutcome outcome = DecodeBoth(kThreeEntries, {0x40}, output);
    EXPECT_TRUE(outcome.problem.Ok());
    EXPECT_EQ(output, (Bytes{0x42, 0x41, 0x42}));
    EXPECT_EQ(outcome.streamUsed, 1u);
}

TEST(Decode, StopsInTheMiddleOfAStreamByteAndReadsNoFurther) {
    Bytes output(2);
    const DecodeOutcome outcome = DecodeBoth(kThreeEntries, {0x40, 0xFF, 0xFF}, output);
    EXPECT_TRUE(outcome.problem.Ok());
    EXPECT_EQ(output, (Bytes{0x42, 0x41}));
    // streamUsed counts stream bytes that were begun, not bits: two bits make one byte, and the
    // two 0xFF bytes stay untouched.
    EXPECT_EQ(outcome.streamUsed, 1u);
}

TEST(Decode, SingleEntryTableYieldsItsValueForEveryBit) {
    const std::vector<DecodeNode> table = {{0x1234, 0, 0}};
    ASSERT_TRUE(CheckDecodeTable(table).problem.Ok());
    Bytes output(20);
    const DecodeOutcome outcome = DecodeBoth(table, {0x00, 0xFF, 0x5A}, output);
    EXPECT_TRUE(outcome.problem.Ok());
    // The table value is 16 bits wide but just its low byte is written, so 0x1234 comes out as
    // 0x34.
    EXPECT_EQ(output, Bytes(20, 0x34));
    // Twenty outputs at one bit each take 20 bits, which is two whole bytes and half of a third.
    EXPECT_EQ(outcome.streamUsed, 3u);
}

TEST(Decode, ARootLeafStillStepsToItsChildZero) {
    // A 1 bit comes back to the root and yields it; a 0 bit leads to entry 1.
    const std::vector<DecodeNode> table = {{0x41, 0, 1}, {0x42, 0, 0}};
    ASSERT_TRUE(CheckDecodeTable(table).problem.Ok());
    Bytes output(8);
    EXPECT_TRUE(DecodeBoth(table, {0xA5}, output).problem.Ok());
    // 0xA5 is 10100101. After each yielded byte the next bit is again taken from the root, so
    // every 1 gives A and every 0 gives B.
    EXPECT_EQ(output, (Bytes{'A', 'B', 'A', 'B', 'B', 'A', 'B', 'A'}));
}

TEST(Decode, AStreamThatEndsEarlyIsRefused) {
    // Without the refusal the old unpacker filled the rest from 1 bits ('A').
    Bytes output(12, 0);
    const DecodeOutcome outcome = DecodeBoth(kThreeEntries, {0x40}, output);
    // One stream byte holds eight one-bit codes, so the problem carries 8 bytes yielded against 12
    // wanted.
    EXPECT_EQ(outcome.problem, (PackedProblem{PackedFault::kStreamEnded, 8, 12}));
    EXPECT_EQ(outcome.yielded, 8u);
}

TEST(Decode, FastDecoderMatchesTheTreeWalkOnRandomTreesAndStreams) {
    std::mt19937 random(20240601);
    for (int round = 0; round < 400; ++round) {
        // A random tree of up to 520 entries grown by splitting random leaves,
        // so some codes run far past the lookup's bits.
        std::vector<DecodeNode> table = {{static_cast<std::uint16_t>(random()), 0, 0}};
        // Sizes are odd, from 1 to 519: a split turns one leaf into an inner entry and adds two
        // leaves, so the table lands exactly on the target and stays within the 520 entries the
        // unpacker holds.
        const std::size_t target = 1 + 2 * (random() % 260);
        while (table.size() < target) {
            std::vector<std::size_t> leaves;
            for (std::size_t k = 0; k < table.size(); ++k) {
                if (table[k].IsLeaf()) leaves.push_back(k);
            }
            // Deep chains often, bushy trees otherwise.
            const std::size_t pick = (round % 3 == 0) ? leaves.back() : leaves[random() % leaves.size()];
            const auto one = static_cast<std::uint16_t>(table.size());
            table.push_back({static_cast<std::uint16_t>(random()), 0, 0});
            table.push_back({static_cast<std::uint16_t>(random()), 0, 0});
            // The entry is addressed by index because the two push_back calls may have moved the
            // table's storage, which would leave a reference to it dangling.
            table[pick] = {0, one, static_cast<std::uint16_t>(one + 1)};
        }
        ASSERT_TRUE(CheckDecodeTable(table).problem.Ok());
        // Streams hold 0 to 299 bytes and outputs ask for 1 to 2000, so a stream can be empty or
        // run dry midway; refusals are compared as well as full decodes.
        Bytes stream(random() % 300);
        for (auto& byte : stream) byte = static_cast<std::uint8_t>(round % 4 == 0 ? 0xFF : random());
        Bytes output(1 + random() % 2000);
        DecodeBoth(table, stream, output);
    }
}

// Feeds small broken tables to the check and compares the whole problem, not just its kind. It
// then turns to tables that look suspicious but let every walk end, which must pass with the right
// code length.
TEST(TableCheck, RefusesWhatWouldReadOutOfBoundsOrNeverEnd) {
    struct Case {
        const char* what;
        std::vector<DecodeNode> table;
        // For a child out of range the numbers are the entry, the child it names and the highest
        // valid index: {0, 3, 2} means entry 0 points to 3 in a table that ends at 2. For a cycle
        // the number is the entry that a walk comes back to.
        PackedProblem expected;
    };
    // Child indexes of an inner entry start at 1, since 0 is the root. In the loop of two, the
    // walk goes 0, 1, 2, 1 and entry 1 is reported. In the last case entry 3 merely leads into the
    // loop of 4 and 5, so 4 is named instead.
    const std::vector<Case> cases = {
        {"childZero 0 in an inner entry", {{0, 1, 0}, {7, 0, 0}}, {PackedFault::kChildOutOfRange, 0, 0, 1}},
        {"child past n", {{0, 1, 3}, {7, 0, 0}, {8, 0, 0}}, {PackedFault::kChildOutOfRange, 0, 3, 2}},
        {"inner root alone", {{0, 1, 1}}, {PackedFault::kChildOutOfRange, 0, 1, 0}},
        {"out of range below the root", {{0, 1, 2}, {0, 9, 2}, {8, 0, 0}}, {PackedFault::kChildOutOfRange, 1, 9, 2}},
        {"an entry that is its own child", {{0, 1, 2}, {0, 1, 2}, {8, 0, 0}}, {PackedFault::kCycle, 1}},
        {"a loop of two", {{0, 1, 3}, {0, 2, 3}, {0, 1, 3}, {8, 0, 0}}, {PackedFault::kCycle, 1}},
        // Entries no walk from the root reaches are judged by the same rule.
        {"an unreachable entry out of range", {{0, 1, 2}, {7, 0, 0}, {8, 0, 0}, {0, 1, 9}},
         {PackedFault::kChildOutOfRange, 3, 9, 3}},
        {"an unreachable loop of two", {{0, 1, 2}, {7, 0, 0}, {8, 0, 0}, {0, 4, 4}, {0, 3, 3}}, {PackedFault::kCycle, 3}},
        {"an unreachable entry that is its own child", {{0, 1, 2}, {7, 0, 0}, {8, 0, 0}, {0, 1, 3}},
         {PackedFault::kCycle, 3}},
        {"an unreachable entry leading into a loop", {{0, 1, 2}, {7, 0, 0}, {8, 0, 0}, {0, 4, 1}, {0, 5, 1}, {0, 4, 2}},
         {PackedFault::kCycle, 4}},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckDecodeTable(c.table).problem, c.expected) << c.what;
    // A root leaf's childZero is still stepped to.
    EXPECT_EQ(CheckDecodeTable(std::vector<DecodeNode>{{0x41, 0, 5}}).problem,
              (PackedProblem{PackedFault::kChildOutOfRange, 0, 5, 0}));
    // Two inner entries that share a child end every walk: not a loop.
    const TableCheck shared = CheckDecodeTable(std::vector<DecodeNode>{{0, 1, 2}, {0, 3, 3}, {0, 3, 3}, {8, 0, 0}});
    EXPECT_TRUE(shared.problem.Ok());
    // Both routes, 0 to 1 to 3 and 0 to 2 to 3, take two steps.
    EXPECT_EQ(shared.maxCodeLength, 2u);
    // An entry reached both from the root and from its sibling is no loop
    // either: the sibling is searched before it, while it waits unvisited.
    const TableCheck reachedTwice = CheckDecodeTable(std::vector<DecodeNode>{{0, 1, 2}, {0, 3, 3}, {0, 1, 3}, {8, 0, 0}});
    EXPECT_TRUE(reachedTwice.problem.Ok());
    // The longest route counts: 0, 2, 1, 3 takes three bits, although 0, 1, 3 takes two.
    EXPECT_EQ(reachedTwice.maxCodeLength, 3u);
    // An unreachable entry that ends every walk breaks no rule of the unpacker's.
    const TableCheck spare = CheckDecodeTable(std::vector<DecodeNode>{{0, 1, 2}, {7, 0, 0}, {8, 0, 0}, {0, 1, 2}});
    EXPECT_TRUE(spare.problem.Ok());
    // Length is measured from the root, so entry 3, which nothing points to, does not lengthen it
    // to 2.
    EXPECT_EQ(spare.maxCodeLength, 1u);
}

TEST(TableCheck, MaxCodeLengthIsTheDeepestLeaf) {
    // A root that is itself a leaf still takes one bit per byte, so the length is 1, not 0.
    EXPECT_EQ(CheckDecodeTable(std::vector<DecodeNode>{{5, 0, 0}}).maxCodeLength, 1u);
    EXPECT_EQ(CheckDecodeTable(kThreeEntries).maxCodeLength, 1u);
    EXPECT_EQ(CheckDecodeTable(std::vector<DecodeNode>{{0, 1, 2}, {0, 3, 4}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}).maxCodeLength, 2u);
}

TEST_F(UnpackFileTest, ThreeEntryFileUnpacksAndTwoUnpackingsEachStartAtByteZero) {
    // The first number is the index of the last entry, so 2 stands for a table of three.
    const auto first = Write("first.pak", PackedFileOf(2, 3, kThreeEntries, {0x40}));
    const auto second = Write("second.pak", PackedFileOf(2, 2, kThreeEntries, {0xC0}));
    Bytes a(4, 0xEE), b(4, 0xEE);
    EXPECT_EQ(Unpack(first, a), std::make_pair(0, std::string()));
    EXPECT_EQ(Unpack(second, b), std::make_pair(0, std::string()));
    EXPECT_EQ(a, (Bytes{0x42, 0x41, 0x42, 0xEE}));
    // 0xC0 begins with two 1 bits, giving 0x41 twice at the start of the new buffer. The 0xEE
    // bytes left in both buffers show that writing stops at the stored byte count.
    EXPECT_EQ(b, (Bytes{0x41, 0x41, 0xEE, 0xEE}));
}

TEST_F(UnpackFileTest, FindsThePackedFileInsideALargerOne) {
    Bytes file(100, 0x99);
    Append(file, PackedFileOf(2, 3, kThreeEntries, {0x40}));
    const auto path = Write("inside.dat", file);
    Bytes output(3);
    EXPECT_EQ(Unpack(path, output, 100, 0).first, 0);
    EXPECT_EQ(output, (Bytes{0x42, 0x41, 0x42}));
    output.assign(3, 0);
    // Origin 2 counts from the end of the file, so the offset is minus the packed part's length.
    // The cast to a signed type comes before the minus sign, because negating the unsigned size
    // would wrap.
    const auto fromEnd = -static_cast<std::int32_t>(file.size() - 100);
    EXPECT_EQ(Unpack(path, output, fromEnd, 2).first, 0);
    EXPECT_EQ(output, (Bytes{0x42, 0x41, 0x42}));
}

// Each case breaks one part of a good file and expects return code 1 with one exact message. The
// cases run in the order of the file's parts: name, entry count, byte count, table, bit stream.
TEST_F(UnpackFileTest, DamagedFilesAreRefusedWithTheirMessage) {
    const Bytes good = PackedFileOf(2, 3, kThreeEntries, {0x40});
    // The header is 19 bytes: 13 of name, 2 of count, 4 of size. Prefixes of 12, 14 and 18 each
    // stop one byte short of a field's end, and 19 + 12 keeps two of the three six-byte entries.
    const auto prefix = [&](std::size_t n) { return Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)); };
    struct Case {
        const char* name;
        Bytes file;
        std::string message;  // %s for the path
    };
    // A stored 520 means 521 entries, one too many, and 0xFFFF means 65536, which a 16-bit sum
    // would wrap to 0. Both files hold just three entries, so the count has to be judged before
    // the table is read, or the message would be about a short table.
    const std::vector<Case> cases = {
        {"name.pak", prefix(12), "Unable to read original filename from %s\n"},
        {"count.pak", prefix(14), "Unable to read number of array elements from %s\n"},
        {"size.pak", prefix(18), "Unable to read original byte count from %s\n"},
        {"table.pak", prefix(19 + 12), "Unable to read decode table from %s\n"},
        {"entries.pak", PackedFileOf(520, 3, kThreeEntries, {0x40}),
         "Decode table of 521 entries in %s is more than the 520 the unpacker holds\n"},
        {"wrap.pak", PackedFileOf(0xFFFF, 3, kThreeEntries, {0x40}),
         "Decode table of 65536 entries in %s is more than the 520 the unpacker holds\n"},
        {"zero.pak", PackedFileOf(2, 0, kThreeEntries, {0x40}), "Original byte count 0 in %s is outside 1 to 65535\n"},
        {"big.pak", PackedFileOf(2, 65536, kThreeEntries, {0x40}),
         "Original byte count 65536 in %s is outside 1 to 65535\n"},
        {"child.pak", PackedFileOf(2, 3, {{0, 1, 3}, {0x41, 0, 0}, {0x42, 0, 0}}, {0x40}),
         "Decode table entry 0 in %s points to entry 3, outside entries 1 to 2\n"},
        {"root.pak", PackedFileOf(0, 3, {{0, 1, 0}}, {0x40}),
         "Decode table entry 0 in %s points to entry 1, but the table holds only its root\n"},
        {"loop.pak", PackedFileOf(2, 3, {{0, 1, 2}, {0, 1, 2}, {0x42, 0, 0}}, {0x40}),
         "Decode table in %s loops: a walk from entry 1 comes back to it and never reaches a leaf\n"},
        {"stream.pak", PackedFileOf(2, 12, kThreeEntries, {0x40}), "Bit stream in %s ends after 8 of its 12 bytes\n"},
        {"nostream.pak", PackedFileOf(2, 1, kThreeEntries, {}), "Bit stream in %s ends after 0 of its 1 bytes\n"},
    };
    for (const Case& c : cases) {
        const auto path = Write(c.name, c.file);
        Bytes output(16, 0);
        std::string expected = c.message;
        expected.replace(expected.find("%s"), 2, path);
        EXPECT_EQ(Unpack(path, output), std::make_pair(1, expected)) << c.name;
        // The in-memory core refuses the same files with the same message.
        EXPECT_EQ(PackedMessage(UnpackBytes(c.file).problem, path), expected) << c.name;
    }
    Bytes output(4);
    const auto missing = (scratch.Path() / "missing.pak").string();
    // A file that cannot be opened is tested apart from the table of cases, as the in-memory core
    // has no open step to compare with.
    EXPECT_EQ(Unpack(missing, output), std::make_pair(1, "Unable to open " + missing + "\n"));
}

TEST_F(UnpackFileTest, ElementCountTwoWithOnlyTwoEntries) {
    // A count of 2 asks for three entries. The stream is left empty so that no stream byte follows
    // the two entries given.
    const auto path = Write("two.pak", PackedFileOf(2, 3, {{0, 1, 2}, {0x41, 0, 0}}, {}));
    Bytes output(3);
    EXPECT_EQ(Unpack(path, output), std::make_pair(1, "Unable to read decode table from " + path + "\n"));
}

TEST_F(UnpackFileTest, PackedFilesReadBackByteForByte) {
    std::mt19937 random(7);
    Bytes allValues(256);
    std::iota(allValues.begin(), allValues.end(), std::uint8_t{0});
    Bytes large(65535);
    // About one byte in seven is random and the rest are e, f, g or h, so code lengths differ
    // widely while the size is the largest allowed.
    for (auto& byte : large) byte = static_cast<std::uint8_t>(random() % 7 == 0 ? random() : 'e' + random() % 4);
    Bytes skewed;
    // Each value occurs 1 + value * value / 300 times, in whole numbers: once for 0 and 217 times
    // for 255. No value is absent, so the table needs all 256 leaves.
    for (int value = 0; value < 256; ++value) skewed.insert(skewed.end(), 1 + value * value / 300, static_cast<std::uint8_t>(value));
    for (const Bytes& data : {Bytes{0x5A}, Bytes(1000, 0), allValues, skewed, large}) {
        const PackOutcome packed = PackBytes(data, *PackedSourceName("data.bin"));
        ASSERT_TRUE(packed.error.empty()) << packed.error;
        const auto path = Write("round.pak", packed.file);
        Bytes output(data.size());
        EXPECT_EQ(Unpack(path, output), std::make_pair(0, std::string()));
        EXPECT_EQ(output, data);
    }
}

TEST_F(UnpackFileTest, TheBitStreamStepWithoutAGoodHeaderIsRefused) {
    // GfxDecodeBits belongs after a GfxReadPackedHeader that gave 0; called
    // on its own it must not walk a table that was never checked.
    const auto path = Write("wild.pak", PackedFileOf(2, 3, {{0, 1, 60000}, {0x41, 0, 0}, {0x42, 0, 0}}, {0x40}));
    Bytes output(16, 0);
    // The bad child index makes the header step fail. The path is still remembered, as the next
    // message shows, but no header counts as read.
    EXPECT_EQ(Unpack(path, output).first, 1);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(GfxDecodeBits(), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "No packed header was read from " + path + " before its bit stream\n");
    EXPECT_EQ(output, Bytes(16, 0));
    // After a whole unpacking the step has nothing left to decode either.
    const auto good = Write("good.pak", PackedFileOf(2, 3, kThreeEntries, {0x40}));
    EXPECT_EQ(Unpack(good, output).first, 0);
    ::testing::internal::CaptureStdout();
    // A finished unpacking uses up its header, so a second decode gives 1 instead of writing to
    // the output again.
    EXPECT_EQ(GfxDecodeBits(), 1);
    ::testing::internal::GetCapturedStdout();
}

TEST_F(UnpackFileTest, NoFileNameOrNoOutputIsRefused) {
    const auto path = Write("three.pak", PackedFileOf(2, 3, kThreeEntries, {0x40}));
    Bytes output(3);
    ::testing::internal::CaptureStdout();
    // The other argument is valid in each call, so the refusal can come just from the null one.
    EXPECT_EQ(GfxUnpackFile(nullptr, output.data(), 0, 0), 1);
    EXPECT_EQ(GfxUnpackFile(path.c_str(), nullptr, 0, 0), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "GfxUnpackFile: no file name\nGfxUnpackFile: no output buffer\n");
}

// The sized twin refuses a file larger than the buffer it is given, and
// writes nothing; the buffer is exactly as large as it says, so a write
// past it would show under AddressSanitizer.
TEST_F(UnpackFileTest, TheSizedUnpackingRefusesWhatDoesNotFit) {
    // The values 0 to 199 do not include 0xEE, which is 238, so even one byte written over the
    // fill would show.
    Bytes data(200);
    std::iota(data.begin(), data.end(), std::uint8_t{0});
    const auto path = Write("two-hundred.pak", PackBytes(data, *PackedSourceName("data.bin")).file);
    struct Case {
        std::size_t room;
        int result;
        std::string out;
    };
    // 199 and 200 sit on either side of the limit: a buffer of exactly the original size is
    // enough.
    for (const Case& c : {Case{100, 1, "Original byte count 200 in " + path + " is more than the 100 bytes of the buffer\n"},
                          Case{199, 1, "Original byte count 200 in " + path + " is more than the 199 bytes of the buffer\n"},
                          Case{200, 0, ""}, Case{4096, 0, ""}}) {
        auto output = std::make_unique<std::uint8_t[]>(c.room);
        std::fill_n(output.get(), c.room, std::uint8_t{0xEE});
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(GfxUnpackFileSized(path.c_str(), output.get(), c.room, 0, 0), c.result) << c.room;
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.out);
        if (c.result == 0) {
            EXPECT_TRUE(std::equal(data.begin(), data.end(), output.get()));
        } else {
            // The whole buffer must keep its fill, so the size has to be compared before any byte
            // is decoded, not once the room runs out.
            EXPECT_TRUE(std::all_of(output.get(), output.get() + c.room, [](std::uint8_t b) { return b == 0xEE; }));
        }
    }
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(GfxUnpackFileSized(path.c_str(), nullptr, 10, 0, 0), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "GfxUnpackFileSized: no output buffer\n");
}

// The unpacker and a walk of the table agree on an unreachable loop: both refuse it.
TEST_F(UnpackFileTest, AnUnreachableLoopIsRefused) {
    // Entries 3 and 4 point at each other and nothing leads to them. The stream would decode
    // properly through entries 0 to 2, so the refusal must come from the table check.
    const auto path =
        Write("loop.pak", PackedFileOf(4, 3, {{0, 1, 2}, {0x41, 0, 0}, {0x42, 0, 0}, {0, 4, 4}, {0, 3, 3}}, {0x40}));
    Bytes output(3, 0);
    const auto [result, out] = Unpack(path, output);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(out, "Decode table in " + path + " loops: a walk from entry 3 comes back to it and never reaches a leaf\n");
    // The table is judged before decoding starts, so the output stays as it was.
    EXPECT_EQ(output, Bytes(3, 0));
}
