// The form reader's ways of showing forms: aligned text, CSV, JSON, a table
// of one line per form and a summary; and the choice, order and duplicates
// of the forms read. Shared by form-reader and the reader page. Everything
// here takes and gives UTF-8 and does no I/O.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "form/fields.h"

struct ReaderForm {
    std::string file;                              // as named on the command line, any bytes
    std::array<std::string, FIELD_COUNT> answers;  // UTF-8
};

// A column of the outputs: 0 to 15 are the sixteen answers in field order,
// FILE_COLUMN the file's name.
inline constexpr std::size_t FILE_COLUMN = FIELD_COUNT;
using ReaderColumns = std::vector<std::size_t>;

ReaderColumns AllColumns();    // the file, then the sixteen answers
ReaderColumns TableColumns();  // what a coordinator reads first, then the rest, the file last

// One column named by its field number (1 to 16), by words of its label
// ("real name", "tracker"), by its JSON key ("sound_card") or as "file".
struct ColumnChoice {
    ReaderColumns columns;
    std::string error;  // empty when every name was found
};
ColumnChoice FindColumn(std::string_view name);
// A comma-separated list of such names, in the order given.
ColumnChoice FindColumns(std::string_view list);

std::string_view ColumnHeading(std::size_t column);  // short, for the table and the summary
std::string_view ColumnText(const ReaderForm& form, std::size_t column);

// Valid UTF-8: every byte that does not start a well-formed sequence becomes
// U+FFFD. File names are bytes; the outputs promise UTF-8.
std::string ValidUtf8(std::string_view bytes);

// A file name fit for one line of a terminal: valid UTF-8, the C0 and C1
// controls and DEL as '?'.
std::string DisplayName(std::string_view bytes);

// Columns a valid UTF-8 text takes on a terminal (wide East Asian
// characters two, combining accents none).
std::size_t DisplayWidth(std::string_view text);
// The text cut to at most `width` columns, ending in "…" when cut.
std::string CutToWidth(std::string_view text, std::size_t width);

// The file name (when chosen), then each chosen label with its answer, aligned.
std::string TextBlock(const ReaderForm& form, const ReaderColumns& columns = AllColumns());

// RFC 4180: quoted when it holds a comma, a quote, CR or LF; quotes doubled.
// Guarded, a cell that begins with = + - @, a tab or a CR gets a leading
// apostrophe, so that a spreadsheet shows the answer rather than running it
// as a formula; exact cells are the answers byte for byte, for programs.
enum class CsvCells { kGuarded, kExact };
std::string CsvField(std::string_view text, CsvCells cells = CsvCells::kGuarded);
std::string CsvHeader(const ReaderColumns& columns = AllColumns());  // with its CRLF
std::string CsvRow(const ReaderForm& form, const ReaderColumns& columns = AllColumns(),
                   CsvCells cells = CsvCells::kGuarded);
inline constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

// An array of objects keyed by "file" and FORM_ANSWER_KEYS, pretty-printed.
std::string JsonDocument(const std::vector<ReaderForm>& forms, const ReaderColumns& columns = AllColumns());
// The same document a piece at a time, so that any number of forms takes no
// more memory than one: each element with what goes before it, then the end.
std::string JsonElement(const ReaderForm& form, bool first, const ReaderColumns& columns = AllColumns());
std::string JsonEnd(bool empty);

// Stable: whole numbers as numbers and before other answers, other answers
// in order of their bytes with ASCII letters caseless, empty answers last.
void SortForms(std::vector<ReaderForm>& forms, std::size_t column);

// One line per form, each column as wide as its widest cell (numbers to the
// right), the columns that the width allows; a cell too wide is cut with
// "…". Laid out from the forms given, or from the answers' longest lengths
// when there are none yet.
struct TableLayout {
    ReaderColumns columns;
    std::vector<std::size_t> widths;
};
TableLayout LayOutTable(const ReaderColumns& columns, std::span<const ReaderForm> forms, std::size_t width);
std::string TableHeading(const TableLayout& layout);
std::string TableRow(const TableLayout& layout, const ReaderForm& form);

// Forms of one applicant sent twice: the same alias or the same real name,
// blanks at the ends and ASCII case aside. Each form is held against those
// added before it.
class DuplicateFinder {
public:
    // One line for each earlier form it repeats: "b.frm: the same alias as a.frm (Zorro)".
    std::vector<std::string> Add(const ReaderForm& form);

private:
    std::unordered_map<std::string, std::string> seenAlias_, seenRealName_;  // key → first file
};

// The count of the forms, how often each answer of the choice-like
// columns was given, and the range of the number columns.
class FormSummary {
public:
    // With no columns: country, sound card, tracker and format counted,
    // age and the two module counts as ranges.
    explicit FormSummary(const ReaderColumns& columns = {});
    void Add(const ReaderForm& form);
    std::string Text() const;

private:
    struct Tally {
        std::string shown;  // the first spelling seen
        std::size_t count = 0;
    };
    struct Column {
        std::size_t column = 0;
        bool numbers = false;
        std::map<std::string, Tally> tallies;  // by key
        std::size_t answered = 0, notNumbers = 0;
        std::string lowest, highest;           // whole numbers without leading zeros
    };
    std::vector<Column> columns_;
    std::size_t forms_ = 0;
};
