// Bytes the terminal screen writer sends for each kind of screen change on
// the form, using the writer directly (no terminal, no pty):
//   bench_screen_writer
// BENCH_DUMP=1 copies the bytes of each change to standard error.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/ansi/screen_writer.h"
#include "tools/support/form_screen.h"

namespace {

// Keeps a text screen in memory as character and attribute bytes, changes it step by step, and
// counts what the writer returns for each change. Measure passes one screen and one writer through
// the whole sequence, so each count depends on the steps sent before it and the order must stay.
// Some steps are sent only to set the stage, and their counts are dropped. The main function
// repeats the sequence for several sets of terminal capabilities, each with a new writer and a
// blank screen.
struct Screen {
    std::array<std::uint8_t, pc_ansi::kScreenBytes> text{};
    std::uint8_t column = 0;
    std::uint8_t row = 0;
    std::uint16_t shape = 0x2000;
    pc_ansi::PcScreen View() const { return {std::span(text), column, row, shape, PcCodePageId::k850}; }
    void Put(int x, int y, const std::string& bytes, std::uint8_t attribute) {
        // Text running past column 79 is cut off, not wrapped. The row is not checked, so callers
        // must keep it on the screen.
        for (std::size_t i = 0; i < bytes.size() && x + static_cast<int>(i) < 80; ++i) {
            // A cell takes two bytes, the character and then its attribute: column 3 of row 4
            // starts at (4 * 80 + 3) * 2 = 646, with its attribute at 647.
            const auto at = static_cast<std::size_t>((y * 80 + x) * 2) + i * 2;
            text[at] = static_cast<std::uint8_t>(bytes[i]);
            text[at + 1] = attribute;
        }
    }
    void Paint(int x, int y, int count, std::uint8_t attribute) {
        // Touches only the odd bytes, so the characters stay and a later Send differs in colour
        // alone.
        for (int i = 0; i < count; ++i) text[static_cast<std::size_t>((y * 80 + x + i) * 2 + 1)] = attribute;
    }
};

// The form's look: a double frame, a title, sixteen labels with their answers.
void DrawForm(Screen& s, char fill) {
    DrawFormScreen([&](int x, int y, const std::string& bytes, std::uint8_t attribute) {
        s.Put(x, y, bytes, attribute);
    }, fill, {0x4F, 0x5F, 0x07});
}

struct Terminal {
    const char* name;
    pc_ansi::ScreenCaps caps;
};

std::size_t Send(pc_ansi::ScreenWriter& writer, const Screen& s, const char* what) {
    const auto bytes = writer.Update(s.View());
    // Only the presence of the variable counts; its value is not looked at.
    if (std::getenv("BENCH_DUMP") != nullptr) {
        std::fprintf(stderr, "----- %s\n", what);
        std::fwrite(bytes.data(), 1, bytes.size(), stderr);
        std::fputc('\n', stderr);
    }
    return bytes.size();
}

void Measure(const Terminal& terminal) {
    pc_ansi::ScreenWriter writer(terminal.caps);
    Screen s;
    DrawForm(s, ' ');
    const auto first = Send(writer, s, "first full screen");
    // The same screen a second time gives the cost of an update with no change, the "same" column.
    const auto unchanged = Send(writer, s, "nothing changed");

    // Typing an answer of 79 letters into row 10, the cursor following.
    s.Put(0, 10, std::string(80, ' '), 0x07);
    s.shape = 0x0607;
    s.row = 10;
    s.column = 0;
    // Sent with its count dropped, so that clearing the row and moving the cursor are not charged
    // to the first typed character.
    Send(writer, s, "field opened");
    std::vector<std::size_t> typed;
    for (int column = 0; column < 79; ++column) {
        s.Put(column, 10, std::string(1, static_cast<char>('a' + column % 26)), 0x07);
        // The cursor stands one cell after the letter. The last letter goes to column 78, which
        // puts the cursor at 79, still on the row; this is why the loop stops at 79 letters.
        s.column = static_cast<std::uint8_t>(column + 1);
        typed.push_back(Send(writer, s, "typed character"));
    }
    s.shape = 0x2000;
    Send(writer, s, "field closed");

    // The highlight moves from field 1 to field 2: both labels change colour.
    s.Paint(3, 4, 30, 0x5F);
    s.Paint(3, 5, 30, 0x4F);
    const auto highlight = Send(writer, s, "highlight moved");
    s.Paint(3, 5, 30, 0x5F);
    s.Paint(3, 6, 30, 0x4F);
    const auto highlightAgain = Send(writer, s, "highlight moved again");

    // The terminal backend benchmark's steps: a short line, then one label
    // of 30 cells highlighted.
    s.Put(34, 9, "Hello world!", 0x70);
    // Sent by itself, so the next count covers only the label's change of colour.
    Send(writer, s, "short line");
    // Row 10 still holds the typed letters; only the attributes of 30 cells change here.
    s.Paint(3, 10, 30, 0x4F);
    const auto oneLabel = Send(writer, s, "one label highlighted");

    DrawForm(s, '\xB1');
    const auto repaint = Send(writer, s, "full screen repainted");
    // The screen content is the same as in the Send before, so the whole cost of the next one
    // comes from this call.
    writer.Invalidate();
    const auto redraw = Send(writer, s, "full redraw");
    // Counted directly and not through Send, so these bytes do not appear in the dump.
    const auto leave = writer.Leave().size();

    // Both results are iterators into the list of typed counts, which must not change before they
    // are printed.
    const auto [low, high] = std::minmax_element(typed.begin(), typed.end());
    std::printf("%-24s %6zu %5zu %5zu/%zu/%zu %6zu/%zu %6zu %8zu %7zu %6zu\n", terminal.name, first, unchanged,
                typed.front(), *low, *high, highlight, highlightAgain, oneLabel, repaint, redraw, leave);
}

}  // namespace

int main() {
    using pc_ansi::ScreenCaps;
    std::vector<Terminal> terminals;
    terminals.push_back({"xterm-256color", ScreenCaps::Xterm256Color()});
    // Every variant starts again from the full xterm description and departs from it in one
    // respect, so its row can be compared with the first.
    auto eight = ScreenCaps::Xterm256Color();
    eight.colours = 8;
    terminals.push_back({"8 colours", eight});
    auto mono = ScreenCaps::Xterm256Color();
    // The colour count and the two colour-setting strings go together, so that the description
    // does not offer colours it says are absent.
    mono.colours = 0;
    mono.setForeground.clear();
    mono.setBackground.clear();
    terminals.push_back({"no colours", mono});
    auto plain = ScreenCaps::Xterm256Color();
    plain.utf8 = false;
    terminals.push_back({"C locale (line drawing)", plain});
    auto noRepeat = ScreenCaps::Xterm256Color();
    noRepeat.repeatCharacter.clear();
    terminals.push_back({"no repeat (rep)", noRepeat});

    std::printf("Screen writer, 80x25, bytes per change\n\n");
    std::printf("%-24s %6s %5s %15s %9s %6s %8s %7s %6s\n", "terminal", "first", "same", "typed 1st/min/max",
                "highlight", "label", "repaint", "redraw", "leave");
    for (const auto& terminal : terminals) Measure(terminal);
    std::printf("\ntyped: one character at each column 1..79, the cursor following (the first sets the pen)\n"
                "highlight: two 30-cell labels change colour (the first move, the next one); label: one 30-cell label\n"
                "highlighted after a short line, as the terminal backend benchmark has it; repaint: 720 cells differ;\n"
                "redraw: everything after a takeover; leave: giving the terminal back\n"
                "Reference (dialog --form): ~34 bytes per typed character, ~90 per highlight move.\n");
    return 0;
}
