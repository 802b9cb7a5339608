// The form reader's three ways of showing forms: aligned text, CSV and JSON.
// Everything here takes and gives UTF-8.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "form/fields.h"

struct ReaderForm {
    std::string file;                              // as named on the command line, any bytes
    std::array<std::string, FIELD_COUNT> answers;  // UTF-8
};

// Valid UTF-8: every byte that does not start a well-formed sequence becomes
// U+FFFD. File names are bytes; the outputs promise UTF-8.
std::string ValidUtf8(std::string_view bytes);

// A file name fit for one line of a terminal: valid UTF-8, the C0 and C1
// controls and DEL as '?'.
std::string DisplayName(std::string_view bytes);

// The file name, then the sixteen labels with their answers, aligned.
std::string TextBlock(const ReaderForm& form);

// RFC 4180: quoted when it holds a comma, a quote, CR or LF; quotes doubled.
std::string CsvField(std::string_view text);
std::string CsvHeader();  // with its CRLF
std::string CsvRow(const ReaderForm& form);

// An array of objects keyed by FORM_ANSWER_KEYS and "file", pretty-printed.
std::string JsonDocument(const std::vector<ReaderForm>& forms);
// The same document a piece at a time, so that any number of forms takes no
// more memory than one: each element with what goes before it, then the end.
std::string JsonElement(const ReaderForm& form, bool first);
std::string JsonEnd(bool empty);
