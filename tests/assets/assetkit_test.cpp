// assetkit as built: the font maker on small console fonts made here, the
// packer and unpacker, and the inspector, with the files they write read
// back through the library's loaders byte for byte.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "assets/loaders_core.h"
#include "assets/pack.h"
#include "assets/unpack_core.h"
#include "assets/unpacker.h"
#include "support/scratch_directory.h"
#include "tests/assets/asset_files.h"

namespace {

// Runs the built assetkit program as a child process and checks its exit status, its two output
// streams and the files it leaves. Console fonts and packed files are built in memory, written to
// a scratch directory and named on a shell command line; the fixture's runner collects the result.
// Output files are then compared with bytes computed here or read back through the library's own
// loaders and unpacker. Exit status 0 means success, 1 a refusal or a broken rule, 2 a wrong
// command line. Runs in one test share the scratch directory, so a later step often depends on a
// file an earlier one wrote.
struct KitRun {
    // The program's exit status, or -1 when the run was killed or did not exit normally.
    int status;
    std::string out;
    std::string err;
};

// GoogleTest builds a new fixture object for each test, so no test sees the scratch files of
// another.
class AssetKitTest : public ::testing::Test {
protected:
    ScratchDirectory scratch{"assetkit"};
    // The result goes unquoted into a shell command line, so neither the scratch path nor the name
    // may hold spaces or characters the shell treats specially.
    std::string P(const std::string& name) const { return (scratch.Path() / name).string(); }

    // A run still going after limitSeconds is killed (status -1), so that a
    // command that would wait for ever fails its test instead of hanging it.
    KitRun Kit(const std::string& arguments, int limitSeconds = 60, const std::string& shellBefore = "") {
        // shellBefore comes first so that its trap and ulimit settings are in force in the shell
        // and inherited by the program. Standard error goes to a scratch file because popen
        // carries one stream, and standard input is /dev/null so that no run can wait for a
        // terminal.
        const std::string command = shellBefore + "timeout -s KILL " + std::to_string(limitSeconds) + " " + std::string(ASSETKIT_PATH) +
                                    " " + arguments + " 2>" + P("stderr") + " </dev/null";
        KitRun run{-1, {}, {}};
        FILE* pipe = ::popen(command.c_str(), "r");
        char buffer[4096];
        // Reads to the end of the stream before pclose: a child with more output than the pipe
        // holds would otherwise still be blocked in its write while pclose waits for it.
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
        const int status = ::pclose(pipe);
        // A run killed by timeout shows up in one of two ways: as exit status 137 (128 + 9) passed
        // on by timeout or the shell, or as a death by signal, where WIFEXITED is false. Both
        // become -1, which no test expects.
        run.status = WIFEXITED(status) && WEXITSTATUS(status) != 128 + SIGKILL ? WEXITSTATUS(status) : -1;
        // Each run's redirection truncates this file, so it holds the messages of the latest run
        // alone.
        const Bytes err = ReadBytes(P("stderr"));
        run.err.assign(err.begin(), err.end());
        return run;
    }

    // The same run with files limited to 512 bytes, so that a longer write
    // fails part way as on a full disk (EFBIG, the signal ignored).
    KitRun KitWithSmallFiles(const std::string& arguments) { return Kit(arguments, 60, "trap '' XFSZ; ulimit -f 1; "); }

    // Writes one gzip member at the highest compression level. Joining two such files makes a
    // valid gzip file of two members, which a later test uses.
    void Gzip(const std::string& path, const Bytes& bytes) {
        gzFile file = gzopen(path.c_str(), "wb9");
        gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size()));
        gzclose(file);
    }
};

// PSF1, 256 glyphs of 8 x 2, no Unicode table: glyph c's rows are c and ~c.
Bytes Psf1() {
    // The PSF1 header: two magic bytes, a mode byte of 0 for 256 glyphs without a table, and the
    // glyph height, which is also the bytes per glyph as rows are 8 pixels wide. The whole font is
    // 4 + 256 * 2 = 516 bytes.
    Bytes font = {0x36, 0x04, 0x00, 2};
    for (int c = 0; c < 256; ++c) {
        font.push_back(static_cast<std::uint8_t>(c));
        // The complement makes the two rows of a glyph differ in every pixel, so swapped rows or
        // an inverted image cannot pass unnoticed.
        font.push_back(static_cast<std::uint8_t>(~c));
    }
    return font;
}

// The font file the maker must make of Psf1() in a colour.
Bytes ExpectedFromPsf1(std::uint8_t colour) {
    // Fields not set here keep their defaults, so the comparison also requires the maker to leave
    // the rest of the header at those values.
    FontRecord record;
    record.glyphWidth = 8;
    record.glyphHeight = 2;
    record.glyphCount = 75;
    const auto header = GfxFontRecordToBytes(record);
    Bytes file(header.begin(), header.end());
    for (std::size_t k = 0; k < 75; ++k) {
        // Glyph k of a font file belongs to a fixed character, not to code k: glyph 0 is 'A',
        // glyph 26 'a' and glyph 74 the space. As Psf1() has glyphs by code, the character is also
        // the row pattern.
        const auto c = static_cast<std::uint8_t>(*GfxGlyphCharacter(k));
        for (const std::uint8_t row : {c, static_cast<std::uint8_t>(~c)}) {
            // One byte a pixel, the leftmost from the highest bit. For 'A', 0x41 is 01000001, so
            // its first row is 0, colour, 0, 0, 0, 0, 0, colour. The file comes to 94 + 75 * 16 =
            // 1294 bytes.
            for (int x = 0; x < 8; ++x) file.push_back((row >> (7 - x)) & 1 ? colour : 0);
        }
    }
    return file;
}

// PSF2 of 3 glyphs, 5 x 3, with a Unicode table: glyph 0 is 'A', glyph 1 is
// 'B' and 'b', glyph 2 is U+00E9 and a sequence 'e' U+0301 (which is no 'e').
Bytes Psf2() {
    Bytes font = {0x72, 0xB5, 0x4A, 0x86};
    // The header words after the magic, little-endian: version 0, header size 32, flags 1 for a
    // Unicode table, 3 glyphs, 3 bytes a glyph, height 3, width 5.
    for (const std::uint32_t word : {0u, 32u, 1u, 3u, 3u, 3u, 5u}) {
        for (int i = 0; i < 4; ++i) font.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
    }
    // Three glyphs of three rows, one byte a row with the 5 pixels in the high bits: 0xF8 is 11111
    // and 0x88 is 10001. The low three bits are padding.
    Append(font, {0xF8, 0x88, 0xF8, 0x80, 0x40, 0x20, 0x08, 0x10, 0x20});
    // In the table 0xFF ends a glyph's entry and 0xFE starts a sequence of characters. 0xC3 0xA9
    // is U+00E9 and 0xCC 0x81 is U+0301 in UTF-8.
    Append(font, {'A', 0xFF, 'B', 'b', 0xFF, 0xC3, 0xA9, 0xFE, 'e', 0xCC, 0x81, 0xFF});
    return font;
}

}  // namespace

TEST_F(AssetKitTest, FontFromPsf1PlainAndGzippedByteForByte) {
    WriteBytes(P("tiny.psf"), Psf1());
    Gzip(P("tiny.psf.gz"), Psf1());
    // Both inputs write the same output, so the second pass also replaces the file left by the
    // first.
    for (const std::string input : {"tiny.psf", "tiny.psf.gz"}) {
        const KitRun run = Kit("font " + P(input) + " " + P("tiny.fnt") + " --colour 42");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(ReadBytes(P("tiny.fnt")), ExpectedFromPsf1(42)) << input;
    }
    // Read back by the font loader and, packed, by the packed font loader.
    FontRecord font;
    // The loader's result tests false on success. It hands over a glyph block in font.glyphData
    // that the test must release with PcFarFree.
    ASSERT_FALSE(GfxLoadFontCore(P("tiny.fnt").c_str(), font, std::nullopt));
    const Bytes expected = ExpectedFromPsf1(42);
    // The block is 75 glyphs of 8 x 2 pixels, 1200 bytes, and starts in the file after the 94
    // header bytes.
    EXPECT_EQ(Bytes(font.glyphData, font.glyphData + 1200), Bytes(expected.begin() + 94, expected.end()));
    PcFarFree(font.glyphData);
    ASSERT_EQ(Kit("font " + P("tiny.psf.gz") + " " + P("tiny.pfn") + " --colour 42 --packed").status, 0);
    const PackedLayout layout = ParsePackedLayout(ReadBytes(P("tiny.pfn")));
    // The name recorded in the packed header ends in .FNT although the output file is called
    // tiny.pfn.
    EXPECT_EQ(PackedSourceNameText(layout.header.sourceName), "TINY.FNT");
    FontRecord packed;
    ASSERT_FALSE(GfxLoadPackedFontCore(P("tiny.pfn").c_str(), packed, {}));
    EXPECT_EQ(packed.glyphWidth, 8);
    EXPECT_EQ(Bytes(packed.glyphData, packed.glyphData + 1200), Bytes(expected.begin() + 94, expected.end()));
    PcFarFree(packed.glyphData);
}

TEST_F(AssetKitTest, FontFromPsf2FollowsItsUnicodeTableAndScales) {
    WriteBytes(P("uni.psf"), Psf2());
    const KitRun run = Kit("font " + P("uni.psf") + " " + P("uni.fnt") + " --scale 2");
    // Characters the console font lacks are a warning, not a failure, so the status stays 0 while
    // standard error names them.
    ASSERT_EQ(run.status, 0) << run.err;
    // Only A, B and b have glyphs; the other 72 are left blank and named.
    EXPECT_NE(run.err.find("no glyph for \"CDEFGHIJKLMNOPQRSTUVWXYZacdefghijklmnopqrstuvwxyz0123456789.;:!?=-><(), \"; left blank"),
              std::string::npos)
        << run.err;
    const Bytes file = ReadBytes(P("uni.fnt"));
    const FontRecord record = GfxFontRecordFromBytes(std::span(file).first<94>());
    EXPECT_EQ(record.glyphWidth, 10);
    EXPECT_EQ(record.glyphHeight, 6);
    // Scaled by 2, a 5 x 3 glyph becomes 10 x 6, so 60 bytes; the file is 94 + 60 * 75 = 4594
    // bytes. The size is asserted before glyph() takes ranges out of it.
    ASSERT_EQ(file.size(), 94u + 60 * 75);
    const auto glyph = [&](std::size_t k) { return Bytes(file.begin() + 94 + 60 * k, file.begin() + 94 + 60 * (k + 1)); };
    // 'A' (glyph 0 of the console font): rows 11111, 10001, 11111, each pixel doubled.
    Bytes a;
    for (const char* row : {"1111111111", "1111111111", "1100000011", "1100000011", "1111111111", "1111111111"}) {
        // No colour was given on the command line, so set pixels have the default, 15.
        for (const char* p = row; *p; ++p) a.push_back(*p == '1' ? 15 : 0);
    }
    EXPECT_EQ(glyph(0), a);
    EXPECT_EQ(glyph(1), glyph(27));  // 'B' and 'b' share a glyph
    // Without this, two blank glyphs would satisfy the comparison above.
    EXPECT_NE(glyph(1), Bytes(60, 0));
    EXPECT_EQ(glyph(30), Bytes(60, 0));  // 'e' only in a sequence: none
}

TEST_F(AssetKitTest, FontMakerRefusesWhatIsNoConsoleFontOrTooLarge) {
    WriteBytes(P("text.psf"), {'h', 'e', 'l', 'l', 'o'});
    const Bytes psf1 = Psf1();
    // Cuts the font inside its glyphs: 4 header bytes and 96 of the 512 glyph bytes remain.
    WriteBytes(P("short.psf"), Bytes(psf1.begin(), psf1.begin() + 100));
    WriteBytes(P("tiny.psf"), Psf1());
    // A complete ten-byte gzip header, then three bytes that open a stored block and end inside
    // its length fields. The file is recognised as gzip but cannot be inflated.
    Bytes gz = {0x1F, 0x8B, 0x08, 0, 0, 0, 0, 0, 0, 3, 1, 2, 3};
    WriteBytes(P("bad.psf.gz"), gz);
    // Scale 13 makes the 8 x 2 glyphs 104 x 26, so 75 of them need 202800 bytes. Scale 7, with
    // 58800, would still fit.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"font " + P("text.psf") + " " + P("o.fnt"), "not a PSF1 or PSF2 console font"},
        {"font " + P("short.psf") + " " + P("o.fnt"), "PSF1 glyphs are cut short"},
        {"font " + P("bad.psf.gz") + " " + P("o.fnt"), "damaged gzip data"},
        {"font " + P("tiny.psf") + " " + P("o.fnt") + " --scale 13", "more than the 65535 a font holds"},
        {"font " + P("missing.psf") + " " + P("o.fnt"), "cannot open"},
        {"font " + scratch.Path().string() + " " + P("o.fnt"), "not a regular file: a directory"},
        {"pack " + scratch.Path().string() + " " + P("o.fnt"), "not a regular file: a directory"},
    };
    for (const auto& [arguments, message] : cases) {
        const KitRun run = Kit(arguments);
        EXPECT_EQ(run.status, 1) << arguments;
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    }
    // All the cases name the same output, so one check at the end shows that none of them created
    // it.
    EXPECT_FALSE(std::filesystem::exists(P("o.fnt")));
}

TEST_F(AssetKitTest, PackAndUnpackRoundTrip) {
    // 65535 bytes is the largest input pack takes; the 65536 bytes further down are one too many.
    Bytes data(65535);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>((i * i) >> 5);
    // The single 'x' is the smallest input and has one distinct byte value, the edge case for
    // building a decode table.
    for (const Bytes& input : {Bytes{'x'}, data}) {
        WriteBytes(P("notes.text"), input);
        const KitRun pack = Kit("pack " + P("notes.text") + " " + P("notes.pak"));
        ASSERT_EQ(pack.status, 0) << pack.err;
        // The recorded name comes from the input, in capitals and with the extension cut to three
        // letters: notes.text becomes NOTES.TEX.
        EXPECT_NE(pack.out.find("named NOTES.TEX"), std::string::npos) << pack.out;
        ASSERT_EQ(Kit("unpack " + P("notes.pak") + " " + P("back.text")).status, 0);
        EXPECT_EQ(ReadBytes(P("back.text")), input);
        // And through the library's own unpacker.
        Bytes output(input.size());
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(GfxUnpackFile(P("notes.pak").c_str(), output.data(), 0, 0), 0);
        // The library's unpacker must print nothing when it succeeds, hence the captured standard
        // output.
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(output, input);
    }
    WriteBytes(P("empty"), {});
    WriteBytes(P("large"), Bytes(65536, 1));
    EXPECT_EQ(Kit("pack " + P("empty") + " " + P("x.pak")).status, 1);
    const KitRun large = Kit("pack " + P("large") + " " + P("x.pak"));
    EXPECT_EQ(large.status, 1);
    EXPECT_NE(large.err.find("65536 bytes, more than the 65535 taken"), std::string::npos) << large.err;
    // A name given with --name is not converted to capitals as the input's own name is: one in
    // lower case is refused.
    EXPECT_EQ(Kit("pack " + P("notes.text") + " " + P("x.pak") + " --name lower.txt").status, 1);
    ASSERT_EQ(Kit("pack " + P("notes.text") + " " + P("x.pak") + " --name MY.DAT").status, 0);
    EXPECT_EQ(PackedSourceNameText(ParsePackedLayout(ReadBytes(P("x.pak"))).header.sourceName), "MY.DAT");
}

TEST_F(AssetKitTest, UnpackRefusesADamagedFileWithTheUnpackersMessage) {
    // Entry 1 has itself as its childOne, so a run of one bits stays there for ever, though its
    // other child is a leaf. The element count is one less than the number of entries, here 2 for
    // 3.
    WriteBytes(P("loop.pak"), PackedFileOf(2, 3, {{0, 1, 2}, {0, 1, 2}, {0x42, 0, 0}}, {0x40}));
    const KitRun run = Kit("unpack " + P("loop.pak") + " " + P("out"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "assetkit: Decode table in " + P("loop.pak") +
                           " loops: a walk from entry 1 comes back to it and never reaches a leaf\n");
}

TEST_F(AssetKitTest, InspectChecksEveryRuleAndDrawsTheSheet) {
    WriteBytes(P("tiny.psf"), Psf1());
    ASSERT_EQ(Kit("font " + P("tiny.psf") + " " + P("tiny.pfn") + " --packed").status, 0);
    // The packed font is unpacked in memory for the picture, so --png works on it as on a plain
    // font file.
    const KitRun good = Kit("inspect " + P("tiny.pfn") + " --png " + P("sheet.png") + " --zoom 2");
    EXPECT_EQ(good.status, 0) << good.out;
    EXPECT_NE(good.out.find("sourceName     \"TINY.FNT\""), std::string::npos) << good.out;
    EXPECT_NE(good.out.find("Unpacked: a packed font"), std::string::npos);
    EXPECT_NE(good.out.find("Every rule holds."), std::string::npos);
    const Bytes png = ReadBytes(P("sheet.png"));
    // The two be32 calls below read up to byte 23, so the size has to be asserted first.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(Bytes(png.begin(), png.begin() + 8), (Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
    // PNG stores numbers high byte first. Its 8 signature bytes, 4 length bytes and 4 type bytes
    // come before the picture's width at 16 and height at 20.
    const auto be32 = [&](std::size_t at) { return (png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3]; };
    // At zoom 2 a glyph is 16 pixels wide, plus one line between cells and one at the edge: 15 *
    // 17 + 1 = 256.
    EXPECT_EQ(be32(16), 15 * (8 * 2 + 1) + 1);  // 15 cells a row
    // By the same rule the height is 5 * 5 + 1 = 26 pixels.
    EXPECT_EQ(be32(20), 5 * (2 * 2 + 1) + 1);   // 5 rows of 15 for 75 glyphs

    Bytes trailing = ReadBytes(P("tiny.pfn"));
    // One extra byte leaves the header, table and bit stream intact, so the rule against following
    // bytes is the one that breaks.
    trailing.push_back(0);
    WriteBytes(P("trailing.pfn"), trailing);
    const KitRun broken = Kit("inspect " + P("trailing.pfn"));
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.out.find("BROKEN  3: nothing follows the bit stream: 1 bytes follow"), std::string::npos)
        << broken.out;

    // Entries 1 and 2 both have entry 3 as either child, which makes it the child of 4. Every walk
    // still ends at that leaf, so this tests the tree rule apart from the loop rule.
    const Bytes shared = PackedFileOf(3, 2, {{0, 1, 2}, {0, 3, 3}, {0, 3, 3}, {8, 0, 0}}, {0x00});
    WriteBytes(P("shared.pak"), shared);
    const KitRun dag = Kit("inspect " + P("shared.pak") + " --table");
    EXPECT_EQ(dag.status, 1);
    EXPECT_NE(dag.out.find("BROKEN  1: the entries form a tree under entry 0, every walk ending at a leaf: entry 3 "
                           "is the child of 4 entries"),
              std::string::npos)
        << dag.out;
    EXPECT_NE(dag.out.find("  1: one -> 3, zero -> 3"), std::string::npos) << dag.out;

    Bytes font = ExpectedFromPsf1(7);
    WriteBytes(P("plain.fnt"), font);
    const KitRun plain = Kit("inspect " + P("plain.fnt"));
    EXPECT_EQ(plain.status, 0) << plain.out;
    EXPECT_NE(plain.out.find("glyphWidth     8"), std::string::npos);
    // Drops the last glyph byte: 1199 of 75 * 16 = 1200 remain.
    font.resize(font.size() - 1);
    WriteBytes(P("cut.fnt"), font);
    // With --as the reading is fixed beforehand, so the broken rule does not depend on how inspect
    // judges the file's kind.
    const KitRun cut = Kit("inspect --as font " + P("cut.fnt"));
    EXPECT_EQ(cut.status, 1);
    EXPECT_NE(cut.out.find("BROKEN  the file holds the whole glyph block: 1199 of 1200 bytes"), std::string::npos)
        << cut.out;
}

TEST_F(AssetKitTest, InspectGivesAWrappedFontSizeInFull) {
    // The file has the 329 glyph bytes that the size wraps to in 32 bits. It is caught as too
    // large when the product is computed in 64 bits, and the report must show that full product.
    WriteBytes(P("wrapped.fnt"), WrappedSizeFont());
    const KitRun run = Kit("inspect --as font " + P("wrapped.fnt"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("glyph block    4294967625 bytes at offset 94"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("BROKEN  the glyph block is at most 65535 bytes: 4294967625 bytes"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Some rules are broken."), std::string::npos);
}

TEST_F(AssetKitTest, HelpAndUsage) {
    const KitRun help = Kit("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* word : {"pack", "unpack", "font", "inspect", "Examples:"}) {
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    }
    EXPECT_EQ(Kit("").status, 2);
    // Colour 0 is the value of a clear pixel. The files a and b do not exist, so status 2 rather
    // than 1 also shows that the option is checked before any file is opened.
    EXPECT_EQ(Kit("font --colour 0 a b").status, 2);
    // Every help fits a terminal of 80 columns.
    for (const char* command : {"", "pack ", "unpack ", "font ", "inspect "}) {
        // The empty command gives plain --help, so the program's own help is measured along with
        // that of the four commands.
        const KitRun run = Kit(std::string(command) + "--help");
        EXPECT_EQ(run.status, 0) << command;
        std::istringstream lines(run.out);
        // The limit of 79 leaves the last of the 80 columns empty.
        for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << command << line;
    }
    const KitRun version = Kit("--version");
    EXPECT_EQ(version.status, 0);
    // Checks the start alone, so that a new version number does not break the test.
    EXPECT_TRUE(version.out.starts_with("assetkit ")) << version.out;
}

// The parser's own messages start with the program's name and the command's,
// as every other message of assetkit does.
TEST_F(AssetKitTest, UsageErrorsOfTheParserNameTheProgram) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "assetkit: A subcommand is required (see assetkit --help)\n"},
        {"font", "assetkit: font: INPUT is required (see assetkit font --help)\n"},
        {"pack --bogus a b", "assetkit: pack: The following argument was not expected: --bogus (see assetkit pack --help)\n"},
    };
    // Messages are compared whole, so the name prefix, the wording and the closing hint are all
    // fixed by this test.
    for (const auto& [arguments, err] : cases) {
        const KitRun run = Kit(arguments);
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_EQ(run.err, err) << arguments;
    }
}

TEST_F(AssetKitTest, FontFromADebianConsoleFont) {
    const std::string console = "/usr/share/consolefonts/Lat15-VGA16.psf.gz";
    // The font comes from the system rather than from the test, so a machine without it skips the
    // test instead of failing.
    if (!std::filesystem::exists(console)) GTEST_SKIP() << "no console fonts installed";
    const KitRun run = Kit("font " + console + " " + P("vga.fnt"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");  // every one of the 75 characters is there
    FontRecord font;
    ASSERT_FALSE(GfxLoadFontCore(P("vga.fnt").c_str(), font, std::nullopt));
    EXPECT_EQ(font.glyphWidth, 8);
    EXPECT_EQ(font.glyphHeight, 16);
    // The space is blank; every other glyph has pixels.
    const auto blank = [&](std::size_t k) {
        // A glyph of 8 x 16 pixels takes 128 bytes, so glyph k starts at k * 128.
        return std::all_of(font.glyphData + k * 128, font.glyphData + (k + 1) * 128, [](auto b) { return b == 0; });
    };
    EXPECT_TRUE(blank(74));
    for (std::size_t k = 0; k < 74; ++k) EXPECT_FALSE(blank(k)) << *GfxGlyphCharacter(k);
    PcFarFree(font.glyphData);
}

// A FIFO, with or without a writer, and a device are no files: every
// command refuses them at once with the path, never waiting in open.
TEST_F(AssetKitTest, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
    // Opening the first for reading would normally block, as it has no writer. The second would
    // open and even deliver a font, so its refusal must rest on the kind of file and not on its
    // content.
    const std::string lonely = P("lonely.fifo"), written = P("written.fifo");
    ASSERT_EQ(::mkfifo(lonely.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(written.c_str(), 0600), 0);
    // This end keeps the FIFO open for writing, with a console font waiting in it.
    const int writer = ::open(written.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const Bytes psf = Psf1();
    // The 516 bytes fit in the pipe's buffer, so the write completes although nobody reads.
    ASSERT_EQ(::write(writer, psf.data(), psf.size()), static_cast<ssize_t>(psf.size()));
    for (const std::string& input : {lonely, written, std::string("/dev/zero"), std::string("/dev/urandom")}) {
        const std::string refusal = "assetkit: " + input + ": not a regular file\n";
        // unpack words its refusal differently from the other three commands, so it has its own
        // expected text.
        const std::vector<std::pair<std::string, std::string>> cases = {
            {"pack " + input + " " + P("out"), refusal},
            {"unpack " + input + " " + P("out"), "assetkit: Unable to open " + input + ": not a regular file\n"},
            {"inspect " + input, refusal},
            {"font " + input + " " + P("out"), refusal},
        };
        for (const auto& [arguments, err] : cases) {
            // The limit is one second: a command that waits in open or reads an endless device is
            // killed, and its status of -1 fails the test.
            const KitRun run = Kit(arguments, 1);
            EXPECT_EQ(run.status, 1) << arguments;
            EXPECT_EQ(run.err, err) << arguments;
            EXPECT_EQ(run.out, "") << arguments;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(P("out")));
    // Nor does writing wait for a FIFO's reader.
    WriteBytes(P("notes.text"), {'h', 'i'});
    // No process has the FIFO open for reading. A non-blocking open for writing then fails at once
    // with ENXIO, whose text is the message expected below.
    const KitRun toFifo = Kit("pack " + P("notes.text") + " " + lonely, 1);
    EXPECT_EQ(toFifo.status, 1);
    EXPECT_EQ(toFifo.err, "assetkit: " + lonely + ": cannot write: No such device or address\n");
    ::close(writer);
}

// An output that is a FIFO with a reader is written in place, as a pipe:
// the reader gets the packed bytes, and no file is put in its place.
TEST_F(AssetKitTest, AFifoWithAReaderGetsTheOutputInPlace) {
    WriteBytes(P("notes.text"), {'h', 'i', '!'});
    ASSERT_EQ(Kit("pack " + P("notes.text") + " " + P("notes.pak")).status, 0);
    const std::string fifo = P("out.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // The reader must be open before pack starts, or pack would fail as in the test above.
    // O_NONBLOCK lets this open return without a writer.
    ASSERT_GE(reader, 0);
    const KitRun run = Kit("pack " + P("notes.text") + " " + fifo, 10);
    EXPECT_EQ(run.status, 0) << run.err;
    Bytes got(4096);
    // pack has already exited, and its few bytes, which fit in the pipe's buffer, wait there
    // because the reader stayed open. One read is therefore enough.
    const ssize_t n = ::read(reader, got.data(), got.size());
    ::close(reader);
    ASSERT_GE(n, 0);
    got.resize(static_cast<std::size_t>(n));
    // Packing the same input twice gives the same bytes, so the ordinary file serves as the
    // expected output.
    EXPECT_EQ(got, ReadBytes(P("notes.pak")));
    struct stat info {};
    // lstat examines the name itself, so a regular file or a link put in the FIFO's place would be
    // noticed.
    ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(AssetKitTest, UsageErrorsNameWhatIsWrong) {
    WriteBytes(P("notes.text"), {'h', 'i', '!'});
    ASSERT_EQ(Kit("pack " + P("notes.text") + " " + P("notes.pak")).status, 0);
    struct Case {
        std::string arguments;
        int status;
        std::string err;  // a part of it
    };
    // The packed file is 50 bytes long. A negative offset for inspect is wrong for any file and
    // gives status 2; offset 51 is wrong for this file and gives 1. For unpack a negative offset
    // can be right, depending on --origin, so it fails only at the seek, with 1.
    const std::vector<Case> cases = {
        {"bogus", 2, "assetkit: bogus: no such command; the commands are pack, unpack, font and inspect"},
        {"bogus " + P("notes.text"), 2, "assetkit: bogus: no such command"},
        {"inspect " + P("notes.pak") + " --offset -1", 2, "--offset: an offset into FILE is 0 or more, not -1"},
        {"inspect " + P("notes.pak") + " --offset 51", 1, "the offset 51 is past its end (50 bytes)"},
        // A seek that fails is an error, not an unpacking from the start.
        {"unpack " + P("notes.pak") + " " + P("out") + " --offset -5", 1,
         "assetkit: Unable to seek to offset -5 from the start of " + P("notes.pak") + "\n"},
        {"unpack " + P("notes.pak") + " " + P("out") + " --offset -5 --origin 1", 1,
         "assetkit: Unable to seek to offset -5 from the current position in " + P("notes.pak") + "\n"},
    };
    for (const Case& c : cases) {
        const KitRun run = Kit(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << c.arguments << "\n" << run.err;
    }
    // Checked before the run below, which does create this file.
    EXPECT_FALSE(std::filesystem::exists(P("out")));
    // From the end, a seek back to the packed file's start works.
    ASSERT_EQ(Kit("unpack " + P("notes.pak") + " " + P("out") + " --offset -50 --origin 2").status, 0);
    // Origin 2 counts from the end, so -50 in a file of 50 bytes lands on byte 0.
    EXPECT_EQ(ReadBytes(P("out")), (Bytes{'h', 'i', '!'}));
}

// With no magic number, inspect reads the file both ways and reports the
// reading that holds, or else the nearer one, saying how it falls short.
TEST_F(AssetKitTest, InspectReportsTheNearerReading) {
    Bytes cut = FontFile(8, 16, 75);
    // The header promises 8 * 16 * 75 = 9600 glyph bytes and 9599 are left, so the font reading
    // fails by a single byte.
    cut.pop_back();
    WriteBytes(P("cut.fnt"), cut);
    const KitRun font = Kit("inspect " + P("cut.fnt"));
    EXPECT_EQ(font.status, 1);
    EXPECT_NE(font.out.find("Read as a font file, 9599 of its 9600 glyph bytes: nearer that than a packed file"),
              std::string::npos)
        << font.out;
    EXPECT_NE(font.out.find("BROKEN  the file holds the whole glyph block: 9599 of 9600 bytes"), std::string::npos);
    // One reading is reported, not both.
    EXPECT_EQ(font.out.find("Packed file"), std::string::npos) << font.out;

    WriteBytes(P("tiny.psf"), Psf1());
    ASSERT_EQ(Kit("font " + P("tiny.psf") + " " + P("tiny.pfn") + " --packed").status, 0);
    Bytes packed = ReadBytes(P("tiny.pfn"));
    // The bit stream is the last part of a packed file, so cutting the end leaves the header and
    // table readable and the stream short.
    packed.resize(packed.size() - 20);
    WriteBytes(P("short.pfn"), packed);
    const KitRun shortPacked = Kit("inspect " + P("short.pfn"));
    EXPECT_EQ(shortPacked.status, 1);
    EXPECT_NE(shortPacked.out.find("Read as a packed file whose bit stream ends after "), std::string::npos)
        << shortPacked.out;
    EXPECT_NE(shortPacked.out.find("Packed file\n"), std::string::npos);

    // Two fonts back to back: the first holds, with bytes after it.
    Bytes two = FontFile(2, 3, 4);
    // The second font is 94 + 1 = 95 bytes, the number in the note. Bytes after a font's glyph
    // block leave the status at 0, whereas bytes after a packed file's bit stream break a rule.
    Append(two, FontFile(1, 1, 1));
    WriteBytes(P("two.fnt"), two);
    const KitRun both = Kit("inspect " + P("two.fnt"));
    EXPECT_EQ(both.status, 0) << both.out;
    EXPECT_NE(both.out.find("note    95 bytes follow the glyph block"), std::string::npos) << both.out;

    WriteBytes(P("noise"), Bytes(10, 0xFF));
    const KitRun neither = Kit("inspect " + P("noise"));
    EXPECT_EQ(neither.status, 1);
    EXPECT_NE(neither.out.find("Neither a font file nor a packed file: only 10 bytes, short of a font's header; "),
              std::string::npos)
        << neither.out;
    // Neither nearer: the packed reading follows, and the line says how to
    // see the other one, for a font header of too many glyph bytes too.
    Bytes header(94, 0);
    // Width, height and count are little-endian words from offset 44 on: 0x1839 is 6201 and 0x2413
    // is 9235. The header stands alone, as a block of that size could not be written here.
    header[44] = 0x39, header[45] = 0x18, header[46] = 0x13, header[47] = 0x24, header[48] = 75;  // 6201 x 9235 x 75
    WriteBytes(P("vast.fnt"), header);
    for (const std::string name : {"noise", "vast.fnt"}) {
        const KitRun run = Kit("inspect " + P(name));
        EXPECT_EQ(run.status, 1);
        const auto line = run.out.find("Neither");
        ASSERT_NE(line, std::string::npos) << run.out;
        const std::size_t end = run.out.find('\n', line);
        ASSERT_NE(end, std::string::npos);
        const std::size_t next = run.out.find('\n', end + 1);
        // Takes the whole line after the one with "Neither", so the hint must follow directly and
        // hold nothing else.
        EXPECT_EQ(run.out.substr(end + 1, next - end - 1), "  (shown below as a packed file; --as font shows it as a font)")
            << run.out;
    }
    EXPECT_NE(Kit("inspect " + P("vast.fnt")).out.find("4294967625 glyph bytes"), std::string::npos);
}

// A picture that cannot be written is said to be so, apart from the rules.
TEST_F(AssetKitTest, InspectSaysWhenThePictureIsNotWritten) {
    WriteBytes(P("tiny.psf"), Psf1());
    ASSERT_EQ(Kit("font " + P("tiny.psf") + " " + P("tiny.fnt")).status, 0);
    WriteBytes(P("notes.text"), {'h', 'i'});
    ASSERT_EQ(Kit("pack " + P("notes.text") + " " + P("notes.pak")).status, 0);
    Bytes cut = ReadBytes(P("tiny.fnt"));
    // This makes cut.fnt break a rule, for the case where the picture is left out because of the
    // file itself.
    cut.pop_back();
    WriteBytes(P("cut.fnt"), cut);
    struct Case {
        std::string arguments;
        std::string verdict;
        std::string err;
    };
    // The first two cases fail in writing: one directory is missing, the other is a regular file.
    // The last two have no picture to write. The verdict on the rules must stay the same as
    // without --png, though the status is 1 each time.
    const std::vector<Case> cases = {
        {"inspect " + P("tiny.fnt") + " --png " + P("missing/sheet.png"), "Every rule holds.\n",
         "assetkit: cannot write the picture " + P("missing/sheet.png") + ": No such file or directory\n"},
        {"inspect " + P("tiny.fnt") + " --png " + P("tiny.fnt/sheet.png"), "Every rule holds.\n",
         "assetkit: cannot write the picture " + P("tiny.fnt/sheet.png") + ": Not a directory\n"},
        {"inspect " + P("notes.pak") + " --png " + P("sheet.png"), "Every rule holds.\n",
         "assetkit: no picture written to " + P("sheet.png") + ": the unpacked bytes are not a font\n"},
        {"inspect --as font " + P("cut.fnt") + " --png " + P("sheet.png"), "Some rules are broken.\n",
         "assetkit: no picture written to " + P("sheet.png") + ": the file breaks the rules above\n"},
    };
    for (const Case& c : cases) {
        const KitRun run = Kit(c.arguments);
        EXPECT_EQ(run.status, 1) << c.arguments;
        // Keeps the subtraction below from wrapping round when the output is shorter than the
        // verdict.
        ASSERT_GE(run.out.size(), c.verdict.size());
        EXPECT_EQ(run.out.substr(run.out.size() - c.verdict.size()), c.verdict) << run.out;
        EXPECT_EQ(run.err, c.err);
    }
    EXPECT_FALSE(std::filesystem::exists(P("sheet.png")));
}

// An output that cannot be written whole leaves the file that was there as
// it was, and no part of the new one beside it.
TEST_F(AssetKitTest, AWriteThatFailsKeepsTheEarlierFile) {
    Bytes data(30000);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>((i * 7919) ^ (i >> 3));
    WriteBytes(P("notes.text"), data);
    // The inputs for the unpack and inspect cases are made without the size limit, since they are
    // themselves longer than 512 bytes.
    ASSERT_EQ(Kit("pack " + P("notes.text") + " " + P("notes.pak")).status, 0);
    WriteBytes(P("tiny.psf"), Psf1());
    ASSERT_EQ(Kit("font " + P("tiny.psf") + " " + P("tiny.fnt")).status, 0);
    struct Case {
        std::string arguments;
        std::string output;
        std::string err;
    };
    const std::vector<Case> cases = {
        {"pack " + P("notes.text") + " " + P("out.pak"), P("out.pak"), P("out.pak") + ": cannot write: File too large"},
        {"unpack " + P("notes.pak") + " " + P("out.text"), P("out.text"), P("out.text") + ": cannot write: File too large"},
        {"font " + P("tiny.psf") + " " + P("out.fnt"), P("out.fnt"), P("out.fnt") + ": cannot write: File too large"},
        {"inspect " + P("tiny.fnt") + " --png " + P("out.png"), P("out.png"),
         "cannot write the picture " + P("out.png") + ": File too large"},
    };
    const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    for (const Case& c : cases) {
        WriteBytes(c.output, earlier);
        // Counted after the earlier file is written. The file that catches standard error exists
        // already from the runs above, so a higher count afterwards would mean a partial file left
        // behind.
        const auto before = std::distance(std::filesystem::directory_iterator(scratch.Path()), {});
        const KitRun run = KitWithSmallFiles(c.arguments);
        EXPECT_EQ(run.status, 1) << c.arguments;
        // Standard error is a file too and falls under the same 512-byte limit, so the message
        // must be short enough to arrive whole.
        EXPECT_EQ(run.err, "assetkit: " + c.err + "\n");
        EXPECT_EQ(ReadBytes(c.output), earlier) << c.arguments;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.Path()), {}), before) << c.arguments;
        // And where it fits, it takes the earlier file's place.
        ASSERT_EQ(Kit(c.arguments).status, 0) << c.arguments;
        // Shows that the full output is longer than the limit, so the failure above was a real one
        // in each case.
        EXPECT_GT(ReadBytes(c.output).size(), 512u);
    }
    // The last unpack ran without the limit, so the file holds the whole original.
    EXPECT_EQ(ReadBytes(P("out.text")), data);
}

// A file its owner made read-only stays as it is: the write beside it must
// not replace what may not be written (as root, every file may).
TEST_F(AssetKitTest, AReadOnlyOutputIsRefusedAndKept) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
    WriteBytes(P("notes.text"), {'h', 'i'});
    const Bytes earlier = {'k', 'e', 'p', 't'};
    WriteBytes(P("kept.pak"), earlier);
    // The directory stays writable, and replacing a file by renaming another over it needs no
    // permission on the file itself. The program therefore has to check the file's own permission.
    ASSERT_EQ(::chmod(P("kept.pak").c_str(), 0444), 0);
    const KitRun run = Kit("pack " + P("notes.text") + " " + P("kept.pak"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "assetkit: " + P("kept.pak") + ": cannot write: Permission denied\n");
    EXPECT_EQ(ReadBytes(P("kept.pak")), earlier);
}

// Console fonts as zcat and the PSF2 format read them.
TEST_F(AssetKitTest, ConsoleFontsReadWholeOrRefusedByName) {
    // Two gzip members, one after the other: read whole.
    const Bytes psf = Psf1();
    // Splits the font after 98 of its 256 glyphs (4 + 98 * 2 = 200 bytes). A reader that stopped
    // at the first member's end would get a font cut short.
    Gzip(P("first.gz"), Bytes(psf.begin(), psf.begin() + 200));
    Gzip(P("second.gz"), Bytes(psf.begin() + 200, psf.end()));
    Bytes members = ReadBytes(P("first.gz"));
    Append(members, ReadBytes(P("second.gz")));
    WriteBytes(P("members.psf.gz"), members);
    const KitRun whole = Kit("font " + P("members.psf.gz") + " " + P("members.fnt") + " --colour 42");
    ASSERT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(ReadBytes(P("members.fnt")), ExpectedFromPsf1(42));
    // Zero bytes after the last member pad a block, and gzip takes them.
    Bytes padded = members;
    Append(padded, Bytes(5, 0));
    WriteBytes(P("padded.psf.gz"), padded);
    const KitRun pad = Kit("font " + P("padded.psf.gz") + " " + P("padded.fnt") + " --colour 42");
    ASSERT_EQ(pad.status, 0) << pad.err;
    EXPECT_EQ(ReadBytes(P("padded.fnt")), ExpectedFromPsf1(42));
    Append(members, {1, 2, 3});
    WriteBytes(P("trailing.psf.gz"), members);

    // A PSF2 font of one glyph of the given size, with a Unicode table.
    const auto psf2 = [](std::uint32_t width, std::uint32_t height, const Bytes& table, std::uint32_t count = 1) {
        Bytes font = {0x72, 0xB5, 0x4A, 0x86};
        // Each row is rounded up to whole bytes: 256 x 2 gives 32 * 2 = 64 bytes.
        const std::uint32_t charSize = (width + 7) / 8 * height;
        for (const std::uint32_t word : {0u, 32u, 1u, count, charSize, height, width}) {
            for (int i = 0; i < 4; ++i) font.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
        }
        // Pixel data for one glyph is written whatever count says. The fonts that declare 0 or
        // 70000 glyphs are to be refused for the count itself.
        font.resize(font.size() + charSize, 0x81);
        Append(font, table);
        return font;
    };
    struct Case {
        std::string name;
        Bytes font;
        std::string err;
    };
    // An 8 x 2 glyph puts the table at byte 32 + 2 = 34; the surrogate case has 'A' first, so its
    // fault is at 35. 0xC1 0x81 and 0xE0 0x81 0x81 are longer forms of 'A' (0x41), 0xED 0xA0 0x80
    // would be the surrogate U+D800, 0xF4 0x90 0x80 0x80 would be U+110000, past the last code
    // point, and 0x80 is a continuation byte with no lead byte.
    const std::vector<Case> cases = {
        {"wide.psf", psf2(256, 2, {'A', 0xFF}), "PSF2 glyphs of 256 x 2 pixels: a font's glyph has a side of at most 255 pixels"},
        {"tall.psf", psf2(8, 256, {'A', 0xFF}), "PSF2 glyphs of 8 x 256 pixels: a font's glyph has a side of at most 255 pixels"},
        {"overlong.psf", psf2(8, 2, {0xC1, 0x81, 0xFF}), "PSF2 Unicode table holds bad UTF-8 at byte 34, for glyph 0"},
        {"overlong3.psf", psf2(8, 2, {0xE0, 0x81, 0x81, 0xFF}), "PSF2 Unicode table holds bad UTF-8 at byte 34, for glyph 0"},
        {"surrogate.psf", psf2(8, 2, {'A', 0xED, 0xA0, 0x80, 0xFF}), "PSF2 Unicode table holds bad UTF-8 at byte 35, for glyph 0"},
        {"past.psf", psf2(8, 2, {0xF4, 0x90, 0x80, 0x80, 0xFF}), "PSF2 Unicode table holds bad UTF-8 at byte 34, for glyph 0"},
        {"stray.psf", psf2(8, 2, {0x80, 0xFF}), "PSF2 Unicode table holds bad UTF-8 at byte 34, for glyph 0"},
        {"none.psf", psf2(8, 2, {}, 0), "PSF2 font of 0 glyphs: a console font has 1 to 65536"},
        {"many.psf", psf2(8, 2, {}, 70000), "PSF2 font of 70000 glyphs: a console font has 1 to 65536"},
    };
    for (const Case& c : cases) WriteBytes(P(c.name), c.font);
    for (const Case& c : cases) {
        const KitRun run = Kit("font " + P(c.name) + " " + P("o.fnt"));
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_EQ(run.err, "assetkit: " + P(c.name) + ": " + c.err + "\n");
    }
    const KitRun trailing = Kit("font " + P("trailing.psf.gz") + " " + P("o.fnt"));
    EXPECT_EQ(trailing.status, 1);
    EXPECT_EQ(trailing.err, "assetkit: " + P("trailing.psf.gz") + ": damaged gzip data: 3 bytes after its last member\n");
    // This check has to come before the next run, which succeeds and writes the same file.
    EXPECT_FALSE(std::filesystem::exists(P("o.fnt")));
    // The shortest forms of the same characters are taken.
    WriteBytes(P("good.psf"), psf2(8, 2, {'A', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x8E, 0xB5, 0xFF}));
    // The table gives one glyph four characters, of one to four UTF-8 bytes: U+0041, U+00E9,
    // U+20AC and U+1F3B5. Most letters have no glyph here, which does not change the status.
    EXPECT_EQ(Kit("font " + P("good.psf") + " " + P("o.fnt")).status, 0);
}

// The unpacker and inspect judge a table by the same rule, reachable or not.
TEST_F(AssetKitTest, UnpackAndInspectAgreeOnAnUnreachableLoop) {
    // Entries 3 and 4 point to each other, and neither can be reached from entry 0. The walks of
    // the bit stream end at leaves 1 and 2, so the data could be decoded; the refusal comes from
    // checking the table as a whole.
    WriteBytes(P("loop.pak"), PackedFileOf(4, 3, {{0, 1, 2}, {0x41, 0, 0}, {0x42, 0, 0}, {0, 4, 4}, {0, 3, 3}}, {0x40}));
    const KitRun unpack = Kit("unpack " + P("loop.pak") + " " + P("out"));
    EXPECT_EQ(unpack.status, 1);
    EXPECT_EQ(unpack.err, "assetkit: Decode table in " + P("loop.pak") +
                              " loops: a walk from entry 3 comes back to it and never reaches a leaf\n");
    const KitRun inspect = Kit("inspect --as packed " + P("loop.pak"));
    EXPECT_EQ(inspect.status, 1);
    // inspect reports the loop under its rule 1 and names the same entry as unpack does, with "the
    // file" in place of the path.
    EXPECT_NE(inspect.out.find("BROKEN  1: the entries form a tree under entry 0, every walk ending at a leaf: Decode "
                               "table in the file loops: a walk from entry 3 comes back to it"),
              std::string::npos)
        << inspect.out;
}
