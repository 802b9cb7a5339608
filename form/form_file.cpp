/*
 * Turns the bytes of a form file back into its sixteen answers, or into a fault with a message
 * saying what is wrong. ReadFormFile fetches the bytes from a path and hands them to
 * ParseFormFile, which goes from front to back: header text, alias, separator, scrambled record.
 * The later checks index into the bytes on the strength of the earlier ones, so their order
 * matters. Nothing is kept between calls.
 */
#include "form/form_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "form/scrambler.h"
#include "platform/unique_fd.h"

namespace {

// Starts from a fresh result, so answers already unpacked when a later slot fails do not reach the
// caller.
FormFileResult Fault(FormFault fault, std::string message) {
    FormFileResult result;
    result.fault = fault;
    result.message = std::move(message);
    return result;
}

// Only printable ASCII is shown as itself: 0x41 gives 0x41 ('A'), while 0x82 stays a bare number,
// so control and code page bytes do not get into the message raw.
std::string ByteText(std::uint8_t byte) {
    char text[16];
    if (byte >= 0x20 && byte < 0x7F) {
        std::snprintf(text, sizeof text, "0x%02X ('%c')", byte, byte);
    } else {
        std::snprintf(text, sizeof text, "0x%02X", byte);
    }
    return text;
}

std::string FieldName(std::size_t field) {
    return "field " + std::to_string(field + 1) + " (" + FIELD_TABLE[field].label + ")";
}

// The line editor can leave a blank in any field, whatever its set.
bool FormCanWrite(const FieldDef& field, std::uint8_t byte) { return byte == ' ' || FieldAllows(field, byte); }

// Empty when slot `field` of a plain record holds an answer the form can write.
std::string CheckSlot(std::size_t field, std::span<const std::uint8_t> slot) {
    const FieldDef& def = FIELD_TABLE[field];
    // Bytes first: a record that does not unscramble shows itself there.
    auto end = slot.begin();
    for (; end != slot.end() && *end != 0; ++end) {
        if (!FormCanWrite(def, *end)) {
            return FieldName(field) + " holds byte " + ByteText(*end) + ", which the field does not take";
        }
    }
    // A slot is one byte longer than its field's maximum, so an answer without a NUL is too long:
    // the age field has 3 bytes for 2 digits.
    if (end == slot.end()) {
        return FieldName(field) + " is longer than its " + std::to_string(def.maxLength) + " characters";
    }
    // "Bob" in the 32-byte alias slot must be followed by 29 zero bytes.
    if (std::any_of(end, slot.end(), [](std::uint8_t byte) { return byte != 0; })) {
        return FieldName(field) + " is not NUL-padded after its answer";
    }
    return {};
}

// The sizes lie 30 bytes apart, as do aliases of 1 and 31 characters. The assertion below keeps
// this text in step with the constants.
constexpr std::string_view kSizes = "a form file has 408 to 438 bytes";
static_assert(FORM_FILE_MIN_SIZE == 408 && FORM_FILE_MAX_SIZE == 438);
constexpr std::size_t kMaxAlias = static_cast<std::size_t>(FIELD_TABLE[0].maxLength);

std::string ErrnoText(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

}  // namespace

FormFileResult ParseFormFile(std::span<const std::uint8_t> bytes, FormAlias alias) {
    const std::size_t size = bytes.size();
    if (size == 0) return Fault(FormFault::kEmpty, "empty file");

    // Compares no more than the file has, so one that stops inside the header text passes here and
    // is called truncated below, not a foreign file.
    const std::size_t headerBytes = std::min(size, FORM_HEADER_TEXT_SIZE);
    if (!std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(headerBytes), FORM_HEADER.begin(),
                    [](std::uint8_t byte, char expected) { return byte == static_cast<std::uint8_t>(expected); })) {
        return Fault(FormFault::kNoHeader, "not a form file: it does not begin with the form's header text");
    }
    if (size > FORM_FILE_MAX_SIZE) {
        return Fault(FormFault::kTooLong, "too long: more than 438 bytes, " + std::string(kSizes));
    }
    // Takes the expected size as text: the general range until the alias is known, the exact
    // length after that.
    const auto truncated = [size](std::string_view expectation) {
        return Fault(FormFault::kTruncated, "truncated: " + std::to_string(size) + " bytes, " + std::string(expectation));
    };
    if (size <= FORM_ALIAS_OFFSET) return truncated(kSizes);

    // The alias runs from its offset to the first 1A; the form's sets hold no
    // control bytes, so the alias itself cannot contain one.
    const auto aliasBegin = bytes.begin() + static_cast<std::ptrdiff_t>(FORM_ALIAS_OFFSET);
    // The window is 32 bytes, 31 for the longest alias and one for the 1A after it, or less when
    // the file ends sooner.
    const auto searchEnd = aliasBegin + static_cast<std::ptrdiff_t>(std::min(size - headerBytes, kMaxAlias + 1));
    const auto separator = std::find(aliasBegin, searchEnd, FORM_SEPARATOR[0]);
    if (separator == aliasBegin && alias == FormAlias::kRequired) {
        return Fault(FormFault::kEmptyAlias, "empty alias: nothing between the header text and the separator");
    }
    // Must come before the next test: when the file ends inside the window, searchEnd is also the
    // end of the bytes, and the fault is a cut-off file rather than a missing separator.
    if (separator == bytes.end()) return truncated(kSizes);
    if (separator == searchEnd) {
        return Fault(FormFault::kNoSeparator,
                     "no separator after the alias: no 1A byte within the alias's " + std::to_string(kMaxAlias) +
                         " bytes");
    }
    const std::size_t aliasSize = static_cast<std::size_t>(separator - aliasBegin);
    const std::size_t separatorAt = FORM_ALIAS_OFFSET + aliasSize;
    // Grows by one with each alias character: 408 for an alias of 1, 412 for one of 5.
    const std::size_t expected = separatorAt + FORM_SEPARATOR.size() + ANSWER_RECORD_SIZE;
    const std::string expectation =
        "a form with a " + std::to_string(aliasSize) + "-byte alias has " + std::to_string(expected);
    // Makes sure that all three separator bytes are there before they are compared and printed.
    if (size < separatorAt + FORM_SEPARATOR.size()) return truncated(expectation);
    if (!std::equal(FORM_SEPARATOR.begin(), FORM_SEPARATOR.end(), bytes.begin() + static_cast<std::ptrdiff_t>(separatorAt))) {
        char found[16];
        std::snprintf(found, sizeof found, "%02X %02X %02X", bytes[separatorAt], bytes[separatorAt + 1],
                      bytes[separatorAt + 2]);
        return Fault(FormFault::kWrongSeparator,
                     std::string("wrong separator after the alias: ") + found + " where 1A 1A 1B belongs");
    }
    if (size < expected) return truncated(expectation);
    if (size > expected) {
        return Fault(FormFault::kWrongLength, "wrong length: " + std::to_string(size) + " bytes, " + expectation);
    }

    AnswerRecord record{};
    // The size is exact by now, so the last ANSWER_RECORD_SIZE bytes are the record. It is copied
    // because the unscrambling works in place and the input is read-only.
    std::copy(bytes.end() - static_cast<std::ptrdiff_t>(ANSWER_RECORD_SIZE), bytes.end(), record.begin());
    ScrambleBytes(record.data(), static_cast<std::uint16_t>(record.size()), SCRAMBLE_START);

    FormFileResult result;
    for (std::size_t k = 0; k < FIELD_COUNT; ++k) {
        const std::span<const std::uint8_t> slot(record.data() + RECORD_SLOTS[k].offset, RECORD_SLOTS[k].size);
        if (std::string fault = CheckSlot(k, slot); !fault.empty()) {
            return Fault(FormFault::kBadRecord, "the record does not unscramble to a valid form: " + fault);
        }
        // Reads up to the first NUL. CheckSlot has found one inside the slot; without it this
        // would run on into the next field.
        result.answers[k].assign(reinterpret_cast<const char*>(slot.data()));
    }
    // The alias is stored twice, and both must agree in length as well as in bytes. The cast
    // matters where char is signed: 0x82 would be -126 there and differ from 130.
    if (!std::equal(aliasBegin, separator, result.answers[0].begin(), result.answers[0].end(),
                    [](std::uint8_t byte, char answer) { return byte == static_cast<std::uint8_t>(answer); })) {
        return Fault(FormFault::kAliasMismatch, "the record's alias differs from the alias after the header text");
    }
    return result;
}

// Every failure, from a missing path to a read error, comes back as a fault with its message, in
// the same form as the parser's own.
FormFileResult ReadFormFile(const std::string& path, FormAlias alias) {
    // Look before opening: opening some devices has effects of its own.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return Fault(FormFault::kCannotOpen, ErrnoText("cannot open", errno));
    if (!S_ISREG(info.st_mode)) {
        return Fault(FormFault::kNotRegular, S_ISDIR(info.st_mode) ? "not a regular file: a directory"
                                                                   : "not a regular file");
    }
    // O_NONBLOCK: should the path have been swapped for a FIFO since the
    // look, the open must not wait for a writer.
    const UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.Get() < 0) return Fault(FormFault::kCannotOpen, ErrnoText("cannot open", errno));
    // Asks the opened file itself, since the path may lead elsewhere than it did at the first
    // look.
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return Fault(FormFault::kNotRegular, "not a regular file");
    }

    std::array<std::uint8_t, FORM_FILE_READ_LIMIT> buffer{};
    std::size_t filled = 0;
    // One read may bring less than was asked for, so it goes on until the end of the file or a
    // full buffer; a read interrupted by a signal is tried again.
    while (filled < buffer.size()) {
        const ssize_t got = ::read(file.Get(), buffer.data() + filled, buffer.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            return Fault(FormFault::kReadError, ErrnoText("cannot read", errno));
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    return ParseFormFile(std::span<const std::uint8_t>(buffer.data(), filled), alias);
}
