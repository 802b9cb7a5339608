// The form reader as a user meets it: the program run with arguments, its
// standard output and error and its exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sstream>
#include <string_view>

#include "support/scratch_directory.h"
#include "form/form_file.h"
#include "tests/tools/form_bytes.h"
#include "tests/tools/reader_run.h"

namespace {

// googletest builds a new fixture object for each test, so every test starts in its own scratch
// directory and can reuse names such as Zorro.frm without meeting the files of another test.
class FormReaderTest : public ::testing::Test {
protected:

    // Gives the full path for the test's own file calls. The arguments passed to the reader stay
    // bare names, because the expected output and messages repeat a name exactly as it was given.
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    void Write(const std::string& name, const FormAnswers& answers) const { WriteBytes(Path(name), FormFileBytes(answers)); }
    // Runs the reader on names relative to the scratch directory. The hang check is an EXPECT
    // because googletest's fatal ASSERT macros need a function returning void, and this one hands
    // back the run so that the caller can judge status, output and errors.
    ReaderRun Run(const std::vector<std::string>& arguments) const {
        ReaderRun run = RunReader(dir_, arguments);
        EXPECT_FALSE(run.hung) << "the reader did not end";
        return run;
    }

    // Must stay declared before dir_: members are initialised in the order of declaration, and
    // dir_ takes its value from this one.
    ScratchDirectory scratch_{"form-reader-test"};
    std::string dir_ = scratch_.Path().string();
};

// The text output for SampleAnswers. The longest label, "How Many You Can Make / Month:", has 30
// characters; with two spaces before it and one after, every answer starts after 33 columns. The
// voice number stands here without the apostrophe that the CSV row puts before it.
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

// The same answers as one CSV row. The groups are quoted because they hold a comma, and the voice
// number gets a leading apostrophe because a cell starting with + could be taken for a formula.
// The row ends with CR LF, not a bare line feed.
const char* const kZorroCsvRow =
    "Zorro.frm,Zorro,Jean-François Léger,23,Kestrel Wave 32,Moonbeam Player,Lintel Tracker 3,LTM,120,4,"
    "\"Brassmoth, Quiet Anvil\",The Owl Nook,'+33 1 23 45 67 89,France,a friend,Préfère à 100° où £,Music is math\r\n";

// The column titles are the form's own labels, colons included, after a File column. That extra
// column shifts everything by one: answers[k] stands in CSV column k + 1.
const char* const kCsvHeader =
    "File,Your Alias:,Your Real Name:,How Old You Are:,Your SoundCard:,Your Favourite Player:,"
    "Your Favourite Tracker:,Format Of Your Modules:,How Many Mods You Made:,How Many You Can Make / Month:,"
    "Groups You're In:,BBS Where We Can Find You:,Your Voice Number:,Country:,Where Did You Get This Zovur:,"
    "Write Something Stupid:,Write Something Smart:\r\n";

TEST_F(FormReaderTest, ShowsTheAnswersAlignedInUtf8) {
    Write("Zorro.frm", SampleAnswers());
    FormAnswers sparse{};
    // The doubled, leading and trailing spaces must come through untouched, since the text output
    // neither trims nor collapses an answer. The space in " 7" below likewise shows up as one more
    // blank before the digit.
    sparse[0] = " Mr  Kip ";
    sparse[2] = " 7";
    Write("MrKip.frm", sparse);
    const ReaderRun run = Run({"Zorro.frm", "MrKip.frm"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // A blank line separates two forms. An unanswered field shows its label alone, with no padding
    // after the colon, so a label padded before the empty answer is noticed would fail here.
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
    // Builds the second row from the first by swapping only the leading file name. The name
    // a,"b".frm has a comma and quotes, so the cell is wrapped in quotes and each inner quote is
    // doubled: "a,""b"".frm".
    second.replace(0, std::string("Zorro.frm").size(), "\"a,\"\"b\"\".frm\"");
    const ReaderRun csv = Run({"--csv", "Zorro.frm", "a,\"b\".frm"});
    EXPECT_EQ(csv.status, 0);
    // Both files hold the same answers, so the second one is reported as a duplicate on standard
    // error. The name appears there without CSV quoting, and the exit status stays 0.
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
    // ordered_json keeps the keys in the order in which they were written. The plain json type
    // sorts them by name, which would hide a wrong field order.
    const auto document = nlohmann::ordered_json::parse(run.out);
    ASSERT_TRUE(document.is_array());
    ASSERT_EQ(document.size(), 2u);
    // The expected order is "file" followed by the reader's own key table, so a field that is
    // added or moved there changes this expectation with it.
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
    // An unanswered field is present with an empty string. It is neither left out nor null, so a
    // consumer can rely on each key being there.
    EXPECT_EQ(document[1]["age"], "");

    // With no readable form the output is still a valid JSON document, an empty array on one line.
    EXPECT_EQ(Run({"--json", "missing.frm"}).out, "[]\n");
}

TEST_F(FormReaderTest, CodePageDecidesTheHighBytes) {
    FormAnswers answers{};
    answers[0] = "Zorro";
    answers[15] = "\xF5\xFC\x82";  // § ³ é in 850, ⌡ ⁿ é in 437
    Write("Zorro.frm", answers);
    // The first two cases expect the same answer, which fixes 850 as the code page used when none
    // is named. The last two cover both spellings of the option, with a space and with an equals
    // sign.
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
    // The names are created out of order to prove the sorting. C.FRM shows that the extension
    // matches in either case, .frm that a name made of the extension alone counts, and
    // notes.frm.txt that only the end of a name decides.
    for (const char* name : {"b.frm", "a.frm", "C.FRM", ".frm", "notes.frm.txt"}) {
        Write(std::string("inbox/") + name, SampleAnswers());
    }
    Write("loose.frm", SampleAnswers());
    // The directory is given once with a trailing slash and once without. Both must yield names
    // with exactly one slash, and naming it twice shows its forms twice.
    const ReaderRun run = Run({"inbox/", "loose.frm", "inbox"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> files;
    for (const auto& form : nlohmann::json::parse(Run({"--json", "inbox/", "loose.frm", "inbox"}).out)) {
        files.push_back(form["file"]);
    }
    // The order goes by byte value, not by a language's alphabet: the dot (0x2E) comes before C
    // (0x43), and C before a (0x61). Sorting applies inside a directory; the arguments themselves
    // keep the order of the command line.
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
    // The comparison stops at the first line feed of the output. Had the one in the name been
    // passed through, the first line would be just "new". Each control character becomes one
    // question mark.
    EXPECT_EQ(text.out.substr(0, text.out.find('\n')), "new?line?.frm");
    EXPECT_EQ(text.err, "form-reader: bad?name.frm: empty file\n");
    const ReaderRun json = Run({"--json", "new\nline\x01.frm"});
    EXPECT_EQ(nlohmann::json::parse(json.out)[0]["file"], "new\nline\x01.frm");
}

// U+0080 to U+009F are controls too: U+009B alone starts an escape sequence
// on many terminals. A no-break space (U+00A0) is no control.
TEST_F(FormReaderTest, FileNamesWithC1ControlsStayHarmless) {
    // The literal is split before 2J because a hex escape takes in every hex digit that follows:
    // "\x9B2" would be read as one escape that is too large for a char.
    const std::string name = "c1\xC2\x80x\xC2\x9B" "2J\xC2\x9F\xC2\xA0.frm";
    Write(name, SampleAnswers());
    const std::string bad = "bad\xC2\x85name.frm";
    WriteBytes(Path(bad), {});
    const ReaderRun text = Run({name, bad});
    EXPECT_EQ(text.status, 1);
    // Each two-byte control turns into a single question mark, so the replacement works on
    // characters rather than bytes. The no-break space C2 A0 shares its first byte with them and
    // still passes unchanged.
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
    // The expected text is built by hand, since parsing the output would accept any spacing. It
    // has two spaces before each form, four before each key, and one line per field.
    std::string expected = "[\n";
    for (const char* file : {"Y.frm", "Z.frm"}) {
        expected += std::string("  {\n    \"file\": \"") + file + "\"";
        for (std::size_t k = 0; k < FIELD_COUNT; ++k) {
            expected += ",\n    \"" + std::string(FORM_ANSWER_KEYS[k]) + "\": \"" + (k == 0 ? "Z" : "") + "\"";
        }
        // Only Y.frm is followed by a comma. A reader that writes one form at a time must put the
        // comma before the next good form, not after the last one, or the file that fails between
        // these two and the end of the array would leave a stray comma.
        expected += std::string("\n  }") + (file[0] == 'Y' ? "," : "") + "\n";
    }
    expected += "]\n";
    const ReaderRun run = Run({"--json", "Y.frm", "missing.frm", "Z.frm"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, expected);
}

TEST_F(FormReaderTest, OutputThatCannotBeWrittenIsAFailure) {
    // On Linux, writes to /dev/full fail with ENOSPC, which stands in for a full disk. Systems
    // without that device skip the test instead of failing it.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    Write("Zorro.frm", SampleAnswers());
    // The last case has no readable form, yet the CSV header still has to be written, so the write
    // failure shows there too.
    const std::vector<std::string> cases[] = {
        {"--help"}, {"--version"}, {"Zorro.frm"}, {"--csv", "Zorro.frm"}, {"--json", "Zorro.frm"}, {"--csv", "none.frm"}};
    for (const auto& arguments : cases) {
        SCOPED_TRACE(arguments.front() + " " + arguments.back());
        const ReaderRun run = RunReader(dir_, arguments, "/dev/full");
        EXPECT_FALSE(run.hung);
        EXPECT_EQ(run.status, 1);
        // Searches the messages instead of comparing them whole, because the none.frm case also
        // reports the file that cannot be opened.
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
    // The second good form gets another alias and real name. With the sample's own it would be
    // reported as a duplicate, and that line would break the exact comparison of standard error.
    FormAnswers other = SampleAnswers();
    other[0] = "Zed";
    other[1] = "Ines Zed";
    WriteBytes(Path("inbox/z-good.frm"), FormFileBytes(other));
    const auto sound = FormFileBytes(SampleAnswers());
    // The entries must stay in name order, because the expected messages are built in this order
    // while the reader goes through the directory sorted by name. The letter at the start of each
    // name keeps the two in step.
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
    // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody
    // does here. The reader has to refuse it without waiting, or the hang check in Run fails.
    ASSERT_EQ(::mkfifo(Path("inbox/j-pipe.frm").c_str(), 0600), 0);
    std::filesystem::create_directory(Path("inbox/k-dir.frm"));
    WriteBytes(Path("inbox/l-huge.frm"), sound);
    // Makes the sound form 4 GiB long without writing that much data. The expected message gives
    // only the limit of 438 bytes, not the real size.
    std::filesystem::resize_file(Path("inbox/l-huge.frm"), std::uintmax_t{1} << 32);
    expectedErr += "form-reader: inbox/j-pipe.frm: not a regular file\n"
                   "form-reader: inbox/k-dir.frm: not a regular file: a directory\n"
                   "form-reader: inbox/l-huge.frm: too long: more than 438 bytes, a form file has 408 to 438 bytes\n"
                   "form-reader: missing.frm: cannot open: No such file or directory\n"
                   "form-reader: /dev/zero: not a regular file\n";

    for (const char* format : {"--text", "--csv", "--json"}) {
        SCOPED_TRACE(format);
        // /dev/zero never ends, so a reader that tried to take in the whole file before checking
        // it would not come back. Messages for the arguments follow those of the directory, in
        // command-line order.
        std::vector<std::string> arguments = {"inbox", "missing.frm", "/dev/zero"};
        // Text is what the reader prints when no format is asked for, so "--text" only labels the
        // trace here and is not passed on.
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
    // CF_VERSION is joined to its neighbours by the compiler as adjacent string literals, so the
    // build has to define it with its quotes.
    EXPECT_EQ(version.out, "form-reader " CF_VERSION "\n");

    // Wrong usage ends with status 2 and prints nothing on standard output, which sets it apart
    // from the status 1 of a file that cannot be read. None of the named files exists: the
    // arguments are judged before any file is opened.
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

// RFC 4180 rows and cells, as a spreadsheet reads them.
std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row(1);
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // This test must come before the plain quote case. Otherwise a doubled quote would close
        // and reopen the quoted part, and the quote character itself would be lost.
        if (quoted && c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
            row.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == ',') {
            row.emplace_back();
        } else if (!quoted && c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            rows.push_back(std::move(row));
            // A vector that has been moved from holds no promised contents, so it is set afresh to
            // one empty cell, the state that row.back() needs.
            row.assign(1, "");
            ++i;
        } else {
            row.back() += c;
        }
    }
    return rows;
}

// Answers that a spreadsheet would run as formulas, one in each field that can hold it.
const char* const kPayloads[] = {"=cmd|' /C calc'!A0", "@SUM(1+1)", "+1+cmd|' /C calc'!A0", "-2+3",
                                 "=HYPERLINK(\"x\")", "=1,2", "@", "-"};

TEST_F(FormReaderTest, FormulasReadBackExactInJsonAndTextAndInertInCsv) {
    std::vector<std::string> files;
    std::vector<std::string> payloads;
    for (const char* payload : kPayloads) {
        const std::string text = payload;
        // The form's character set has no double quote: leave it out of the file.
        if (text.find('"') != std::string::npos) continue;
        FormAnswers answers{};
        // The index comes from the files written so far, not from the loop, so a skipped payload
        // leaves no gap and files[i] still belongs to payloads[i]. Different aliases also keep the
        // forms from counting as duplicates by alias.
        answers[0] = "Applicant " + std::to_string(files.size());
        answers[1] = text;
        // This field takes only digits and a few signs, so just those payloads that consist of
        // them go in, "-2+3" and "-"; for the others it stays empty.
        answers[11] = text.find_first_not_of("0123456789/*-+.") == std::string::npos ? text : "";
        answers[14] = text;
        files.push_back("f" + std::to_string(files.size()) + ".frm");
        payloads.push_back(text);
        Write(files.back(), answers);
    }
    const auto json = nlohmann::json::parse(Run([&] {
        std::vector<std::string> arguments = {"--json"};
        arguments.insert(arguments.end(), files.begin(), files.end());
        return arguments;
    }()).out);
    ASSERT_EQ(json.size(), payloads.size());
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        EXPECT_EQ(json[i]["real_name"], payloads[i]);
        EXPECT_EQ(json[i]["something_stupid"], payloads[i]);
    }
    std::vector<std::string> textArguments = files;
    EXPECT_NE(Run(textArguments).out.find("  Your Real Name:                =cmd|' /C calc'!A0\n"), std::string::npos);

    std::vector<std::string> csvArguments = {"--csv"};
    csvArguments.insert(csvArguments.end(), files.begin(), files.end());
    const auto rows = CsvRows(Run(csvArguments).out);
    ASSERT_EQ(rows.size(), payloads.size() + 1);
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        SCOPED_TRACE(payloads[i]);
        // Looks at every cell of the row, not just the two fields compared below, so the voice
        // number is covered too. No cell may start with a character that can make a spreadsheet
        // treat it as a formula.
        for (const std::string& cell : rows[i + 1]) {
            EXPECT_TRUE(cell.empty() || std::string_view("=+-@\t\r").find(cell[0]) == std::string_view::npos) << cell;
        }
        // Row 0 holds the titles and column 0 the file name, so the real name, answers[1], is
        // found at rows[i + 1][2], and answers[14] below at column 15.
        EXPECT_EQ(rows[i + 1][2], "'" + payloads[i]);
        EXPECT_EQ(rows[i + 1][15], "'" + payloads[i]);
    }
    // The raw form leaves out the apostrophe but still quotes: "=1,2" contains a comma and has to
    // come back from CsvRows as one cell.
    csvArguments[0] = "--csv-raw";
    const auto raw = CsvRows(Run(csvArguments).out);
    ASSERT_EQ(raw.size(), payloads.size() + 1);
    for (std::size_t i = 0; i < payloads.size(); ++i) EXPECT_EQ(raw[i + 1][2], payloads[i]);
}

// COLUMNS for the runs of one test, as a user's shell sets it.
class ColumnsSetting {
public:
    // Changes the environment of the test process itself, so the object has to live until the
    // reader has been run. A null value removes the variable, to test the reader without it.
    explicit ColumnsSetting(const char* value) {
        if (value) {
            ::setenv("COLUMNS", value, 1);
        } else {
            ::unsetenv("COLUMNS");
        }
    }
    // Leaves COLUMNS unset rather than putting back an earlier value, so a later test in the same
    // process starts without it.
    ~ColumnsSetting() { ::unsetenv("COLUMNS"); }
};

// A line feed at the end of the text adds no empty last line, so the size is the number of lines
// printed.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Counts UTF-8 characters by passing over continuation bytes, those of the form 10xxxxxx. "é" has
// two bytes and "…" three, and each counts as one. This equals the width on screen only for
// characters that take a single column.
std::size_t Columns(const std::string& line) {
    std::size_t count = 0;
    for (const char c : line) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

TEST_F(FormReaderTest, TableFitsTheWidthAndCutsWithAnEllipsis) {
    FormAnswers longest{};
    for (std::size_t k = 0; k < FIELD_COUNT; ++k) {
        // Fills each field to its greatest length with a character it accepts. Byte 0x82 becomes
        // é, two bytes in UTF-8, so a table that measured or cut by bytes would be caught; fields
        // with a narrower set get the digit 7.
        longest[k] = std::string(static_cast<std::size_t>(FIELD_TABLE[k].maxLength),
                                 FIELD_TABLE[k].allowed == generalCharSet ? '\x82' : '7');
    }
    Write("Long.frm", longest);
    Write("Zorro.frm", SampleAnswers());
    const struct {
        const char* columns;
        std::size_t width;
    } cases[] = {{nullptr, 80}, {"80", 80}, {"40", 40}, {"132", 132}, {"12", 12}, {"1", 1}, {"junk", 80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.columns ? c.columns : "no COLUMNS");
        const ColumnsSetting setting(c.columns);
        const ReaderRun run = Run({"--table", "Long.frm", "Zorro.frm"});
        EXPECT_EQ(run.status, 0) << run.err;
        const auto lines = Lines(run.out);
        ASSERT_EQ(lines.size(), 3u) << "a heading and one line per form";
        for (const std::string& line : lines) EXPECT_LE(Columns(line), c.width) << line;
        EXPECT_NE(lines[1].find("…"), std::string::npos) << "the long answers are cut";
        // The heading Alias needs five columns, so at width 1 it cannot appear whole and only the
        // limits above apply.
        EXPECT_TRUE(lines[0].starts_with("Alias") || c.width < 5);
    }
    const ColumnsSetting wide("200");
    const auto lines = Lines(Run({"--table", "--fields", "alias,age,country", "Zorro.frm"}).out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Alias  Age  Country");
    // Columns are two spaces apart. Age is three wide because of its title, so 23 gets one more
    // space on its left.
    EXPECT_EQ(lines[1], "Zorro   23  France") << "numbers to the right";
}

TEST_F(FormReaderTest, FieldsChooseTheColumnsOfEveryOutput) {
    Write("Zorro.frm", SampleAnswers());
    // Mixes the ways to name a field: by JSON key, by number counted from 1, and by words with a
    // space. Number 2 is therefore answers[1], the real name. The output follows this order, not
    // that of the form.
    const std::vector<std::string> fields = {"--fields", "file,country,2,sound card,modules_made"};
    auto with = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), fields.begin(), fields.end());
        arguments.push_back("Zorro.frm");
        const ReaderRun run = Run(arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        return run.out;
    };
    EXPECT_EQ(with({}), "Zorro.frm\n  Country:                       France\n"
                        "  Your Real Name:                Jean-François Léger\n"
                        "  Your SoundCard:                Kestrel Wave 32\n"
                        "  How Many Mods You Made:        120\n");
    EXPECT_EQ(with({"--csv"}), "File,Country:,Your Real Name:,Your SoundCard:,How Many Mods You Made:\r\n"
                               "Zorro.frm,France,Jean-François Léger,Kestrel Wave 32,120\r\n");
    std::vector<std::string> keys;
    const auto document = nlohmann::ordered_json::parse(with({"--json"}));
    for (const auto& [key, value] : document[0].items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"file", "country", "real_name", "sound_card", "modules_made"}));
    const ColumnsSetting wide("200");
    // Each column is as wide as its longest entry. "Jean-François Léger" has 19 characters but 21
    // bytes, so "Real name" is followed by 12 spaces: 19 plus the gap of 2, less its own 9.
    // Counting bytes would add two more.
    EXPECT_EQ(Lines(with({"--table"}))[0], "File       Country  Real name            Sound card       Made");

    const struct {
        std::string list;
        std::string says;
    } wrong[] = {
        {"where", "form-reader: --fields: 'where' could be 11 (BBS Where We Can Find You:) or 14 (Where Did You Get "
                  "This Zovur:): give its number or more of its words"},
        {"17", "form-reader: --fields: no field 17: the fields are 1 to 16"},
        {"0", "form-reader: --fields: no field 0: the fields are 1 to 16"},
        {"alias,,age", "form-reader: --fields: an empty field name"},
        {"shoe size", "form-reader: --fields: no field is called 'shoe size'"},
    };
    for (const auto& c : wrong) {
        const ReaderRun run = Run({"--fields", c.list, "Zorro.frm"});
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.starts_with(c.says + "\n")) << run.err;
    }
}

TEST_F(FormReaderTest, SortOrdersNumbersAsNumbers) {
    const struct {
        const char* alias;
        // Sorted as text, 120 would come before 8. As numbers the order is 8, 9, 45, 0045, 120,
        // with the empty answer last. Di and Ed are equal at 45 and keep the order of the
        // arguments, and 0045 is printed with its zeros.
        const char* made;
    } forms[] = {{"Bea", "120"}, {"Al", "8"}, {"Cy", ""}, {"Di", "45"}, {"Ed", "0045"}, {"Fa", "9"}};
    std::vector<std::string> arguments = {"--csv", "--fields", "alias,made", "--sort", "8"};
    for (const auto& form : forms) {
        FormAnswers answers{};
        answers[0] = form.alias;
        answers[7] = form.made;
        Write(std::string(form.alias) + ".frm", answers);
        arguments.push_back(std::string(form.alias) + ".frm");
    }
    const ReaderRun run = Run(arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Your Alias:,How Many Mods You Made:\r\nAl,8\r\nFa,9\r\nDi,45\r\nEd,0045\r\nBea,120\r\nCy,\r\n");
    // Position 4 is the sort key and position 2 the field list, so the same arguments now sort by
    // alias. This relies on the order in which the vector was filled above.
    arguments[4] = "alias";
    arguments[2] = "alias";
    EXPECT_EQ(Run(arguments).out, "Your Alias:\r\nAl\r\nBea\r\nCy\r\nDi\r\nEd\r\nFa\r\n");
}

TEST_F(FormReaderTest, TheSameApplicantTwiceIsNamed) {
    FormAnswers first = SampleAnswers();
    FormAnswers again = SampleAnswers();
    // The alias matches in spite of the leading space and the small z, and the message shows it
    // trimmed but in this form's own spelling. The real name is changed so that only the alias can
    // match.
    again[0] = " zorro";  // the same alias, typed differently
    again[1] = "Someone Else";
    FormAnswers sameName = SampleAnswers();
    sameName[0] = "Fox";
    FormAnswers stranger = SampleAnswers();
    stranger[0] = "Kit";
    // Kit and Lynx both lack a real name. Without an exception for empty answers, the second would
    // be reported as a copy of the first.
    stranger[1] = "";
    FormAnswers otherStranger = stranger;
    otherStranger[0] = "Lynx";
    Write("Zorro.frm", first);
    Write("zorro2.frm", again);
    Write("Fox.frm", sameName);
    Write("Kit.frm", stranger);
    Write("Lynx.frm", otherStranger);
    for (const char* format : {"--text", "--csv", "--json", "--table", "--summary"}) {
        SCOPED_TRACE(format);
        std::vector<std::string> arguments = {"Zorro.frm", "zorro2.frm", "Fox.frm", "Kit.frm", "Lynx.frm"};
        if (std::string(format) != "--text") arguments.insert(arguments.begin(), format);
        const ReaderRun run = Run(arguments);
        EXPECT_EQ(run.status, 0) << "a duplicate is no fault";
        EXPECT_EQ(run.err,
                  "form-reader: zorro2.frm: the same alias as Zorro.frm (zorro)\n"
                  "form-reader: Fox.frm: the same real name as Zorro.frm (Jean-François Léger)\n")
            << "an empty real name is no one's";
    }
}

TEST_F(FormReaderTest, SummaryCountsTheChoicesAndRangesTheNumbers) {
    const struct {
        // B's card differs from A's in case and a trailing space, and D's country from B's in
        // case. Each pair counts as one choice, shown in the spelling that came first. Age 9 is
        // the lowest as a number, though as text 17 would come before it.
        const char *alias, *age, *card, *country;
    } forms[] = {{"A", "23", "Osprey 16", "France"}, {"B", "17", "osprey 16 ", "Norway"}, {"C", "", "Tern", "France"},
                 {"D", "31", "", "norway"},          {"E", "9", "Tern", "France"}};
    std::vector<std::string> arguments = {"--summary"};
    for (const auto& form : forms) {
        FormAnswers answers{};
        answers[0] = form.alias;
        answers[2] = form.age;
        answers[3] = form.card;
        answers[12] = form.country;
        answers[7] = "5";
        Write(std::string(form.alias) + ".frm", answers);
        arguments.push_back(std::string(form.alias) + ".frm");
    }
    const ReaderRun run = Run(arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    // Choices are listed by count, with unanswered forms last. Three number fields cover the three
    // cases of a range: 9 to 31 from four ages, a single 5 where all agree, and no numbers at all.
    EXPECT_EQ(run.out,
              "5 forms\n\n"
              "Country:\n  3  France\n  2  Norway\n\n"
              "Sound card:\n  2  Osprey 16\n  2  Tern\n  1  (no answer)\n\n"
              "Tracker:\n  5  (no answer)\n\n"
              "Format:\n  5  (no answer)\n\n"
              "Age: 9 to 31 (4 answered)\n"
              "Made: 5 (5 answered)\n"
              "Per month: no numbers (0 answered)\n");
    // With --fields the summary keeps to the chosen fields and their order, so the age now comes
    // before the country.
    arguments.insert(arguments.begin() + 1, {"--fields", "age,country"});
    EXPECT_EQ(Run(arguments).out, "5 forms\n\nAge: 9 to 31 (4 answered)\n\nCountry:\n  3  France\n  2  Norway\n");
    EXPECT_EQ(Run({"--summary", "missing.frm"}).out, "0 forms\n");
}

TEST_F(FormReaderTest, RecursiveReadsSubdirectoriesAndWithoutItSaysSo) {
    std::filesystem::create_directories(Path("inbox/b-sub/deeper"));
    std::filesystem::create_directories(Path("inbox/a-empty"));
    FormAnswers answers{};
    for (const char* name : {"inbox/z.frm", "inbox/b-sub/m.frm", "inbox/b-sub/deeper/d.frm", "inbox/c.frm"}) {
        // Each form takes its alias from its file name, so no two count as duplicates and standard
        // error can be expected to be empty.
        answers[0] = std::filesystem::path(name).stem().string();
        Write(name, answers);
    }
    // The link leads back to the directory above it. Following it would list the same forms again
    // or go round without end; the expected four files show that it is not followed.
    std::filesystem::create_directory_symlink(Path("inbox"), Path("inbox/b-sub/loop"));
    std::vector<std::string> files;
    const ReaderRun recursive = Run({"--json", "-r", "inbox"});
    EXPECT_EQ(recursive.status, 0) << recursive.err;
    EXPECT_EQ(recursive.err, "");
    for (const auto& form : nlohmann::json::parse(recursive.out)) files.push_back(form["file"]);
    EXPECT_EQ(files, (std::vector<std::string>{"inbox/b-sub/deeper/d.frm", "inbox/b-sub/m.frm", "inbox/c.frm",
                                               "inbox/z.frm"}));
    const ReaderRun flat = Run({"--json", "inbox/"});
    EXPECT_EQ(flat.status, 0);
    EXPECT_EQ(nlohmann::json::parse(flat.out).size(), 2u);
    // Without -r each subdirectory directly inside is named, even the empty one, and the status
    // stays 0. What lies deeper, such as b-sub/deeper, is not mentioned.
    EXPECT_EQ(flat.err,
              "form-reader: inbox/a-empty/: a subdirectory, not read (-r reads subdirectories)\n"
              "form-reader: inbox/b-sub/: a subdirectory, not read (-r reads subdirectories)\n");
}

TEST_F(FormReaderTest, DashReadsOneFormFromStandardInput) {
    Write("Zorro.frm", SampleAnswers());
    // The last argument is the file that the reader gets as its standard input, and the form's
    // name in the output is then just the dash.
    const ReaderRun run = RunReader(dir_, {"--json", "-"}, "", Path("Zorro.frm"));
    EXPECT_EQ(run.status, 0) << run.err;
    const auto json = nlohmann::json::parse(run.out);
    EXPECT_EQ(json[0]["file"], "-");
    EXPECT_EQ(json[0]["real_name"], "Jean-François Léger");
    WriteBytes(Path("cut.frm"), {'V', 'r'});
    const ReaderRun cut = RunReader(dir_, {"-"}, "", Path("cut.frm"));
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.err, "form-reader: -: truncated: 2 bytes, a form file has 408 to 438 bytes\n");
    // Pads the same file to 1 MiB, so this has to come after the run that needs it sound. The
    // first bytes still make a whole form, but whatever follows it must lead to a refusal and not
    // be ignored.
    std::filesystem::resize_file(Path("Zorro.frm"), 1 << 20);
    const ReaderRun huge = RunReader(dir_, {"-"}, "", Path("Zorro.frm"));
    EXPECT_EQ(huge.status, 1);
    EXPECT_EQ(huge.err, "form-reader: -: too long: more than 438 bytes, a form file has 408 to 438 bytes\n");
}

TEST_F(FormReaderTest, BomStartsTheCsvOnly) {
    Write("Zorro.frm", SampleAnswers());
    for (const char* csv : {"--csv", "--csv-raw"}) {
        const ReaderRun run = Run({csv, "--bom", "Zorro.frm"});
        EXPECT_EQ(run.status, 0);
        // The three bytes are the UTF-8 byte order mark. They must be the very first output, ahead
        // of the header row, to be recognised.
        EXPECT_TRUE(run.out.starts_with(std::string("\xEF\xBB\xBF") + kCsvHeader)) << csv;
        EXPECT_EQ(Run({csv, "Zorro.frm"}).out.find("\xEF\xBB\xBF"), std::string::npos);
    }
    for (const char* other : {"--json", "--table", "--summary"}) {
        const ReaderRun run = Run({other, "--bom", "Zorro.frm"});
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.starts_with("form-reader: --bom needs --csv or --csv-raw\n")) << run.err;
    }
    EXPECT_EQ(Run({"--bom", "Zorro.frm"}).status, 2);
}

// The watch prints each form written into the folder, whether written in
// place or moved in, skips what is not a form file, names damaged ones, and
// ends cleanly on either signal with its output whole.
TEST_F(FormReaderTest, WatchPrintsEachFormAsItArrives) {
    std::filesystem::create_directory(Path("inbox"));
    Write("Zorro.frm", SampleAnswers());
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        RunningReader reader(dir_, {"--json", "--watch", "inbox", "Zorro.frm"});
        ASSERT_TRUE(reader.Started());
        // Nothing is written into the folder until the reader says that it is watching, since a
        // form that lands earlier might not be noticed.
        ASSERT_TRUE(reader.WaitFor([](const std::string&, const std::string& err) {
            return err.find("form-reader: watching inbox/ for forms; Ctrl-C ends\n") != std::string::npos;
        })) << reader.err;
        EXPECT_NE(reader.out.find("\"alias\": \"Zorro\""), std::string::npos) << "the FILEs first";

        FormAnswers kit{};
        // The second round uses another name because Kit.frm from the first is still in the
        // folder.
        kit[0] = signal == SIGTERM ? "Kit" : "Kat";
        Write("inbox/" + kit[0] + ".frm", kit);
        ASSERT_TRUE(reader.WaitFor([&](const std::string& out, const std::string&) {
            return out.find("\"alias\": \"" + kit[0] + "\"") != std::string::npos;
        })) << reader.out;

        FormAnswers moved{};
        moved[0] = "Moved";
        Write("staged.frm", moved);
        // The file is written elsewhere and then renamed, so it appears in the folder in one step,
        // with no write taking place there.
        std::filesystem::rename(Path("staged.frm"), Path("inbox/Moved.frm"));
        WriteBytes(Path("inbox/notes.txt"), {'h', 'i'});
        // Written after notes.txt, so that once this file has been reported the reader has most
        // likely passed the other one too, and the check for "notes" below means something.
        WriteBytes(Path("inbox/Bad.frm"), {'V', 'r'});
        ASSERT_TRUE(reader.WaitFor([](const std::string& out, const std::string& err) {
            return out.find("\"alias\": \"Moved\"") != std::string::npos &&
                   err.find("form-reader: inbox/Bad.frm: truncated") != std::string::npos;
        })) << reader.out << reader.err;

        EXPECT_EQ(reader.End(signal), 1) << "a damaged form arrived" << reader.err;
        const auto json = nlohmann::json::parse(reader.out);  // closed, so whole
        // Three forms: the FILE, Kit or Kat, and Moved. In the second round the folder already
        // holds Kit.frm, so the count also shows that forms present before the watch are not
        // printed.
        ASSERT_EQ(json.size(), 3u);
        EXPECT_EQ(json[1]["file"], "inbox/" + kit[0] + ".frm");
        EXPECT_EQ(json[2]["file"], "inbox/Moved.frm");
        EXPECT_EQ(reader.err.find("notes"), std::string::npos);
        // Removes the damaged form, so that each later watch starts without one in the folder.
        std::filesystem::remove(Path("inbox/Bad.frm"));
    }
    RunningReader clean(dir_, {"--csv", "--watch", "inbox"});
    ASSERT_TRUE(clean.WaitFor([](const std::string&, const std::string& err) {
        return err.find("watching") != std::string::npos;
    }));
    EXPECT_EQ(clean.End(SIGTERM), 0);
    // The folder still holds the good forms of both rounds, yet only the header is printed: the
    // watch reports arrivals, not what is there already.
    EXPECT_EQ(clean.out, kCsvHeader);

    const ReaderRun missing = Run({"--watch", "nowhere"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "form-reader: nowhere: cannot watch: not a directory\n");
    // Sorting and watching exclude each other, and this counts as wrong usage with status 2,
    // unlike the missing folder above with status 1.
    EXPECT_EQ(Run({"--watch", "inbox", "--sort", "age"}).status, 2);
}

TEST_F(FormReaderTest, HelpStaysWithin79Columns) {
    const ReaderRun help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    // Measured in characters through Columns, so a letter of several bytes in the help text would
    // not count more than once.
    for (const std::string& line : Lines(help.out)) EXPECT_LE(Columns(line), 79u) << line;
    for (const char* option : {"--table", "--csv", "--csv-raw", "--json", "--summary", "--fields", "--sort", "-r",
                               "--watch", "--bom", "--codepage", "--version", "leading '"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
    EXPECT_EQ(Run({"-h"}).out, help.out);
}

}  // namespace
