// assetkit as built: the font maker on small console fonts made here, the
// packer and unpacker, and the inspector, with the files they write read
// back through the library's loaders byte for byte.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "assets/loaders_core.h"
#include "assets/pack.h"
#include "assets/unpack_core.h"
#include "assets/unpacker.h"
#include "support/scratch_directory.h"
#include "tests/assets/asset_files.h"

namespace {

struct KitRun {
    int status;
    std::string out;
    std::string err;
};

class AssetKitTest : public ::testing::Test {
protected:
    ScratchDirectory scratch{"assetkit"};
    std::string P(const std::string& name) const { return (scratch.Path() / name).string(); }

    KitRun Kit(const std::string& arguments) {
        const std::string command = std::string(ASSETKIT_PATH) + " " + arguments + " 2>" + P("stderr");
        KitRun run{-1, {}, {}};
        FILE* pipe = ::popen(command.c_str(), "r");
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
        const int status = ::pclose(pipe);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        const Bytes err = ReadBytes(P("stderr"));
        run.err.assign(err.begin(), err.end());
        return run;
    }

    void Gzip(const std::string& path, const Bytes& bytes) {
        gzFile file = gzopen(path.c_str(), "wb9");
        gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size()));
        gzclose(file);
    }
};

// PSF1, 256 glyphs of 8 x 2, no Unicode table: glyph c's rows are c and ~c.
Bytes Psf1() {
    Bytes font = {0x36, 0x04, 0x00, 2};
    for (int c = 0; c < 256; ++c) {
        font.push_back(static_cast<std::uint8_t>(c));
        font.push_back(static_cast<std::uint8_t>(~c));
    }
    return font;
}

// The font file the maker must make of Psf1() in a colour.
Bytes ExpectedFromPsf1(std::uint8_t colour) {
    FontRecord record;
    record.glyphWidth = 8;
    record.glyphHeight = 2;
    record.glyphCount = 75;
    const auto header = GfxFontRecordToBytes(record);
    Bytes file(header.begin(), header.end());
    for (std::size_t k = 0; k < 75; ++k) {
        const auto c = static_cast<std::uint8_t>(*GfxGlyphCharacter(k));
        for (const std::uint8_t row : {c, static_cast<std::uint8_t>(~c)}) {
            for (int x = 0; x < 8; ++x) file.push_back((row >> (7 - x)) & 1 ? colour : 0);
        }
    }
    return file;
}

// PSF2 of 3 glyphs, 5 x 3, with a Unicode table: glyph 0 is 'A', glyph 1 is
// 'B' and 'b', glyph 2 is U+00E9 and a sequence 'e' U+0301 (which is no 'e').
Bytes Psf2() {
    Bytes font = {0x72, 0xB5, 0x4A, 0x86};
    for (const std::uint32_t word : {0u, 32u, 1u, 3u, 3u, 3u, 5u}) {
        for (int i = 0; i < 4; ++i) font.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
    }
    Append(font, {0xF8, 0x88, 0xF8, 0x80, 0x40, 0x20, 0x08, 0x10, 0x20});
    Append(font, {'A', 0xFF, 'B', 'b', 0xFF, 0xC3, 0xA9, 0xFE, 'e', 0xCC, 0x81, 0xFF});
    return font;
}

}  // namespace

TEST_F(AssetKitTest, FontFromPsf1PlainAndGzippedByteForByte) {
    WriteBytes(P("tiny.psf"), Psf1());
    Gzip(P("tiny.psf.gz"), Psf1());
    for (const std::string input : {"tiny.psf", "tiny.psf.gz"}) {
        const KitRun run = Kit("font " + P(input) + " " + P("tiny.fnt") + " --colour 42");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(ReadBytes(P("tiny.fnt")), ExpectedFromPsf1(42)) << input;
    }
    // Read back by the font loader and, packed, by the packed font loader.
    FontRecord font;
    ASSERT_FALSE(GfxLoadFontCore(P("tiny.fnt").c_str(), font, std::nullopt));
    const Bytes expected = ExpectedFromPsf1(42);
    EXPECT_EQ(Bytes(font.glyphData, font.glyphData + 1200), Bytes(expected.begin() + 94, expected.end()));
    PcFarFree(font.glyphData);
    ASSERT_EQ(Kit("font " + P("tiny.psf.gz") + " " + P("tiny.pfn") + " --colour 42 --packed").status, 0);
    const PackedLayout layout = ParsePackedLayout(ReadBytes(P("tiny.pfn")));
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
    ASSERT_EQ(run.status, 0) << run.err;
    // Only A, B and b have glyphs; the other 72 are left blank and named.
    EXPECT_NE(run.err.find("no glyph for \"CDEFGHIJKLMNOPQRSTUVWXYZacdefghijklmnopqrstuvwxyz0123456789.;:!?=-><(), \"; left blank"),
              std::string::npos)
        << run.err;
    const Bytes file = ReadBytes(P("uni.fnt"));
    const FontRecord record = GfxFontRecordFromBytes(std::span(file).first<94>());
    EXPECT_EQ(record.glyphWidth, 10);
    EXPECT_EQ(record.glyphHeight, 6);
    ASSERT_EQ(file.size(), 94u + 60 * 75);
    const auto glyph = [&](std::size_t k) { return Bytes(file.begin() + 94 + 60 * k, file.begin() + 94 + 60 * (k + 1)); };
    // 'A' (glyph 0 of the console font): rows 11111, 10001, 11111, each pixel doubled.
    Bytes a;
    for (const char* row : {"1111111111", "1111111111", "1100000011", "1100000011", "1111111111", "1111111111"}) {
        for (const char* p = row; *p; ++p) a.push_back(*p == '1' ? 15 : 0);
    }
    EXPECT_EQ(glyph(0), a);
    EXPECT_EQ(glyph(1), glyph(27));  // 'B' and 'b' share a glyph
    EXPECT_NE(glyph(1), Bytes(60, 0));
    EXPECT_EQ(glyph(30), Bytes(60, 0));  // 'e' only in a sequence: none
}

TEST_F(AssetKitTest, FontMakerRefusesWhatIsNoConsoleFontOrTooLarge) {
    WriteBytes(P("text.psf"), {'h', 'e', 'l', 'l', 'o'});
    const Bytes psf1 = Psf1();
    WriteBytes(P("short.psf"), Bytes(psf1.begin(), psf1.begin() + 100));
    WriteBytes(P("tiny.psf"), Psf1());
    Bytes gz = {0x1F, 0x8B, 0x08, 0, 0, 0, 0, 0, 0, 3, 1, 2, 3};
    WriteBytes(P("bad.psf.gz"), gz);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"font " + P("text.psf") + " " + P("o.fnt"), "not a PSF1 or PSF2 console font"},
        {"font " + P("short.psf") + " " + P("o.fnt"), "PSF1 glyphs are cut short"},
        {"font " + P("bad.psf.gz") + " " + P("o.fnt"), "damaged gzip data"},
        {"font " + P("tiny.psf") + " " + P("o.fnt") + " --scale 13", "more than the 65535 a font holds"},
        {"font " + P("missing.psf") + " " + P("o.fnt"), "cannot open"},
        {"font " + scratch.Path().string() + " " + P("o.fnt"), "a directory, not a file"},
        {"pack " + scratch.Path().string() + " " + P("o.fnt"), "a directory, not a file"},
    };
    for (const auto& [arguments, message] : cases) {
        const KitRun run = Kit(arguments);
        EXPECT_EQ(run.status, 1) << arguments;
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(P("o.fnt")));
}

TEST_F(AssetKitTest, PackAndUnpackRoundTrip) {
    Bytes data(65535);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>((i * i) >> 5);
    for (const Bytes& input : {Bytes{'x'}, data}) {
        WriteBytes(P("notes.text"), input);
        const KitRun pack = Kit("pack " + P("notes.text") + " " + P("notes.pak"));
        ASSERT_EQ(pack.status, 0) << pack.err;
        EXPECT_NE(pack.out.find("named NOTES.TEX"), std::string::npos) << pack.out;
        ASSERT_EQ(Kit("unpack " + P("notes.pak") + " " + P("back.text")).status, 0);
        EXPECT_EQ(ReadBytes(P("back.text")), input);
        // And through the library's own unpacker.
        Bytes output(input.size());
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(GfxUnpackFile(P("notes.pak").c_str(), output.data(), 0, 0), 0);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(output, input);
    }
    WriteBytes(P("empty"), {});
    WriteBytes(P("large"), Bytes(65536, 1));
    EXPECT_EQ(Kit("pack " + P("empty") + " " + P("x.pak")).status, 1);
    const KitRun large = Kit("pack " + P("large") + " " + P("x.pak"));
    EXPECT_EQ(large.status, 1);
    EXPECT_NE(large.err.find("65536 bytes, more than the 65535 taken"), std::string::npos) << large.err;
    EXPECT_EQ(Kit("pack " + P("notes.text") + " " + P("x.pak") + " --name lower.txt").status, 1);
    ASSERT_EQ(Kit("pack " + P("notes.text") + " " + P("x.pak") + " --name MY.DAT").status, 0);
    EXPECT_EQ(PackedSourceNameText(ParsePackedLayout(ReadBytes(P("x.pak"))).header.sourceName), "MY.DAT");
}

TEST_F(AssetKitTest, UnpackRefusesADamagedFileWithTheUnpackersMessage) {
    WriteBytes(P("loop.pak"), PackedFileOf(2, 3, {{0, 1, 2}, {0, 1, 2}, {0x42, 0, 0}}, {0x40}));
    const KitRun run = Kit("unpack " + P("loop.pak") + " " + P("out"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "assetkit: Decode table in " + P("loop.pak") +
                           " loops: a walk from entry 1 comes back to it and never reaches a leaf\n");
}

TEST_F(AssetKitTest, InspectChecksEveryRuleAndDrawsTheSheet) {
    WriteBytes(P("tiny.psf"), Psf1());
    ASSERT_EQ(Kit("font " + P("tiny.psf") + " " + P("tiny.pfn") + " --packed").status, 0);
    const KitRun good = Kit("inspect " + P("tiny.pfn") + " --png " + P("sheet.png") + " --zoom 2");
    EXPECT_EQ(good.status, 0) << good.out;
    EXPECT_NE(good.out.find("sourceName     \"TINY.FNT\""), std::string::npos) << good.out;
    EXPECT_NE(good.out.find("Unpacked: a packed font"), std::string::npos);
    EXPECT_NE(good.out.find("Every rule holds."), std::string::npos);
    const Bytes png = ReadBytes(P("sheet.png"));
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(Bytes(png.begin(), png.begin() + 8), (Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
    const auto be32 = [&](std::size_t at) { return (png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3]; };
    EXPECT_EQ(be32(16), 15 * (8 * 2 + 1) + 1);  // 15 cells a row
    EXPECT_EQ(be32(20), 5 * (2 * 2 + 1) + 1);   // 5 rows of 15 for 75 glyphs

    Bytes trailing = ReadBytes(P("tiny.pfn"));
    trailing.push_back(0);
    WriteBytes(P("trailing.pfn"), trailing);
    const KitRun broken = Kit("inspect " + P("trailing.pfn"));
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.out.find("BROKEN  3: nothing follows the bit stream: 1 bytes follow"), std::string::npos)
        << broken.out;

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
    font.resize(font.size() - 1);
    WriteBytes(P("cut.fnt"), font);
    const KitRun cut = Kit("inspect --as font " + P("cut.fnt"));
    EXPECT_EQ(cut.status, 1);
    EXPECT_NE(cut.out.find("BROKEN  the file holds the whole glyph block: 1199 of 1200 bytes"), std::string::npos)
        << cut.out;
}

TEST_F(AssetKitTest, InspectGivesAWrappedFontSizeInFull) {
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
    EXPECT_EQ(Kit("font --colour 0 a b").status, 2);
}

TEST_F(AssetKitTest, FontFromADebianConsoleFont) {
    const std::string console = "/usr/share/consolefonts/Lat15-VGA16.psf.gz";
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
        return std::all_of(font.glyphData + k * 128, font.glyphData + (k + 1) * 128, [](auto b) { return b == 0; });
    };
    EXPECT_TRUE(blank(74));
    for (std::size_t k = 0; k < 74; ++k) EXPECT_FALSE(blank(k)) << *GfxGlyphCharacter(k);
    PcFarFree(font.glyphData);
}
