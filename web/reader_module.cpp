// The form reader inside the reader page: the page hands over each file's
// bytes, and the same checks and outputs as form-reader's give the table's
// row, the CSV (its cells safe in a spreadsheet), the JSON and the names of
// applicants who sent two forms. The bytes never leave the page.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "form/form_file.h"
#include "platform/codepage.h"
#include "form/reader_output.h"

namespace {

std::vector<ReaderForm>& Forms() {
    static std::vector<ReaderForm> forms;
    return forms;
}

// The last answer handed to the page; valid until the next call.
const char* Answer(std::string text) {
    static std::string answer;
    answer = std::move(text);
    return answer.c_str();
}

}  // namespace

extern "C" {

// Reads one file: {"good":true,"answers":[...]} or {"good":false,"reason":...}.
// A good form is kept for the CSV and JSON of everything read so far.
EMSCRIPTEN_KEEPALIVE const char* ReaderAdd(const char* name, const std::uint8_t* bytes, std::size_t size, int codePage) {
    // As the command line reads no more than this of a file.
    const std::span<const std::uint8_t> kept(bytes, std::min(size, FORM_FILE_READ_LIMIT));
    const FormFileResult result = ParseFormFile(kept);
    nlohmann::json answer;
    answer["good"] = result.Good();
    if (!result.Good()) {
        answer["reason"] = ValidUtf8(result.message);
        return Answer(answer.dump());
    }
    const auto page = codePage == 437 ? PcCodePageId::k437 : PcCodePageId::k850;
    ReaderForm form{name, {}};
    for (std::size_t k = 0; k < FIELD_COUNT; ++k) form.answers[k] = PcToUtf8(page, result.answers[k]);
    answer["answers"] = form.answers;
    Forms().push_back(std::move(form));
    return Answer(answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

EMSCRIPTEN_KEEPALIVE void ReaderClear() { Forms().clear(); }

// The table's columns, as form-reader --table has them: a JSON array of
// {"heading": "Alias", "answer": 0}, the file's column with "answer": -1.
EMSCRIPTEN_KEEPALIVE const char* ReaderTableColumns() {
    nlohmann::json columns = nlohmann::json::array();
    for (const std::size_t column : TableColumns()) {
        columns.push_back({{"heading", ColumnHeading(column)},
                           {"answer", column == FILE_COLUMN ? -1 : static_cast<int>(column)}});
    }
    return Answer(columns.dump());
}

// The forms read so far that repeat an earlier one's alias or real name,
// one line each as form-reader writes them, as a JSON array of strings.
EMSCRIPTEN_KEEPALIVE const char* ReaderDuplicates() {
    DuplicateFinder finder;
    nlohmann::json lines = nlohmann::json::array();
    for (const auto& form : Forms()) {
        for (const std::string& line : finder.Add(form)) lines.push_back(line);
    }
    return Answer(lines.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// How much of a file the page reads: no form is longer, and a huge file
// dropped by mistake is never read whole.
EMSCRIPTEN_KEEPALIVE std::size_t ReaderReadLimit() { return FORM_FILE_READ_LIMIT; }

EMSCRIPTEN_KEEPALIVE const char* ReaderCsv() {
    std::string csv = CsvHeader();
    for (const auto& form : Forms()) csv += CsvRow(form);
    return Answer(std::move(csv));
}

EMSCRIPTEN_KEEPALIVE const char* ReaderJson() { return Answer(JsonDocument(Forms())); }

}  // extern "C"
