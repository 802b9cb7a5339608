// Makes the VGA's 8x16 fonts of code pages 437 and 850 from Linux console
// fonts, at build time: each byte's glyph (as the code page table names it)
// from the first font that has it, else from a look-alike, else a box. Writes
// a C++ source holding both and one 4096-byte file for each, and names every
// glyph that was not found as itself.
//
//   make_vga_fonts <source.cpp> <directory> <console font>...
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/monitor/text_renderer.h"
#include "tools/console_font.h"

namespace {

using pc_detail::kTextCellHeight;
using pc_detail::kTextCellWidth;
using pc_detail::kTextFontBytes;
using FontBytes = std::array<std::uint8_t, kTextFontBytes>;

// Glyphs drawn alike, for those the console fonts lack.
struct LookAlike {
    char32_t glyph;
    char32_t alike;
};
// Several entries for one glyph are tried in table order: 0x25BA is looked for as 0x25B6 in all
// the fonts, and only then as 0x25B8.
constexpr LookAlike kLookAlikes[] = {
    {0x25BA, 0x25B6}, {0x25BA, 0x25B8}, {0x25C4, 0x25C0}, {0x25C4, 0x25C2}, {0x00A0, 0x0020},
    {0x2302, 0x0394}, {0x2219, 0x00B7}, {0x2022, 0x00B7}, {0x221F, 0x2514}, {0x20A7, 0x0050},
};

// An empty box with a dot, which no code page glyph looks like.
constexpr std::array<std::uint8_t, kTextCellHeight> kNoGlyph = {0x00, 0x00, 0x7E, 0x42, 0x42, 0x42, 0x42, 0x5A,
                                                               0x5A, 0x42, 0x42, 0x42, 0x42, 0x7E, 0x00, 0x00};

struct Source {
    std::string path;
    ConsoleFont font;
};

// Nothing is returned when the file cannot be opened or read; an empty file gives an empty vector,
// which is left to the parser to judge.
std::optional<std::vector<std::uint8_t>> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// Gives the code point in hex and then the character itself, so a message can be understood even
// where the terminal cannot show the glyph.
std::string Named(char32_t glyph) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(glyph));
    std::string utf8;
    PcAppendUtf8(utf8, glyph);
    return std::string(name) + " " + utf8;
}

// The glyph's 16 rows from the first font that has it.
std::optional<std::array<std::uint8_t, kTextCellHeight>> Find(const std::vector<Source>& sources, char32_t glyph) {
    for (const Source& source : sources) {
        const auto index = ConsoleGlyphFor(source.font, glyph);
        // An index past the font's last glyph counts as not found, so the search goes on to the
        // next font.
        if (!index || *index >= source.font.glyphCount) continue;
        std::array<std::uint8_t, kTextCellHeight> rows{};
        // The fixed 8x16 loop relies on main having turned away fonts of any other size.
        for (unsigned y = 0; y < kTextCellHeight; ++y) {
            for (unsigned x = 0; x < kTextCellWidth; ++x) {
                // The leftmost pixel is the highest bit: a row with only x = 0 and x = 7 set
                // becomes 0x81.
                if (ConsolePixelSet(source.font, *index, x, y)) rows[y] |= static_cast<std::uint8_t>(0x80 >> x);
            }
        }
        return rows;
    }
    return std::nullopt;
}

// Looks for the glyph itself in all the fonts before any look-alike, so an exact match in the last
// font beats a look-alike in the first. The count in lacking is added to, not reset, and grows
// only for boxes, not for look-alikes.
FontBytes MakeFont(const std::vector<Source>& sources, PcCodePageId codePage, int& lacking) {
    FontBytes font{};
    // Byte 0 is skipped and keeps the zeros the font starts with, a blank cell.
    for (unsigned byte = 1; byte < 256; ++byte) {
        const char32_t glyph = PcGlyphOf(codePage, static_cast<std::uint8_t>(byte));
        auto rows = Find(sources, glyph);
        if (!rows) {
            for (const LookAlike& alike : kLookAlikes) {
                if (alike.glyph != glyph) continue;
                rows = Find(sources, alike.alike);
                if (rows) {
                    std::printf("Code page %d, byte 0x%02X: no glyph %s in the console fonts, drawn as %s\n",
                                static_cast<int>(codePage), byte, Named(glyph).c_str(), Named(alike.alike).c_str());
                    break;
                }
            }
        }
        if (!rows) {
            std::printf("Code page %d, byte 0x%02X: no glyph %s in the console fonts, drawn as a box\n",
                        static_cast<int>(codePage), byte, Named(glyph).c_str());
            rows = kNoGlyph;
            ++lacking;
        }
        // Glyphs lie one after another in byte order, 16 rows each, so byte 0x41 starts at 65 * 16
        // = 1040.
        std::copy(rows->begin(), rows->end(), font.begin() + byte * kTextCellHeight);
    }
    return font;
}

bool WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing before the test flushes the buffered bytes, so a write that fails only at that point
    // is still reported.
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_vga_fonts: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// Writes 16 bytes to a line, so each line of the generated array is one glyph. The comma after the
// last byte is allowed in an initialiser.
std::string ArrayOf(const char* name, const FontBytes& font) {
    std::string text = std::string("constexpr std::array<std::uint8_t, ") + std::to_string(font.size()) + "> " + name +
                       " = {\n";
    for (std::size_t i = 0; i < font.size(); ++i) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02X,", font[i]);
        text += (i % kTextCellHeight == 0 ? "    " : " ") + std::string(byte);
        if (i % kTextCellHeight == kTextCellHeight - 1) text += "\n";
    }
    return text + "};\n";
}

}  // namespace

// Exit status 2 means wrong usage, 1 a font that cannot be used or a file that cannot be written.
// All the fonts are loaded and checked before any output is written, so one bad font stops the run
// with the old outputs untouched.
int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: make_vga_fonts <source.cpp> <directory> <console font>...\n");
        return 2;
    }
    std::vector<Source> sources;
    for (int i = 3; i < argc; ++i) {
        const auto bytes = ReadAll(argv[i]);
        if (!bytes) {
            std::fprintf(stderr, "make_vga_fonts: cannot read %s\n", argv[i]);
            return 1;
        }
        ConsoleFontLoad load = ParseConsoleFont(*bytes);
        if (!load.error.empty()) {
            std::fprintf(stderr, "make_vga_fonts: %s: %s\n", argv[i], load.error.c_str());
            return 1;
        }
        if (load.font.glyphOf.empty()) {
            // Without one, glyphs would be taken by number, as if in the
            // font's own code page, whichever that is.
            std::fprintf(stderr, "make_vga_fonts: %s: no Unicode table\n", argv[i]);
            return 1;
        }
        if (load.font.width != kTextCellWidth || load.font.height != kTextCellHeight) {
            std::fprintf(stderr, "make_vga_fonts: %s: %ux%u glyphs, not 8x16\n", argv[i], load.font.width,
                         load.font.height);
            return 1;
        }
        // Command-line order is the order of preference, since Find takes the first font that has
        // the glyph. The font is moved out of load, so checks on it belong above this line.
        sources.push_back({argv[i], std::move(load.font)});
    }
    int lacking = 0;
    const FontBytes font437 = MakeFont(sources, PcCodePageId::k437, lacking);
    const FontBytes font850 = MakeFont(sources, PcCodePageId::k850, lacking);
    const std::string directory = argv[2];
    // The font's bytes go into a string unchanged, zeros included, so that WriteAll can serve both
    // the raw files and the source text.
    const auto asText = [](const FontBytes& font) { return std::string(font.begin(), font.end()); };
    std::string source =
        "// Made at build time by make_vga_fonts from Linux console fonts.\n"
        "#include \"platform/monitor/vga_fonts.h\"\n\n#include <array>\n\nnamespace pc_detail {\nnamespace {\n\n";
    source += ArrayOf("kFont437", font437) + "\n" + ArrayOf("kFont850", font850);
    source +=
        "\n}  // namespace\n\nTextFont VgaFont(PcCodePageId codePage) {\n"
        "    return codePage == PcCodePageId::k437 ? TextFont(kFont437) : TextFont(kFont850);\n}\n\n"
        "}  // namespace pc_detail\n";
    // The first failure skips the remaining writes, but files already written stay. The C++ source
    // comes last, so it is written only when both font files are.
    if (!WriteAll(directory + "/vga-font-437.f16", asText(font437)) ||
        !WriteAll(directory + "/vga-font-850.f16", asText(font850)) || !WriteAll(argv[1], source)) {
        return 1;
    }
    // Boxes do not fail the run; they are only reported. A glyph missing from both code pages
    // counts twice, as both calls of MakeFont add to the same number.
    if (lacking > 0) std::printf("%d glyphs drawn as a box\n", lacking);
    return 0;
}
