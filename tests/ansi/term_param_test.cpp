// The writer's terminfo evaluation and its xterm record, against ncurses.
#include <curses.h>
#include <gtest/gtest.h>
#include <term.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/ansi/screen_caps.h"
#include "platform/ansi/term_param.h"

namespace {

using pc_ansi::ScreenCaps;

// The xterm-256color entry loaded for the test, and let go after it.
struct XtermEntry {
    // Given a status pointer, setupterm returns an error instead of ending the program, so a
    // missing entry fails the test's assertion. No terminal is needed: -1 stands in for the
    // descriptor. The entry becomes ncurses' global cur_term, which tigetstr and the like read.
    XtermEntry() {
        int status = 0;
        loaded = setupterm(const_cast<char*>("xterm-256color"), -1, &status) == OK;
    }
    // cur_term is this object's to free only if the load succeeded.
    ~XtermEntry() {
        if (loaded) del_curterm(cur_term);
    }
    // A copy would free the same entry a second time.
    XtermEntry(const XtermEntry&) = delete;
    XtermEntry& operator=(const XtermEntry&) = delete;
    bool loaded = false;
};

TEST(TermParam, AgreesWithNcursesOnXtermStrings) {
    const XtermEntry entry;
    ASSERT_TRUE(entry.loaded);
    for (const char* name : {"cup", "cuf", "cub", "cuu", "cud", "hpa", "vpa", "ich", "ech", "setaf", "setab"}) {
        const char* text = tigetstr(name);
        // tigetstr gives null for a capability the entry lacks and -1 for a name that is no string
        // capability; neither can be expanded.
        ASSERT_TRUE(text != nullptr && text != reinterpret_cast<char*>(-1)) << name;
        // The values lie on both sides of 8 and 16, where the colour strings change form. Strings
        // with one parameter ignore b.
        for (int a : {0, 1, 7, 8, 9, 15, 16, 79, 200, 255}) {
            for (int b : {0, 5, 79}) {
                EXPECT_EQ(pc_ansi::TermParam(text, {a, b}), std::string(tiparm(text, a, b))) << name << " " << a << " " << b;
            }
        }
    }
    // Parameter 2 less one: 12 - 1 = 11, as for a character already printed once and then
    // repeated.
    EXPECT_EQ(pc_ansi::TermParam("%p1%c\x1b[%p2%{1}%-%db", {'=', 12}), "=\x1b[11b");
    // %i adds one to both parameters, and the padding $<5> is left out of the result.
    EXPECT_EQ(pc_ansi::TermParam("\x1b[%i%p1%d;%p2%dH$<5>", {2, 3}), "\x1b[3;4H");
    EXPECT_EQ(pc_ansi::TermParam("%p1%03d|%p2%x", {7, 255}), "007|ff");
}

TEST(TermParam, TheXtermRecordMatchesTheTerminfoEntry) {
    const XtermEntry entry;
    ASSERT_TRUE(entry.loaded);
    const auto caps = ScreenCaps::Xterm256Color();
    // Missing and mistyped capabilities both become empty, so an empty field in the record agrees
    // with an entry that lacks the string.
    const auto cap = [](const char* name) {
        const char* text = tigetstr(name);
        return text != nullptr && text != reinterpret_cast<char*>(-1) ? std::string(text) : std::string();
    };
    EXPECT_EQ(caps.colours, tigetnum("colors"));
    // tigetflag gives -1 for a name that is no flag, so only a positive value counts as set.
    EXPECT_EQ(caps.backColourErase, tigetflag("bce") > 0);
    EXPECT_EQ(caps.autoMargins, tigetflag("am") > 0);
    EXPECT_EQ(caps.newlineGlitch, tigetflag("xenl") > 0);
    const std::vector<std::pair<const char*, std::string>> strings = {
        {"cup", caps.cursorAddress}, {"cuf", caps.cursorRight}, {"cub", caps.cursorLeft}, {"cuu", caps.cursorUp},
        {"cud", caps.cursorDown}, {"cuf1", caps.cursorRight1}, {"cub1", caps.cursorLeft1}, {"cuu1", caps.cursorUp1},
        {"cud1", caps.cursorDown1}, {"hpa", caps.columnAddress}, {"vpa", caps.rowAddress}, {"clear", caps.clearScreen},
        {"ech", caps.eraseCharacters}, {"rep", caps.repeatCharacter}, {"ich", caps.insertCharacter},
        {"ich1", caps.insertCharacter1}, {"smir", caps.enterInsert}, {"rmir", caps.exitInsert},
        {"setaf", caps.setForeground}, {"setab", caps.setBackground}, {"sgr0", caps.exitAttributes}, {"bold", caps.bold},
        {"blink", caps.blink}, {"rev", caps.reverse}, {"smul", caps.underline}, {"civis", caps.hideCursor},
        {"cnorm", caps.showCursor}, {"cvvis", caps.veryVisibleCursor}, {"smacs", caps.enterAcs},
        {"rmacs", caps.exitAcs}, {"acsc", caps.acsChars}, {"Ss", caps.setCursorStyle}, {"Se", caps.resetCursorStyle}};
    for (const auto& [name, value] : strings) EXPECT_EQ(cap(name), value) << name;
}

}  // namespace
