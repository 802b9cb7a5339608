#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "support/textpage_fixture.h"

namespace {

using namespace std::string_literals;

// Extended keys arrive as a 0 byte and the scan code.
const std::string kHome = "\0G"s;
// The s suffix keeps the leading zero byte; as a plain C string each of these would be empty.
const std::string kLeft = "\0K"s;
const std::string kRight = "\0M"s;
const std::string kEnd = "\0O"s;
const std::string kIns = "\0R"s;
const std::string kDel = "\0S"s;
const std::string kUp = "\0H"s;
const std::string kDown = "\0P"s;
const std::string kF1 = "\0;"s;

constexpr std::int16_t kStartColumn = 10;
constexpr std::int16_t kStartRow = 3;
constexpr std::int16_t kForeground = 14;  // yellow on blue: 1Eh
constexpr std::int16_t kBackground = 1;
constexpr std::uint8_t kNormal = 0x1E;
// 14 & 7 is 6, which gives 0x61. The mask keeps the background to three bits, clear of the
// attribute's top bit.
constexpr std::uint8_t kHighlight = 0x61;  // foreground = old background, background = old foreground & 7
constexpr std::uint8_t kBackdropAttr = 0x02;
constexpr char kBackdrop = '.';
constexpr int kWatched = 12;  // cells of the field's row checked from the start column
// Capitals and punctuation are missing on purpose, so that tests have characters the editor must
// refuse.
constexpr const char* kLetters = "abcdefghijklmnopqrstuvwxyz0123456789 ";
// Not in kLetters, so no typed character can pass for an untouched byte.
constexpr char kSentinel = '#';

class Editor : public TextPageTest {
protected:
    // EditorReturns also calls this by hand between its passes, so it must set up everything
    // afresh, the sentinels included.
    void SetUp() override {
        TextPageTest::SetUp();
        KQ_InitScreen();
        // A backdrop tells the cells the editor wrote from those it left alone.
        KQ_SetColor(kBackdropAttr, 0);
        KQ_GotoXY(0, kStartRow);
        KQ_Print(std::string(80, kBackdrop).c_str());
        buffer_.fill(kSentinel);
    }

    // Puts the text into the caller's buffer, sentinel bytes behind its NUL.
    char* Load(const std::string& text) {
        // Copies the NUL as well; the text may have at most 39 characters to fit the buffer.
        std::memcpy(buffer_.data(), text.c_str(), text.size() + 1);
        // The editor takes its start and colours from the writer's state. Load is called within
        // the argument list, so both are set before the editor runs.
        KQ_GotoXY(kStartColumn, kStartRow);
        KQ_SetColor(kForeground, kBackground);
        return buffer_.data();
    }

    // Nothing may be written past what the caller's buffer holds.
    void ExpectBufferBounds(const std::string& start, std::int16_t maxLength) const {
        // The caller owns the larger of the two sizes: "abc" with a limit of 8 gives 9 bytes, a
        // ten-letter text with the same limit gives 11. maxLength must not be negative, since the
        // cast would make it huge and leave no byte to check.
        const std::size_t owned = std::max<std::size_t>(start.size() + 1, static_cast<std::size_t>(maxLength) + 1);
        for (std::size_t i = owned; i < buffer_.size(); ++i) ASSERT_EQ(buffer_[i], kSentinel) << "byte " << i;
    }

    // 'H' highlight, 'N' normal, '.' backdrop left alone.
    static std::string AttrPattern() {
        std::string pattern;
        for (int i = 0; i < kWatched; ++i) {
            const auto attr = AttrAt(kStartColumn + i, kStartRow);
            // Any attribute outside the three expected ones becomes '?', which no table row
            // contains, so a wrong colour fails the comparison.
            pattern.push_back(attr == kHighlight ? 'H' : attr == kNormal ? 'N' : attr == kBackdropAttr ? '.' : '?');
        }
        return pattern;
    }

    std::array<char, 40> buffer_{};
};

// The editor in the middle of a run: the keys run dry before Enter, so what
// the screen, the text, the cursor and its shape show is the editing state.
struct KeyCase {
    const char* name;
    std::string start;
    std::int16_t maxLength;
    std::string keys;
    std::string text;    // the buffer as a C string
    std::string screen;  // kWatched cells from the start column
    std::string attrs;
    int cursor;  // offset from the start column
    std::uint16_t shape;
};

// Makes a failing case print as its name instead of a dump of its bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class EditorKeys : public Editor, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(EditorKeys, KeysEditTheTextInPlace) {
    const auto& c = GetParam();
    PcHeadlessFeedKeys(c.keys);
    EXPECT_THROW(KQ_EditField(c.maxLength, kLetters, Load(c.start)), PcKeyScriptExhausted);
    // Edits go straight into the caller's buffer, so it already holds the current text before any
    // Enter.
    EXPECT_STREQ(buffer_.data(), c.text.c_str());
    EXPECT_EQ(ScreenText(kStartColumn, kStartRow, kWatched), c.screen);
    EXPECT_EQ(AttrPattern(), c.attrs);
    EXPECT_EQ(PcHeadlessCursorPos(), (PcCursorPos{static_cast<std::uint8_t>(kStartColumn + c.cursor), kStartRow}));
    // The writer's column and the hardware cursor must agree while editing.
    EXPECT_EQ(KQ_Column, kStartColumn + c.cursor);
    EXPECT_EQ(PcGetCursorType(), c.shape);
    ExpectBufferBounds(c.start, c.maxLength);
}

constexpr std::uint16_t kIn = 0x0D0E;
constexpr std::uint16_t kOver = 0x0009;

// The first key decides: a character replaces the highlighted text, Backspace turns it into
// blanks, Delete or a cursor key keeps it and ends the highlight, while Insert and ignored keys
// leave the highlight on. After that, keys edit in place and shortened text is blanked behind its
// end. In the overwrite case at the limit the cursor stands at 6 of 8, so w and x replace g and h,
// and y and z find no room. A start text over the limit is cut before the first key.
INSTANTIATE_TEST_SUITE_P(
    Table, EditorKeys,
    ::testing::Values(
        KeyCase{"UntouchedIsHighlighted", "abc", 8, "", "abc", "abc.........", "HHH.........", 3, kIn},
        KeyCase{"FirstCharacterReplaces", "abc", 8, "x", "x", "x  .........", "NNN.........", 1, kIn},
        KeyCase{"EmptyTextTakesTheFirstCharacter", "", 8, "xy", "xy", "xy..........", "NN..........", 2, kIn},
        KeyCase{"BackspaceFirstLeavesBlanks", "abc", 8, "\b", "   ", "   .........", "NNN.........", 0, kIn},
        KeyCase{"TypingAfterBlanks", "abc", 8, "\bxy", "xy", "xy .........", "NNN.........", 2, kIn},
        KeyCase{"DeleteFirstOnlyEndsUntouched", "abc", 8, kDel, "abc", "abc.........", "NNN.........", 3, kIn},
        KeyCase{"InsertFirstKeepsHighlight", "abc", 8, kIns, "abc", "abc.........", "HHH.........", 3, kOver},
        KeyCase{"InsertTwiceBackToUnderline", "abc", 8, kIns + kIns, "abc", "abc.........", "HHH.........", 3, kIn},
        KeyCase{"InsertFirstThenTypingReplaces", "abc", 8, kIns + "x", "x", "x  .........", "NNN.........", 1, kOver},
        KeyCase{"EnterLikeKeysAreIgnored", "abc", 8, kUp + kDown + kF1 + "A!", "abc", "abc.........",
                "HHH.........", 3, kIn},
        KeyCase{"HomeThenTypeInserts", "abc", 8, kHome + "x", "xabc", "xabc........", "NNNN........", 1, kIn},
        KeyCase{"BackspaceInTheMiddle", "abcd", 8, kLeft + kLeft + "\b", "acd", "acd ........", "NNNN........", 1,
                kIn},
        KeyCase{"DeleteInTheMiddle", "abcd", 8, kHome + kRight + kDel, "acd", "acd ........", "NNNN........", 1, kIn},
        KeyCase{"DeleteAtTheEndChangesNothing", "abcd", 8, kEnd + kDel, "abcd", "abcd........", "NNNN........", 4,
                kIn},
        KeyCase{"BackspaceAtZeroChangesNothing", "abcd", 8, kHome + "\b", "abcd", "abcd........", "NNNN........", 0,
                kIn},
        KeyCase{"RightStopsAtTheEnd", "ab", 8, kRight + kRight, "ab", "ab..........", "NN..........", 2, kIn},
        KeyCase{"LeftStopsAtZero", "ab", 8, kHome + kLeft + kLeft, "ab", "ab..........", "NN..........", 0, kIn},
        KeyCase{"FullTextFirstCharacterStillReplaces", "abcdefgh", 8, "x", "x", "x       ....", "NNNNNNNN....", 1,
                kIn},
        KeyCase{"FullTextInsertIgnored", "abcdefgh", 8, kHome + kRight + "xy", "abcdefgh", "abcdefgh....",
                "NNNNNNNN....", 1, kIn},
        KeyCase{"FullTextOverwriteToTheEndThenIgnored", "abcdefgh", 8, kIns + kHome + kRight + kRight + kRight +
                kRight + kRight + kRight + "wxyz", "abcdefwx", "abcdefwx....", "NNNNNNNN....", 8, kOver},
        KeyCase{"OverwriteAppendsBelowTheLimit", "ab", 8, kIns + kEnd + "cd", "abcd", "abcd........", "NNNN........",
                4, kOver},
        KeyCase{"OverwriteReplacesInTheMiddle", "abcd", 8, kIns + kHome + "xy", "xycd", "xycd........",
                "NNNN........", 2, kOver},
        KeyCase{"MaxLengthZeroTakesNothing", "abc", 0, "xy", "", "............", "............", 0, kIn},
        KeyCase{"TooLongTextIsCut", "abcdefghij", 8, "", "abcdefgh", "abcdefgh....", "HHHHHHHH....", 8, kIn},
        KeyCase{"TooLongTextEditedWithinTheLimit", "abcdefghij", 8, kHome + kDel + kEnd + "z", "bcdefghz",
                "bcdefghz....", "NNNNNNNN....", 8, kIn}),
    [](const auto& test) { return std::string(test.param.name); });

// The editor's returns: the text handed back and the state it leaves.
struct ReturnCase {
    const char* name;
    std::string start;
    std::int16_t maxLength;
    // May be null, which allows no character.
    const char* allowed;
    std::string keys;
    std::string text;    // the whole buffer up to its NUL
    std::string screen;  // what the field shows afterwards
    // Offset from the start column, for both the writer and the hardware cursor.
    int cursor;
};

void PrintTo(const ReturnCase& c, std::ostream* os) { *os << c.name; }

class EditorReturns : public Editor, public ::testing::WithParamInterface<ReturnCase> {};

TEST_P(EditorReturns, ReturnsTheTextAndRestoresTheWriter) {
    const auto& c = GetParam();
    // Each case runs with following off and on, as the editor has to hand back either setting.
    for (const std::uint8_t follow : std::array<std::uint8_t, 2>{0, 1}) {
        SCOPED_TRACE(follow ? "cursor following on" : "cursor following off");
        // The second pass needs a fresh PC and fresh sentinels; the first has changed the text,
        // the screen and the cursor.
        SetUp();
        // Drawing into a page before the call: the field still goes onto the screen.
        TextPage page;
        KQ_AllocPage(&page);
        KQ_OutputToPage(&page);
        // A shape the editor does not use itself, so finding it afterwards proves that it was
        // restored.
        PcSetCursorType(0x2000);
        KQ_CursorFollow = follow;
        PcHeadlessFeedKeys(c.keys);
        KQ_EditField(c.maxLength, c.allowed, Load(c.start));
        // The last key must be the one that ended the edit, with none left over or missing.
        EXPECT_EQ(PcHeadlessKeysLeft(), 0u);
        EXPECT_STREQ(buffer_.data(), c.text.c_str());
        EXPECT_EQ(ScreenText(kStartColumn, kStartRow, kWatched), c.screen);
        EXPECT_EQ(PageChar(page, kStartColumn, kStartRow), 0);
        // The output target is not restored to the page: it ends on the screen.
        EXPECT_EQ(KQ_Output, KQ_VideoBase);
        EXPECT_EQ(KQ_Foreground, kForeground);
        EXPECT_EQ(KQ_Background, kBackground);
        EXPECT_EQ(KQ_Column, kStartColumn + c.cursor);
        EXPECT_EQ(KQ_Row, kStartRow);
        // Holds with following off too, so the editor places the hardware cursor itself.
        EXPECT_EQ(PcHeadlessCursorPos(), (PcCursorPos{static_cast<std::uint8_t>(kStartColumn + c.cursor), kStartRow}));
        EXPECT_EQ(KQ_CursorFollow, follow);
        EXPECT_EQ(PcGetCursorType(), 0x2000);
        ExpectBufferBounds(c.start, c.maxLength);
        KQ_FreePage(&page);
    }
}

// Enter keeps the edit: "abc" with xy inserted at 1 is "axybc", and Backspace at the end leaves
// "axyb" and one blank. Escape restores the text but not the cursor: xy typed at the front reaches
// five cells, so "abc" comes back with two blanks and the cursor stays at 2. A text over the limit
// returns whole in the buffer, though the field shows only its first 8 characters. With no allowed
// set, a refused x does not replace the highlighted text either.
INSTANTIATE_TEST_SUITE_P(
    Table, EditorReturns,
    ::testing::Values(
        ReturnCase{"EnterFirstKeepsTheText", "abc", 8, kLetters, "\r", "abc", "abc.........", 3},
        ReturnCase{"BackspaceFirstThenEnterGivesSpaces", "abc", 8, kLetters, "\b\r", "   ", "   .........", 0},
        ReturnCase{"EditsThenEnter", "abc", 8, kLetters, kHome + kRight + "xy" + kEnd + "\b\r", "axyb",
                   "axyb .......", 4},
        // Escape gives the text back; the field shows it, blanking what the edit covered beyond it.
        ReturnCase{"EscapeAfterEdits", "abc", 8, kLetters, kHome + "xy" + kDel + "\x1b", "abc", "abc  .......", 2},
        ReturnCase{"EscapeAfterBlanks", "abc", 8, kLetters, "\b\x1b", "abc", "abc.........", 0},
        ReturnCase{"EscapeGivesBackTheWholeLongText", "abcdefghij", 8, kLetters, "q\x1b", "abcdefghij",
                   "abcdefgh....", 1},
        ReturnCase{"EscapeWithMaxLengthZero", "abc", 0, kLetters, "x\x1b", "abc", "............", 0},
        // Control bytes are keys first, even when the allowed set holds them.
        ReturnCase{"ControlBytesAreKeysFirst", "abc", 8, "a\b\r\x1b", "a\b\r", "", "   .........", 0},
        ReturnCase{"NoAllowedSetTypesNothing", "abc", 8, nullptr, "x" + kEnd + "y\r", "abc", "abc.........", 3}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(Editor, ReadScanKeyGivesTheByteAsAScanCode) {
    // Plain bytes without the leading zero of an extended key; each comes back in the high byte
    // with a low byte of 0.
    PcHeadlessFeedKeys("\x48\x01"s);
    EXPECT_EQ(KQ_ReadScanKey(), 0x4800);
    EXPECT_EQ(KQ_ReadScanKey(), 0x0100);
}

TEST_F(Editor, NegativeMaxLengthTakesNothingAndKeepsTheBuffer) {
    PcHeadlessFeedKeys("xy\r");
    KQ_EditField(-5, kLetters, Load("abc"));
    EXPECT_STREQ(buffer_.data(), "");
    // Only the first byte became NUL; the rest of "abc" is still there.
    EXPECT_EQ(buffer_[1], 'b');
    // Passes 0 in place of -5, because the check needs a length that is not negative.
    ExpectBufferBounds("abc", 0);
}

// What the editor tells its caller about refused characters: a log of
// "r<byte>" for each refusal and "t" for the first key taken after one.
std::string g_notices;

TEST_F(Editor, TellsARefusedCharacterAndTheNextKeyTaken) {
    struct Case {
        const char* name;
        std::string keys;
        const char* notices;
    };
    // A refusal is told each time, but the next key taken is told once however many refusals came
    // before it: "a[]b" gives two r and one t. Cursor keys and Enter count as taken; extended keys
    // the editor ignores do not.
    const Case cases[] = {
        {"nothing refused, nothing told", "ab\r", ""},
        {"a refusal, then a letter taken", "a[b\r", "r[t"},
        {"two refusals before a key is taken", "a[]b\r", "r[r]t"},
        {"a cursor key is taken", "a~" + kLeft + "\r", "r~t"},
        {"Enter after a refusal is taken", "a~\r", "r~t"},
        {"a code page letter the set lacks", "a\x9A\r", "r\x9At"},
        {"control keys and Delete are not characters", "a\t\x7F\x01\r", ""},
        {"an extended key the editor ignores is not taken", "a{" + kUp + kF1 + "\r", "r{t"},
    };
    // Stays in force across the calls below. The callbacks capture nothing, so they log to the
    // global.
    KQ_SetEditNotices({[](std::uint8_t c) { (g_notices += 'r') += static_cast<char>(c); }, [] { g_notices += 't'; }});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log only grows, so each case has to start it empty.
        g_notices.clear();
        PcHeadlessFeedKeys(c.keys);
        KQ_EditField(8, kLetters, Load(""));
        EXPECT_EQ(g_notices, c.notices);
    }
    // Empty callbacks switch the notices off, and the editor must then still refuse the bracket
    // and go on.
    KQ_SetEditNotices({});
    g_notices.clear();
    PcHeadlessFeedKeys("a[\r");
    KQ_EditField(8, kLetters, Load(""));  // no one to tell: nothing happens
    EXPECT_STREQ(buffer_.data(), "a");
}

}  // namespace

// What the editor tells a caller that explains it: "e" after every key
// taken, "f<kept>/<came>" for a character past the end, "i<scan>" for an
// extended key it does not act on.
TEST_F(Editor, TellsEditsFullTextAndIgnoredKeys) {
    struct Case {
        const char* name;
        std::string keys;
        const char* notices;
    };
    const Case cases[] = {
        {"each key taken", "ab\r", "eee"},
        {"past the end, in one burst", "abcd\r", "eef2/3f2/4e"},
        {"the first key replaces a full text, then the rest is past its end", "xyz\r", "eef2/3e"},
        {"overwrite at the end", kIns + "abc\r", "eeef2/3e"},
        {"Up and Down are ignored and said", "a" + kUp + kDown + kF1 + "\r", "ei72i80i59e"},
    };
    KQ_EditNotices notices;
    notices.edited = [] { g_notices += 'e'; };
    notices.full = [](std::int16_t, int kept, int came) {
        g_notices += "f" + std::to_string(kept) + "/" + std::to_string(came);
    };
    notices.ignored = [](std::uint16_t key) { g_notices += "i" + std::to_string(key >> 8); };
    KQ_SetEditNotices(notices);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_notices.clear();
        PcHeadlessFeedKeys(c.keys);
        KQ_EditField(2, kLetters, Load(std::string(c.name).starts_with("the first") ? "ab" : ""));
        EXPECT_EQ(g_notices, c.notices);
    }
    KQ_SetEditNotices({});
}

// Tabs end the edit only where the caller asked; the key that ended it is told.
TEST_F(Editor, TabsEndTheEditWhereAsked) {
    const std::string shiftTab = "\0\x0F"s;
    PcHeadlessFeedKeys("ab\tc\r");
    KQ_EditField(8, kLetters, Load(""));
    EXPECT_STREQ(buffer_.data(), "abc");
    EXPECT_EQ(KQ_EditEndKey(), 13);

    KQ_SetEditTabsEnd(true);
    struct Case {
        std::string keys;
        const char* text;
        std::uint16_t end;
    };
    const Case cases[] = {
        {"ab\t", "ab", 9}, {"ab" + shiftTab, "ab", 0x0F00}, {"ab\x1b", "old", 27}, {"\r", "old", 13}, {"\t", "old", 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        PcHeadlessFeedKeys(c.keys);
        KQ_EditField(8, kLetters, Load("old"));
        EXPECT_STREQ(buffer_.data(), c.text);
        EXPECT_EQ(KQ_EditEndKey(), c.end);
        EXPECT_EQ(PcHeadlessKeysLeft(), 0u);
    }
    KQ_SetEditTabsEnd(false);
}
