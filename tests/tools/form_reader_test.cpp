// The form reader as a user meets it: the program run with arguments, its
// standard output and error and its exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/scratch_directory.h"
#include "form/form_file.h"
#include "tests/tools/form_bytes.h"
#include "tests/tools/reader_run.h"

namespace {

class FormReaderTest : public ::testing::Test {
protected:

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    void Write(const std::string& name, const FormAnswers& answers) const { WriteBytes(Path(name), FormFileBytes(answers)); }
    ReaderRun Run(const std::vector<std::string>& arguments) const {
        ReaderRun run = RunReader(dir_, arguments);
        EXPECT_FALSE(run.hung) << "the reader did not end";
        return run;
    }

    ScratchDirectory scratch_{"form-reader-test"};
    std::string dir_ = scratch_.Path().string();
};

const char* const kZorroText =
    "Zorro.frm\n"
    "  Your Alias:                    Zorro\n"
    "  Your Real Name:                Jean-François Léger\n"
    "  How Old You Are:               23\n"
    "  Your SoundCard:                Kestrel Wave 32\n"
    "  Your Favourite Player:         Moonbeam Player\n"
    "  Your Favourite Tracker:        Lintel Tracker 3\n"
    "  Format Of Your Modules:        LTM\n"
    "  How Many Mods You Made:        120\n"
    "  How Many You Can Make / Month: 4\n"
    "  Groups You're In:              Brassmoth, Quiet Anvil\n"
    "  BBS Where We Can Find You:     The Owl Nook\n"
    "  Your Voice Number:             +33 1 23 45 67 89\n"
    "  Country:                       France\n"
    "  Where Did You Get This Zovur:  a friend\n"
    "  Write Something Stupid:        Préfère à 100° où £\n"
    "  Write Something Smart:         Music is math\n";

const char* const kZorroCsvRow =
    "Zorro.frm,Zorro,Jean-François Léger,23,Kestrel Wave 32,Moonbeam Player,Lintel Tracker 3,LTM,120,4,"
    "\"Brassmoth, Quiet Anvil\",The Owl Nook,'+33 1 23 45 67 89,France,a friend,Préfère à 100° où £,Music is math\r\n";

const char* const kCsvHeader =
    "File,Your Alias:,Your Real Name:,How Old You Are:,Your SoundCard:,Your Favourite Player:,"
    "Your Favourite Tracker:,Format Of Your Modules:,How Many Mods You Made:,How Many You Can Make / Month:,"
    "Groups You're In:,BBS Where We Can Find You:,Your Voice Number:,Country:,Where Did You Get This Zovur:,"
    "Write Something Stupid:,Write Something Smart:\r\n";

TEST_F(FormReaderTest, ShowsTheAnswersAlignedInUtf8) {
    Write("Zorro.frm", SampleAnswers());
    FormAnswers sparse{};
    sparse[0] = " Mr  Kip ";
    sparse[2] = " 7";
    Write("MrKip.frm", sparse);
    const ReaderRun run = Run({"Zorro.frm", "MrKip.frm"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, std::string(kZorroText) +
                           "\n"
                           "MrKip.frm\n"
                           "  Your Alias:                     Mr  Kip \n"
                           "  Your Real Name:\n"
                           "  How Old You Are:                7\n"
                           "  Your SoundCard:\n  Your Favourite Player:\n  Your Favourite Tracker:\n"
                           "  Format Of Your Modules:\n  How Many Mods You Made:\n"
                           "  How Many You Can Make / Month:\n  Groups You're In:\n  BBS Where We Can Find You:\n"
                           "  Your Voice Number:\n  Country:\n  Where Did You Get This Zovur:\n"
                           "  Write Something Stupid:\n  Write Something Smart:\n");
}

TEST_F(FormReaderTest, CsvQuotesWhatNeedsItAndEndsLinesWithCrLf) {
    Write("Zorro.frm", SampleAnswers());
    Write("a,\"b\".frm", SampleAnswers());
    const ReaderRun run = Run({"Zorro.frm", "a,\"b\".frm"});
    EXPECT_EQ(run.status, 0);
    std::string second = kZorroCsvRow;
    second.replace(0, std::string("Zorro.frm").size(), "\"a,\"\"b\"\".frm\"");
    const ReaderRun csv = Run({"--csv", "Zorro.frm", "a,\"b\".frm"});
    EXPECT_EQ(csv.status, 0);
    EXPECT_EQ(csv.err, "form-reader: a,\"b\".frm: the same alias and real name as Zorro.frm (Zorro, Jean-François Léger)\n");
    EXPECT_EQ(csv.out, std::string(kCsvHeader) + kZorroCsvRow + second);

    const ReaderRun none = Run({"--csv", "missing.frm"});
    EXPECT_EQ(none.out, kCsvHeader) << "the header row stands even with no form";
}

TEST_F(FormReaderTest, JsonKeysFollowTheFieldsAfterTheFileName) {
    Write("Zorro.frm", SampleAnswers());
    Write("Z.frm", [] {
        FormAnswers answers{};
        answers[0] = "Z";
        return answers;
    }());
    const ReaderRun run = Run({"--json", "Zorro.frm", "Z.frm"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const auto document = nlohmann::ordered_json::parse(run.out);
    ASSERT_TRUE(document.is_array());
    ASSERT_EQ(document.size(), 2u);
    std::vector<std::string> keys = {"file"};
    keys.insert(keys.end(), FORM_ANSWER_KEYS.begin(), FORM_ANSWER_KEYS.end());
    std::vector<std::string> seen;
    for (const auto& [key, value] : document[0].items()) seen.push_back(key);
    EXPECT_EQ(seen, keys);
    EXPECT_EQ(document[0]["file"], "Zorro.frm");
    EXPECT_EQ(document[0]["real_name"], "Jean-François Léger");
    EXPECT_EQ(document[0]["groups"], "Brassmoth, Quiet Anvil");
    EXPECT_EQ(document[0]["something_stupid"], "Préfère à 100° où £");
    EXPECT_EQ(document[1]["alias"], "Z");
    EXPECT_EQ(document[1]["age"], "");

    EXPECT_EQ(Run({"--json", "missing.frm"}).out, "[]\n");
}

TEST_F(FormReaderTest, CodePageDecidesTheHighBytes) {
    FormAnswers answers{};
    answers[0] = "Zorro";
    answers[15] = "\xF5\xFC\x82";  // § ³ é in 850, ⌡ ⁿ é in 437
    Write("Zorro.frm", answers);
    const struct {
        std::vector<std::string> arguments;
        std::string answer;
    } cases[] = {
        {{"--json", "Zorro.frm"}, "§³é"},
        {{"--json", "--codepage", "850", "Zorro.frm"}, "§³é"},
        {{"--json", "--codepage=437", "Zorro.frm"}, "⌡ⁿé"},
    };
    for (const auto& c : cases) {
        const ReaderRun run = Run(c.arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(nlohmann::json::parse(run.out)[0]["something_smart"], c.answer);
    }
}

TEST_F(FormReaderTest, DirectoryStandsForItsFormsInNameOrder) {
    std::filesystem::create_directory(Path("inbox"));
    for (const char* name : {"b.frm", "a.frm", "C.FRM", ".frm", "notes.frm.txt"}) {
        Write(std::string("inbox/") + name, SampleAnswers());
    }
    Write("loose.frm", SampleAnswers());
    const ReaderRun run = Run({"inbox/", "loose.frm", "inbox"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> files;
    for (const auto& form : nlohmann::json::parse(Run({"--json", "inbox/", "loose.frm", "inbox"}).out)) {
        files.push_back(form["file"]);
    }
    EXPECT_EQ(files, (std::vector<std::string>{"inbox/.frm", "inbox/C.FRM", "inbox/a.frm", "inbox/b.frm", "loose.frm",
                                               "inbox/.frm", "inbox/C.FRM", "inbox/a.frm", "inbox/b.frm"}));
    EXPECT_EQ(run.out.find("notes"), std::string::npos);
}

// Text and messages keep a file name on one line; JSON keeps it as it is.
TEST_F(FormReaderTest, FileNamesWithControlsStayOnOneLine) {
    Write("new\nline\x01.frm", SampleAnswers());
    WriteBytes(Path("bad\rname.frm"), {});
    const ReaderRun text = Run({"new\nline\x01.frm", "bad\rname.frm"});
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.out.substr(0, text.out.find('\n')), "new?line?.frm");
    EXPECT_EQ(text.err, "form-reader: bad?name.frm: empty file\n");
    const ReaderRun json = Run({"--json", "new\nline\x01.frm"});
    EXPECT_EQ(nlohmann::json::parse(json.out)[0]["file"], "new\nline\x01.frm");
}

// U+0080 to U+009F are controls too: U+009B alone starts an escape sequence
// on many terminals. A no-break space (U+00A0) is no control.
TEST_F(FormReaderTest, FileNamesWithC1ControlsStayHarmless) {
    const std::string name = "c1\xC2\x80x\xC2\x9B" "2J\xC2\x9F\xC2\xA0.frm";
    Write(name, SampleAnswers());
    const std::string bad = "bad\xC2\x85name.frm";
    WriteBytes(Path(bad), {});
    const ReaderRun text = Run({name, bad});
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.out.substr(0, text.out.find('\n')), "c1?x?2J?\xC2\xA0.frm");
    EXPECT_EQ(text.err, "form-reader: bad?name.frm: empty file\n");
    EXPECT_EQ(nlohmann::json::parse(Run({"--json", name}).out)[0]["file"], name);
}

// The array is written one form at a time; it reads as the pretty-printed
// document it always was.
TEST_F(FormReaderTest, JsonKeepsItsLayoutWhileStreamed) {
    FormAnswers z{};
    z[0] = "Z";
    Write("Y.frm", z);
    Write("Z.frm", z);
    std::string expected = "[\n";
    for (const char* file : {"Y.frm", "Z.frm"}) {
        expected += std::string("  {\n    \"file\": \"") + file + "\"";
        for (std::size_t k = 0; k < FIELD_COUNT; ++k) {
            expected += ",\n    \"" + std::string(FORM_ANSWER_KEYS[k]) + "\": \"" + (k == 0 ? "Z" : "") + "\"";
        }
        expected += std::string("\n  }") + (file[0] == 'Y' ? "," : "") + "\n";
    }
    expected += "]\n";
    const ReaderRun run = Run({"--json", "Y.frm", "missing.frm", "Z.frm"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, expected);
}

TEST_F(FormReaderTest, OutputThatCannotBeWrittenIsAFailure) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    Write("Zorro.frm", SampleAnswers());
    const std::vector<std::string> cases[] = {
        {"--help"}, {"--version"}, {"Zorro.frm"}, {"--csv", "Zorro.frm"}, {"--json", "Zorro.frm"}, {"--csv", "none.frm"}};
    for (const auto& arguments : cases) {
        SCOPED_TRACE(arguments.front() + " " + arguments.back());
        const ReaderRun run = RunReader(dir_, arguments, "/dev/full");
        EXPECT_FALSE(run.hung);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("form-reader: cannot write the output: " + std::string(std::strerror(ENOSPC)) + "\n"),
                  std::string::npos)
            << run.err;
    }
}

// Every damaged file is named once on standard error with its first fault;
// the sound files around it are still shown, in every output form.
TEST_F(FormReaderTest, DamagedFilesAreReportedAndTheOthersStillRead) {
    std::filesystem::create_directory(Path("inbox"));
    WriteBytes(Path("inbox/a-good.frm"), FormFileBytes(SampleAnswers()));
    FormAnswers other = SampleAnswers();
    other[0] = "Zed";
    other[1] = "Ines Zed";
    WriteBytes(Path("inbox/z-good.frm"), FormFileBytes(other));
    const auto sound = FormFileBytes(SampleAnswers());
    const struct {
        std::string name;
        std::vector<std::uint8_t> bytes;
        std::string message;
    } damaged[] = {
        {"b-few.frm", {'V', 'r', 'e'}, "truncated: 3 bytes, a form file has 408 to 438 bytes"},
        {"c-text.frm", {'h', 'e', 'l', 'l', 'o', '\n'}, "not a form file: it does not begin with the form's header text"},
        {"d-cut.frm", {sound.begin(), sound.end() - 1}, "truncated: 411 bytes, a form with a 5-byte alias has 412"},
        {"e-sep.frm", [&] { auto b = sound; b[44] = 0x1A; return b; }(),
         "wrong separator after the alias: 1A 1A 1A where 1A 1A 1B belongs"},
        {"f-scrambled.frm", [&] { auto b = sound; b[45 + 62] ^= 0x10; return b; }(),
         "the record does not unscramble to a valid form: field 3 (How Old You Are:) holds byte 0x10, which the "
         "field does not take"},
        {"g-alias.frm", [&] { auto b = sound; b[38] = 'O'; return b; }(),
         "the record's alias differs from the alias after the header text"},
        {"h-empty-alias.frm", FormFileBytes(FormAnswers{}), "empty alias: nothing between the header text and the separator"},
        {"i-empty.frm", {}, "empty file"},
    };
    std::string expectedErr;
    for (const auto& d : damaged) {
        WriteBytes(Path("inbox/" + d.name), d.bytes);
        expectedErr += "form-reader: inbox/" + d.name + ": " + d.message + "\n";
    }
    ASSERT_EQ(::mkfifo(Path("inbox/j-pipe.frm").c_str(), 0600), 0);
    std::filesystem::create_directory(Path("inbox/k-dir.frm"));
    WriteBytes(Path("inbox/l-huge.frm"), sound);
    std::filesystem::resize_file(Path("inbox/l-huge.frm"), std::uintmax_t{1} << 32);
    expectedErr += "form-reader: inbox/j-pipe.frm: not a regular file\n"
                   "form-reader: inbox/k-dir.frm: not a regular file: a directory\n"
                   "form-reader: inbox/l-huge.frm: too long: more than 438 bytes, a form file has 408 to 438 bytes\n"
                   "form-reader: missing.frm: cannot open: No such file or directory\n"
                   "form-reader: /dev/zero: not a regular file\n";

    for (const char* format : {"--text", "--csv", "--json"}) {
        SCOPED_TRACE(format);
        std::vector<std::string> arguments = {"inbox", "missing.frm", "/dev/zero"};
        if (std::string(format) != "--text") arguments.insert(arguments.begin(), format);
        const ReaderRun run = Run(arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, expectedErr);
        const auto a = run.out.find("inbox/a-good.frm");
        const auto z = run.out.find("inbox/z-good.frm");
        EXPECT_NE(a, std::string::npos);
        EXPECT_NE(z, std::string::npos);
        EXPECT_LT(a, z);
        EXPECT_EQ(run.out.find(".frm", z + std::string("inbox/z-good.frm").size()), std::string::npos) << "only the good";
    }
}

TEST_F(FormReaderTest, HelpAndWrongUsage) {
    const ReaderRun help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* word : {"--csv", "--json", "--codepage", "FILE", "Examples:"}) {
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    }
    EXPECT_NE(help.out.find("--version"), std::string::npos);
    const ReaderRun version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "form-reader " CF_VERSION "\n");

    const struct {
        std::vector<std::string> arguments;
        std::string says;  // the start of the message
    } wrong[] = {
        {{}, "form-reader: no FILE given"},
        {{"--codepage", "1252", "x.frm"}, "form-reader: --codepage: 1252 not in {437,850}"},
        {{"--csv", "--json", "x.frm"}, "form-reader: --csv excludes --json"},
        {{"--bogus", "x.frm"}, "form-reader: unknown option '--bogus'"},
        {{"x.frm", "-q"}, "form-reader: unknown option '-q'"},
        {{"-x"}, "form-reader: unknown option '-x'"},
    };
    for (const auto& c : wrong) {
        SCOPED_TRACE(c.says);
        const ReaderRun run = Run(c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.starts_with(c.says)) << run.err;
        EXPECT_TRUE(run.err.ends_with("\nRun with --help for more information.\n")) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // After --, a name that looks like an option is a file.
    EXPECT_EQ(Run({"--", "-x"}).err, "form-reader: -x: cannot open: No such file or directory\n");
}

}  // namespace
