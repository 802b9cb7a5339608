// The terminal backend's output byte for byte, on a pseudo-terminal: what
// each step sends, split by markers that the program writes to its terminal
// between the steps.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/ansi/screen_caps.h"
#include "platform/pc_services.h"
#include "platform/terminal/backend.h"
#include "platform/pc.h"
#include "tools/support/pty_child.h"

namespace {

void Mark(int step) {
    static const int tty = ::open("/dev/tty", O_WRONLY);
    const auto text = "<<" + std::to_string(step) + ">>";
    if (::write(tty, text.data(), text.size()) < 0) ::_exit(3);
}

// Runs the steps in a child on a fresh 80x25 pty; returns what the terminal
// received during each step. What is typed reaches the terminal once the
// second step has ended, piece by piece.
std::vector<std::string> RunOnPty(const std::vector<std::function<void()>>& steps,
                                  const std::vector<std::string>& typed = {}, const char* type = "xterm-256color") {
    auto child = pty_test::StartOnPty(
        pty_test::PtySize(80, 25),
        [&] {
            ::setenv("TERM", type, 1);
            ::setenv("LANG", "C.UTF-8", 1);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            pc_detail::InstallBackend(pc_detail::MakeTerminalBackend());
            for (std::size_t i = 0; i < steps.size(); ++i) {
                steps[i]();
                Mark(static_cast<int>(i));
            }
            return 0;
        },
        "terminal_pty_test");
    if (!child.Started()) {
        ADD_FAILURE() << "no pty";
        return {};
    }
    std::string received;
    bool typedYet = false;
    pty_test::ReadUntilGone(child.master, [&](std::string_view chunk) {
        received.append(chunk);
        if (!typed.empty() && !typedYet && received.find("<<1>>") != std::string::npos) {
            // In pieces, a moment apart, as a terminal's bytes come.
            for (const auto& piece : typed) {
                if (::write(child.master, piece.data(), piece.size()) < 0) ADD_FAILURE() << "typing failed";
                ::usleep(60'000);
            }
            typedYet = true;
        }
        return true;
    });
    const int status = pty_test::Reap(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto marker = "<<" + std::to_string(i) + ">>";
        const auto at = received.find(marker, from);
        if (at == std::string::npos) {
            ADD_FAILURE() << "no marker for step " << i;
            break;
        }
        parts.push_back(received.substr(from, at - from));
        from = at + marker.size();
    }
    parts.resize(steps.size());
    return parts;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(TerminalOnPty, SendsOnlyWhatChangedAndGivesTheCursorBack) {
    std::uint8_t* text = nullptr;
    const auto parts = RunOnPty({
        [&] {
            text = PcTextMemory(PC_TEXT_SEGMENT_COLOR);
            PcKeyAvailable();
        },
        [&] {
            // Polls with nothing happening wait longer each time: a few are enough.
            for (int i = 0; i < 8; ++i) PcKeyAvailable();
            PcSetCursorPos(0, 0);
            PcDelay(1);
        },
        [&] { PcSetCursorType(0x0009); },
        [&] { PcSetCursorType(0x2000); },
        [&] { PcSetCursorType(0x0D0E); },
        [&] {
            text[(5 * 80 + 10) * 2] = 'X';
            text[(5 * 80 + 10) * 2 + 1] = 0x4F;
            PcKeyAvailable();
        },
        [&] {
            PcSetCursorPos(79, 24);
            PcKeyAvailable();
        },
        [&] { PcSetCursorPos(10, 25); },  // below the screen: no cursor to see
        [&] { PcReleaseDisplay(); },
    });
    ASSERT_EQ(parts.size(), 9u);
    EXPECT_TRUE(Has(parts[0], "\x1b[?1049h")) << "alternate screen";
    EXPECT_TRUE(Has(parts[0], "\x1b[3 q")) << "start-up shape 0607h is an underline";
    EXPECT_TRUE(Has(parts[0], "\x1b[?2004h")) << "bracketed paste on";
    EXPECT_EQ(parts[1], "") << "an unchanged screen sends nothing";
    EXPECT_TRUE(Has(parts[2], "\x1b[1 q")) << "0009h is a block";
    EXPECT_TRUE(Has(parts[3], "\x1b[?25l")) << "2000h hides the cursor";
    EXPECT_FALSE(Has(parts[3], " q"));
    EXPECT_TRUE(Has(parts[4], "\x1b[?25h") && Has(parts[4], "\x1b[3 q")) << "0D0Eh: shown, an underline";
    EXPECT_TRUE(Has(parts[5], "X"));
    EXPECT_LT(parts[5].size(), 60u) << "one cell, its colours and the cursor back";
    EXPECT_TRUE(Has(parts[6], "\x1b[25;80H")) << "cursor to the bottom-right cell";
    EXPECT_TRUE(Has(parts[7], "\x1b[?25l")) << "a cursor below row 25 is not shown";
    EXPECT_TRUE(Has(parts[8], "\x1b[?1049l")) << "alternate screen left";
    EXPECT_TRUE(Has(parts[8], "\x1b[0 q")) << "the user's own cursor style back";
    EXPECT_TRUE(Has(parts[8], "\x1b[?25h")) << "cursor shown again";
    EXPECT_TRUE(Has(parts[8], "\x1b[?2004l")) << "bracketed paste off";
    std::string all;
    for (const auto& part : parts) all += part;
    EXPECT_FALSE(pc_ansi::AsksForAnswer(all)) << "nothing sent asks the terminal for an answer";
}

// A program that moves the cursor step by step (following its printing, or
// back to the start of a field to redraw it) has only the last place sent,
// when it next waits; a character typed into a field then costs its glyph.
TEST(TerminalOnPty, CursorStepsAreSentOnceTheProgramWaits) {
    std::uint8_t* text = nullptr;
    const auto parts = RunOnPty({
        [&] {
            text = PcTextMemory(PC_TEXT_SEGMENT_COLOR);
            PcSetCursorType(0x0D0E);
            PcSetCursorPos(10, 5);
            PcKeyAvailable();
        },
        [&] {
            PcSetCursorPos(30, 5);
            PcSetCursorPos(31, 5);
        },
        [&] { PcKeyAvailable(); },
        [&] {
            // A field redrawn whole after a key: back to its start, every
            // character printed with the cursor following, the cursor after
            // the new one.
            PcSetCursorPos(10, 5);
            for (int column = 10; column < 20; ++column) {
                text[(5 * 80 + column) * 2] = column == 10 ? 'a' : ' ';
                PcSetCursorPos(static_cast<std::uint8_t>(column + 1), 5);
            }
            PcSetCursorPos(11, 5);
            PcReadKey();
        },
        [&] { PcReleaseDisplay(); },
    }, {"q"});
    ASSERT_EQ(parts.size(), 5u);
    EXPECT_EQ(parts[1], "") << "moves held while the program has not waited";
    EXPECT_TRUE(parts[2] == "\x1b[32G" || parts[2] == "\x1b[21C") << "only the last place: " << parts[2];
    EXPECT_TRUE(Has(parts[3], "a") && parts[3].size() <= 10u) << "the typed character alone: " << parts[3];
}

// vt100's entry pads its moves ($<5>): the padding goes, the parameters stay.
TEST(TerminalOnPty, PaddedCapabilitiesKeepTheirParameters) {
    std::uint8_t* text = nullptr;
    const auto parts = RunOnPty({
        [&] {
            text = PcTextMemory(PC_TEXT_SEGMENT_MONO);
            PcSetCursorType(0x2000);
            PcKeyAvailable();
        },
        [&] {
            text[(5 * 80 + 40) * 2] = 'X';
            text[(12 * 80 + 20) * 2] = 'Y';
            PcKeyAvailable();
        },
        [&] { PcReleaseDisplay(); },
    }, {}, "vt100");
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_TRUE(Has(parts[1], "\x1b[6;41HX")) << parts[1];
    EXPECT_TRUE(Has(parts[1], "\x1b[13;21HY")) << parts[1];
    EXPECT_FALSE(Has(parts[0] + parts[1] + parts[2], "$<"));
}

// What the terminal sends, and the bytes PcReadKey then gives, up to a q.
struct TypedCase {
    const char* name;
    std::vector<std::string> typed;
    bool editing;  // a field is being edited
    std::string keys;
    bool enterOpensAField = false;  // as the form's Enter does
};

void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.name; }

class TypedOnPty : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedOnPty, ReachPcReadKeyAsThePcKeys) {
    const auto& c = GetParam();
    const auto parts = RunOnPty({
        [] { PcKeyAvailable(); },
        [&] { PcSetTextEntry(c.editing); },
        [&] {
            std::string keys;
            for (;;) {
                const auto key = PcReadKey();
                if (key == 'q') break;
                if (key == '\r' && c.enterOpensAField) PcSetTextEntry(true);
                char hex[4];
                std::snprintf(hex, sizeof hex, " %02X", key);
                keys += hex;
            }
            static const int tty = ::open("/dev/tty", O_WRONLY);
            const auto report = "KEYS[" + keys + "]";
            if (::write(tty, report.data(), report.size()) < 0) ::_exit(3);
        },
    }, c.typed);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_TRUE(Has(parts[2], "KEYS[" + c.keys + "]")) << parts[2];
}

INSTANTIATE_TEST_SUITE_P(
    Table, TypedOnPty,
    ::testing::Values(
        TypedCase{"AltY", {"\x1by", "q"}, false, " 00 15"},
        TypedCase{"LoneEscape", {"\x1b", "q"}, false, " 1B"},
        // The rest of a sequence later than the escape delay: ESC [ was Alt-[.
        TypedCase{"SequenceCutByTheDelay", {"\x1b[", "Aq"}, false, " 00 1A 41"},
        TypedCase{"SequenceInOneRead", {"\x1b[A", "q"}, false, " 00 48"},
        TypedCase{"UnknownCsiDropped", {"\x1b[29~\x1b[5;5y", "q"}, false, ""},
        TypedCase{"KeypadSigns", {"\x1bOk\x1bOm\x1bOj\x1bOo", "q"}, false, " 2B 2D 2A 2F"},
        TypedCase{"MouseDropped", {"\x1b[M !!\x1b[<0;12;5M", "q"}, false, ""},
        TypedCase{"PasteOutsideAField", {"\x1b[200~Sy\x1b[201~", "q"}, false, ""},
        TypedCase{"PasteIntoAField", {"\x1b[200~Zo\r\nrro\x1b[201~", "q"}, true, " 5A 6F 20 72 72 6F"},
        // An Enter and a paste in one read (a slow link): the paste waits
        // until the Enter has been read and has opened the field.
        TypedCase{"PasteBehindTheEnterThatOpensAField", {"\r\x1b[200~Zo\x1b[201~q"}, false, " 0D 5A 6F", true},
        TypedCase{"PasteBeforeTheEnterStaysOutside", {"\x1b[200~Sy\x1b[201~\rq"}, false, " 0D", true},
        TypedCase{"Latin1LetterInUtf8", {"\xc3\xa9", "q"}, false, " 82"},
        // Ctrl-L repaints and reaches no program.
        TypedCase{"CtrlLStaysWithTheTerminal", {"a\x0c" "b", "q"}, false, " 61 62"},
        // Tabs among letters of one burst are a paste the terminal did not
        // bracket: one blank in a field; a tab typed alone stays a tab.
        TypedCase{"TabsInAPlainPasteAreABlank", {"Ni\t\tOwl", "q"}, true, " 4E 69 20 4F 77 6C"},
        TypedCase{"TabTypedAloneInAField", {"\t", "q"}, true, " 09"},
        TypedCase{"TabsInABurstOnTheForm", {"a\tb", "q"}, false, " 61 09 62"}),
    [](const ::testing::TestParamInfo<TypedCase>& param) { return std::string(param.param.name); });

TEST(TerminalOnPty, CodePageChangeRedrawsTheGlyphs) {
    std::uint8_t* text = nullptr;
    const auto parts = RunOnPty({
        [&] {
            text = PcTextMemory(PC_TEXT_SEGMENT_COLOR);
            text[0] = 0x9B;
            text[2] = 0x01;
            PcKeyAvailable();
        },
        [&] { PcSetCodePage(PcCodePageId::k437); },
        [&] { PcReleaseDisplay(); },
    });
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_TRUE(Has(parts[0], "ø☺")) << "850";
    // Only the glyph that differs between the two is sent again.
    EXPECT_TRUE(Has(parts[1], "¢") && !Has(parts[1], "ø")) << "437";
}

}  // namespace
