// Files written by the form program's own save read back, through the reader
// as built, to the answers that were typed, in all three outputs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "support/scratch_directory.h"
#include "form/form.h"
#include "form/form_file.h"
#include "platform/codepage.h"
#include "platform/pc_headless.h"
#include "tests/tools/form_bytes.h"
#include "tests/tools/reader_run.h"

namespace {

// Puts answers into the form's own buffers, saves them with SaveForm and checks that the file
// gives the same answers back. The headless PC is started in SetUp, before Save touches the form.
// Each saved file is first parsed in-process with ReadFormFile, then handed to the reader program
// three times, for text, JSON and CSV. The answers are code page 850 bytes while the reader prints
// UTF-8, so expected values pass through Utf8 first.
class RoundTripTest : public ::testing::Test {
protected:
    void SetUp() override { PcHeadlessStart(); }

    // Types the answers into the form's value buffers and saves; the name of
    // the file written.
    static std::string Save(const FormAnswers& answers) {
        for (int number = 1; number <= FIELD_COUNT; ++number) {
            char* value = FieldValue(number);
            const std::string& answer = answers[static_cast<std::size_t>(number - 1)];
            // Clears the whole buffer with its terminator, because the cases share it: without
            // this the short answers of the last case would keep the tail of the long ones before.
            // The copy below does not check the length, so an answer must fit maxLength.
            std::memset(value, 0, static_cast<std::size_t>(FIELD_TABLE[static_cast<std::size_t>(number - 1)].maxLength) + 1);
            std::memcpy(value, answer.data(), answer.size());
        }
        ::testing::internal::CaptureStdout();
        try {
            // SaveForm reports on standard output, which is captured here. An exit request is
            // caught so that it becomes a test failure and the capture is still ended below.
            SaveForm();
        } catch (const PcExitRequested& exit) {
            ADD_FAILURE() << "the save ended the program with status " << exit.status;
        }
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed, std::string("Saved your data in ") + FormFileName());
        return FormFileName();
    }

    ScratchWorkingDirectory scratch_{"form-round-trip"};
    // Initialised from scratch_, so it must stay declared after it.
    std::string dir_ = scratch_.Path().string();
};

std::string Utf8(const std::string& bytes) { return PcToUtf8(PcCodePageId::k850, bytes); }

TEST_F(RoundTripTest, SavedFormsReadBackToTheirAnswers) {
    FormAnswers longest{};
    for (std::size_t k = 0; k < FIELD_COUNT; ++k) {
        // Each field full of the last bytes of its set: the accents, the comma, the digits.
        const std::string_view set = FIELD_TABLE[k].allowed;
        const auto length = static_cast<std::size_t>(FIELD_TABLE[k].maxLength);
        // Walks the set backwards and starts again at its end: a set "abc" and a length of 5 would
        // give "cbacb".
        for (std::size_t i = 0; i < length; ++i) longest[k] += set[(set.size() - 1 - i % set.size())];
    }
    // These 29 bytes replace the generated name and must fit the first field's maxLength. The
    // comma makes the CSV row depend on quoting.
    longest[0] = "Big,Name \x82\x85\x87\x8A\x97\x9C\xE6\xF5\xF8\xFC\xFD+|@#=;:.?";
    FormAnswers sparse{};
    // The leading, doubled and trailing spaces must all come back; most other fields stay empty.
    sparse[0] = " Mr  Kip ";
    sparse[8] = "7";
    const FormAnswers cases[] = {SampleAnswers(), longest, sparse};

    for (const FormAnswers& answers : cases) {
        SCOPED_TRACE(answers[0]);
        const std::string file = Save(answers);
        ASSERT_TRUE(std::filesystem::is_regular_file(file)) << file;

        const FormFileResult parsed = ReadFormFile(file);
        ASSERT_TRUE(parsed.Good()) << parsed.message;
        EXPECT_EQ(parsed.answers, answers);

        const ReaderRun text = RunReader(dir_, {"--", file});
        EXPECT_EQ(text.status, 0) << text.err;
        EXPECT_EQ(text.err, "");
        for (std::size_t k = 0; k < FIELD_COUNT; ++k) {
            // Only the text output is excused for empty answers; the JSON and CSV checks below
            // cover them too.
            if (answers[k].empty()) continue;
            const std::string line = std::string("  ") + FIELD_TABLE[k].label;
            const auto at = text.out.find(line);
            ASSERT_NE(at, std::string::npos) << line;
            const auto end = text.out.find('\n', at);
            // Compares the end of the line with a space and the answer, so "7" must match the last
            // two bytes, " 7". The lengths are those of the UTF-8 text, where an accent that was
            // one byte takes two.
            EXPECT_EQ(text.out.substr(end - Utf8(answers[k]).size() - 1, Utf8(answers[k]).size() + 1),
                      " " + Utf8(answers[k]));
        }

        const ReaderRun json = RunReader(dir_, {"--json", "--", file});
        EXPECT_EQ(json.status, 0) << json.err;
        const auto object = nlohmann::json::parse(json.out).at(0);
        EXPECT_EQ(object["file"], file);
        for (std::size_t k = 0; k < FIELD_COUNT; ++k) {
            EXPECT_EQ(object[std::string(FORM_ANSWER_KEYS[k])], Utf8(answers[k])) << FORM_ANSWER_KEYS[k];
        }

        const ReaderRun csv = RunReader(dir_, {"--csv-raw", "--", file});
        EXPECT_EQ(csv.status, 0) << csv.err;
        // Skips the header line with its two-byte line end, leaving the row of the one file asked
        // for.
        const auto rowStart = csv.out.find("\r\n") + 2;
        std::string row = csv.out.substr(rowStart);
        // Unquote the row by RFC 4180 and compare field by field.
        std::vector<std::string> fields(1);
        bool quoted = false;
        for (std::size_t i = 0; i < row.size(); ++i) {
            const char c = row[i];
            if (quoted) {
                // A doubled quote inside quotes stands for one quote; the second is stepped over
                // so that it does not close the field.
                if (c == '"' && i + 1 < row.size() && row[i + 1] == '"') {
                    fields.back() += '"';
                    ++i;
                } else if (c == '"') {
                    quoted = false;
                } else {
                    fields.back() += c;
                }
            } else if (c == '"') {
                quoted = true;
            } else if (c == ',') {
                // Only a comma outside quotes starts a new field, so "Big,Name" in quotes stays
                // whole and two commas in a row give an empty field.
                fields.emplace_back();
            } else if (c == '\r' && row.substr(i) == "\r\n") {
                break;
            } else {
                fields.back() += c;
            }
        }
        // The file name comes first and shifts each answer by one. The count must hold before the
        // fields are indexed below.
        ASSERT_EQ(fields.size(), FIELD_COUNT + 1);
        EXPECT_EQ(fields[0], file);
        for (std::size_t k = 0; k < FIELD_COUNT; ++k) EXPECT_EQ(fields[k + 1], Utf8(answers[k]));
    }
}

}  // namespace
