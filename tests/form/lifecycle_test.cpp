/*
 * Plays scripts of keys against the form on a headless display, then compares the screen, the
 * form's globals and the files left behind. Drive starts the form, More feeds keys and repeats
 * HandleKey and RedrawForm while the form runs and keys are left, and Run takes a script through
 * RunForm to the program's end. An editor or prompt that finds the script empty throws
 * PcKeyScriptExhausted, which leaves the screen as it stood, so a test can inspect an open answer.
 * The form's state is global: a test that starts over calls ResetFormProgram, then
 * PcHeadlessStart, and sets its answers after both.
 */
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "form_fixture.h"

namespace {

// The special keys are two bytes, a zero and then a scan code, so the length has to be given:
// built from the literal alone, the string would stop at the zero and be empty.
const std::string kUp("\0\x48", 2);
const std::string kDown("\0\x50", 2);
const std::string kLeft("\0\x4B", 2);
const std::string kRight("\0\x4D", 2);
const std::string kF1("\0\x3B", 2);
const std::string kShiftTab("\0\x0F", 2);
const std::string kHome("\0\x47", 2);
const std::string kQuitPrompt = " !!! ARE YOU SURE YOU WANT TO QUIT WITHOUT SAVE !!!   [y/N] ?";
const std::string kNoAlias = "ERROR : Cannot save! You MUST fill in an alias in order save the file";
const std::string kNotTaken = " To answer this question, press Enter first; S alone saves and leaves ";
// Just the beginning of row 22's legend; the tests compare this many characters from column 1 on.
const std::string kEditingLegendStart = " Enter keeps  Esc old answer  Ins insert/overwrite";

// Drive and More leave the form running unless a key ended it, so a test can look at it and go on
// with more keys. Run needs a script that ends the program.
class Lifecycle : public FormTest {
protected:
    // Starts the form and runs passes of the main loop while keys are left.
    void Drive(const std::string& keys) {
        // Starting the form does not highlight a field; the first RedrawForm in More does that.
        // Keys a test queued earlier are still waiting here and are played before the ones passed
        // in, which the tests of untypable keys rely on.
        StartForm();
        More(keys);
    }
    void More(const std::string& keys) {
        PcHeadlessFeedKeys(keys);
        // The body runs once even without keys, so Drive("") still makes the first drawing. A key
        // that opens an editor or the quit prompt stays inside HandleKey, which reads the keys
        // that follow by itself, so one pass can use up many keys.
        do {
            HandleKey();
            if (redrawNeeded) RedrawForm();
        } while (formRunning && PcHeadlessKeysLeft() > 0);
    }
    // The whole program on a script that ends it; what it printed.
    std::string Run(const std::string& keys, int status = 0) {
        // The keys are queued first because RunForm returns only when the form has ended. None may
        // be left afterwards: a form that ended too early would leave the rest of the script
        // unread.
        PcHeadlessFeedKeys(keys);
        std::string out = Output([status] { EXPECT_EQ(RunForm(), status); });
        EXPECT_EQ(PcHeadlessKeysLeft(), 0u);
        return out;
    }
    static std::string Closing() { return std::string(CLOSING_TEXT); }

    static void ExpectCurrentLabel(int current) {
        // All labels are checked, not just the current one, so a highlight left behind on the
        // previous field fails too. Field numbers count from 1 and FIELD_TABLE from 0, hence
        // number - 1.
        for (int number = 1; number <= FIELD_COUNT; ++number) {
            const auto& field = FIELD_TABLE[number - 1];
            const std::string label = field.label;
            SCOPED_TRACE(label);
            EXPECT_EQ(ScreenText(field.labelColumn, field.labelRow, static_cast<int>(label.size())), label);
            for (std::size_t i = 0; i < label.size(); ++i) {
                EXPECT_EQ(AttrAt(field.labelColumn + static_cast<int>(i), field.labelRow), number == current ? 0x4F : 0x5F);
            }
        }
    }
    // Row 23 of the screen is the background's again.
    static void ExpectRow23IsBackground() {
        // A text cell is two bytes, character then attribute, and a row is 80 cells or 160 bytes.
        // Row 23 therefore starts at byte 3680, and column 5 has its character at 3690 and its
        // attribute at 3691.
        const auto background = PlainFormBackground();
        for (int column = 0; column < 80; ++column) {
            EXPECT_EQ(CharAt(column, 23), background[23 * 160 + column * 2]) << column;
            EXPECT_EQ(AttrAt(column, 23), background[23 * 160 + column * 2 + 1]) << column;
        }
    }
    // Row 23 holds the refusal in light red, the work page none of it, and the
    // alias is current, ready for Enter.
    static void ExpectRefusal(const std::string& line) {
        EXPECT_EQ(formRunning, 1);
        EXPECT_EQ(currentField, 1);
        // One byte of the line fills one column, so its size is also the number of columns to
        // compare. Callers must pass text in the display's code page, not UTF-8.
        EXPECT_EQ(ScreenText(0, 23, static_cast<int>(line.size())), line);
        for (int column = 0; column < static_cast<int>(line.size()); ++column) EXPECT_EQ(AttrAt(column, 23), 0x0C);
        // One cell is enough to tell: a refusal written to the work page as well would have put
        // the E of ERROR in column 0.
        EXPECT_EQ(PageChar(workPage, 0, 23), PlainFormBackground()[23 * 160]);
        // The message's colour must not linger, or the next text drawn would come out in it.
        EXPECT_EQ(KQ_Foreground, 7);
        EXPECT_EQ(KQ_Background, 0);
    }
};

TEST_F(Lifecycle, StartShowsTheBackgroundAndKeepsACleanCopy) {
    // The plain copy is taken before the start because StartForm changes formBackground in place:
    // the array begins equal to the stored bytes and ends equal to this copy.
    const auto plain = PlainFormBackground();
    EXPECT_EQ(formBackground, FORM_BACKGROUND_STORED);
    EXPECT_NE(formBackground, plain);  // kept scrambled until start-up
    StartForm();
    EXPECT_EQ(formBackground, plain);
    const auto screen = PcHeadlessTextMemory();
    // The length compared is that of the background, so screen memory beyond it is not looked at
    // here. Row 24 gets its own check, character 0 with attribute 0x07 in all 80 columns.
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), screen.begin()));
    for (int column = 0; column < 80; ++column) {
        EXPECT_EQ(CharAt(column, 24), 0);
        EXPECT_EQ(AttrAt(column, 24), 0x07);
    }
    EXPECT_TRUE(std::equal(screen.begin(), screen.end(), cleanPage.cells));
    EXPECT_EQ(KQ_Output, workPage.cells);
    // The shape found at the start has to be remembered before the cursor gets shape 0; in the
    // other order there would be no 0x0607 to give back at the end.
    EXPECT_EQ(savedCursorShape, 0x0607);
    EXPECT_EQ(KQ_GetCursorShape(), 0);
}

TEST_F(Lifecycle, TheFirstPassDrawsTheWholeFormWithFieldOneCurrent) {
    // With no key queued, the single pass draws only because a redraw is already due after the
    // start.
    Drive("");
    ExpectCurrentLabel(1);
    EXPECT_EQ(redrawNeeded, 0);
    EXPECT_EQ(KQ_Foreground, 7);
    EXPECT_EQ(KQ_Background, 0);
}

TEST_F(Lifecycle, AKeyWaitingAtStartIsHandledBeforeTheFirstDrawing) {
    StartForm();
    // HandleKey is called by hand so the test can look between the move and the drawing.
    // currentField is already 2 while the attribute at column 2 of row 8, byte 8 * 160 + 2 * 2 + 1
    // = 1285, is still the background's.
    PcHeadlessFeedKeys(kDown);
    HandleKey();
    EXPECT_EQ(currentField, 2);
    EXPECT_EQ(AttrAt(2, 8), PlainFormBackground()[8 * 160 + 2 * 2 + 1]);  // nothing drawn yet
    RedrawForm();
    ExpectCurrentLabel(2);
}

TEST_F(Lifecycle, ArrowsMoveTheHighlightAndWrapAround) {
    struct Case {
        std::string keys;
        int current;
    };
    // Counting starts at field 1 and wraps at 16 both ways: one Up gives 16, two give 15, 15 Downs
    // give 16 and a sixteenth returns to 1. Tab and Shift-Tab walk the same ring, so Up and then
    // Tab ends on 1.
    const Case cases[] = {
        {kUp, 16}, {kDown, 2}, {kUp + kUp, 15}, {std::string() + kDown + kDown + kUp, 2},
        {[] { std::string s; for (int i = 0; i < 15; ++i) s += kDown; return s; }(), 16},
        {[] { std::string s; for (int i = 0; i < 16; ++i) s += kDown; return s; }(), 1},
        // Tab and Shift-Tab as in any form.
        {"\t", 2}, {kShiftTab, 16}, {"\t\t" + kShiftTab, 2}, {kUp + "\t", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        // The current field and the answers outlive a turn of this loop. Without a reset, a case
        // would count from where the one before it stopped.
        ResetFormProgram();
        PcHeadlessStart();
        SetValue(1, "Zorro");
        Drive(c.keys);
        EXPECT_EQ(currentField, c.current);
        ExpectCurrentLabel(c.current);
        EXPECT_EQ(ScreenText(14, 8, 5), "Zorro");  // values stay
    }
}

TEST_F(Lifecycle, OtherKeysDoNothingOnTheForm) {
    Drive("");
    // The keys go to one running form without a reset between them, so a move caused by one would
    // also show in the checks after the next.
    for (const std::string& key : {kLeft, kRight, kF1, kHome, std::string("a"), std::string("q"), std::string(" ")}) {
        More(key);
        EXPECT_EQ(currentField, 1);
        EXPECT_EQ(formRunning, 1);
        EXPECT_EQ(redrawNeeded, 0);
    }
}

TEST_F(Lifecycle, TheQuitPromptStandsOnTheScreenNotOnTheWorkPage) {
    Drive("");
    // HandleKey is called directly because the prompt reads its answer inside that same call. It
    // finds no key and throws, with the question still on the screen.
    PcHeadlessFeedKeys("\x1B");
    EXPECT_THROW(HandleKey(), PcKeyScriptExhausted);  // waiting for the answer
    EXPECT_EQ(ScreenText(0, 23, 61), kQuitPrompt);
    for (int column = 0; column < 61; ++column) EXPECT_EQ(AttrAt(column, 23), 0x0C);
    // The prompt is 61 characters long and fills columns 0 to 60, so column 61 is the first that
    // must keep the background's colour.
    EXPECT_EQ(AttrAt(61, 23), PlainFormBackground()[23 * 160 + 61 * 2 + 1]);
    const auto background = PlainFormBackground();
    for (int column = 0; column < 80; ++column) {
        EXPECT_EQ(PageChar(workPage, column, 23), background[23 * 160 + column * 2]) << column;
        EXPECT_EQ(PageAttr(workPage, column, 23), background[23 * 160 + column * 2 + 1]) << column;
    }
    // Output must point at the work page even while the answer is awaited, or the next drawing
    // would land elsewhere.
    EXPECT_EQ(KQ_Output, workPage.cells);
}

TEST_F(Lifecycle, DecliningTheQuitKeepsTheFormAsItWas) {
    // Each of these means no. The arrows show that a two-byte key is taken whole as the answer: if
    // it went on to the form, the current field would move off 2. Likewise s and S must decline
    // here and not save.
    for (const std::string& answer : {std::string("n"), std::string("N"), std::string("\r"), std::string("\x1B"),
                                      std::string("s"), std::string("S"), kUp, kDown}) {
        // For an arrow, back() is the scan code, and for the others the character itself, so the
        // trace prints a number even where the answer is unprintable.
        SCOPED_TRACE(static_cast<int>(answer.back()));
        ResetFormProgram();
        PcHeadlessStart();
        SetValue(1, "Zorro");
        SetValue(3, "27");
        Drive(kDown + "\x1B" + answer);
        EXPECT_EQ(formRunning, 1);
        EXPECT_EQ(saveOnExit, 1);
        EXPECT_EQ(currentField, 2);
        EXPECT_STREQ(FieldValue(1), "Zorro");
        EXPECT_STREQ(FieldValue(3), "27");
        ExpectRow23IsBackground();
        ExpectCurrentLabel(2);
    }
}

TEST_F(Lifecycle, ConfirmingTheQuitEndsWithoutAFile) {
    for (const char* yes : {"y", "Y"}) {
        ResetFormProgram();
        PcHeadlessStart();
        SetValue(1, "Zorro");
        // An alias is set, so a save would be possible; only the cleared saveOnExit keeps the
        // ending from writing Zorro.frm. The program then ends with status 1, where a save ends
        // with 0.
        const std::string out = Run(std::string("\x1B") + yes, 1);
        EXPECT_EQ(out, "\n" + Closing() + "\nNothing was saved: you left without saving.\n");
        EXPECT_EQ(saveOnExit, 0);
        EXPECT_TRUE(Files().empty());
    }
}

TEST_F(Lifecycle, TheEndGivesEverythingBackInOrder) {
    // Text is put in the colour text memory before the program starts, so there is an earlier
    // screen to bring back. Characters sit at even offsets: dos[0] is column 0 and dos[2] is
    // column 1.
    auto* dos = PcTextMemory(PC_TEXT_SEGMENT_COLOR);
    dos[0] = 'C';
    dos[2] = ':';
    SetValue(1, "Zorro");
    const std::string out = Run("S");
    EXPECT_EQ(out, "\n" + Closing() + "\nSaved your data in Zorro.frm");
    EXPECT_EQ(workPage.mark, 0);
    EXPECT_EQ(cleanPage.mark, 0);
    EXPECT_FALSE(PcHeadlessDisplayTaken());
    EXPECT_EQ(CharAt(0, 0), 'C');  // the DOS screen is back
    EXPECT_EQ(CharAt(1, 0), ':');
    EXPECT_EQ(PcHeadlessConsoleCursor(), (PcCursorPos{1, 24}));
    EXPECT_EQ(KQ_GetCursorShape(), 0x0607);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(closingMessage.data())), Closing());
    EXPECT_EQ(Files(), std::set<std::string>{"Zorro.frm"});
}

TEST_F(Lifecycle, SWithoutAnAliasSaysWhyAndOpensTheAlias) {
    // An alias made of blanks counts as missing, just like an empty one. Three Downs lead to field
    // 4 before the s, so being on field 1 afterwards is the refusal's doing.
    for (const char* alias : {"", "   "}) {
        SCOPED_TRACE(std::string("alias '") + alias + "'");
        ResetFormProgram();
        PcHeadlessStart();
        SetValue(1, alias);
        SetValue(2, "Diego");
        // The script runs dry while the alias waits for its answer: the screen as the applicant sees it.
        EXPECT_THROW(Drive(kDown + kDown + kDown + "s"), PcKeyScriptExhausted);
        EXPECT_EQ(formRunning, 1);
        EXPECT_EQ(currentField, 1);
        ExpectCurrentLabel(1);
        EXPECT_EQ(ScreenText(0, 23, static_cast<int>(kNoAlias.size())), kNoAlias);
        for (int column = 0; column < static_cast<int>(kNoAlias.size()); ++column) EXPECT_EQ(AttrAt(column, 23), 0x0C);
        EXPECT_EQ(PageChar(workPage, 0, 23), PlainFormBackground()[23 * 160]);
        EXPECT_EQ(ScreenText(1, 22, static_cast<int>(kEditingLegendStart.size())), kEditingLegendStart);
        // The cursor stands behind what the answer already holds: on valueColumn itself for the
        // empty alias, three columns further for the three blanks.
        const auto typedAt = static_cast<std::uint8_t>(FIELD_TABLE[0].valueColumn + std::strlen(alias));
        EXPECT_EQ(PcHeadlessCursorPos(), (PcCursorPos{typedAt, 8})) << "the editor waits in the alias";
        EXPECT_STREQ(FieldValue(2), "Diego");
        EXPECT_TRUE(Files().empty());
    }
}

TEST_F(Lifecycle, TheQuitPromptAfterTheRefusalShowsNothingOfTheLongerMessage) {
    // The script runs dry while the prompt waits for its answer: the screen as the applicant sees it.
    EXPECT_THROW(Drive("s\x1b"), PcKeyScriptExhausted);
    EXPECT_EQ(ScreenText(0, 23, static_cast<int>(kQuitPrompt.size())), kQuitPrompt);
    const auto background = PlainFormBackground();
    // The refusal is 69 characters long and the prompt 61. Written over it without clearing the
    // row, the prompt would leave the words "the file" standing in columns 61 to 68.
    for (int column = static_cast<int>(kQuitPrompt.size()); column < 80; ++column) {
        EXPECT_EQ(CharAt(column, 23), background[23 * 160 + column * 2]) << column;
    }
}

TEST_F(Lifecycle, AFormFileThatCannotBeCreatedKeepsTheFormUntilItCan) {
    // A directory occupies the name the form file needs. Unlike a missing permission, this stops
    // root as well, so the test needs no skip.
    std::filesystem::create_directory("Zorro.frm");
    SetValue(1, "Zorro");
    SetValue(2, "Diego");
    // Two Downs lead to field 3 first, so the check in ExpectRefusal that the alias is current
    // shows the refusal moved there.
    Drive(kDown + kDown + "S");
    ExpectRefusal("ERROR : Cannot create file for output: ./Zorro.frm: Is a directory");
    EXPECT_STREQ(FieldValue(2), "Diego");
    More("s");  // still in the way: the same answer
    ExpectRefusal("ERROR : Cannot create file for output: ./Zorro.frm: Is a directory");

    std::filesystem::remove("Zorro.frm");  // mended from another window
    // S ends the loop but the closing work is still to do, so EndForm is called by hand. Run would
    // not fit here, since the directory has to go away in the middle of the script.
    More("s");
    EXPECT_EQ(formRunning, 0);
    EXPECT_EQ(Output([] { EndForm(); }), "\n" + Closing() + "\nSaved your data in Zorro.frm");
    // 37 bytes of header text, 5 of alias, 3 of marks and 367 of answers make 412.
    EXPECT_EQ(std::filesystem::file_size("Zorro.frm"), 412u);
}

TEST_F(Lifecycle, TheRefusalNamesTheFileInTheDisplaysCodePage) {
    // The answer holds the single byte 0x82, while the directory's name is UTF-8. The save must
    // convert the alias to meet that directory at all, yet the message needs the one-byte form,
    // because each byte fills a cell on the screen.
    SetValue(1, "Zo\x82");  // é in code page 850
    std::filesystem::create_directory("Zoé.frm");
    Drive("S");
    ExpectRefusal("ERROR : Cannot create file for output: ./Zo\x82.frm: Is a directory");
}

TEST_F(Lifecycle, AnotherAliasSavesWhereTheFirstCouldNot) {
    if (RunningAsRoot()) GTEST_SKIP() << kRootSkip;
    // This file has to exist before the directory is closed: afterwards no new file can be made in
    // it, but one already there can still be overwritten.
    std::ofstream("Zed.frm") << "an earlier form of Zed";
    SetValue(1, "Zorro");
    const ClosedDirectory closed(Directory());
    Drive("S");
    ExpectRefusal("ERROR : Cannot create file for output: ./Zorro.frm: Permission denied");
    // Enter opens the alias, the typed Zed replaces Zorro instead of being added to it, and the
    // second Enter keeps it. The file is 410 bytes, two fewer than for Zorro, because the alias is
    // two letters shorter.
    More("\rZed\rS");
    const std::string out = Output([] { EndForm(); });
    EXPECT_EQ(out, "\n" + Closing() + "\nSaved your data in Zed.frm");
    EXPECT_EQ(std::filesystem::file_size("Zed.frm"), 410u);
    EXPECT_EQ(Files(), std::set<std::string>{"Zed.frm"});
}

TEST_F(Lifecycle, AnAliasTypedAfterTheRefusalSaves) {
    // The first S must be refused without ending the program, and the last must save. Run checks
    // this too: had the first one ended it, the other keys would be left over.
    const std::string out = Run("S\rZorro\rS");
    EXPECT_EQ(out, "\n" + Closing() + "\nSaved your data in Zorro.frm");
    EXPECT_EQ(std::filesystem::file_size("Zorro.frm"), 412u);
}

// Letters typed on the form without Enter first: nothing is taken, nothing
// saved, and the form says how to answer.
TEST_F(Lifecycle, TypingOnTheFormSavesNothing) {
    struct Case {
        const char* what;
        std::string keys;
    };
    // Whether an s is a command depends on the keys around it: in "Sam" the letters behind it make
    // it typing, in "xs" the letter before it.
    const Case cases[] = {
        {"a name with an s inside", kDown + "Jesus Garcia"},
        {"an S that begins a word", "Sam"},
        {"an s right after a letter", "xs"},
        {"a paste the terminal did not mark", kDown + "Kestrel Wave, Brassmoth and Sons"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetFormProgram();
        PcHeadlessStart();
        // With an alias set, an S taken as a command would write Zorro.frm, so an empty directory
        // really shows that nothing was saved.
        SetValue(1, "Zorro");
        Drive(c.keys);
        EXPECT_EQ(formRunning, 1);
        EXPECT_EQ(saveOnExit, 1);
        EXPECT_TRUE(Files().empty());
        EXPECT_STREQ(FieldValue(2), "");
        EXPECT_EQ(ScreenText(0, 23, static_cast<int>(kNotTaken.size())), kNotTaken);
        EXPECT_EQ(PageChar(workPage, 0, 23), PlainFormBackground()[23 * 160]) << "said on the screen only";
    }
}

TEST_F(Lifecycle, AnSAloneAfterTypingSavesTheAnswersTypedBefore) {
    SetValue(1, "Zorro");
    SetValue(3, "27");
    Drive(kDown + "Jesus Garcia");
    More("S");  // still part of the typing
    EXPECT_EQ(formRunning, 1);
    // A refused S starts the wait again. With the typing at 0 ms, the S at 999 ms comes too soon
    // and counts as typing itself; the next comes at 1999 ms, a full 1000 ms after it, and saves.
    PcDelay(999);
    More("S");  // the S before was typing too: a second later is still too soon
    EXPECT_EQ(formRunning, 1);
    EXPECT_TRUE(Files().empty());
    PcDelay(1000);
    More("S");
    EXPECT_EQ(formRunning, 0);
    EXPECT_EQ(Output([] { EndForm(); }), "\n" + Closing() + "\nSaved your data in Zorro.frm");
    EXPECT_EQ(std::filesystem::file_size("Zorro.frm"), 412u);
}

TEST_F(Lifecycle, TheHintGoesAtTheNextKeyTheFormActsOn) {
    for (const std::string& acted : {kDown, kUp}) {
        ResetFormProgram();
        PcHeadlessStart();
        // A q is printable but no command of the form, so this one key raises the hint.
        Drive("q");
        EXPECT_EQ(ScreenText(0, 23, static_cast<int>(kNotTaken.size())), kNotTaken);
        More(kLeft + kF1);  // keys the form does nothing with leave it
        EXPECT_EQ(ScreenText(0, 23, static_cast<int>(kNotTaken.size())), kNotTaken);
        More(acted);
        ExpectRow23IsBackground();
    }
    ResetFormProgram();
    PcHeadlessStart();
    // Enter opens the alias and the script ends there, hence the exception; row 23 is checked
    // while the answer is still open.
    EXPECT_THROW(Drive("q\r"), PcKeyScriptExhausted);  // an answer opened: the hint goes with it
    ExpectRow23IsBackground();
}

TEST_F(Lifecycle, AnOpenAnswerShowsTheEditingKeysAndTheFormsComeBack) {
    const auto background = PlainFormBackground();
    EXPECT_THROW(Drive("\r"), PcKeyScriptExhausted);
    EXPECT_EQ(ScreenText(1, 22, static_cast<int>(kEditingLegendStart.size())), kEditingLegendStart);
    // The legend starts at column 1 with a blank, so column 2 is the E of Enter and column 8 the k
    // of keeps.
    EXPECT_EQ(AttrAt(2, 22), 0x1E) << "key names in yellow";
    EXPECT_EQ(AttrAt(8, 22), 0x17) << "what they do in grey";
    EXPECT_EQ(CharAt(0, 22), background[22 * 160]) << "the frame stays";
    EXPECT_EQ(CharAt(79, 22), background[22 * 160 + 79 * 2]);

    ResetFormProgram();
    PcHeadlessStart();
    Drive("\rZorro\r");
    // Characters and attributes are both compared: the legend uses colours of its own, and one
    // left behind would spoil the row even with the right letters in it.
    for (int column = 0; column < 80; ++column) {
        EXPECT_EQ(CharAt(column, 22), background[22 * 160 + column * 2]) << column;
        EXPECT_EQ(AttrAt(column, 22), background[22 * 160 + column * 2 + 1]) << column;
    }
}

// A fast typist must not save "Mller" unaware: the refusal stands until the
// answer closes, and a kept answer says it once more.
TEST_F(Lifecycle, ACharacterTheFieldRefusesIsExplainedUntilTheAnswerCloses) {
    const std::string age = " How Old You Are takes digits only";
    EXPECT_THROW(Drive(kDown + kDown + "\r2a"), PcKeyScriptExhausted);
    EXPECT_EQ(ScreenText(0, 23, static_cast<int>(age.size())), age);
    for (int column = 0; column < static_cast<int>(age.size()); ++column) EXPECT_EQ(AttrAt(column, 23), 0x0C);

    ResetFormProgram();
    PcHeadlessStart();
    // The 7 after the refused a is accepted and the field shows 27, yet the hint stays: a
    // character that is taken does not dismiss it.
    EXPECT_THROW(Drive(kDown + kDown + "\r2a7"), PcKeyScriptExhausted);
    EXPECT_EQ(ScreenText(0, 23, static_cast<int>(age.size())), age);
    EXPECT_EQ(ScreenText(FIELD_TABLE[2].valueColumn, FIELD_TABLE[2].valueRow, 2), "27");

    ResetFormProgram();
    PcHeadlessStart();
    Drive(kDown + kDown + "\r2a7\r");
    // The hint begins with a blank of its own, so it can follow the colon directly. The line names
    // the refused character because 27 alone would not show that something is missing.
    const std::string again = " a was not taken:" + age;
    EXPECT_EQ(ScreenText(0, 23, static_cast<int>(again.size())), again);
    EXPECT_EQ(AttrAt(1, 23), 0x0C);
    More(kDown);  // said once: the next key takes it away
    ExpectRow23IsBackground();

    // Given up with Escape, nothing refused is kept, and nothing is said again.
    ResetFormProgram();
    PcHeadlessStart();
    Drive(kDown + kDown + "\r2a7\x1b");
    ExpectRow23IsBackground();
}

TEST_F(Lifecycle, TabInAnOpenAnswerKeepsItAndMovesOn) {
    // Tab does here what Enter and then Down would do, and Shift-Tab below what Enter and then Up
    // would do.
    Drive("\rZorro\t");
    EXPECT_STREQ(FieldValue(1), "Zorro");
    EXPECT_EQ(currentField, 2);
    ExpectCurrentLabel(2);
    More("\rDiego" + kShiftTab);
    EXPECT_STREQ(FieldValue(2), "Diego");
    EXPECT_EQ(currentField, 1);
    // Three Tabs lead from 1 to 4 and Shift-Tab back to 3, the age. It is opened, x is no digit,
    // Escape closes it still empty, and the last Shift-Tab moves to 2.
    More("\t\t\t" + kShiftTab + "\rx\x1b" + kShiftTab);  // Escape gives the old answer back; Shift-Tab only moves
    EXPECT_STREQ(FieldValue(3), "");
    EXPECT_EQ(currentField, 2);
}

TEST_F(Lifecycle, RowTwentyThreeSaysWhatAnOpenAnswerDidNotTake) {
    struct Case {
        const char* what;
        std::string keys;
        std::string line;
        std::string value;  // of the field open at the end
    };
    // The age, field 3, holds 2 characters, so 12 remains of 123. Eight Ups lead from 1 round to
    // 9, which holds 3. Its message is worded more briefly because the first case's wording with
    // this long label would take 87 columns, and a row has 80.
    const Case cases[] = {
        {"a paste past the end", kDown + kDown + "\r123",
         " Kept 2 of the 3 characters pasted: How Old You Are holds 2 characters", "12"},
        {"a long paste into a long label", kUp + kUp + kUp + kUp + kUp + kUp + kUp + kUp + "\r" + std::string(1000, '7'),
         " Kept 3 of 1000 pasted: How Many You Can Make / Month holds 3", "777"},
        {"Up", "\rZo" + kUp, " Enter keeps the answer; then Up and Down move", "Zo"},
        {"Down", "\rZo" + kDown, " Enter keeps the answer; then Up and Down move", "Zo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetFormProgram();
        PcHeadlessStart();
        EXPECT_THROW(Drive(c.keys), PcKeyScriptExhausted);
        EXPECT_EQ(ScreenText(0, 23, static_cast<int>(c.line.size())), c.line);
        EXPECT_EQ(AttrAt(1, 23), 0x0C);
        // The typed text is already in FieldValue while the answer is open, so it can be compared
        // although no Enter has kept it yet.
        EXPECT_STREQ(FieldValue(currentField), c.value.c_str());
    }
}

// A character the code page has no byte for (€, ✓) never arrives as a key,
// yet is refused with the same hint, which stands while the answer is open.
TEST_F(Lifecycle, ACharacterTheCodePageLacksGetsTheFieldsHint) {
    struct Case {
        const char* field;
        std::string toField;
        std::string hint;
        std::string takenAfter;
        std::string valueAfter;
    };
    // Two Downs reach field 3, one Down field 2, and five Ups go round from 1 to 12. The 2 typed
    // first is a character all three fields accept.
    const Case cases[] = {
        {"age", kDown + kDown, " How Old You Are takes digits only", "7", "27"},
        {"real name", kDown, " Your Real Name takes, beyond plain letters, only \x82\x85\x87", "o", "2o"},
        {"voice number", kUp + kUp + kUp + kUp + kUp,
         " Your Voice Number takes digits and / * - + . only", "+", "2+"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        ResetFormProgram();
        PcHeadlessStart();
        // An untypable key has no byte that could stand in a string, so it is queued by its own
        // call after the keys that open the field. Drive adds any further keys behind it.
        PcHeadlessFeedKeys(c.toField + "\r2");
        PcHeadlessFeedUntypableKey();
        EXPECT_THROW(Drive(""), PcKeyScriptExhausted);
        EXPECT_EQ(ScreenText(0, 23, static_cast<int>(c.hint.size())), c.hint);
        EXPECT_EQ(AttrAt(1, 23), 0x0C);

        // The second round adds a character the field does take. The hint must survive it, and it
        // must stand right behind the 2: the refused key leaves no gap, so 2 and 7 read 27.
        ResetFormProgram();
        PcHeadlessStart();
        PcHeadlessFeedKeys(c.toField + "\r2");
        PcHeadlessFeedUntypableKey();
        EXPECT_THROW(Drive(c.takenAfter), PcKeyScriptExhausted);
        EXPECT_EQ(ScreenText(0, 23, static_cast<int>(c.hint.size())), c.hint);
        const auto& open = FIELD_TABLE[static_cast<std::size_t>(currentField - 1)];
        EXPECT_EQ(ScreenText(open.valueColumn, open.valueRow, static_cast<int>(c.valueAfter.size())), c.valueAfter);
    }
}

// On the form itself it is a printable key the form does not take: the
// hint, and an S just before it is typing, not a save.
TEST_F(Lifecycle, ACharacterTheCodePageLacksOnTheFormIsTyping) {
    SetValue(1, "Zorro");
    PcHeadlessFeedUntypableKey();
    Drive("");
    EXPECT_EQ(ScreenText(0, 23, static_cast<int>(kNotTaken.size())), kNotTaken);
    More(kDown);
    ExpectRow23IsBackground();

    ResetFormProgram();
    PcHeadlessStart();
    SetValue(1, "Zorro");
    // With an alias set, this S would save if it stood alone. The key queued right behind it turns
    // it into typing, and that key must be used up as well.
    PcHeadlessFeedKeys("S");
    PcHeadlessFeedUntypableKey();
    Drive("");
    EXPECT_EQ(formRunning, 1);
    EXPECT_TRUE(Files().empty());
    EXPECT_EQ(ScreenText(0, 23, static_cast<int>(kNotTaken.size())), kNotTaken);
    EXPECT_EQ(PcHeadlessKeysLeft(), 0u);
}

TEST_F(Lifecycle, AFullDiskKeepsTheFormTheAnswersAndTheEarlierForm) {
    std::ofstream("Zorro.frm", std::ios::binary) << "an older form";
    // The writer fails on its first call with the error of a full disk. S already runs into it, so
    // the form learns of the failure while it can still stay open. The 13 bytes checked below are
    // those of "an older form".
    SetFormFileWriter([](int, const void*, std::size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    });
    SetValue(1, "Zorro");
    SetValue(2, "Diego");
    Drive(kDown + "S");
    ExpectRefusal("ERROR : Cannot save ./Zorro.frm: No space left on device");
    EXPECT_STREQ(FieldValue(2), "Diego");
    EXPECT_EQ(Files(), std::set<std::string>{"Zorro.frm"}) << "no temporary file left";
    EXPECT_EQ(std::filesystem::file_size("Zorro.frm"), 13u);

    // With nullptr, real writing is in force again. The answers were kept, so a single S is enough
    // to save them.
    SetFormFileWriter(nullptr);  // room made
    More("S");
    EXPECT_EQ(formRunning, 0);
    EXPECT_EQ(Output([] { EndForm(); }), "\n" + Closing() + "\nSaved your data in Zorro.frm");
    EXPECT_EQ(std::filesystem::file_size("Zorro.frm"), 412u);
}

TEST_F(Lifecycle, TheHiddenCursorRestsOnTheCurrentQuestion) {
    // The cursor is not visible on the form, but its position must follow the current field. The
    // last script first answers the alias, to show that closing an editor hands the position back
    // to the label.
    for (const auto& [keys, current] : {std::pair{std::string(), 1}, std::pair{kDown, 2}, std::pair{kUp, 16},
                                        std::pair{"\rZorro\r" + kDown + kDown, 3}}) {
        SCOPED_TRACE(current);
        ResetFormProgram();
        PcHeadlessStart();
        Drive(keys);
        const auto& field = FIELD_TABLE[static_cast<std::size_t>(current - 1)];
        EXPECT_EQ(PcHeadlessCursorPos(), (PcCursorPos{static_cast<std::uint8_t>(field.labelColumn),
                                                      static_cast<std::uint8_t>(field.labelRow)}));
    }
}

}  // namespace
