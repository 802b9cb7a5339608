// Fuzz target for the form file checks and the reader's outputs.
//
// Each input is used twice: as a whole file, and as sixteen answers (split at
// NUL bytes) laid out into a file, so that the record's checks are reached
// and can be held against a plain statement of what the form can write.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "form/form_file.h"
#include "platform/codepage.h"
#include "tests/tools/form_bytes.h"
#include "form/reader_output.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

bool FormCanHold(std::size_t field, const std::string& answer) {
    const FieldDef& def = FIELD_TABLE[field];
    if (answer.size() > static_cast<std::size_t>(def.maxLength)) return false;
    for (const char c : answer) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte != ' ' && !FieldAllows(def, byte)) return false;
    }
    return true;
}

// The cells of one CSV row by RFC 4180, read as a spreadsheet reads them.
std::vector<std::string> CsvCellsOf(const std::string& line) {
    const std::string row = line.substr(0, line.size() - 2);  // without its CRLF
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (std::size_t i = 0; i < row.size(); ++i) {
        const char c = row[i];
        if (quoted && c == '"' && i + 1 < row.size() && row[i + 1] == '"') {
            cells.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            cells.emplace_back();
        } else {
            cells.back() += c;
        }
    }
    return cells;
}

// A sound form shows the same answers in every output, and JSON parses back.
void CheckOutputs(const std::string& file, const FormAnswers& answers) {
    for (const PcCodePageId codePage : {PcCodePageId::k850, PcCodePageId::k437}) {
        ReaderForm form{file, {}};
        for (std::size_t k = 0; k < FIELD_COUNT; ++k) form.answers[k] = PcToUtf8(codePage, answers[k]);
        Require(!TextBlock(form).empty());
        const std::string row = CsvRow(form);
        Require(row.size() >= 2 && row.substr(row.size() - 2) == "\r\n");
        // Guarded, no cell can start a formula; exact, every cell is the answer.
        const std::vector<std::string> guarded = CsvCellsOf(row);
        Require(guarded.size() == FIELD_COUNT + 1);
        for (const std::string& cell : guarded) Require(cell.empty() || std::string("=+-@\t\r").find(cell[0]) == std::string::npos);
        const std::vector<std::string> exact = CsvCellsOf(CsvRow(form, AllColumns(), CsvCells::kExact));
        Require(exact.size() == FIELD_COUNT + 1);
        for (std::size_t k = 0; k < FIELD_COUNT; ++k) Require(exact[k + 1] == form.answers[k]);
        const auto parsed = nlohmann::ordered_json::parse(JsonDocument({form}));
        Require(parsed.size() == 1);
        for (std::size_t k = 0; k < FIELD_COUNT; ++k) {
            Require(parsed[0][std::string(FORM_ANSWER_KEYS[k])] == form.answers[k]);
        }
        Require(parsed[0]["file"] == ValidUtf8(file));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    const std::string asText(reinterpret_cast<const char*>(data), size);

    // As a whole file: either a fault in words and no answers, or answers
    // that lay out into exactly these bytes again.
    const FormFileResult whole = ParseFormFile(input);
    if (whole.Good()) {
        Require(size >= FORM_FILE_MIN_SIZE && size <= FORM_FILE_MAX_SIZE);
        const auto again = FormFileBytes(whole.answers);
        Require(std::vector<std::uint8_t>(input.begin(), input.end()) == again);
        CheckOutputs(asText, whole.answers);
    } else {
        Require(!whole.message.empty());
        Require(whole.answers == FormAnswers{});
    }

    // As answers: sound exactly when the form could have written each one.
    FormAnswers answers{};
    std::size_t field = 0;
    for (const std::uint8_t byte : input) {
        if (byte == 0) {
            if (++field == FIELD_COUNT) break;
        } else {
            answers[field] += static_cast<char>(byte);
        }
    }
    bool expected = !answers[0].empty();
    for (std::size_t k = 0; k < FIELD_COUNT; ++k) expected = expected && FormCanHold(k, answers[k]);
    const FormFileResult laid = ParseFormFile(FormFileBytes(answers));
    Require(laid.Good() == expected);
    if (laid.Good()) Require(laid.answers == answers);

    // Any bytes as a file name come out as UTF-8 the JSON writer takes.
    const std::string name = ValidUtf8(asText);
    Require(ValidUtf8(name) == name);
    Require(DisplayName(asText).find('\n') == std::string::npos);
    return 0;
}
