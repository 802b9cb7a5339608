/*
 * Formats filled-in forms as a text block, CSV or JSON. File names may hold any bytes, so each
 * format passes them through ValidUtf8, and the text block also through DisplayName, which masks
 * control characters. Answers are paired with labels and JSON keys by index, so the tables and the
 * answers must keep one order. JSON can be built whole or piece by piece, both through JsonElement
 * and JsonEnd.
 */
#include "tools/reader_output.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "form/form_file.h"

namespace {

constexpr std::string_view kFileColumn = "File";

// Length of the well-formed UTF-8 sequence at the start of `bytes`, 0 if none.
std::size_t Utf8SequenceLength(std::string_view bytes) {
    const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::uint8_t lead = at(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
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
        // Continuation bytes 80 to BF, the leads C0 and C1, which could only begin overlong forms,
        // and F5 upwards.
        return 0;
    }
    if (bytes.size() < length) return 0;
    if (at(1) < low || at(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (at(i) < 0x80 || at(i) > 0xBF) return 0;
    }
    return length;
}

std::size_t LongestLabel() {
    std::size_t longest = 0;
    for (const FieldDef& field : FIELD_TABLE) longest = std::max(longest, std::string_view(field.label).size());
    return longest;
}

}  // namespace

std::string ValidUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const std::size_t length = Utf8SequenceLength(bytes);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            // Only one byte is dropped, so decoding can resume at the very next one: E2 82 41
            // gives two U+FFFD and then "A".
            bytes.remove_prefix(1);
        } else {
            out.append(bytes.substr(0, length));
            bytes.remove_prefix(length);
        }
    }
    return out;
}

std::string DisplayName(std::string_view bytes) {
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
            // Skips the second byte too, so the two-byte character becomes a single '?'.
            ++i;
        } else {
            name += valid[i];
        }
    }
    return name;
}

std::string TextBlock(const ReaderForm& form) {
    // The width is the longest label in bytes, worked out once. No label exceeds it, so the
    // unsigned subtraction below cannot wrap.
    static const std::size_t width = LongestLabel();
    std::string out = DisplayName(form.file) + "\n";
    for (std::size_t k = 0; k < FIELD_COUNT; ++k) {
        const std::string_view label = FIELD_TABLE[k].label;
        out += "  ";
        out += label;
        // An unanswered field ends at its label, without trailing spaces.
        if (!form.answers[k].empty()) {
            out.append(width - label.size() + 1, ' ');
            out += form.answers[k];
        }
        out += "\n";
    }
    return out;
}

// The text say "hi" comes out as "say ""hi""", while text with none of the four characters is
// returned unchanged.
std::string CsvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string CsvHeader() {
    std::string out = CsvField(kFileColumn);
    for (const FieldDef& field : FIELD_TABLE) out += "," + CsvField(field.label);
    return out + "\r\n";
}

std::string CsvRow(const ReaderForm& form) {
    std::string out = CsvField(ValidUtf8(form.file));
    for (const std::string& answer : form.answers) out += "," + CsvField(answer);
    return out + "\r\n";
}

std::string JsonElement(const ReaderForm& form, bool first) {
    // The ordered type keeps insertion order, so "file" comes first and the answers follow in
    // table order.
    nlohmann::ordered_json object;
    object["file"] = ValidUtf8(form.file);
    for (std::size_t k = 0; k < FIELD_COUNT; ++k) object[std::string(FORM_ANSWER_KEYS[k])] = form.answers[k];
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

// With no elements nothing has opened the array, so the empty case supplies both brackets.
std::string JsonEnd(bool empty) { return empty ? "[]\n" : "\n]\n"; }

std::string JsonDocument(const std::vector<ReaderForm>& forms) {
    std::string out;
    for (std::size_t i = 0; i < forms.size(); ++i) out += JsonElement(forms[i], i == 0);
    return out + JsonEnd(forms.empty());
}
