// Reading a form file back: the checks that decide whether a file is what the
// form program writes, and the sixteen answers it holds. No terminal needed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "form/fields.h"
#include "form/record.h"

// Stable machine names of the sixteen answers, in field order, for the
// reader's JSON keys.
inline constexpr std::array<std::string_view, FIELD_COUNT> FORM_ANSWER_KEYS = {
    "alias",          "real_name",        "age",          "sound_card",
    "favourite_player", "favourite_tracker", "module_format", "modules_made",
    "modules_per_month", "groups",         "bbs",          "voice_number",
    "country",        "where_got_form",   "something_stupid", "something_smart",
};

// Reading stops here: one byte more than the longest form file, enough to
// tell that a file is too long without reading a huge one whole.
inline constexpr std::size_t FORM_FILE_READ_LIMIT = FORM_FILE_MAX_SIZE + 1;

// The first fault found, in the order the checks run.
enum class FormFault {
    kNone,
    kCannotOpen,      // missing, unreadable, or the open failed
    kNotRegular,      // a directory, FIFO, device or socket
    kReadError,
    kEmpty,
    kNoHeader,        // the header text is not there
    kTruncated,       // ends before the separator or the record is complete
    kTooLong,         // longer than the longest form file
    kEmptyAlias,
    kNoSeparator,     // no 1A within the longest alias
    kWrongSeparator,  // 1A not followed by 1A 1B
    kWrongLength,     // bytes after the record
    kBadRecord,       // the record does not unscramble to a valid form
    kAliasMismatch,   // slot 1 differs from the alias in the text
};

struct FormFileResult {
    FormFault fault = FormFault::kNone;
    std::string message;  // the fault in words, empty when the file is good
    // The answers as code page bytes, without their NULs; filled only when
    // the file is good.
    std::array<std::string, FIELD_COUNT> answers;

    bool Good() const { return fault == FormFault::kNone; }
};

// A draft of a form, kept while it is filled in, may still lack its alias.
enum class FormAlias { kRequired, kMayBeEmpty };

// Checks the bytes of a whole form file and takes out its answers.
FormFileResult ParseFormFile(std::span<const std::uint8_t> bytes, FormAlias alias = FormAlias::kRequired);

// Opens and reads a form file without trusting what the path names: only a
// regular file is read, never waited on, and never more than
// FORM_FILE_READ_LIMIT bytes of it.
FormFileResult ReadFormFile(const std::string& path, FormAlias alias = FormAlias::kRequired);
