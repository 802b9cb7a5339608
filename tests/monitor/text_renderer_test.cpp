// The text screen's pixels: glyphs, colours, blinking, the cursor's shape,
// the monochrome looks, and the VGA fonts of both code pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/monitor/text_renderer.h"
#include "platform/monitor/vga_fonts.h"

namespace {

using pc_detail::BlinkPhase;
using pc_detail::CursorLines;
using pc_detail::kTextCellHeight;
using pc_detail::kTextCellWidth;
using pc_detail::kTextFontBytes;
using pc_detail::kTextScreenPixels;
using pc_detail::kTextScreenWidth;
using pc_detail::TextFrame;

// The first member is the cursor's phase, the second that of blinking characters.
constexpr BlinkPhase kAllShown{true, true};

// A font in which every glyph's rows differ from every other's, so that a
// wrong glyph or row shows.
std::array<std::uint8_t, kTextFontBytes> PatternFont() {
    std::array<std::uint8_t, kTextFontBytes> font{};
    for (std::size_t glyph = 0; glyph < 256; ++glyph) {
        for (std::size_t row = 0; row < kTextCellHeight; ++row) {
            // Within a row the XOR keeps all 256 glyphs apart, and within a glyph the odd factor
            // 0x3B keeps the rows apart. Glyph 41h begins 50h, 0Dh. The space is not blank in this
            // font either, so a neighbour drawn wrongly is noticed.
            font[glyph * kTextCellHeight + row] = static_cast<std::uint8_t>(glyph ^ (row * 0x3B + 0x11));
        }
    }
    return font;
}

TextFrame BlankFrame() {
    TextFrame text;
    // A cell is two bytes, the character and then its attribute: here a space in colour 7 on 0.
    for (std::size_t i = 0; i < text.cells.size(); i += 2) {
        text.cells[i] = 0x20;
        text.cells[i + 1] = 0x07;
    }
    // Bit 13 of the shape hides the cursor, so tests that do not set a shape of their own see
    // cells alone.
    text.cursorShape = 0x2000;
    return text;
}

void Put(TextFrame& text, int column, int row, std::uint8_t character, std::uint8_t attribute) {
    // Cells run row by row, 80 to a row, two bytes each: column 79 of row 24 is at (24 * 80 + 79)
    // * 2 = 3998. There is no range check, so callers stay within 80x25.
    const auto at = static_cast<std::size_t>((row * 80 + column) * 2);
    text.cells[at] = character;
    text.cells[at + 1] = attribute;
}

std::vector<std::uint8_t> Render(const TextFrame& text, pc_detail::TextFont font, BlinkPhase phase) {
    // 0xEE is no text colour, those being 0 to 15, so a pixel the renderer leaves out shows up as
    // a mismatch.
    std::vector<std::uint8_t> pixels(kTextScreenPixels, 0xEE);
    pc_detail::RenderText(text, font, phase, std::span<std::uint8_t, kTextScreenPixels>(pixels));
    return pixels;
}

std::uint8_t PixelOf(const std::vector<std::uint8_t>& pixels, int column, int row, std::size_t x, std::size_t y) {
    return pixels[(static_cast<std::size_t>(row) * kTextCellHeight + y) * kTextScreenWidth +
                  static_cast<std::size_t>(column) * kTextCellWidth + x];
}

// The cell as it should be drawn: the glyph's set bits in fg, the rest in bg.
void ExpectCell(const std::vector<std::uint8_t>& pixels, int column, int row, pc_detail::TextFont font,
                std::uint8_t character, std::uint8_t fg, std::uint8_t bg) {
    for (std::size_t y = 0; y < kTextCellHeight; ++y) {
        const std::uint8_t bits = font[character * kTextCellHeight + y];
        for (std::size_t x = 0; x < kTextCellWidth; ++x) {
            // Bit 7 is the leftmost pixel, hence the shift by 7 - x.
            const std::uint8_t expected = (bits >> (7 - x) & 1) != 0 ? fg : bg;
            // ASSERT leaves only this helper: a bad cell is reported once, not for each of its
            // pixels, and the calling test goes on with its next cell.
            ASSERT_EQ(PixelOf(pixels, column, row, x, y), expected) << "pixel " << x << "," << y;
        }
    }
}

TEST(TextRenderer, DrawsEachCellsGlyphInItsColours) {
    const auto font = PatternFont();
    struct Case {
        int column, row;
        std::uint8_t character, attribute, fg, bg;
    };
    // The low four bits are the foreground and bits 4 to 6 the background: 4Fh is 15 on 4. No
    // attribute here has bit 7 set, so the blink setting does not matter. The cells include the
    // screen's first and last.
    const Case cases[] = {
        {0, 0, 0x41, 0x07, 7, 0},     {79, 24, 0xDB, 0x4F, 15, 4}, {3, 2, 0x00, 0x1E, 14, 1},
        {40, 12, 0xFF, 0x70, 0, 7},   {1, 0, 0x15, 0x2A, 10, 2},   {78, 24, 0x82, 0x06, 6, 0},
    };
    for (const Case& c : cases) {
        TextFrame text = BlankFrame();
        Put(text, c.column, c.row, c.character, c.attribute);
        const auto pixels = Render(text, font, kAllShown);
        SCOPED_TRACE(testing::Message() << "cell " << c.column << "," << c.row);
        ExpectCell(pixels, c.column, c.row, font, c.character, c.fg, c.bg);
        // Its neighbours are untouched by it.
        const int beside = c.column == 0 ? 1 : c.column - 1;
        ExpectCell(pixels, beside, c.row, font, 0x20, 7, 0);
    }
}

TEST(TextRenderer, BitSevenBlinksOrBrightensTheBackground) {
    const auto font = PatternFont();
    struct Case {
        std::uint8_t attribute;
        bool blink;            // the adapter's setting
        bool charactersShown;  // the phase
        std::uint8_t fg, bg;   // as drawn; fg == bg: the glyph is not seen
    };
    // 9Eh has foreground 14, background bits 1 and bit 7 set. With blinking on, the background
    // stays 1 and the glyph takes that colour too while characters are hidden. With it off, bit 7
    // adds 8 to the background, giving 9, and the phase changes nothing. 1Eh lacks the bit and
    // never blinks.
    const Case cases[] = {
        {0x9E, true, true, 14, 1},   {0x9E, true, false, 1, 1},     {0x9E, false, true, 14, 9},
        {0x9E, false, false, 14, 9}, {0x1E, true, false, 14, 1},    {0xC7, false, true, 7, 12},
        {0xC7, true, true, 7, 4},    {0xF0, false, false, 0, 15},   {0x80, true, true, 0, 0},
    };
    for (const Case& c : cases) {
        TextFrame text = BlankFrame();
        text.blink = c.blink;
        Put(text, 10, 5, 0x41, c.attribute);
        const auto pixels = Render(text, font, {true, c.charactersShown});
        SCOPED_TRACE(testing::Message() << "attribute " << int{c.attribute} << " blink " << c.blink << " shown "
                                        << c.charactersShown);
        ExpectCell(pixels, 10, 5, font, 0x41, c.fg, c.bg);
    }
}

TEST(TextRenderer, CursorShapesAsTheVgaBiosDrawsThem) {
    struct Case {
        std::uint16_t shape;
        std::optional<CursorLines> lines;
    };
    const Case cases[] = {
        {0x0607, CursorLines{13, 14}}, {0x0D0E, CursorLines{13, 14}}, {0x0009, CursorLines{0, 9}},
        {0x000F, CursorLines{0, 15}},  {0x0007, CursorLines{0, 15}},  {0x0000, std::nullopt},
        {0x0E0F, CursorLines{14, 15}}, {0x0A1F, CursorLines{10, 15}}, {0x0303, CursorLines{6, 7}},
        {0x0101, CursorLines{2, 3}},
        {0x2607, std::nullopt},        {0x200F, std::nullopt},        {0x0706, std::nullopt},
        {0x0F0E, std::nullopt},        {0x1011, std::nullopt},        {0x1F1F, std::nullopt},
    };
    // No cursor has to come back as an empty optional: a pair of lines that covers nothing would
    // not compare equal.
    for (const Case& c : cases) EXPECT_EQ(pc_detail::CursorLinesOf(c.shape), c.lines) << "shape " << c.shape;
}

TEST(TextRenderer, CursorCoversItsLinesInTheCharactersColour) {
    const auto font = PatternFont();
    struct Case {
        std::uint16_t shape;
        bool cursorShown;
        unsigned first, last;  // lines drawn in the cursor's colour; first > last: none
    };
    // The pair 1, 0 matches no line, since y cannot be at least 1 and at most 0. It stands for a
    // cursor hidden by its phase in one case and by bit 13 of its shape in the other.
    const Case cases[] = {
        {0x0607, true, 13, 14}, {0x0009, true, 0, 9}, {0x0607, false, 1, 0}, {0x2607, true, 1, 0}, {0x000F, true, 0, 15},
    };
    for (const Case& c : cases) {
        TextFrame text = BlankFrame();
        Put(text, 20, 7, 0x41, 0x1C);
        text.cursorColumn = 20;
        text.cursorRow = 7;
        text.cursorShape = c.shape;
        const auto pixels = Render(text, font, {c.cursorShown, true});
        for (std::size_t y = 0; y < kTextCellHeight; ++y) {
            const bool covered = y >= c.first && y <= c.last;
            const std::uint8_t bits = font[0x41 * kTextCellHeight + y];
            for (std::size_t x = 0; x < kTextCellWidth; ++x) {
                // 1Ch is colour 12 on 1. Covered lines are solid 12, with the glyph's gaps filled
                // as well, and the other lines keep the glyph as it was.
                const std::uint8_t expected = covered || (bits >> (7 - x) & 1) != 0 ? 12 : 1;
                ASSERT_EQ(PixelOf(pixels, 20, 7, x, y), expected) << "shape " << c.shape << " pixel " << x << "," << y;
            }
        }
    }
}

TEST(TextRenderer, CursorOutsideTheScreenDrawsNothing) {
    const auto font = PatternFont();
    const TextFrame blank = BlankFrame();
    const auto expected = Render(blank, font, kAllShown);
    // Column 80 of row 0 would be column 0 of row 1 if the position were only turned into a cell
    // number, so the column needs a check of its own. Row 25 lies past the last cell, and 255 is
    // the largest value the fields hold.
    for (const auto& [column, row] : {std::pair{80, 0}, std::pair{0, 25}, std::pair{255, 255}}) {
        TextFrame text = blank;
        // This shape covers the full cell, so a cursor drawn anywhere on the screen would change
        // pixels.
        text.cursorShape = 0x000F;
        text.cursorColumn = static_cast<std::uint8_t>(column);
        text.cursorRow = static_cast<std::uint8_t>(row);
        EXPECT_EQ(Render(text, font, kAllShown), expected) << column << "," << row;
    }
}

TEST(TextRenderer, RowsChangedByABlinkAloneRedrawnGiveTheWholeScreen) {
    const auto font = PatternFont();
    struct Case {
        std::uint16_t shape;
        int cursorRow;
        bool blink;
    };
    // The cases are a cursor in a row without blinking characters, a hidden cursor, a cursor with
    // blinking switched off, and a cursor in row 22, which also holds a blinking character.
    const Case cases[] = {{0x0607, 4, true}, {0x2607, 4, true}, {0x0009, 24, false}, {0x0607, 22, true}};
    const BlinkPhase phases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const Case& c : cases) {
        TextFrame text = BlankFrame();
        text.blink = c.blink;
        text.cursorShape = c.shape;
        text.cursorColumn = 7;
        text.cursorRow = static_cast<std::uint8_t>(c.cursorRow);
        Put(text, 7, 4, 0x41, 0x1E);
        Put(text, 30, 10, 0x42, 0x9E);  // blinking
        Put(text, 0, 22, 0x43, 0xC7);   // blinking
        for (const BlinkPhase& from : phases) {
            for (const BlinkPhase& to : phases) {
                auto pixels = Render(text, font, from);
                // Both phases run through all four values, equal pairs included. The screen drawn
                // in the old phase, with only the flagged rows redrawn in the new one, must equal
                // a full drawing, so a row missing from the flags fails the comparison.
                const auto rows = pc_detail::RowsChangedByBlink(text, from, to);
                for (std::size_t row = 0; row < rows.size(); ++row) {
                    if (rows[row]) {
                        // The range includes both ends, so giving the row twice draws that row
                        // alone.
                        pc_detail::RenderText(text, font, to, std::span<std::uint8_t, kTextScreenPixels>(pixels), row,
                                              row);
                    }
                }
                ASSERT_EQ(pixels, Render(text, font, to))
                    << "shape " << c.shape << " from " << from.cursorShown << from.charactersShown << " to "
                    << to.cursorShown << to.charactersShown;
                const auto flagged = std::count(rows.begin(), rows.end(), true);
                // Flagging every row would pass the comparison above, so the number is bounded
                // too: at most the cursor's row and the two rows with blinking characters, 10 and
                // 22.
                EXPECT_LE(flagged, 3);
            }
        }
    }
}

TEST(TextRenderer, ARangeOfRowsLeavesTheOthersAlone) {
    const auto font = PatternFont();
    TextFrame text = BlankFrame();
    text.cursorShape = 0x000F;
    text.cursorRow = 2;  // outside the rows drawn: its cell stays as it was
    std::vector<std::uint8_t> pixels(kTextScreenPixels, 0xEE);
    pc_detail::RenderText(text, font, kAllShown, std::span<std::uint8_t, kTextScreenPixels>(pixels), 3, 5);
    const auto whole = Render(text, font, kAllShown);
    for (std::size_t y = 0; y < 400; ++y) {
        const bool drawn = y >= 3 * kTextCellHeight && y < 6 * kTextCellHeight;
        for (std::size_t x = 0; x < kTextScreenWidth; ++x) {
            const std::size_t at = y * kTextScreenWidth + x;
            ASSERT_EQ(pixels[at], drawn ? whole[at] : 0xEE) << x << "," << y;
        }
    }
}

TEST(TextRenderer, MonochromeShowsTheAdaptersLooks) {
    const auto font = PatternFont();
    struct Case {
        std::uint8_t attribute;
        std::uint8_t fg, bg;
        bool underlined;
    };
    // Colours become looks: bit 3 makes the foreground 15 instead of 7, and low three bits of 1
    // underline, as in 01h, 09h and 21h. Backgrounds are dropped, so 1Eh and 4Ch are both 15 on 0,
    // except that 70h is shown reversed. 00h shows nothing.
    const Case cases[] = {
        {0x07, 7, 0, false}, {0x0F, 15, 0, false}, {0x01, 7, 0, true},  {0x09, 15, 0, true}, {0x70, 0, 7, false},
        {0x00, 0, 0, false}, {0x1E, 15, 0, false}, {0x4C, 15, 0, false}, {0x21, 7, 0, true},
    };
    for (const Case& c : cases) {
        TextFrame text = BlankFrame();
        text.monochrome = true;
        Put(text, 5, 5, 0x41, c.attribute);
        const auto pixels = Render(text, font, kAllShown);
        SCOPED_TRACE(testing::Message() << "attribute " << int{c.attribute});
        for (std::size_t y = 0; y < kTextCellHeight; ++y) {
            const std::uint8_t bits = c.underlined && y == 14 ? 0xFF : font[0x41 * kTextCellHeight + y];
            for (std::size_t x = 0; x < kTextCellWidth; ++x) {
                ASSERT_EQ(PixelOf(pixels, 5, 5, x, y), (bits >> (7 - x) & 1) != 0 ? c.fg : c.bg) << x << "," << y;
            }
        }
    }
}

TEST(TextRenderer, BlinkPhasesFollowTheFrameCount) {
    struct Case {
        std::uint64_t frame;
        BlinkPhase phase;
    };
    // The cursor changes every 8 frames and the characters every 16, both starting shown, so the
    // pattern repeats after 32. Frame 24 is the fourth stretch of 8 and the second of 16: both
    // hidden. The last number is a multiple of 32 plus 8, far beyond 32 bits, and must answer as
    // frame 8 does.
    const Case cases[] = {
        {0, {true, true}},   {7, {true, true}},    {8, {false, true}},  {15, {false, true}},
        {16, {true, false}}, {24, {false, false}}, {31, {false, false}}, {32, {true, true}},
        {70086ULL * 1000 * 3600 + 8, {false, true}},
    };
    for (const Case& c : cases) EXPECT_EQ(pc_detail::BlinkPhaseOfFrame(c.frame), c.phase) << "frame " << c.frame;
}

TEST(TextRenderer, PhaseCountsOnlyWhereTheScreenUsesIt) {
    struct Case {
        std::uint16_t shape;
        std::uint8_t attribute;
        bool blink;
        BlinkPhase given, shown;
    };
    // A part of the phase that the screen does not use comes back as shown, so phases that draw
    // the same picture compare equal. 2000h hides the cursor, which frees the first part. The
    // second counts only when an attribute has bit 7 set and blinking is on: 87h with it off is
    // merely a bright background.
    const Case cases[] = {
        {0x2000, 0x07, true, {false, false}, {true, true}},  {0x0607, 0x07, true, {false, false}, {false, true}},
        {0x2000, 0x87, true, {false, false}, {true, false}}, {0x2000, 0x87, false, {false, false}, {true, true}},
        {0x0607, 0x87, true, {false, false}, {false, false}},
    };
    for (const Case& c : cases) {
        TextFrame text = BlankFrame();
        text.cursorShape = c.shape;
        text.blink = c.blink;
        // The last cell of the screen is used, so a search for blinking characters that stops
        // early is caught.
        Put(text, 79, 24, 0x41, c.attribute);
        EXPECT_EQ(pc_detail::PhaseShownBy(text, c.given), c.shown) << "shape " << c.shape << " attr " << int{c.attribute};
    }
}

TEST(TextRenderer, ColoursAreTheVgasDefaultsAsRgba) {
    // Colour 6 is the VGA's brown: its green is 55h, not the AAh that would make it a dark yellow.
    EXPECT_EQ(pc_detail::TextColourRgb(6), (pc_detail::Rgb{0xAA, 0x55, 0x00}));
    EXPECT_EQ(pc_detail::TextColourRgb(8), (pc_detail::Rgb{0x55, 0x55, 0x55}));
    const std::array<std::uint8_t, 3> colours = {0, 6, 15};
    std::array<std::uint8_t, 12> rgba{};
    ASSERT_TRUE(pc_detail::TextColoursToRgba(colours, rgba));
    // Each colour number becomes four bytes, red, green, blue and an alpha of 255, so three
    // colours need exactly 12.
    EXPECT_EQ(rgba, (std::array<std::uint8_t, 12>{0, 0, 0, 255, 0xAA, 0x55, 0, 255, 255, 255, 255, 255}));
    std::array<std::uint8_t, 11> tooShort{};
    EXPECT_FALSE(pc_detail::TextColoursToRgba(colours, tooShort));
    // With one byte too few the call is refused before anything is written, even for the colours
    // that would have fitted.
    EXPECT_EQ(tooShort, (std::array<std::uint8_t, 11>{}));
}

std::array<std::uint8_t, kTextCellHeight> GlyphOf(PcCodePageId codePage, std::uint8_t byte) {
    const auto font = pc_detail::VgaFont(codePage);
    std::array<std::uint8_t, kTextCellHeight> rows{};
    // A font has 16 bytes for each character byte, in order, so 41h starts at 1040. The rows are
    // copied into an array so that == compares the drawings themselves.
    std::copy_n(font.begin() + byte * kTextCellHeight, kTextCellHeight, rows.begin());
    return rows;
}

TEST(VgaFonts, CodePagesShareAndDifferWhereTheirTablesDo) {
    constexpr auto k437 = PcCodePageId::k437;
    constexpr auto k850 = PcCodePageId::k850;
    struct Case {
        PcCodePageId page;
        std::uint8_t byte;
        PcCodePageId otherPage;
        std::uint8_t otherByte;
        bool same;
    };
    // Equal glyphs at different bytes, such as 15h and F5h for §, show that a drawing follows the
    // character and not its byte. The unequal pairs include the same byte with different
    // characters in the two pages, and similar characters within one page, which would be equal if
    // one had been drawn as the other.
    const Case cases[] = {
        {k437, 0xC9, k850, 0xC9, true},   // ╔ in both
        {k437, 0x82, k850, 0x82, true},   // é
        {k437, 0x15, k850, 0x15, true},   // § of the control range
        {k437, 0x15, k850, 0xF5, true},   // 850's own §
        {k437, 0x9B, k850, 0xBD, true},   // ¢
        {k437, 0x9D, k850, 0xBE, true},   // ¥
        {k437, 0xB5, k850, 0xB5, false},  // ╡, Á
        {k437, 0xE0, k850, 0xE0, false},  // α, Ó
        {k437, 0x9B, k850, 0x9B, false},  // ¢, ø
        {k437, 0x82, k437, 0x65, false},  // é is not e
        {k437, 0x10, k437, 0x11, false},  // ► and ◄
        {k437, 0xC9, k437, 0xDA, false},  // ╔ is not ┌
        {k850, 0xCD, k850, 0xC4, false},  // ═ is not ─
        {k437, 0xB5, k437, 0xB4, false},  // ╡ is not ┤
        {k850, 0x9B, k850, 0x6F, false},  // ø is not o
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GlyphOf(c.page, c.byte) == GlyphOf(c.otherPage, c.otherByte), c.same)
            << static_cast<int>(c.page) << " " << int{c.byte} << " beside " << static_cast<int>(c.otherPage) << " "
            << int{c.otherByte};
    }
}

TEST(VgaFonts, EveryByteBesideTheBlanksHasAGlyph) {
    for (const auto page : {PcCodePageId::k437, PcCodePageId::k850}) {
        EXPECT_EQ(GlyphOf(page, 0x00), (std::array<std::uint8_t, kTextCellHeight>{})) << "byte 0";
        EXPECT_EQ(GlyphOf(page, 0x20), (std::array<std::uint8_t, kTextCellHeight>{})) << "space";
        for (int byte = 1; byte < 256; ++byte) {
            // Space was checked above. FFh is the no-break space in both code pages, so it may be
            // blank and is left out.
            if (byte == 0x20 || byte == 0xFF) continue;
            const auto rows = GlyphOf(page, static_cast<std::uint8_t>(byte));
            EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](std::uint8_t r) { return r != 0; }))
                << static_cast<int>(page) << " byte " << byte;
        }
        // The full block fills its cell; box drawing reaches the cell's edges
        // so that lines join.
        EXPECT_EQ(GlyphOf(page, 0xDB), (std::array<std::uint8_t, kTextCellHeight>{
                                           0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                           0xFF, 0xFF, 0xFF, 0xFF}));
        const auto corner = GlyphOf(page, 0xC9);  // ╔: open above and to the left
        EXPECT_EQ(corner[0], 0);
        EXPECT_NE(corner[15], 0);
        // Bit 0 is the cell's right edge and bit 7 its left: the corner has to reach the right
        // edge in some row and must not touch the left one in any.
        EXPECT_TRUE(std::any_of(corner.begin(), corner.end(), [](std::uint8_t r) { return (r & 0x01) != 0; }));
        EXPECT_TRUE(std::none_of(corner.begin(), corner.end(), [](std::uint8_t r) { return (r & 0x80) != 0; }));
        const auto line = GlyphOf(page, 0xC4);  // ─ from edge to edge
        // A row of FFh sets all eight pixels, so neighbouring ─ cells join without a gap.
        EXPECT_TRUE(std::any_of(line.begin(), line.end(), [](std::uint8_t r) { return r == 0xFF; }));
    }
}

}  // namespace
