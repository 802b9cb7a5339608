// The terminal's answers read whole: every reply recognised however the
// bytes are split, the bytes that are no reply handed on, and the choice
// of picture they lead to.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

#include "platform/ansi/terminal_replies.h"
#include "support/case_name.h"

namespace {

using pc_ansi::CellPixels;
using pc_ansi::PictureKind;
using pc_ansi::TerminalAnswers;
using pc_ansi::TerminalReplyReader;

// The image number is part of the match: the same reply with i=7 is handed on as other bytes in a
// case below.
const std::string kKittyOk = "\x1b_Gi=1900320;OK\x1b\\";

// whole is what the last Feed returns, and other the bytes that come back as no reply. Size
// replies carry height before width, so "6;20;10t" is expected as cellWidth 10 and cellHeight 20.
struct ReplyCase {
    const char* name;
    std::string bytes;
    bool whole;
    bool kitty;
    bool sixel;
    int cellWidth, cellHeight, areaWidth, areaHeight;
    std::string other;
    PictureKind kind;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class Replies : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(Replies, SameWholeOrByteByByte) {
    const ReplyCase& c = GetParam();
    for (const bool byByte : {false, true}) {
        TerminalReplyReader reader;
        bool whole = false;
        if (byByte) {
            // Only the last result is kept. Where the attributes come before the kitty reply, it
            // must therefore still be true after the later bytes. With no bytes at all Feed is not
            // called, and whole stays false.
            for (const char byte : c.bytes) whole = reader.Feed(std::string_view(&byte, 1));
        } else {
            whole = reader.Feed(c.bytes);
        }
        EXPECT_EQ(whole, c.whole) << byByte;
        // Ends the wait for more bytes: a lone Escape at the end might have begun a reply and is
        // given back as a key only now. It has to come before TakeOther.
        reader.Finish();
        const TerminalAnswers& a = reader.Answers();
        EXPECT_EQ(a.kittyGraphics, c.kitty) << byByte;
        EXPECT_EQ(a.sixel, c.sixel) << byByte;
        EXPECT_EQ((std::array{a.cellWidth, a.cellHeight, a.areaWidth, a.areaHeight}),
                  (std::array{c.cellWidth, c.cellHeight, c.areaWidth, c.areaHeight}))
            << byByte;
        // The bytes must come back unchanged and in the order they arrived, with just the
        // recognised replies taken out.
        EXPECT_EQ(reader.TakeOther(), c.other) << byByte;
        EXPECT_EQ(pc_ansi::ChoosePictureKind(a), c.kind) << byByte;
    }
}

// Each case gives the bytes, the expected answers, the bytes left over and the picture kind. The
// last argument turns the descriptions into test names, as GoogleTest does not allow spaces or
// punctuation in them.
INSTANTIATE_TEST_SUITE_P(
    Cases, Replies,
    ::testing::Values(
        ReplyCase{"kitty", kKittyOk + "\x1b[6;20;10t\x1b[4;500;800t\x1b[?62;22c", true, true, false, 10, 20, 800, 500, "",
                  PictureKind::kKitty},
        ReplyCase{"xterm as a VT340", "\x1b[6;17;9t\x1b[4;425;720t\x1b[?63;1;2;4;6;9;15;22c", true, false, true, 9, 17,
                  720, 425, "", PictureKind::kSixel},
        ReplyCase{"both: kitty wins", "\x1b[?62;4c" + kKittyOk, true, true, true, 0, 0, 0, 0, "", PictureKind::kKitty},
        ReplyCase{"a kitty error", "\x1b_Gi=1900320;ENOTSUPPORTED:no\x1b\\\x1b[?62;4c", true, false, true, 0, 0, 0, 0,
                  "", PictureKind::kSixel},
        ReplyCase{"tmux answering for itself", "\x1b[?1;2c", true, false, false, 0, 0, 0, 0, "", PictureKind::kBlocks},
        ReplyCase{"keys typed meanwhile", "ab\x1b[A" + kKittyOk + "\x1bx\x1b[?62;4c", true, true, true, 0, 0, 0, 0,
                  "ab\x1b[A\x1bx", PictureKind::kKitty},
        ReplyCase{"another image's reply is a key source's", "\x1b_Gi=7;OK\x1b\\\x1b[?62c", true, false, false, 0, 0, 0,
                  0, "\x1b_Gi=7;OK\x1b\\", PictureKind::kBlocks},
        ReplyCase{"no attributes yet: not whole, Escape kept", kKittyOk + "\x1b", false, true, false, 0, 0, 0, 0, "\x1b",
                  PictureKind::kKitty},
        ReplyCase{"a size report of zero is none", "\x1b[6;0;0t\x1b[?62c", true, false, false, 0, 0, 0, 0,
                  "\x1b[6;0;0t", PictureKind::kBlocks},
        ReplyCase{"nothing", "", false, false, false, 0, 0, 0, 0, "", PictureKind::kBlocks},
        // Keys that begin as strings do are keys: the replies after them are read.
        ReplyCase{"Shift-Alt-P typed meanwhile", "\x1bP" + kKittyOk + "\x1b[6;20;10t\x1b[?62;4c", true, true, true, 10,
                  20, 0, 0, "\x1bP", PictureKind::kKitty},
        ReplyCase{"Alt-_ and a letter typed meanwhile", "\x1b_x" + kKittyOk + "\x1b[?62;4c", true, true, true, 0, 0, 0,
                  0, "\x1b_x", PictureKind::kKitty},
        ReplyCase{"Alt-_ and Shift-G typed meanwhile", "\x1b_G\r" + kKittyOk + "\x1b[?62;4c", true, true, true, 0, 0,
                  0, 0, "\x1b_G\r", PictureKind::kKitty},
        ReplyCase{"a DCS is no reply to this query", "\x1bP1$r0m\x1b\\\x1b[?62;4c", true, false, true, 0, 0, 0, 0,
                  "\x1bP1$r0m\x1b\\", PictureKind::kSixel},
        ReplyCase{"a kitty reply too long to be one", "\x1b_Gi=1900320;" + std::string(300, 'O') + "\x1b\\\x1b[?62c",
                  true, false, false, 0, 0, 0, 0, "\x1b_Gi=1900320;" + std::string(300, 'O') + "\x1b\\",
                  PictureKind::kBlocks},
        // Sizes no screen has are refused, and handed on as any other bytes.
        ReplyCase{"a cell of 2147483647 pixels", "\x1b[6;2147483647;2147483647t\x1b[?62;4c", true, false, true, 0, 0,
                  0, 0, "\x1b[6;2147483647;2147483647t", PictureKind::kSixel},
        ReplyCase{"a cell of 600 pixels", "\x1b[6;600;9t\x1b[?62c", true, false, false, 0, 0, 0, 0, "\x1b[6;600;9t",
                  PictureKind::kBlocks},
        ReplyCase{"the largest cell believed", "\x1b[6;512;512t\x1b[?62c", true, false, false, 512, 512, 0, 0, "",
                  PictureKind::kBlocks},
        ReplyCase{"a text area past any screen", "\x1b[4;40000;800t\x1b[?62c", true, false, false, 0, 0, 0, 0,
                  "\x1b[4;40000;800t", PictureKind::kBlocks}),
    [](const auto& each) { return CaseNameOfWords(each.param.name); });


// Fed in any two pieces, the same as whole: what is a reply does not depend
// on how read() splits the bytes.
TEST(TerminalReplies, EveryCutGivesTheSame) {
    // One stream mixes a plain key, a key that looks like the start of a string, a good reply, one
    // too long to be a reply, a size, a colour report that was not asked for, and the attributes.
    const std::string bytes = "k\x1bP" + kKittyOk + "\x1b_Gi=1900320;" + std::string(300, 'x') + "\x1b\\" +
                              "\x1b[6;20;10t\x1b]11;rgb:0/0/0\x1b\\\x1b[?62;4c";
    TerminalReplyReader whole;
    whole.Feed(bytes);
    whole.Finish();
    const std::string other = whole.TakeOther();
    // The good kitty reply, the size and the attributes are gone; all the rest is there in its old
    // order.
    EXPECT_EQ(other, "k\x1bP\x1b_Gi=1900320;" + std::string(300, 'x') + "\x1b\\\x1b]11;rgb:0/0/0\x1b\\");
    // Both pieces hold at least one byte, so the cuts also fall inside every escape sequence.
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
        TerminalReplyReader reader;
        reader.Feed(std::string_view(bytes).substr(0, cut));
        // The attributes' final c is the last byte, so it is always in the second piece, and that
        // call must report the answer whole.
        EXPECT_TRUE(reader.Feed(std::string_view(bytes).substr(cut))) << cut;
        reader.Finish();
        EXPECT_EQ(reader.TakeOther(), other) << cut;
        EXPECT_TRUE(reader.Answers().kittyGraphics) << cut;
        EXPECT_EQ(reader.Answers().cellWidth, 10) << cut;
    }
}

TEST(TerminalReplies, ALongRunOfBytesIsNotHeldForever) {
    TerminalReplyReader reader;
    const std::string endless = "\x1b_G" + std::string(1000, 'x');
    // The start of a kitty reply with no end. Finish is not called here, so the reader has to give
    // up on it by itself.
    EXPECT_FALSE(reader.Feed(endless));
    // All 1003 bytes come back, the three of the introducer included.
    EXPECT_EQ(reader.TakeOther(), endless);
    // Giving up leaves the reader usable: the next reply is still recognised.
    EXPECT_TRUE(reader.Feed("\x1b[?62;4c"));
}

TEST(TerminalReplies, QueryAsksForTheAttributesLast) {
    const std::string query = pc_ansi::CapabilityQuery();
    // The attributes request is three bytes long, so it must start three before the end. Its reply
    // is what makes Feed report the answer whole, so a request placed after it could be answered
    // too late.
    EXPECT_EQ(query.rfind("\x1b[c"), query.size() - 3);
    EXPECT_NE(query.find("a=q"), std::string::npos);
    EXPECT_NE(query.find("\x1b[16t"), std::string::npos);
}

TEST(TerminalReplies, NoKittyQueryInsideTmuxOrScreen) {
    // Without the kitty query there remain the cell size, answered with a 6 report, the text area,
    // answered with a 4 report, and the attributes.
    EXPECT_EQ(pc_ansi::CapabilityQuery(false), "\x1b[16t\x1b[14t\x1b[c");
    struct Case {
        const char* tmux;
        const char* term;
        bool inside;
    };
    // TMUX counts as soon as it is set, even to nothing. TERM is judged by how it begins:
    // "screen.xterm-256color" is inside, "xterm-screen" is not.
    const Case cases[] = {
        {"/tmp/tmux-1000/default,123,0", "xterm-256color", true},  // a tmux that passes TERM on
        {"", "xterm", true},
        {nullptr, "tmux-256color", true},
        {nullptr, "screen.xterm-256color", true},
        {nullptr, "screen", true},
        {nullptr, "xterm-kitty", false},
        {nullptr, "xterm-screen", false},
        {nullptr, nullptr, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pc_ansi::InsideTerminalMultiplexer(c.tmux, c.term), c.inside)
            << (c.tmux ? c.tmux : "(no TMUX)") << " " << (c.term ? c.term : "(no TERM)");
    }
}

TEST(TerminalReplies, CellPixelsFromTheTtyFirst) {
    // One set of answers knows only the cell size and the other only the text area, so each case
    // shows which source was used.
    TerminalAnswers told;
    told.cellWidth = 9;
    told.cellHeight = 17;
    TerminalAnswers area;
    area.areaWidth = 800;
    area.areaHeight = 600;
    struct Case {
        int columns, rows, xPixels, yPixels;
        TerminalAnswers answers;
        CellPixels expected;
    };
    // The sums: 640 / 80 = 8 and 375 / 25 = 15 from the tty, 800 / 80 = 10 and 600 / 25 = 24 from
    // the area. 65535 / 80 is 819, too wide for a cell, so the reply is used instead. In the last
    // case one cell would fill the whole 800 by 600 area, and no size is given.
    const Case cases[] = {
        {80, 25, 640, 375, told, {8, 15}},  // the tty knows
        {80, 25, 0, 0, told, {9, 17}},      // the tty does not: the cell size reply
        {80, 25, 0, 0, area, {10, 24}},     // the text area reply
        {80, 25, 0, 0, {}, {0, 0}},         // nothing known
        {0, 0, 640, 375, {}, {0, 0}},
        {80, 25, 40, 375, {}, {0, 0}},      // fewer pixels than columns: not believed
        {80, 25, 65535, 375, told, {9, 17}},  // a cell no screen has: not believed
        {1, 1, 0, 0, area, {0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pc_ansi::CellPixelsOf(c.columns, c.rows, c.xPixels, c.yPixels, c.answers), c.expected)
            << c.columns << "x" << c.rows << " " << c.xPixels << "x" << c.yPixels;
    }
}

}  // namespace
