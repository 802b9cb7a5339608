/*
 * Saves forms into a directory of the test's own and compares the files byte for byte with ones
 * built here independently. Fill sets the sixteen answers, SaveForm writes them or ends the
 * program, and SaveMustFail catches that end with its status and text. PrepareSave does the part
 * that can fail ahead of time and returns an errno value, or 0, after which SaveForm completes the
 * save or CancelSave drops it. Writers that fail or stall are put in through SetFormFileWriter and
 * share global counters, which a test must set before it saves.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "form/form_file.h"
#include "form_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The form file as laid out, built here byte by byte: the header text, the
// alias, 1A 1A 1B, then sixteen NUL-padded slots XORed with a key that
// counts up from the start value.
constexpr std::array<std::size_t, 16> kSlotSizes = {32, 28, 3, 28, 21, 20, 20, 5, 4, 26, 30, 30, 30, 30, 30, 30};

// The alias goes in twice: readable after the header at its own length, and again in the first
// slot of the scrambled record. That makes the file's size depend on the alias alone.
Bytes ExpectedFile(const std::array<std::string, 16>& answers) {
    const std::string header = "Vrel Composer Application Form For : ";
    Bytes file(header.begin(), header.end());
    file.insert(file.end(), answers[0].begin(), answers[0].end());
    file.insert(file.end(), {0x1A, 0x1A, 0x1B});
    Bytes record;
    for (std::size_t k = 0; k < 16; ++k) {
        // Starting from zeros supplies the padding. The copy does not check the length, so an
        // answer must fit its slot; the longest alias used here has 31 characters for 32 bytes.
        Bytes slot(kSlotSizes[k], 0);
        std::copy(answers[k].begin(), answers[k].end(), slot.begin());
        record.insert(record.end(), slot.begin(), slot.end());
    }
    // The sixteen slot sizes add up to 367; a mistyped size in the table would show here and not
    // as a puzzling difference between files.
    EXPECT_EQ(record.size(), 367u);
    // The key starts with the record, not with the file, so the alias's length does not shift it.
    // The record is longer than 256 bytes, so the key wraps past 0xFF and byte 256 gets the same
    // key as byte 0.
    for (std::size_t i = 0; i < record.size(); ++i) record[i] ^= static_cast<std::uint8_t>((SCRAMBLE_START + i) & 0xFF);
    file.insert(file.end(), record.begin(), record.end());
    return file;
}

// A file that cannot be opened gives an empty result, so a missing form shows up as a failed
// comparison.
Bytes ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary and closes at the end of the statement, so the text is in the file
// before the next line looks at it.
void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class Save : public FormTest {
protected:
    // Field numbers start at 1 and the array at 0. All sixteen are set, so empty entries also
    // clear what was there.
    void Fill(const std::array<std::string, 16>& answers) {
        for (int k = 0; k < 16; ++k) SetValue(k + 1, answers[static_cast<std::size_t>(k)]);
    }
    // A failed save ends the program instead of returning; ExpectProgramEnd turns that end into a
    // status and the printed text.
    std::pair<int, std::string> SaveMustFail() { return ExpectProgramEnd([] { SaveForm(); }); }
};

const std::array<std::string, 16> kZorro = {
    "Zorro", "Diego de la Vega", "27", "Kestrel Wave 32", "Moonbeam Player", "Lintel Tracker 3", "LTM and KWM",
    "120", "4", "Brassmoth, Quiet Anvil", "The Owl Nook (+33 1 4242)", "+33-1-42.42/42*0", "France",
    "A friend's BBS", "I sign my mods with a Z", "Loop your samples well",
};

struct SaveCase {
    const char* what;
    // A case may list just the first answers; the rest are then empty strings.
    std::array<std::string, 16> answers;
    const char* fileName;  // UTF-8
};

// The name is made from the alias in steps: blanks go, a leading dot and slashes become
// underscores, 8 characters are kept, and .frm is added. So "../up/x" gives _._up_x.frm. The row
// of nine accented letters and signs loses its last, ², although the eight kept take 16 bytes in
// UTF-8. In the last row the literal is split because \x9C5 would be read as one escape.
const SaveCase kSaveCases[] = {
    {"every field filled", kZorro, "Zorro.frm"},
    {"blanks are left out of the name only", {" Mr  Kip "}, "MrKip.frm"},
    {"a long alias names the file by its first 8", {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcde"}, "ABCDEFGH.frm"},
    {"blanks do not count toward the 8", {"  a b c d e f g h i j"}, "abcdefgh.frm"},
    {"empty answers are slots of NULs", {"Solo"}, "Solo.frm"},
    {"a slash cannot leave the directory", {"../up/x"}, "_._up_x.frm"},
    {"a leading dot cannot hide the file", {".."}, "_..frm"},
    {"code page letters become UTF-8", {"Zo\x82"}, "Zoé.frm"},
    {"the 8 count characters, not bytes", {"\x82\x85\x87\x8A\x97\x9C\xE6\xF8\xFD"}, "éàçèù£µ°.frm"},
    {"the alias in the file keeps its code page bytes", {"\x9C" "5 \xFD", "Am\x82lie"}, "£5².frm"},
};

TEST_F(Save, WritesTheFormFileByteForByte) {
    for (const auto& c : kSaveCases) {
        SCOPED_TRACE(c.what);
        ResetFormProgram();
        Fill(c.answers);
        const std::string out = Output([] { SaveForm(); });
        EXPECT_EQ(out, std::string("Saved your data in ") + c.fileName);
        EXPECT_STREQ(FormFileName(), c.fileName);
        EXPECT_EQ(ReadAll(c.fileName), ExpectedFile(c.answers));
        EXPECT_EQ(Files(), std::set<std::string>{c.fileName});  // no temporary left behind
        // The next case expects to find its own file alone in the directory.
        std::filesystem::remove(c.fileName);
    }
}

TEST(FormFileName, NoCharacterAShellTripsOnStaysInTheName) {
    struct Case {
        const char* alias;
        const char* name;
    };
    // A dash or dot is replaced only at the front, so a-b.c stays as it is. Blanks are dropped
    // before the front is judged: "  - x" becomes -x and then _x. In the row of eight special
    // characters the x is the ninth and falls away.
    const Case cases[] = {
        {"-rf", "_rf.frm"},         {"*", "_.frm"},          {"<>|:?", "_____.frm"},
        {".", "_.frm"},             {" .hidden", "_hidden.frm"}, {"a\"b\\c", "a_b_c.frm"},
        {"a-b.c", "a-b.c.frm"},     {"--x", "_-x.frm"},      {"Zorro", "Zorro.frm"},
        {"*?<>|:/\\x", "________.frm"}, {"  - x", "_x.frm"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormFileNameFor(c.alias), c.name) << c.alias;
}

TEST_F(Save, FileSizesFollowTheAliasLength) {
    Fill(kZorro);
    Output([] { SaveForm(); });
    EXPECT_EQ(std::filesystem::file_size("Zorro.frm"), 412u);
    ResetFormProgram();
    // The name is cut to 8 letters but the file keeps all 31, so it is 26 bytes longer than
    // Zorro's: 412 + 26 = 438.
    SetValue(1, std::string(31, 'L'));
    Output([] { SaveForm(); });
    EXPECT_EQ(std::filesystem::file_size("LLLLLLLL.frm"), 438u);
}

TEST_F(Save, TheAnswerRecordItselfStaysPlain) {
    Fill(kZorro);
    Output([] { SaveForm(); });
    // Scrambling must work on a copy, since the form can go on using these answers. The second
    // slot starts at byte 32, after the alias's slot; its text has 16 characters, so byte 48 is
    // the NUL that ends it.
    const std::string slot2(reinterpret_cast<const char*>(answerRecord.data()) + 32);
    EXPECT_EQ(slot2, "Diego de la Vega");
    EXPECT_EQ(answerRecord[32 + 16], 0);
}

TEST_F(Save, WithoutAnAliasNothingIsWrittenAndTheStatusIsAFailure) {
    for (const char* alias : {"", " ", "       "}) {
        SCOPED_TRACE(std::string("alias '") + alias + "'");
        ResetFormProgram();
        // All other answers are filled in, so the missing alias alone causes the refusal.
        Fill(kZorro);
        SetValue(1, alias);
        const auto [status, out] = SaveMustFail();
        EXPECT_EQ(status, 1);
        EXPECT_EQ(out, "ERROR : Cannot save!\nYou MUST fill in an alias in order save the file\n");
        EXPECT_TRUE(Files().empty());
    }
}

TEST_F(Save, ReplacesAnEarlierFormOfTheSameName) {
    WriteFile("Zorro.frm", "an older form");
    Fill(kZorro);
    Output([] { SaveForm(); });
    EXPECT_EQ(ReadAll("Zorro.frm"), ExpectedFile(kZorro));
    EXPECT_EQ(Files(), std::set<std::string>{"Zorro.frm"});
}

TEST_F(Save, ADirectoryWhereTheFileMustGoIsACreateError) {
    std::filesystem::create_directory("Zorro.frm");
    // A file inside lets the test see that the directory was neither emptied nor replaced.
    WriteFile("Zorro.frm/inside", "kept");
    Fill(kZorro);
    const auto [status, out] = SaveMustFail();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, "ERROR : Cannot create file for output\n./Zorro.frm: Is a directory\n");
    EXPECT_TRUE(std::filesystem::is_directory("Zorro.frm"));
    EXPECT_EQ(Files(), std::set<std::string>{"Zorro.frm"});
    EXPECT_EQ(ReadAll("Zorro.frm/inside"), (Bytes{'k', 'e', 'p', 't'}));
}

TEST_F(Save, ACurrentDirectoryThatIsGoneIsACreateError) {
    std::filesystem::create_directory("gone");
    std::filesystem::current_path("gone");
    std::filesystem::remove(Directory() / "gone");
    Fill(kZorro);
    const auto [status, out] = SaveMustFail();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, "ERROR : Cannot create file for output\n./Zorro.frm: No such file or directory\n");
    // The process must stand in an existing directory again before the test goes on with its
    // files.
    std::filesystem::current_path(Directory());
    EXPECT_TRUE(Files().empty());
}

// Writers standing in for ::write, to fail or dawdle where a disk would.
std::size_t g_written = 0;
// Number of bytes the failing writer accepts before it reports a full disk; 0 makes the first call
// fail.
std::size_t g_failAfter = 0;
int g_interruptions = 0;

ssize_t FailingAfterSome(int fd, const void* bytes, std::size_t count) {
    if (g_written >= g_failAfter) {
        errno = ENOSPC;
        return -1;
    }
    // Accepts what still fits and fails on the call after that. With a limit of 200 and 412 bytes
    // asked for, it writes 200 and returns 200; the call for the remaining 212 gets ENOSPC.
    const std::size_t now = std::min(count, g_failAfter - g_written);
    g_written += now;
    return ::write(fd, bytes, now);
}
// Returning 0 is neither an error nor progress. A save that simply tried again would loop forever,
// so it has to give up, and the test below expects an input/output error.
ssize_t MakingNoProgress(int, const void*, std::size_t) { return 0; }
ssize_t OneByteAtATimeWithInterruptions(int fd, const void* bytes, std::size_t count) {
    // Calls alternate when the counter starts at 1: the first is interrupted and brings it to 0,
    // the second finds 0, sets it back to 1 and writes one byte. Each byte thus costs two calls.
    if (g_interruptions-- > 0) {
        errno = EINTR;
        return -1;
    }
    g_interruptions = 1;
    return ::write(fd, bytes, std::min<std::size_t>(count, 1));
}

TEST_F(Save, AFailedWriteLeavesTheEarlierFormAsItWas) {
    struct Case {
        const char* what;
        FormFileWriter writer;
        std::size_t failAfter;
        const char* reason;
    };
    for (const Case c : {Case{"no room at all", FailingAfterSome, 0, "No space left on device"},
                         Case{"room for part of it", FailingAfterSome, 200, "No space left on device"},
                         Case{"a writer that makes no progress", MakingNoProgress, 0, "Input/output error"}}) {
        SCOPED_TRACE(c.what);
        ResetFormProgram();
        WriteFile("Zorro.frm", "an older form");
        // The counters are global and the writer does not reset them, so the count of the case
        // before would make this one fail at the wrong byte.
        g_written = 0;
        g_failAfter = c.failAfter;
        SetFormFileWriter(c.writer);
        Fill(kZorro);
        const auto [status, out] = SaveMustFail();
        EXPECT_EQ(status, 1);
        EXPECT_EQ(out, std::string("ERROR : Cannot create file for output\n./Zorro.frm: ") + c.reason + "\n");
        EXPECT_EQ(ReadAll("Zorro.frm"), (Bytes{'a', 'n', ' ', 'o', 'l', 'd', 'e', 'r', ' ', 'f', 'o', 'r', 'm'}));
        // The half-written file must be gone too, so that the earlier form is the one entry left.
        EXPECT_EQ(Files(), std::set<std::string>{"Zorro.frm"});
    }
}

// The check made on S, while the applicant can still act on its answer.
TEST_F(Save, ThePreparationSaysWhatStopsTheFile) {
    struct Case {
        // Each arrangement runs after the answers are set and leaves the obstacle in place while
        // PrepareSave is called. The error is compared as an errno value, since nothing is printed
        // at this stage.
        const char* what;
        void (*arrange)(const std::filesystem::path& directory);
        int error;
    };
    const Case cases[] = {
        {"a directory of that name", [](const std::filesystem::path&) { std::filesystem::create_directory("Zorro.frm"); },
         EISDIR},
        {"a current directory that is gone",
         [](const std::filesystem::path& directory) {
             std::filesystem::create_directory("gone");
             std::filesystem::current_path("gone");
             std::filesystem::remove(directory / "gone");
         },
         ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetFormProgram();
        Fill(kZorro);
        c.arrange(Directory());
        const auto before = Files();
        EXPECT_EQ(PrepareSave(), c.error);
        // One case stands in a directory that no longer exists, so the test steps back to its own
        // before it lists files or removes anything by a relative name.
        std::filesystem::current_path(Directory());
        EXPECT_EQ(Files(), before) << "nothing made, nothing taken away";
        EXPECT_STREQ(FieldValue(4), "Kestrel Wave 32");
        // Clears the directory of the first case for the next one; where nothing has that name,
        // remove returns false and does not throw.
        std::filesystem::remove("Zorro.frm");
    }
}

TEST_F(Save, APreparedSaveWritesTheFileItMadeReady) {
    WriteFile("Zorro.frm", "an older form");
    Fill(kZorro);
    ASSERT_EQ(PrepareSave(), 0);
    const auto prepared = Files();
    // The set is sorted and a dot comes before Z, so begin() is the temporary file. The size is
    // asserted first, as the next line depends on it.
    ASSERT_EQ(prepared.size(), 2u);
    EXPECT_TRUE(prepared.begin()->starts_with(".Zorro.frm.")) << *prepared.begin();
    // Until SaveForm runs, the earlier form keeps its content; the new bytes wait under the
    // temporary name.
    EXPECT_EQ(ReadAll("Zorro.frm"), (Bytes{'a', 'n', ' ', 'o', 'l', 'd', 'e', 'r', ' ', 'f', 'o', 'r', 'm'}));
    EXPECT_EQ(Output([] { SaveForm(); }), "Saved your data in Zorro.frm");
    EXPECT_EQ(ReadAll("Zorro.frm"), ExpectedFile(kZorro));
    EXPECT_EQ(Files(), std::set<std::string>{"Zorro.frm"});
}

TEST_F(Save, APreparationGivenUpOrOutdatedLeavesNothingBehind) {
    Fill(kZorro);
    ASSERT_EQ(PrepareSave(), 0);
    // Giving up must remove the temporary file, which is all the preparation had made in the empty
    // directory.
    CancelSave();
    EXPECT_TRUE(Files().empty());

    ASSERT_EQ(PrepareSave(), 0);
    // The file made ready carries Zorro's name and alias. SaveForm has to notice the change, drop
    // that file and write a new one for Zed.
    SetValue(1, "Zed");  // the save follows the alias as it is at the end
    EXPECT_EQ(Output([] { SaveForm(); }), "Saved your data in Zed.frm");
    EXPECT_EQ(Files(), std::set<std::string>{"Zed.frm"});
}

// Permissions stop only a user who is not root; CI runs these through
// form_save_as_user.
class SaveAsUser : public Save {
protected:
    // Root may write where the mode bits forbid it, so the refusals expected here would not come.
    // A skip in SetUp keeps the test's body from running.
    void SetUp() override {
        Save::SetUp();
        if (RunningAsRoot()) GTEST_SKIP() << kRootSkip;
    }
};

TEST_F(SaveAsUser, ADirectoryThatTakesNoNewFilesIsRefusedBeforeLeaving) {
    Fill(kZorro);
    const ClosedDirectory closed(Directory());
    // The refusal is already known on S. SaveForm is then called anyway, to show that it meets the
    // same error and ends the program with it.
    EXPECT_EQ(PrepareSave(), EACCES);
    const auto [status, out] = SaveMustFail();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, "ERROR : Cannot create file for output\n./Zorro.frm: Permission denied\n");
    EXPECT_TRUE(Files().empty());
}

TEST_F(SaveAsUser, AnEarlierFormThatMayNotBeWrittenIsRefusedAndKept) {
    WriteFile("Zorro.frm", "older");
    ::chmod("Zorro.frm", 0444);
    Fill(kZorro);
    // Replacing a file by renaming another over it needs permission on the directory alone, which
    // is open here. The refusal therefore has to come from looking at the earlier file's own mode.
    EXPECT_EQ(PrepareSave(), EACCES);
    EXPECT_EQ(ReadAll("Zorro.frm"), (Bytes{'o', 'l', 'd', 'e', 'r'}));
    EXPECT_EQ(Files(), std::set<std::string>{"Zorro.frm"});
}

TEST_F(SaveAsUser, AnEarlierFormInADirectoryThatTakesNoNewFilesIsOverwrittenInPlace) {
    struct Case {
        const char* what;
        std::size_t earlierSize;
    };
    // Overwriting in place does not shorten a file by itself: with 2000 bytes there before, all
    // after the form's 412 must be cut off. The 5-byte file covers the opposite case.
    for (const Case c : {Case{"a longer earlier file is cut to the form", 2000}, Case{"a shorter one grows", 5}}) {
        SCOPED_TRACE(c.what);
        ResetFormProgram();
        std::filesystem::remove("Zorro.frm");
        WriteFile("Zorro.frm", std::string(c.earlierSize, 'x'));
        ::chmod("Zorro.frm", 0640);
        struct stat before {};
        ASSERT_EQ(::stat("Zorro.frm", &before), 0);
        Fill(kZorro);
        // The guard lives for one turn of the loop, because the next case again removes and
        // creates Zorro.frm in this directory.
        const ClosedDirectory closed(Directory());
        ASSERT_EQ(PrepareSave(), 0);
        EXPECT_EQ(std::filesystem::file_size("Zorro.frm"), c.earlierSize) << "untouched until the save itself";
        EXPECT_EQ(Output([] { SaveForm(); }), "Saved your data in Zorro.frm");
        EXPECT_EQ(ReadAll("Zorro.frm"), ExpectedFile(kZorro));
        struct stat after {};
        ASSERT_EQ(::stat("Zorro.frm", &after), 0);
        // The same inode shows that the file itself was written and not replaced by another; its
        // mode of 0640 stays with it.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode & 07777, 0640u);
        EXPECT_EQ(Files(), std::set<std::string>{"Zorro.frm"});
    }
}

TEST_F(Save, ShortAndInterruptedWritesStillSaveEverything) {
    // Starts the writer with an interruption, so the very first call already has to be repeated.
    // Neither EINTR nor a count of 1 may be taken for the end of the save.
    g_interruptions = 1;
    SetFormFileWriter(OneByteAtATimeWithInterruptions);
    Fill(kZorro);
    EXPECT_EQ(Output([] { SaveForm(); }), "Saved your data in Zorro.frm");
    EXPECT_EQ(ReadAll("Zorro.frm"), ExpectedFile(kZorro));
}

TEST_F(Save, PermissionsAreThoseOfAPlainCreate) {
    struct Case {
        mode_t umask;
        int earlierMode;  // -1: no earlier file
        mode_t expected;
    };
    // A new file gets 0666 less the umask: 022 gives 0644, 002 gives 0664 and 077 gives 0600. The
    // last case replaces a file of mode 0640, which must survive although the umask would give
    // 0644.
    for (const Case c : {Case{022, -1, 0644}, Case{002, -1, 0664}, Case{077, -1, 0600}, Case{022, 0640, 0640}}) {
        SCOPED_TRACE(c.expected);
        ResetFormProgram();
        std::filesystem::remove("Zorro.frm");
        if (c.earlierMode >= 0) {
            WriteFile("Zorro.frm", "older");
            ::chmod("Zorro.frm", static_cast<mode_t>(c.earlierMode));
        }
        // The umask belongs to the whole process, so it is changed just around the save and put
        // back before anything is checked. The earlier file was made before this and is not
        // affected.
        const mode_t before = ::umask(c.umask);
        Fill(kZorro);
        Output([] { SaveForm(); });
        ::umask(before);
        struct stat st {};
        ASSERT_EQ(::stat("Zorro.frm", &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.expected);
    }
}

}  // namespace

// A draft is a form file's bytes, whose alias may still be missing: the
// reader's checks take it only when told so, and give back its answers.
TEST_F(FormTest, ADraftWithoutAnAliasReadsBackOnlyAsADraft) {
    AnswerRecord record{};
    const std::string realName = "Diego de la Vega";
    // The alias's slot stays all zeros and the name goes into the second slot, as if the applicant
    // had skipped the first question.
    std::copy(realName.begin(), realName.end(), record.begin() + RECORD_SLOTS[1].offset);
    const auto bytes = FormBytesOf("", record);
    // An empty alias gives 37 + 0 + 3 + 367 = 407 bytes, one fewer than a form with a one-letter
    // alias. The parser must still report the missing alias here and not merely a wrong size.
    EXPECT_EQ(bytes.size(), FORM_FILE_MIN_SIZE - 1);
    EXPECT_EQ(ParseFormFile(bytes).fault, FormFault::kEmptyAlias);
    const auto draft = ParseFormFile(bytes, FormAlias::kMayBeEmpty);
    ASSERT_TRUE(draft.Good()) << draft.message;
    EXPECT_EQ(draft.answers[0], "");
    EXPECT_EQ(draft.answers[1], realName);

    SetValue(1, "Zorro");
    SetValue(2, realName);
    // These bytes come from the current answers without a save, and a form with an alias passes
    // the strict check.
    const auto current = ParseFormFile(CurrentFormBytes());
    ASSERT_TRUE(current.Good()) << current.message;
    EXPECT_EQ(current.answers[0], "Zorro");
    EXPECT_EQ(current.answers[1], realName);
    EXPECT_EQ(DraftNameFor("Zorro"), "Zorro.draft");
    // Draft names follow the rule for form files: blanks are dropped and 8 characters kept, so
    // Moonlight Sonata becomes Moonligh. An empty alias gets a fixed name, because a draft may be
    // kept without one.
    EXPECT_EQ(DraftNameFor(" Mr  Big "), "MrBig.draft");
    EXPECT_EQ(DraftNameFor(""), "no-alias.draft");
    EXPECT_EQ(DraftNameFor("Moonlight Sonata"), "Moonligh.draft");
}
