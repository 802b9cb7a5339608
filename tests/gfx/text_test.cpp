// Bitmap font text: the character table and the cells of a line of text.
#include "gfx/font.h"
#include "gfx_fixture.h"

namespace {

constexpr int kW = 3;
constexpr int kH = 2;

class GfxText : public GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        GfxEnterGraphics();
        block_.fill(0xEE);
        GfxSetBuffer(block_.data());
        // Glyph k: every byte k + 1 except its top-left byte, which is transparent.
        glyphs_.resize(75 * kW * kH);
        for (int k = 0; k < 75; ++k) {
            for (int i = 0; i < kW * kH; ++i) glyphs_[k * kW * kH + i] = static_cast<std::uint8_t>(i == 0 ? 0 : k + 1);
        }
        font_.glyphWidth = kW;
        font_.glyphHeight = kH;
        font_.glyphCount = 75;
        font_.glyphData = glyphs_.data();
    }

    // The glyph drawn in the cell at (x, y), or -1 when the cell is as it was.
    int GlyphAt(int x, int y) const {
        if (block_[y * 320 + x] != 0xEE) return -2;  // a transparent byte was written
        const auto pixel = block_[y * 320 + x + 1];
        return pixel == 0xEE ? -1 : pixel - 1;
    }

    std::array<std::uint8_t, 64000> block_{};
    std::vector<std::uint8_t> glyphs_;
    FontRecord font_{};
};

// Each code drawn on its own shows the glyph of the character table or
// leaves its cell as it was.
TEST_F(GfxText, TheCharacterTable) {
    struct Case {
        unsigned char character;
        int glyph;
    };
    for (const Case& c : {Case{'A', 0}, Case{'Z', 25}, Case{'a', 26}, Case{'z', 51}, Case{'0', 52}, Case{'9', 61},
                          Case{'.', 62}, Case{';', 63}, Case{':', 64}, Case{'!', 65}, Case{'?', 66}, Case{'=', 67},
                          Case{'-', 68}, Case{'>', 69}, Case{'<', 70}, Case{'(', 71}, Case{')', 72}, Case{',', 73},
                          Case{' ', 74}}) {
        EXPECT_EQ(GfxGlyphIndexOf(static_cast<char>(c.character)), c.glyph) << c.character;
    }
    int withGlyph = 0;
    for (int code = 1; code < 256; ++code) {
        const std::array<char, 2> text{static_cast<char>(code), '\0'};
        block_.fill(0xEE);
        GfxDrawText(10, 20, text.data(), &font_);
        const auto glyph = GfxGlyphIndexOf(text[0]);
        EXPECT_EQ(GlyphAt(10, 20), glyph ? int{*glyph} : -1) << "code " << code;
        if (glyph) ++withGlyph;
    }
    EXPECT_EQ(withGlyph, 75);
    for (int code : {10, 31, 34, 35, 39, 42, 43, 47, 64, 91, 96, 123, 255}) {
        EXPECT_FALSE(GfxGlyphIndexOf(static_cast<char>(code))) << code;
    }
}

TEST_F(GfxText, EachCharacterHasItsOwnCell) {
    struct Case {
        const char* text;
        std::vector<int> cells;  // the glyph of each cell, -1 for a cell left as it was
    };
    const std::vector<Case> cases{
        {"", {-1}},
        {"Hi!", {7, 34, 65, -1}},
        {"a#b", {26, -1, 27, -1}},
        {"A\nz", {0, -1, 51, -1}},
        {"Aa ", {0, 26, 74, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        block_.fill(0xEE);
        GfxDrawText(10, 20, c.text, &font_);
        for (std::size_t i = 0; i < c.cells.size(); ++i) {
            EXPECT_EQ(GlyphAt(10 + static_cast<int>(i) * kW, 20), c.cells[i]) << "cell " << i;
        }
        EXPECT_EQ(PointsNot(block_.data(), 0xEE).size(), static_cast<std::size_t>(std::count_if(
                                                              c.cells.begin(), c.cells.end(), [](int g) { return g >= 0; })) *
                                                              (kW * kH - 1));
    }
}

TEST_F(GfxText, TextOffThePictureAndShortFontsDrawOnlyWhatIsThere) {
    GfxDrawText(318, 198, "AAAA", &font_);  // clipped like any image
    EXPECT_EQ(block_[198 * 320 + 319], 1);
    EXPECT_EQ(block_[199 * 320 + 318], 1);
    GfxDrawText(-4, -1, "BC", &font_);
    EXPECT_EQ(block_[0 * 320 + 1], 3);  // the C's lower row, from column -1
    font_.glyphCount = 26;
    block_.fill(0xEE);
    GfxDrawText(0, 0, "Aa", &font_);
    EXPECT_EQ(GlyphAt(0, 0), 0);
    EXPECT_EQ(GlyphAt(3, 0), -1);  // glyph 26 is not in this font
}

}  // namespace

// A glyph wider or taller than a 16-bit size can say (the block of a font
// of one glyph may be 65,535 bytes of one row) is drawn as far as the
// picture reaches, its rows read at their true width.
TEST_F(GfxText, GlyphsPastSixteenBitSidesDrawWhatThePictureShows) {
    struct Case {
        std::uint16_t w, h;
        std::int16_t x, y;
    };
    for (const Case& c : {Case{40'000, 1, 0, 0}, Case{40'000, 1, -32'000, 7}, Case{1, 40'000, 5, -100},
                          Case{32'768, 2, -3, 198}}) {
        std::vector<std::uint8_t> glyph(std::size_t{c.w} * c.h);
        for (std::size_t i = 0; i < glyph.size(); ++i) glyph[i] = static_cast<std::uint8_t>(i % 7 == 0 ? 0 : i % 251 + 1);
        FontRecord font;
        font.glyphWidth = c.w;
        font.glyphHeight = c.h;
        font.glyphCount = 1;
        font.glyphData = glyph.data();
        block_.fill(0xEE);
        GfxDrawText(c.x, c.y, "A", &font);
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                const int gx = x - c.x, gy = y - c.y;
                std::uint8_t expected = 0xEE;
                if (gx >= 0 && gx < c.w && gy >= 0 && gy < c.h && glyph[std::size_t(gy) * c.w + std::size_t(gx)] != 0) {
                    expected = glyph[std::size_t(gy) * c.w + std::size_t(gx)];
                }
                ASSERT_EQ(block_[y * 320 + x], expected) << c.w << " x " << c.h << " at " << x << "," << y;
            }
        }
    }
}
