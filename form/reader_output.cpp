/*
 * Turns forms that have already been read into text blocks, CSV, JSON, tables, a summary and notes
 * on duplicates, and hands each back as strings without printing anything. A column is a number
 * throughout: the index of an answer in FIELD_TABLE, or FILE_COLUMN for the file name.
 * FindColumns, AllColumns or TableColumns makes the list of columns, and the writers follow it. A
 * table needs LayOutTable first, because TableHeading and TableRow both work from its layout.
 * Answers are compared through Key and WholeNumber, so sorting, counting and finding duplicates
 * agree on what is equal. DuplicateFinder and FormSummary gather state from one Add to the next,
 * while the other functions keep nothing about the forms.
 */
#include "form/reader_output.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

#include "form/form_file.h"

namespace {

constexpr std::string_view kFileColumn = "File";

// Length of the well-formed UTF-8 sequence at the start of `bytes`, 0 if none.
std::size_t Utf8SequenceLength(std::string_view bytes) {
    const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    // Reads the first byte unasked, so `bytes` must not be empty; ValidUtf8 calls this only while
    // bytes are left.
    const std::uint8_t lead = at(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
    // C0 and C1 are left out because they could only spell ASCII in two bytes. They end in the
    // last branch with stray continuation bytes and leads above F4.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    // Must come before at(1): a sequence cut off by the end of the input counts as malformed.
    if (bytes.size() < length) return 0;
    if (at(1) < low || at(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (at(i) < 0x80 || at(i) > 0xBF) return 0;
    }
    return length;
}


// Indexed by column number, so the order has to match FIELD_TABLE and FORM_ANSWER_KEYS, with the
// file name last. Besides heading the tables and the summary, these words are also accepted by
// FindColumn.
constexpr std::array<std::string_view, FIELD_COUNT + 1> kHeadings = {
    "Alias",   "Real name", "Age",    "Sound card", "Player", "Tracker",     "Format", "Made", "Per month",
    "Groups",  "BBS",       "Voice",  "Country",    "Got it from", "Stupid", "Smart", "File",
};

// The longest answer a field takes, and a file name's room in a table laid
// out before any form is read.
std::size_t LongestCell(std::size_t column) {
    return column == FILE_COLUMN ? 16 : static_cast<std::size_t>(FIELD_TABLE[column].maxLength);
}

// A field counts as a number when digits are all it allows. That decides right alignment in
// TableLine and a range instead of a tally in FormSummary. The bound is tested first because
// FIELD_TABLE has no entry for the file name.
bool IsNumberColumn(std::size_t column) {
    return column < FILE_COLUMN && std::string_view(FIELD_TABLE[column].allowed) == digitCharSet;
}

// Bytes above 7F pass unchanged, so UTF-8 sequences stay whole, but accented capitals and small
// letters remain different.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Blanks at the ends dropped and runs of blanks made one.
std::string Tidy(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == ' ') {
            // A blank is added only after a non-blank, which drops leading ones and shortens runs;
            // at most one is left at the end for the last step. "  Ultra   Sound " becomes "Ultra
            // Sound".
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The same answer however it was typed: tidied, ASCII letters caseless.
std::string Key(std::string_view text) {
    std::string key = Tidy(text);
    std::transform(key.begin(), key.end(), key.begin(), AsciiLower);
    return key;
}

// A whole number without its blanks and leading zeros, or nothing.
std::optional<std::string> WholeNumber(std::string_view text) {
    const std::string tidy = Tidy(text);
    // A blank between digits survives Tidy, so "1 2" is no number.
    if (tidy.empty() || !std::all_of(tidy.begin(), tidy.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // For "007" the first other digit is at 2, giving "7". For "000" the search finds nothing and
    // the minimum falls back to the last digit, giving "0" rather than an empty text.
    const std::size_t first = std::min(tidy.find_first_not_of('0'), tidy.size() - 1);
    return tidy.substr(first);
}

// Whole numbers without leading zeros, compared at any length.
bool NumberLess(const std::string& a, const std::string& b) {
    // Without leading zeros the longer number is the larger, so "9" comes before "10"; at equal
    // length the order of the text is the order of the values. Nothing is converted, so nothing
    // can overflow.
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// Splits at blanks and at the punctuation found in keys and labels, so "real_name" and "Real
// name:" both give "real" and "name".
std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : text) {
        if (c == ' ' || c == '_' || c == '-' || c == ':' || c == '/') {
            if (!word.empty()) words.push_back(std::move(word));
            // The word may just have been moved from, which leaves its content unspecified;
            // clearing makes it a fresh start.
            word.clear();
        } else {
            word += AsciiLower(c);
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// The order of the words does not matter, but each must match whole. An empty `words` matches
// everything, so callers have to rule that out first.
bool AllWordsIn(const std::vector<std::string>& words, const std::vector<std::string>& in) {
    return std::all_of(words.begin(), words.end(),
                       [&](const std::string& word) { return std::find(in.begin(), in.end(), word) != in.end(); });
}

// The code point at the start of valid UTF-8, and its length.
char32_t DecodeFirst(std::string_view text, std::size_t& length) {
    // `text` must not be empty. The length given back is at least 1 and never passes the end of
    // the text, which is what lets the callers' loops move on and finish.
    const auto at = [&](std::size_t i) { return static_cast<char32_t>(static_cast<std::uint8_t>(text[i])); };
    const char32_t lead = at(0);
    if (lead < 0x80 || text.size() < 2) {
        length = 1;
        return lead;
    }
    if (lead < 0xE0) {
        length = 2;
        // C3 A9 gives 3 << 6 = C0 and A9 & 3F = 29, together E9.
        return ((lead & 0x1F) << 6) | (at(1) & 0x3F);
    }
    // A four-byte lead with fewer than four bytes left comes here too, and the length is held to
    // what remains.
    if (lead < 0xF0 || text.size() < 4) {
        length = std::min<std::size_t>(3, text.size());
        return length < 3 ? U'\uFFFD' : ((lead & 0x0F) << 12) | ((at(1) & 0x3F) << 6) | (at(2) & 0x3F);
    }
    length = 4;
    return ((lead & 0x07) << 18) | ((at(1) & 0x3F) << 12) | ((at(2) & 0x3F) << 6) | (at(3) & 0x3F);
}

std::size_t CharacterWidth(char32_t c) {
    // Combining marks and the zero width space sit on the character before them and take no cell
    // of their own.
    if ((c >= 0x300 && c <= 0x36F) || c == 0x200B) return 0;
    // East Asian wide and fullwidth characters and the main emoji blocks take two terminal cells;
    // anything not listed counts as one.
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
                      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
                      (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) ||
                      (c >= 0x1F300 && c <= 0x1F64F) || (c >= 0x1F900 && c <= 0x1F9FF) ||
                      (c >= 0x20000 && c <= 0x3FFFD);
    return wide ? 2 : 1;
}

// Text as a table shows it: unlike ColumnText, the file name goes through DisplayName, so a
// newline in a name cannot break the row.
std::string CellText(const ReaderForm& form, std::size_t column) {
    return column == FILE_COLUMN ? DisplayName(form.file) : std::string(form.answers[column]);
}

}  // namespace

std::string ValidUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const std::size_t length = Utf8SequenceLength(bytes);
        if (length == 0) {
            // U+FFFD stands in for one bad byte only, so good characters right after it are kept:
            // "a", FF, "b" becomes "a", U+FFFD, "b".
            out += "\xEF\xBF\xBD";
            bytes.remove_prefix(1);
        } else {
            out.append(bytes.substr(0, length));
            bytes.remove_prefix(length);
        }
    }
    return out;
}

std::string DisplayName(std::string_view bytes) {
    // Making the bytes valid first means that C2 below can only be the lead of a two-byte
    // character, and that a stray 80 to 9F byte has already become U+FFFD.
    const std::string valid = ValidUtf8(bytes);
    std::string name;
    name.reserve(valid.size());
    for (std::size_t i = 0; i < valid.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(valid[i]);
        if (byte < 0x20 || byte == 0x7F) {
            name += '?';
        } else if (byte == 0xC2 && i + 1 < valid.size() && static_cast<std::uint8_t>(valid[i + 1]) < 0xA0) {
            // U+0080 to U+009F: a terminal takes some of them for escape sequences.
            name += '?';
            // Steps over the second byte, so that one '?' stands for the whole character.
            ++i;
        } else {
            name += valid[i];
        }
    }
    return name;
}


ReaderColumns AllColumns() {
    ReaderColumns columns = {FILE_COLUMN};
    for (std::size_t k = 0; k < FIELD_COUNT; ++k) columns.push_back(k);
    return columns;
}

// LayOutTable stops at the first column that does not fit whole, so this order decides what a
// narrow terminal loses: the columns at the end go first, the file name before the others.
ReaderColumns TableColumns() { return {0, 1, 2, 12, 3, 5, 6, 7, 8, 4, 9, 10, 11, 13, 14, 15, FILE_COLUMN}; }

std::string_view ColumnHeading(std::size_t column) { return kHeadings.at(column); }

// The view points into `form` and holds only while the form stays unchanged. The file name is
// given raw here; making it fit to show is left to the caller.
std::string_view ColumnText(const ReaderForm& form, std::size_t column) {
    return column == FILE_COLUMN ? std::string_view(form.file) : std::string_view(form.answers.at(column));
}

// Gives either exactly one column and an empty error, or no column and the reason. A name of
// digits only is a field number counted from 1; anything else is matched by words.
ColumnChoice FindColumn(std::string_view name) {
    const std::string tidy = Tidy(name);
    if (tidy.empty()) return {{}, "an empty field name"};
    if (std::all_of(tidy.begin(), tidy.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        const auto number = WholeNumber(tidy);
        // The length is tested first, so that a long run of digits never reaches stoi, which would
        // throw. Leading zeros are already gone: "007" is field 7, column 6.
        if (number->size() > 2 || std::stoi(*number) < 1 || std::stoi(*number) > FIELD_COUNT) {
            return {{}, "no field " + ValidUtf8(tidy) + ": the fields are 1 to 16"};
        }
        return {{static_cast<std::size_t>(std::stoi(*number) - 1)}, ""};
    }
    const std::vector<std::string> words = Words(tidy);
    // A name such as "--" has no words, and AllWordsIn would then match every field.
    if (words.empty()) return {{}, "no field is called '" + ValidUtf8(tidy) + "'"};
    if (words == std::vector<std::string>{"file"}) return {{FILE_COLUMN}, ""};
    ReaderColumns found;
    for (std::size_t k = 0; k < FIELD_COUNT; ++k) {
        // All the words must be found in the same one of the three names, not spread over them.
        // "favourite" is in the keys of both the player and the tracker, so it is refused as
        // ambiguous.
        if (AllWordsIn(words, Words(FIELD_TABLE[k].label)) || AllWordsIn(words, Words(FORM_ANSWER_KEYS[k])) ||
            AllWordsIn(words, Words(kHeadings[k]))) {
            found.push_back(k);
        }
    }
    if (found.empty()) return {{}, "no field is called '" + ValidUtf8(tidy) + "'"};
    if (found.size() > 1) {
        std::string error = "'" + ValidUtf8(tidy) + "' could be";
        for (std::size_t i = 0; i < found.size(); ++i) {
            error += i == 0 ? " " : i + 1 == found.size() ? " or " : ", ";
            // Numbers are shown counted from 1, as FindColumn takes them, so that one can be typed
            // straight back.
            error += std::to_string(found[i] + 1) + " (" + FIELD_TABLE[found[i]].label + ")";
        }
        return {{}, error + ": give its number or more of its words"};
    }
    return {found, ""};
}

// The order given is kept, and so are repeats. The first bad name ends the search, and its error
// is returned without any columns.
ColumnChoice FindColumns(std::string_view list) {
    ColumnChoice choice;
    while (true) {
        // Without a comma this is npos, and the substr below takes the rest of the list. A
        // trailing comma leaves an empty rest, which goes round once more and is refused as an
        // empty field name.
        const std::size_t comma = list.find(',');
        ColumnChoice one = FindColumn(list.substr(0, comma));
        if (!one.error.empty()) return {{}, one.error};
        choice.columns.push_back(one.columns.front());
        if (comma == std::string_view::npos) return choice;
        list.remove_prefix(comma + 1);
    }
}

// Counts terminal cells, not bytes or code points, so that columns with accented or wide
// characters still line up.
std::size_t DisplayWidth(std::string_view text) {
    std::size_t width = 0;
    while (!text.empty()) {
        std::size_t length = 1;
        width += CharacterWidth(DecodeFirst(text, length));
        text.remove_prefix(length);
    }
    return width;
}

std::string CutToWidth(std::string_view text, std::size_t width) {
    if (DisplayWidth(text) <= width) return std::string(text);
    // Has to come before the loop, where width - 1 would wrap round to a huge number.
    if (width == 0) return "";
    std::string out;
    std::size_t used = 0;
    while (!text.empty()) {
        std::size_t length = 1;
        const std::size_t next = CharacterWidth(DecodeFirst(text, length));
        // One cell is kept back for the ellipsis: "Protracker" in 5 cells becomes "Prot…". A
        // two-cell character that would cross the limit is dropped, so the result can be a cell
        // narrower than asked.
        if (used + next > width - 1) break;
        out.append(text.substr(0, length));
        used += next;
        text.remove_prefix(length);
    }
    return out + "…";
}

std::string TextBlock(const ReaderForm& form, const ReaderColumns& columns) {
    // Worked out once over all the labels, not just the chosen ones, so answers start in the same
    // place whatever the columns.
    static const std::size_t width = [] {
        std::size_t longest = 0;
        for (const FieldDef& field : FIELD_TABLE) longest = std::max(longest, std::string_view(field.label).size());
        return longest;
    }();
    std::string out;
    // The file name heads the block wherever it stands in `columns`, and appears once however
    // often it is listed.
    if (std::find(columns.begin(), columns.end(), FILE_COLUMN) != columns.end()) out = DisplayName(form.file) + "\n";
    for (const std::size_t k : columns) {
        if (k == FILE_COLUMN) continue;
        const std::string_view label = FIELD_TABLE[k].label;
        out += "  ";
        out += label;
        if (!form.answers[k].empty()) {
            // The longest label gets one blank and shorter ones are filled up to match. An
            // unanswered field ends at its label, without trailing blanks.
            out.append(width - label.size() + 1, ' ');
            out += form.answers[k];
        }
        out += "\n";
    }
    return out;
}

std::string CsvField(std::string_view text, CsvCells cells) {
    // Spreadsheets may take a cell that starts with one of these characters for a formula; an
    // apostrophe in front makes it plain text.
    const bool guarded = cells == CsvCells::kGuarded && !text.empty() &&
                         std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
    const std::string_view apostrophe = guarded ? "'" : "";
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(apostrophe) + std::string(text);
    std::string out = "\"";
    // The apostrophe belongs to the value and so goes inside the quotes: guarded, =1,2 becomes
    // "'=1,2".
    out += apostrophe;
    for (const char c : text) {
        // A quote inside a quoted field is written twice: say "hi" becomes "say ""hi""".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string CsvHeader(const ReaderColumns& columns) {
    std::string out;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) out += ',';
        out += CsvField(columns[i] == FILE_COLUMN ? kFileColumn : std::string_view(FIELD_TABLE[columns[i]].label));
    }
    return out + "\r\n";
}

std::string CsvRow(const ReaderForm& form, const ReaderColumns& columns, CsvCells cells) {
    std::string out;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) out += ',';
        // The file name is only made valid UTF-8 here, not passed through DisplayName: control
        // characters stay, and CsvField quotes a name that holds a line break.
        out += columns[i] == FILE_COLUMN ? CsvField(ValidUtf8(form.file), cells) : CsvField(form.answers[columns[i]], cells);
    }
    return out + "\r\n";
}

// One piece of an array written form by form: the first piece opens the bracket and later ones
// begin with the comma. `first` must therefore be true for exactly the first form, and
// JsonEnd(false) has to follow the last.
std::string JsonElement(const ReaderForm& form, bool first, const ReaderColumns& columns) {
    // The ordered kind keeps the keys in the order of `columns`; the plain one would sort them. A
    // column listed twice still gives one key.
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const std::size_t k : columns) {
        if (k == FILE_COLUMN) {
            object["file"] = ValidUtf8(form.file);
        } else {
            object[std::string(FORM_ANSWER_KEYS[k])] = form.answers[k];
        }
    }
    // Replace rather than throw: a stray byte must never end the program.
    const std::string dumped = object.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    // Indented one level more, as inside the array; strings hold no raw newline.
    std::string out = first ? "[\n  " : ",\n  ";
    for (const char c : dumped) {
        out += c;
        if (c == '\n') out += "  ";
    }
    return out;
}

// With no forms nothing has opened the array, so both brackets come from here.
std::string JsonEnd(bool empty) { return empty ? "[]\n" : "\n]\n"; }

std::string JsonDocument(const std::vector<ReaderForm>& forms, const ReaderColumns& columns) {
    std::string out;
    for (std::size_t i = 0; i < forms.size(); ++i) out += JsonElement(forms[i], i == 0, columns);
    return out + JsonEnd(forms.empty());
}

void SortForms(std::vector<ReaderForm>& forms, std::size_t column) {
    struct Sorted {
        std::optional<std::string> number;
        std::string key;
        std::size_t index;
    };
    // The keys are made once for each form and sorted with its index, so comparing does not tidy
    // the text again and each form is moved only after the order is settled.
    std::vector<Sorted> order;
    order.reserve(forms.size());
    for (std::size_t i = 0; i < forms.size(); ++i) {
        const std::string_view text = ColumnText(forms[i], column);
        order.push_back({WholeNumber(text), Key(text), i});
    }
    // Numbers, then other answers, then the empty ones.
    const auto rank = [](const Sorted& s) { return s.number ? 0 : s.key.empty() ? 2 : 1; };
    // Stable, so forms with equal answers keep the order they came in. The answers "10", "Amiga",
    // "" and "9" come out as 9, 10, Amiga and the empty one.
    std::stable_sort(order.begin(), order.end(), [&](const Sorted& a, const Sorted& b) {
        if (rank(a) != rank(b)) return rank(a) < rank(b);
        // Equal ranks mean that b has a number whenever a has one, so both can be read.
        if (a.number) return NumberLess(*a.number, *b.number);
        return a.key < b.key;
    });
    std::vector<ReaderForm> sorted;
    sorted.reserve(forms.size());
    // Each index occurs once, so no form is moved from twice.
    for (const Sorted& s : order) sorted.push_back(std::move(forms[s.index]));
    forms = std::move(sorted);
}

TableLayout LayOutTable(const ReaderColumns& columns, std::span<const ReaderForm> forms, std::size_t width) {
    // No column wider than this, so that a long answer leaves room for the next columns.
    constexpr std::size_t kWidest = 22;
    constexpr std::size_t kGap = 2;
    constexpr std::size_t kNarrowest = 4;  // a cut column narrower than this is left out
    TableLayout layout;
    std::size_t used = 0;
    for (const std::size_t column : columns) {
        std::size_t natural = DisplayWidth(kHeadings[column]);
        // Without forms to measure, as when rows are written while they are read, the longest
        // answer each field takes stands in.
        if (forms.empty()) {
            natural = std::max(natural, LongestCell(column));
        } else {
            for (const ReaderForm& form : forms) natural = std::max(natural, DisplayWidth(CellText(form, column)));
        }
        natural = std::min(natural, kWidest);
        const std::size_t gap = layout.columns.empty() ? 0 : kGap;
        // Widths 22 and 10 in a table of 40 use 22 + 2 + 10 = 34. A third column of 12 does not
        // fit, but 40 - 34 - 2 leaves 4 cells, just enough to keep it cut.
        if (used + gap + natural <= width) {
            layout.columns.push_back(column);
            layout.widths.push_back(natural);
            used += gap + natural;
            continue;
        }
        // Tested before subtracting, since an unsigned difference below zero would become a huge
        // room.
        const std::size_t room = width > used + gap ? width - used - gap : 0;
        // The first column is taken however little room there is, so that only a width of 0 gives
        // an empty table.
        if (room >= kNarrowest || (layout.columns.empty() && room > 0)) {
            layout.columns.push_back(column);
            layout.widths.push_back(room);
        }
        // Stops even if a narrower column further on would fit, so a table shows the columns from
        // the start of the list without gaps.
        break;
    }
    return layout;
}

namespace {

// `cells` must hold one text for each column of the layout, in the same order.
std::string TableLine(const TableLayout& layout, const std::vector<std::string>& cells) {
    std::string line;
    for (std::size_t i = 0; i < layout.columns.size(); ++i) {
        // As wide as kGap in LayOutTable; if the two differed, lines would no longer keep to the
        // width laid out.
        if (i > 0) line += "  ";
        const std::string cell = CutToWidth(cells[i], layout.widths[i]);
        // Cannot go below zero, because CutToWidth never gives back more cells than it was
        // allowed.
        const std::size_t padding = layout.widths[i] - DisplayWidth(cell);
        // Numbers to the right, so that their digits line up.
        if (IsNumberColumn(layout.columns[i])) line.append(padding, ' ');
        line += cell;
        if (!IsNumberColumn(layout.columns[i])) line.append(padding, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line + "\n";
}

}  // namespace

std::string TableHeading(const TableLayout& layout) {
    std::vector<std::string> cells;
    // Headings go through TableLine like the rows, so they are cut and aligned the same way as the
    // cells under them.
    for (const std::size_t column : layout.columns) cells.emplace_back(kHeadings[column]);
    return TableLine(layout, cells);
}

std::string TableRow(const TableLayout& layout, const ReaderForm& form) {
    std::vector<std::string> cells;
    for (const std::size_t column : layout.columns) cells.push_back(CellText(form, column));
    return TableLine(layout, cells);
}

// Compares the form with those added before it and remembers it for the next. Gives no lines when
// nothing matches, and at most two. Case and extra blanks do not count: "Zorro " and "zorro" are
// the same alias.
std::vector<std::string> DuplicateFinder::Add(const ReaderForm& form) {
    const std::string alias = Key(form.answers[0]);
    const std::string realName = Key(form.answers[1]);
    const std::string* sameAlias = nullptr;
    const std::string* sameRealName = nullptr;
    // An empty alias is neither looked up nor remembered, or all forms without one would be
    // duplicates of each other.
    if (!alias.empty()) {
        // An existing entry is left as it is, so a third form with the same alias is also reported
        // against the first file, not the second.
        const auto [at, added] = seenAlias_.try_emplace(alias, form.file);
        if (!added) sameAlias = &at->second;
    }
    if (!realName.empty()) {
        const auto [at, added] = seenRealName_.try_emplace(realName, form.file);
        if (!added) sameRealName = &at->second;
    }
    const std::string name = DisplayName(form.file);
    std::vector<std::string> lines;
    // One line is enough when both matches lead to the same file. When they lead to different
    // files, each gets its own line below.
    if (sameAlias && sameRealName && *sameAlias == *sameRealName) {
        lines.push_back(name + ": the same alias and real name as " + DisplayName(*sameAlias) + " (" +
                        Tidy(form.answers[0]) + ", " + Tidy(form.answers[1]) + ")");
        return lines;
    }
    if (sameAlias) {
        lines.push_back(name + ": the same alias as " + DisplayName(*sameAlias) + " (" + Tidy(form.answers[0]) + ")");
    }
    if (sameRealName) {
        lines.push_back(name + ": the same real name as " + DisplayName(*sameRealName) + " (" +
                        Tidy(form.answers[1]) + ")");
    }
    return lines;
}

FormSummary::FormSummary(const ReaderColumns& columns) {
    // Without a choice: country, sound card, tracker, module format, age, modules made and modules
    // per month. Names and free text are left out of this list.
    const ReaderColumns chosen = columns.empty() ? ReaderColumns{12, 3, 5, 6, 2, 7, 8} : columns;
    for (const std::size_t column : chosen) {
        if (column == FILE_COLUMN) continue;  // every name differs: nothing to count
        columns_.push_back(Column{column, IsNumberColumn(column), {}, 0, 0, {}, {}});
    }
}

void FormSummary::Add(const ReaderForm& form) {
    ++forms_;
    for (Column& c : columns_) {
        const std::string& answer = form.answers[c.column];
        if (!c.numbers) {
            // A new key starts at a count of 0. Unanswered forms share the empty key, which Text
            // later shows as "(no answer)".
            Tally& tally = c.tallies[Key(answer)];
            // The first spelling met is the one shown: "GUS" and then "gus" count as 2 under
            // "GUS".
            if (tally.count++ == 0) tally.shown = Tidy(answer);
            continue;
        }
        if (Tidy(answer).empty()) continue;
        // Counted before the number test, so the answers that are not whole numbers are part of
        // this total.
        ++c.answered;
        const auto number = WholeNumber(answer);
        if (!number) {
            ++c.notNumbers;
            continue;
        }
        // An empty text means no number yet; WholeNumber never gives an empty one, so the two
        // cannot be confused.
        if (c.lowest.empty() || NumberLess(*number, c.lowest)) c.lowest = *number;
        if (c.highest.empty() || NumberLess(c.highest, *number)) c.highest = *number;
    }
}

std::string FormSummary::Text() const {
    std::string out = std::to_string(forms_) + (forms_ == 1 ? " form\n" : " forms\n");
    if (forms_ == 0) return out;
    bool afterNumbers = false;  // the ranges go one under the other
    for (const Column& c : columns_) {
        const std::string heading(kHeadings[c.column]);
        if (c.numbers) {
            // Only the first of a run of ranges gets a blank line before it; a tally in between
            // starts a new run.
            out += (afterNumbers ? "" : "\n") + heading + ": ";
            afterNumbers = true;
            if (c.lowest.empty()) {
                out += "no numbers";
            } else {
                // The answers 14, 9 and x print "9 to 14 (3 answered, 1 not a whole number)"; a
                // single value is printed once, without "to".
                out += c.lowest == c.highest ? c.lowest : c.lowest + " to " + c.highest;
            }
            out += " (" + std::to_string(c.answered) + " answered";
            if (c.notNumbers > 0) out += ", " + std::to_string(c.notNumbers) + " not a whole number";
            out += ")\n";
            continue;
        }
        afterNumbers = false;
        out += "\n" + heading + ":\n";
        // Pointers into the map, so that the entries can be put in order without copying them or
        // changing the summary.
        std::vector<const std::pair<const std::string, Tally>*> tallies;
        for (const auto& entry : c.tallies) tallies.push_back(&entry);
        // The most given first; the unanswered last.
        std::sort(tallies.begin(), tallies.end(), [](const auto* a, const auto* b) {
            // When just one of the two is the empty key, the other goes first, whatever the
            // counts.
            if (a->first.empty() != b->first.empty()) return b->first.empty();
            if (a->second.count != b->second.count) return a->second.count > b->second.count;
            // Keys are unique, so equal counts still come out in a fixed order.
            return a->first < b->first;
        });
        // The width of the largest count; shorter ones are padded on the left so that their digits
        // line up.
        std::size_t countWidth = 1;
        for (const auto* tally : tallies) countWidth = std::max(countWidth, std::to_string(tally->second.count).size());
        for (const auto* tally : tallies) {
            const std::string count = std::to_string(tally->second.count);
            out += "  " + std::string(countWidth - count.size(), ' ') + count + "  " +
                   (tally->first.empty() ? std::string("(no answer)") : tally->second.shown) + "\n";
        }
    }
    return out;
}
