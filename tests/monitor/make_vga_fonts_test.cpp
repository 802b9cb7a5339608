// The VGA font maker on small invented console fonts: glyphs taken by their
// Unicode names from the first font that has them, look-alikes and a box for
// those none has (each named), and fonts it cannot use refused.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/scratch_directory.h"

namespace {

using Rows = std::array<std::uint8_t, 16>;

// One glyph may name several characters, which then share its rows. Its place in the list given to
// Psf1 is its number in the font.
struct Glyph {
    std::vector<std::uint16_t> characters;  // Unicode characters it draws
    Rows rows;
};

// A PSF1 font of 256 glyphs of 8 x 16 (of 8 x height with another height),
// the given ones first, with a Unicode table unless told otherwise.
std::vector<std::uint8_t> Psf1(const std::vector<Glyph>& glyphs, bool table = true, std::uint8_t height = 16) {
    // The header is the two PSF1 magic bytes, the mode, where 0x02 announces a Unicode table, and
    // the height, which is also the bytes per glyph.
    std::vector<std::uint8_t> bytes = {0x36, 0x04, static_cast<std::uint8_t>(table ? 0x02 : 0x00), height};
    for (std::size_t g = 0; g < 256; ++g) {
        for (std::size_t row = 0; row < height; ++row) {
            // Glyphs past the given ones are blank, so the font holds its full 256 whatever the
            // list's length. With height 8 only the upper eight rows go in.
            bytes.push_back(g < glyphs.size() && row < 16 ? glyphs[g].rows[row] : 0);
        }
    }
    if (!table) return bytes;
    for (std::size_t g = 0; g < 256; ++g) {
        if (g < glyphs.size()) {
            for (const std::uint16_t c : glyphs[g].characters) {
                // Characters go low byte first: U+2554 is written as 54h 25h.
                bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
                bytes.push_back(static_cast<std::uint8_t>(c >> 8));
            }
        }
        // FFFFh closes a glyph's list of characters. Glyphs without characters need it too, since
        // the table is matched to the glyphs by counting these ends.
        bytes.push_back(0xFF);
        bytes.push_back(0xFF);
    }
    return bytes;
}

Rows Pattern(std::uint8_t seed) {
    Rows rows{};
    // The seed shifts every row alike: Pattern(1) begins 8, 21, 34 and Pattern(2) begins 15, 28,
    // 41. The seeds used here therefore give different glyphs, none of them blank.
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::uint8_t>(seed * 7 + i * 13 + 1);
    return rows;
}

// The status stays -1 when the maker could not be started or did not exit by itself, so it matches
// neither the 0 nor the 1 the tests expect.
struct MakerRun {
    int status = -1;
    std::string output;
};

class MakeVgaFonts : public testing::Test {
protected:
    ScratchDirectory scratch{"make-vga-fonts"};

    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const auto path = (scratch.Path() / name).string();
        // The stream is a temporary and closes at the end of this statement, so the font is
        // complete on disk before Make starts the maker.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // Runs the maker with the source file to write, the directory for the .f16 files and then the
    // fonts, whose order decides which one supplies a glyph.
    MakerRun Make(const std::vector<std::string>& fonts) {
        std::string command = std::string(MAKE_VGA_FONTS) + " '" + (scratch.Path() / "vga_fonts.cpp").string() + "' '" +
                              scratch.Path().string() + "'";
        for (const auto& font : fonts) command += " '" + font + "'";
        // The pipe carries standard output only, so standard error is joined to it and a test
        // finds a message whichever of the two it went to.
        command += " 2>&1";
        MakerRun run;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) return run;
        std::array<char, 4096> buffer{};
        std::size_t got = 0;
        while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.output.append(buffer.data(), got);
        // The output was read to its end first, so the maker cannot block on a full pipe. pclose
        // gives a wait status, from which the exit code must be taken.
        const int status = ::pclose(pipe);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }

    Rows GlyphIn(const std::string& file, std::uint8_t byte) {
        std::ifstream in(scratch.Path() / file, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A function that returns a value cannot use ASSERT, so the test goes on after a wrong
        // size, and the loop's bound keeps a short file from being read past its end.
        EXPECT_EQ(bytes.size(), 4096u) << file;
        Rows rows{};
        for (std::size_t i = 0; i < rows.size() && byte * 16u + i < bytes.size(); ++i) {
            rows[i] = static_cast<std::uint8_t>(bytes[byte * 16u + i]);
        }
        return rows;
    }
};

TEST_F(MakeVgaFonts, TakesEachGlyphByNameFromTheFirstFontThatHasIt) {
    const std::string first = Write("first.psf", Psf1({
                                                     {{0x0041}, Pattern(1)},          // A
                                                     {{0x2554}, Pattern(2)},          // ╔
                                                     {{0x25B6}, Pattern(3)},          // ▶, for ►
                                                     {{0x00E9, 0x0065}, Pattern(4)},  // é, and e drawn alike
                                                 }));
    const std::string second = Write("second.psf", Psf1({
                                                       {{0x0041}, Pattern(9)},  // an A the first font's hides
                                                       {{0x00D8}, Pattern(5)},  // Ø, which only 850 has
                                                   }));
    const MakerRun run = Make({first, second});
    ASSERT_EQ(run.status, 0) << run.output;
    struct Case {
        const char* file;
        std::uint8_t byte;
        Rows rows;
    };
    // 82h and 65h expect one pattern because a single glyph names both é and e. Byte 0 expects a
    // blank, not a box.
    const Case cases[] = {
        {"vga-font-437.f16", 0x41, Pattern(1)}, {"vga-font-850.f16", 0x41, Pattern(1)},
        {"vga-font-437.f16", 0xC9, Pattern(2)}, {"vga-font-850.f16", 0xC9, Pattern(2)},
        {"vga-font-437.f16", 0x10, Pattern(3)}, {"vga-font-437.f16", 0x82, Pattern(4)},
        {"vga-font-437.f16", 0x65, Pattern(4)}, {"vga-font-850.f16", 0x9D, Pattern(5)},
        {"vga-font-437.f16", 0x00, Rows{}},
    };
    for (const Case& c : cases) EXPECT_EQ(GlyphIn(c.file, c.byte), c.rows) << c.file << " byte " << int{c.byte};
    // 437's 9Dh is ¥, which neither font has: a box, not a blank.
    const Rows box = GlyphIn("vga-font-437.f16", 0x9D);
    EXPECT_NE(box, Rows{});
    // B is missing as well, and every missing character without a look-alike gets the same box.
    EXPECT_EQ(GlyphIn("vga-font-437.f16", 0x42), box);
    EXPECT_NE(run.output.find("Code page 437, byte 0x10: no glyph U+25BA ► in the console fonts, drawn as U+25B6 ▶"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("Code page 850, byte 0x42: no glyph U+0042 B in the console fonts, drawn as a box"),
              std::string::npos)
        << run.output;
    // A was found under its own name for both code pages, so no message may mention its byte.
    EXPECT_EQ(run.output.find("byte 0x41:"), std::string::npos) << run.output;
    // The two fonts are 2 x 4096 = 8192 bytes, and spelled out as source text they take more than
    // that.
    EXPECT_TRUE(std::filesystem::file_size(scratch.Path() / "vga_fonts.cpp") > 8192);
}

TEST_F(MakeVgaFonts, RefusesWhatItCannotUse) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* said;
    };
    // Each file fails for one reason: short.psf has a valid header for 16-row glyphs but a single
    // byte of them, and small.psf is complete apart from its height of 8.
    const Case cases[] = {
        {"text.psf", {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'}, "text.psf: not a PSF1 or PSF2 console font"},
        {"short.psf", {0x36, 0x04, 0x02, 0x10, 0x00}, "short.psf: PSF1 glyphs are cut short"},
        {"numbered.psf", Psf1({{{0x0041}, Pattern(1)}}, false), "numbered.psf: no Unicode table"},
        {"small.psf", Psf1({{{0x0041}, Pattern(1)}}, true, 8), "small.psf: 8x8 glyphs, not 8x16"},
    };
    for (const Case& c : cases) {
        const MakerRun run = Make({Write(c.name, c.bytes)});
        EXPECT_EQ(run.status, 1) << c.name << ": " << run.output;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
        // The cases share one scratch directory, so this also holds only if no earlier refusal
        // left a file behind.
        EXPECT_FALSE(std::filesystem::exists(scratch.Path() / "vga_fonts.cpp")) << c.name;
    }
    const MakerRun missing = Make({(scratch.Path() / "nowhere.psf").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("cannot read"), std::string::npos) << missing.output;
}

}  // namespace
