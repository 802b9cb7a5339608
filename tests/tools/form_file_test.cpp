// The form file checks: sound files give back their answers, and each damage
// is caught as the first fault with its own message.
#include "support/scratch_directory.h"
#include "form/form_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "form/scrambler.h"
#include "tests/tools/form_bytes.h"

namespace {

FormFileResult Parse(const std::vector<std::uint8_t>& bytes) { return ParseFormFile(bytes); }

// The other answers stay empty. A test needs at least an alias for a sound file, because an empty
// alias is a fault of its own.
FormAnswers AliasOnly(std::string alias) {
    FormAnswers answers{};
    answers[0] = std::move(alias);
    return answers;
}

// Every field at its maximum length, the alias at 31: the longest file.
FormAnswers LongestAnswers() {
    FormAnswers answers{};
    for (std::size_t k = 0; k < FIELD_COUNT; ++k) {
        const std::string_view set = FIELD_TABLE[k].allowed;
        // Runs through the field's allowed characters and starts over when they are used up: a set
        // of 10 and a length of 12 would give the whole set and then its first two again. Each
        // answer is therefore valid as well as full, so the length is the only thing being
        // stretched.
        for (int i = 0; i < FIELD_TABLE[k].maxLength; ++i) answers[k] += set[static_cast<std::size_t>(i) % set.size()];
    }
    return answers;
}

// The size is that of the whole file, which depends on the alias alone because the record has a
// fixed length.
struct GoodCase {
    const char* name;
    FormAnswers answers;
    std::size_t size;
};

TEST(FormFileTest, SoundFilesGiveBackTheirAnswers) {
    // A file is 37 bytes of header text, the alias, 3 separator bytes and a 367-byte record. One
    // letter gives 408, the five of "Zorro" 412, and the nine of " Mr  Kip ", blanks included,
    // 416. The longest alias, 31 bytes, gives 438.
    const GoodCase cases[] = {
        {"full sample with accents", SampleAnswers(), 412},
        {"one-letter alias, all else empty", AliasOnly("Z"), 408},
        {"blanks kept where they stand", AliasOnly(" Mr  Kip "), 416},
        {"alias of blanks only", AliasOnly("   "), 410},
        {"every field at its maximum", LongestAnswers(), 438},
    };
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = FormFileBytes(c.answers);
        // Tests the builder before the parser, so that a wrongly built file is not taken for a
        // parser error.
        ASSERT_EQ(bytes.size(), c.size);
        const FormFileResult result = Parse(bytes);
        ASSERT_TRUE(result.Good()) << result.message;
        EXPECT_EQ(result.message, "");
        // Compares whole strings, so blanks at either end of an answer have to survive the trip.
        EXPECT_EQ(result.answers, c.answers);
    }
}

// A blank is accepted in every field (the line editor can leave one), and a
// byte is accepted exactly when the field's set holds it.
TEST(FormFileTest, EachFieldTakesExactlyItsSetAndTheBlank) {
    // Starts at the second field because the alias also stands outside the record, where other
    // checks can reject it first; it has its own loop below.
    for (std::size_t k = 1; k < FIELD_COUNT; ++k) {
        // Zero is left out: NUL pads the slots, so an answer of one NUL would look the same as an
        // empty one.
        for (int value = 1; value < 256; ++value) {
            const auto byte = static_cast<std::uint8_t>(value);
            FormAnswers answers = AliasOnly("Zorro");
            answers[k] = std::string(1, static_cast<char>(byte));
            const FormFileResult result = Parse(FormFileBytes(answers));
            const bool allowed = byte == ' ' || FieldAllows(FIELD_TABLE[k], byte);
            ASSERT_EQ(result.Good(), allowed) << "field " << k + 1 << " byte " << value << ": " << result.message;
            if (!allowed) {
                ASSERT_EQ(result.fault, FormFault::kBadRecord);
                // Messages count fields from 1 while the tables count from 0, so k = 2 must be
                // reported as field 3.
                ASSERT_NE(result.message.find("field " + std::to_string(k + 1) + " (" + FIELD_TABLE[k].label + ")"),
                          std::string::npos)
                    << result.message;
            }
        }
    }
    // The alias is checked too, wherever the byte makes it fail first.
    for (int value = 1; value < 256; ++value) {
        const auto byte = static_cast<std::uint8_t>(value);
        // The tested byte follows a valid letter, so the alias is never empty. Only success or
        // failure is compared, not the kind of fault: with 0x1A the bytes after 'Z' are 1A 1A 1A
        // 1B, which already upsets the separator before the record is looked at.
        const FormFileResult result = Parse(FormFileBytes(AliasOnly(std::string("Z") + static_cast<char>(byte))));
        ASSERT_EQ(result.Good(), byte == ' ' || FieldAllows(FIELD_TABLE[0], byte)) << value << ": " << result.message;
    }
}

// Changes the plain record of a sound file and scrambles it again.
std::function<void(std::vector<std::uint8_t>&)> InRecord(std::function<void(AnswerRecord&)> change) {
    // The returned function holds its own copy of the change, so it can sit in a table and run
    // later on a finished file.
    return [change](std::vector<std::uint8_t>& bytes) {
        AnswerRecord record{};
        // The record is found from the end of the file, so the alias may have any length. The
        // bytes must hold a complete record, and the iterator stays valid because nothing here
        // resizes the vector.
        const auto at = bytes.end() - static_cast<std::ptrdiff_t>(ANSWER_RECORD_SIZE);
        std::copy(at, bytes.end(), record.begin());
        // Scrambling twice from the same start gives the plain bytes back, so the first call opens
        // the record and the one after the change closes it again. Without the second call the
        // parser would meet a plain record and report the wrong fault.
        ScrambleBytes(record.data(), static_cast<std::uint16_t>(record.size()), SCRAMBLE_START);
        change(record);
        ScrambleBytes(record.data(), static_cast<std::uint16_t>(record.size()), SCRAMBLE_START);
        std::copy(record.begin(), record.end(), at);
    };
}

// Returns a reference into the record, so assigning to it changes the record. Field and index both
// count from 0, and the index must stay below the slot's size or it reaches into the next slot.
std::uint8_t& SlotByte(AnswerRecord& record, std::size_t field, std::size_t index) {
    return record[RECORD_SLOTS[field].offset + index];
}

// The damage is applied to the finished file bytes. The message needs to hold only the start of
// the expected text.
struct DamageCase {
    const char* name;
    FormAnswers answers;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    FormFault fault;
    std::string message;
};

// Each case breaks one thing in an otherwise sound file, so the expected fault also fixes the
// order of the checks. Four bytes that match the header count as truncated, whereas three that do
// not match are no form at all.
TEST(FormFileTest, EachDamageIsTheFirstFaultFound) {
    const FormAnswers zorro = SampleAnswers();  // 5-byte alias, 412 bytes
    // In the sample file the header text takes bytes 0 to 36, the alias 37 to 41, the separator 42
    // to 44 and the record 45 to 411. Cut to 40 bytes, the file has no separator, the alias length
    // is unknown and the message gives the general range. Cut to 43 bytes, the first 1A is there,
    // so the message can name the exact size, 412. In the longest file the separator starts at 37
    // + 31, and overwriting that byte leaves no 1A where one may stand.
    const DamageCase cases[] = {
        {"nothing at all", zorro, [](auto& b) { b.clear(); }, FormFault::kEmpty, "empty file"},
        {"a few bytes of header", zorro, [](auto& b) { b.resize(4); }, FormFault::kTruncated,
         "truncated: 4 bytes, a form file has 408 to 438 bytes"},
        {"header only", zorro, [](auto& b) { b.resize(37); }, FormFault::kTruncated,
         "truncated: 37 bytes, a form file has 408 to 438 bytes"},
        {"a few bytes of something else", zorro, [](auto& b) { b = {'M', 'Z', 0x90}; }, FormFault::kNoHeader,
         "not a form file: it does not begin with the form's header text"},
        {"one header byte changed", zorro, [](auto& b) { b[0] = 'v'; }, FormFault::kNoHeader,
         "not a form file: it does not begin with the form's header text"},
        {"cut inside the alias", zorro, [](auto& b) { b.resize(40); }, FormFault::kTruncated,
         "truncated: 40 bytes, a form file has 408 to 438 bytes"},
        {"cut inside the separator", zorro, [](auto& b) { b.resize(43); }, FormFault::kTruncated,
         "truncated: 43 bytes, a form with a 5-byte alias has 412"},
        {"cut inside the record", zorro, [](auto& b) { b.resize(300); }, FormFault::kTruncated,
         "truncated: 300 bytes, a form with a 5-byte alias has 412"},
        {"last byte missing", zorro, [](auto& b) { b.pop_back(); }, FormFault::kTruncated,
         "truncated: 411 bytes, a form with a 5-byte alias has 412"},
        {"a byte after the record", zorro, [](auto& b) { b.push_back(0); }, FormFault::kWrongLength,
         "wrong length: 413 bytes, a form with a 5-byte alias has 412"},
        {"longer than any form", LongestAnswers(), [](auto& b) { b.push_back(0); }, FormFault::kTooLong,
         "too long: more than 438 bytes, a form file has 408 to 438 bytes"},
        {"empty alias", AliasOnly(""), [](auto&) {}, FormFault::kEmptyAlias,
         "empty alias: nothing between the header text and the separator"},
        {"alias runs past 31 bytes", LongestAnswers(), [](auto& b) { b[37 + 31] = 'x'; }, FormFault::kNoSeparator,
         "no separator after the alias: no 1A byte within the alias's 31 bytes"},
        {"second separator byte wrong", zorro, [](auto& b) { b[43] = 0x1B; }, FormFault::kWrongSeparator,
         "wrong separator after the alias: 1A 1B 1B where 1A 1A 1B belongs"},
        {"third separator byte wrong", zorro, [](auto& b) { b[44] = 0x00; }, FormFault::kWrongSeparator,
         "wrong separator after the alias: 1A 1A 00 where 1A 1A 1B belongs"},
        {"record not scrambled", zorro,
         [](auto& b) { ScrambleBytes(b.data() + 45, 367, SCRAMBLE_START); }, FormFault::kBadRecord,
         "the record does not unscramble to a valid form: field 1 (Your Alias:) holds byte"},
        {"record scrambled from another start", zorro,
         [](auto& b) {
             // The first call takes the scrambling off and the second puts it on from a start one
             // higher, so the content is right but the usual start no longer opens it.
             ScrambleBytes(b.data() + 45, 367, SCRAMBLE_START);
             ScrambleBytes(b.data() + 45, 367, SCRAMBLE_START + 1);
         },
         FormFault::kBadRecord, "the record does not unscramble to a valid form: field 1 (Your Alias:) holds byte"},
        {"answer without its NUL", zorro, InRecord([](AnswerRecord& r) { SlotByte(r, 2, 2) = '1'; }),
         FormFault::kBadRecord,
         "the record does not unscramble to a valid form: field 3 (How Old You Are:) is longer than its 2 characters"},
        {"letter in a digit field", zorro, InRecord([](AnswerRecord& r) { SlotByte(r, 7, 1) = 'a'; }),
         FormFault::kBadRecord,
         "the record does not unscramble to a valid form: field 8 (How Many Mods You Made:) holds byte 0x61 ('a'), "
         "which the field does not take"},
        {"letter in the voice number", zorro, InRecord([](AnswerRecord& r) { SlotByte(r, 11, 0) = 'x'; }),
         FormFault::kBadRecord,
         "the record does not unscramble to a valid form: field 12 (Your Voice Number:) holds byte 0x78 ('x'), "
         "which the field does not take"},
        {"control byte in a text field", zorro, InRecord([](AnswerRecord& r) { SlotByte(r, 15, 3) = '\n'; }),
         FormFault::kBadRecord,
         "the record does not unscramble to a valid form: field 16 (Write Something Smart:) holds byte 0x0A, which "
         "the field does not take"},
        {"a byte behind the NUL", zorro, InRecord([](AnswerRecord& r) { SlotByte(r, 12, 29) = 'x'; }),
         FormFault::kBadRecord,
         "the record does not unscramble to a valid form: field 13 (Country:) is not NUL-padded after its answer"},
        {"record's alias differs", zorro, InRecord([](AnswerRecord& r) { SlotByte(r, 0, 4) = 'a'; }),
         FormFault::kAliasMismatch, "the record's alias differs from the alias after the header text"},
        {"record's alias shorter", zorro, InRecord([](AnswerRecord& r) { SlotByte(r, 0, 4) = 0; }),
         FormFault::kAliasMismatch, "the record's alias differs from the alias after the header text"},
    };
    // Record cases rely on the sample answers. The age "23" has its NUL at index 2, so a digit
    // there makes the answer too long for its slot. "France" ends at index 5, so an 'x' at index
    // 29 lies behind the NUL. Changing the last letter of "Zorro", or replacing it with NUL,
    // leaves an acceptable alias that only the comparison with the outer one can catch.
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = FormFileBytes(c.answers);
        c.damage(bytes);
        const FormFileResult result = Parse(bytes);
        EXPECT_EQ(result.fault, c.fault);
        // Cuts the actual message to the expected length, because the cases with a wrongly
        // scrambled record leave the reported byte open. An actual message that is too short still
        // fails.
        EXPECT_EQ(result.message.substr(0, c.message.size()), c.message);
        // A fault found late, such as the alias mismatch, must not leave answers behind that were
        // already read.
        EXPECT_EQ(result.answers, FormAnswers{}) << "no answers from a faulty file";
    }
}

class ReadFormFileTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    // Must be declared before dir_, which is initialised from it; members are built in the order
    // of declaration.
    ScratchDirectory scratch_{"form-file-test"};
    std::string dir_ = scratch_.Path().string();
};

TEST_F(ReadFormFileTest, ReadsOnlyRegularFilesAndNeverMoreThanItNeeds) {
    WriteBytes(Path("Zorro.frm"), FormFileBytes(SampleAnswers()));
    std::filesystem::create_symlink(Path("Zorro.frm"), Path("link.frm"));
    // Nobody writes to this pipe, so an ordinary blocking open for reading would wait for ever.
    // The file type has to be found out without such a wait.
    ASSERT_EQ(::mkfifo(Path("pipe.frm").c_str(), 0600), 0);
    std::filesystem::create_directory(Path("dir.frm"));
    {
        // A sound form followed by a gigabyte of holes: stops at the limit.
        WriteBytes(Path("huge.frm"), FormFileBytes(SampleAnswers()));
        // The size grows to 1 GiB while the first 412 bytes remain a sound form and the rest reads
        // as zeros. The shift is done in uintmax_t so that larger sizes would not overflow an int.
        std::filesystem::resize_file(Path("huge.frm"), std::uintmax_t{1} << 30);
    }
    struct Case {
        std::string path;
        FormFault fault;
        std::string message;
    };
    // A link is followed to its target and judged by that. /dev/zero would deliver bytes without
    // end, so it has to be refused by its type and not by its length. The two "cannot open" texts
    // are the system's own error messages.
    const Case cases[] = {
        {Path("Zorro.frm"), FormFault::kNone, ""},
        {Path("link.frm"), FormFault::kNone, ""},
        {Path("missing.frm"), FormFault::kCannotOpen, "cannot open: No such file or directory"},
        {Path("Zorro.frm/x"), FormFault::kCannotOpen, "cannot open: Not a directory"},
        {Path("pipe.frm"), FormFault::kNotRegular, "not a regular file"},
        {Path("dir.frm"), FormFault::kNotRegular, "not a regular file: a directory"},
        {"/dev/zero", FormFault::kNotRegular, "not a regular file"},
        {Path("huge.frm"), FormFault::kTooLong, "too long: more than 438 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const FormFileResult result = ReadFormFile(c.path);
        EXPECT_EQ(result.fault, c.fault);
        // Only the start is compared; the full text for the oversized file goes on with the
        // permitted range.
        EXPECT_EQ(result.message.substr(0, c.message.size()), c.message);
        if (c.fault == FormFault::kNone) {
            EXPECT_EQ(result.answers, SampleAnswers());
        }
    }
}

}  // namespace
