// A PC text screen to hand to the writer, a form-like picture on it, and the
// check that a terminal shows exactly that screen.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/ansi/screen_writer.h"
#include "platform/codepage.h"
#include "tools/support/form_screen.h"
#include "vt_model.h"

namespace ansi_test {

// Keeps an 80-column PC text screen in memory and judges whether a model terminal looks like it. A
// test alters the screen with Put, Paint or DrawForm, hands View() to the writer and feeds the
// returned bytes to the terminal. ExpectShows then works out each wanted cell through Expected and
// AnsiOf and compares it with the terminal's. Each cell is two bytes, character then attribute, so
// the cell at column, row starts at (row * 80 + column) * 2.
struct Screen {
    std::array<std::uint8_t, pc_ansi::kScreenBytes> text{};
    std::uint8_t cursorColumn = 0;
    std::uint8_t cursorRow = 0;
    std::uint16_t cursorShape = 0x2000;  // hidden
    PcCodePageId codePage = PcCodePageId::k437;

    Screen() { Fill(' ', 0x07); }
    pc_ansi::PcScreen View() const { return {std::span(text), cursorColumn, cursorRow, cursorShape, codePage}; }
    void Fill(std::uint8_t character, std::uint8_t attribute) {
        for (std::size_t i = 0; i < text.size(); i += 2) {
            text[i] = character;
            text[i + 1] = attribute;
        }
    }
    // Text running past column 79 is cut, not wrapped. The row and a negative column are not
    // checked, so the caller keeps them on the screen. Put(78, 24, "yz", 0x07) fills bytes 3996 to
    // 3999.
    void Put(int column, int row, std::string_view bytes, std::uint8_t attribute) {
        for (std::size_t i = 0; i < bytes.size() && column + static_cast<int>(i) < 80; ++i) {
            const auto at = static_cast<std::size_t>((row * 80 + column + static_cast<int>(i)) * 2);
            text[at] = static_cast<std::uint8_t>(bytes[i]);
            text[at + 1] = attribute;
        }
    }
    // Touches only the attribute bytes. Nothing is cut at column 79: a longer count runs on into
    // the next row, so callers limit it to 80 - column.
    void Paint(int column, int row, int count, std::uint8_t attribute) {
        for (int i = 0; i < count; ++i) text[static_cast<std::size_t>((row * 80 + column + i) * 2 + 1)] = attribute;
    }
    std::uint8_t Character(int column, int row) const { return text[static_cast<std::size_t>((row * 80 + column) * 2)]; }
    std::uint8_t Attribute(int column, int row) const { return text[static_cast<std::size_t>((row * 80 + column) * 2 + 1)]; }
};

// A double frame, a title and sixteen labelled fields, as the form has them.
inline void DrawForm(Screen& s, char fill = ' ') {
    DrawFormScreen([&](int column, int row, const std::string& bytes, std::uint8_t attribute) {
        s.Put(column, row, bytes, attribute);
    }, fill, {0x4F, 0x5F, 0x07});
}

// PC colours have blue in bit 0 and red in bit 2, ANSI colours the other way round, so the two
// bits swap. PC brown, 6, becomes 3, and blue, 1, becomes 4.
inline int AnsiOf(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

// What the terminal should show of one PC cell.
inline vt::Cell Expected(const Screen& s, int column, int row, int colours) {
    // The last argument is true from 16 colours on. The pen cases show the difference: 0x4F is
    // 97;41 with 16 colours but bold, 1;41, with 8.
    const auto pen = pc_ansi::PenOf(s.Attribute(column, row), colours, colours >= 16);
    vt::Cell cell;
    char32_t glyph = PcGlyphOf(s.codePage, s.Character(column, row));
    cell.glyph = glyph == 0 || glyph == 0xA0 ? U' ' : glyph;
    if (colours > 0) {
        // Only the low three bits are swapped, and brightness is added back: 12 gives 4, then 1,
        // then 9.
        cell.foreground = pen.foreground >= 8 ? AnsiOf(pen.foreground & 7) + 8 : AnsiOf(pen.foreground);
        cell.background = AnsiOf(pen.background);
    }
    cell.bold = pen.bold;
    cell.blink = pen.blink;
    cell.reverse = pen.reverse;
    cell.underline = pen.underline;
    return cell;
}

// The look matches; a blank shows only its background, reverse and underline.
inline bool Shows(const vt::Cell& got, const vt::Cell& want) {
    if (got.glyph != want.glyph || got.background != want.background || got.reverse != want.reverse ||
        got.underline != want.underline) {
        return false;
    }
    // The writer sends nothing for a blank whose foreground alone changed, so the terminal may
    // rightly hold an older foreground here.
    if (want.glyph == U' ') return true;
    return got.foreground == want.foreground && got.bold == want.bold && got.blink == want.blink;
}

// The terminal shows the screen at the origin, black around it, the cursor
// where the PC's is when it shows.
inline void ExpectShows(const vt::Terminal& t, const Screen& s, int colours, int columns, int rows,
                        const pc_ansi::ScreenWriter& writer, const std::string& context) {
    const int top = writer.OriginRow();
    const int left = writer.OriginColumn();
    const int shown = writer.ShownRows();
    // Counts wrong cells inside the picture and in the margin together. Only the first five are
    // reported, so one misplaced row doesn't flood the log.
    int faults = 0;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const auto& got = t.At(column, row);
            const bool inside = row >= top && row < top + shown && column >= left && column < left + 80;
            if (inside) {
                const auto want = Expected(s, column - left, row - top, colours);
                if (!Shows(got, want) && faults++ < 5) {
                    ADD_FAILURE() << context << ": cell " << column - left << "," << row - top << " shows U+" << std::hex
                                  << static_cast<std::uint32_t>(got.glyph) << " fg " << std::dec << got.foreground
                                  << " bg " << got.background << " bold " << got.bold << " rev " << got.reverse
                                  << " ul " << got.underline << ", wanted U+" << std::hex
                                  << static_cast<std::uint32_t>(want.glyph) << " fg " << std::dec << want.foreground
                                  << " bg " << want.background << " bold " << want.bold << " rev " << want.reverse
                                  << " ul " << want.underline;
                }
            } else if ((got.glyph != U' ' || got.background != (colours > 0 ? 0 : -1)) && faults++ < 5) {
                ADD_FAILURE() << context << ": margin cell " << column << "," << row << " is not black";
            }
        }
    }
    const auto look = pc_ansi::CursorLookOf(s.cursorShape);
    // On a terminal of 24 rows the PC's row 24 is not shown, so a cursor there has to be hidden.
    if (look != pc_ansi::CursorLook::kHidden && s.cursorRow < shown) {
        EXPECT_TRUE(t.CursorVisible()) << context;
        EXPECT_EQ(t.Column(), left + s.cursorColumn) << context;
        EXPECT_EQ(t.Row(), top + s.cursorRow) << context;
    } else {
        EXPECT_FALSE(t.CursorVisible()) << context;
    }
    EXPECT_TRUE(t.Faults().empty()) << context << ": " << (t.Faults().empty() ? "" : t.Faults().front());
}

}  // namespace ansi_test
