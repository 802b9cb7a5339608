#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "form/form.h"
#include "platform/unique_fd.h"
#include "platform/pc.h"

AnswerRecord answerRecord{};
std::array<char, FORM_FILE_NAME_SIZE> formFileName{};
std::array<std::uint8_t, SAVE_SCRATCH_SIZE> saveScratch{};

namespace {

constexpr std::size_t kNameCharacters = 8;
constexpr std::size_t kAliasMax = static_cast<std::size_t>(FIELD_TABLE[0].maxLength);

FormFileWriter fileWriter = ::write;

std::string_view ValueOf(int number) {
    const char* value = FieldValue(number);
    const auto max = static_cast<std::size_t>(FIELD_TABLE[static_cast<std::size_t>(number - 1)].maxLength);
    return {value, ::strnlen(value, max)};
}

// Removes the temporary file unless it became the form file.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    const std::string& Path() const { return path_; }
    void Keep() { path_.clear(); }

private:
    std::string path_;
};

// What a plain create would give: an earlier form keeps its permissions, a
// new one gets 0666 less the umask.
mode_t ModeFor(const char* path) {
    struct stat existing {};
    if (::stat(path, &existing) == 0 && S_ISREG(existing.st_mode)) return existing.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Writes the file beside its final place and puts it there only when every
// step worked, so a failed save leaves an earlier form as it was.
bool ReplaceFile(const char* path, std::span<const std::uint8_t> bytes) {
    // An earlier form that may not be written stays, as a plain create would refuse it.
    if (::access(path, F_OK) == 0 && ::access(path, W_OK) != 0) return false;
    std::string pattern = std::string(".") + path + ".XXXXXX";
    UniqueFd fd(::mkstemp(pattern.data()));
    if (fd.Get() < 0) return false;
    TemporaryFile temporary(pattern);
    if (::fchmod(fd.Get(), ModeFor(path)) != 0) return false;
    if (!WriteAll(fd.Get(), bytes.data(), bytes.size(), fileWriter)) return false;
    if (::fsync(fd.Get()) != 0) return false;
    if (!fd.Close()) return false;
    if (::rename(temporary.Path().c_str(), path) != 0) return false;
    temporary.Keep();
    return true;
}

}  // namespace

void SetFormFileWriter(FormFileWriter writer) { fileWriter = writer ? writer : ::write; }

bool AliasGiven() {
    const auto alias = ValueOf(1);
    return std::any_of(alias.begin(), alias.end(), [](char c) { return c != ' '; });
}

const char* FormFileName() { return formFileName.data(); }

void BuildFileName() {
    // The form does not let S through without an alias; this is the last guard.
    if (!AliasGiven()) {
        std::puts("ERROR : Cannot save!\nYou MUST fill in an alias in order save the file");
        PcExit(1);
    }
    // The name is the file system's: a slash would leave the current
    // directory, and code page bytes above 127 become their UTF-8 glyphs.
    std::string name;
    std::size_t characters = 0;
    for (const char c : ValueOf(1)) {
        if (characters == kNameCharacters) break;
        if (c == ' ') continue;
        if (c == '/') {
            name += '_';
        } else if (static_cast<std::uint8_t>(c) >= 0x20 && static_cast<std::uint8_t>(c) < 0x7F) {
            name += c;
        } else {
            name += PcToUtf8(PcCodePage(), std::string_view(&c, 1));
        }
        ++characters;
    }
    name += ".frm";
    formFileName.fill(0);
    std::copy_n(name.begin(), std::min(name.size(), formFileName.size() - 1), formFileName.begin());
}

void FillAnswerRecord() {
    answerRecord.fill(0);
    for (int number = 1; number <= FIELD_COUNT; ++number) {
        const auto value = ValueOf(number);
        const auto& slot = RECORD_SLOTS[static_cast<std::size_t>(number - 1)];
        std::copy(value.begin(), value.end(), answerRecord.begin() + slot.offset);
    }
}

void SaveForm() {
    BuildFileName();
    FillAnswerRecord();

    std::array<std::uint8_t, FORM_FILE_MAX_SIZE> file{};
    std::size_t size = 0;
    const auto append = [&](const void* bytes, std::size_t count) {
        std::memcpy(file.data() + size, bytes, count);
        size += count;
    };
    append(FORM_HEADER.data(), FORM_HEADER_TEXT_SIZE);
    const auto alias = ValueOf(1);
    static_assert(FORM_HEADER_TEXT_SIZE + kAliasMax + FORM_SEPARATOR.size() + ANSWER_RECORD_SIZE == FORM_FILE_MAX_SIZE,
                  "the longest alias makes the longest file");
    append(alias.data(), alias.size());  // at most kAliasMax: ValueOf stops there
    append(FORM_SEPARATOR.data(), FORM_SEPARATOR.size());
    std::copy(answerRecord.begin(), answerRecord.end(), saveScratch.begin());
    ScrambleBytes(saveScratch.data(), static_cast<std::uint16_t>(ANSWER_RECORD_SIZE), SCRAMBLE_START);
    append(saveScratch.data(), ANSWER_RECORD_SIZE);

    if (!ReplaceFile(formFileName.data(), std::span(file).first(size))) {
        std::puts("ERROR : Cannot create file for output");
        PcExit(1);
    }
    std::printf("Saved your data in %s", formFileName.data());
}
