#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "form/form.h"
#include "form/form_file.h"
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

// A character that a shell or another system reads as more than a letter of
// a name; the first one as well when it would make an option or a hidden file.
constexpr bool TripsAShell(char c, bool first) {
    return std::string_view("/*?<>|:\"\\").find(c) != std::string_view::npos || (first && (c == '-' || c == '.'));
}

}  // namespace

std::string FormFileNameFor(std::string_view alias) {
    std::string name;
    for (const char c : alias) {
        if (name.size() == kNameCharacters) break;
        if (c == ' ') continue;
        name += TripsAShell(c, name.empty()) ? '_' : c;
    }
    return name + ".frm";
}

namespace {

// The file name's characters as code page bytes.
std::string NameBytes() { return FormFileNameFor(ValueOf(1)); }

// What a plain create would give: an earlier form keeps its permissions, a
// new one gets 0666 less the umask.
mode_t ModeFor(const char* path) {
    struct stat existing {};
    if (::stat(path, &existing) == 0 && S_ISREG(existing.st_mode)) return existing.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The form file, made ready on S while the applicant can still act on a
// refusal, and written by SaveForm at the end. Normally a temporary file
// beside the form file, renamed over it once every byte is on the disk, so
// a failed save leaves an earlier form as it was. In a directory that takes
// no new files, an earlier form that may be written is written in place, as
// a plain create would.
class PreparedFile {
public:
    PreparedFile() = default;
    PreparedFile(const PreparedFile&) = delete;
    PreparedFile& operator=(const PreparedFile&) = delete;
    ~PreparedFile() { Drop(); }

    bool ReadyFor(const char* path) const { return fd_.Get() >= 0 && path_ == path; }
    bool InPlace() const { return fd_.Get() >= 0 && temporaryPath_.empty(); }

    // Writes the bytes into the temporary file and onto the disk, so that a
    // full disk is found while the applicant is still on the form; 0, or the
    // errno of the step that failed. An earlier form written in place waits
    // for the end: until then the applicant keeps it.
    int WriteAhead(std::span<const std::uint8_t> bytes) {
        if (InPlace()) return 0;
        written_.clear();
        if (!WriteAll(fd_.Get(), bytes.data(), bytes.size(), fileWriter)) return errno;
        if (::fsync(fd_.Get()) != 0) return errno;
        written_.assign(bytes.begin(), bytes.end());
        return 0;
    }

    // 0, or the errno of what stands in the way.
    int Open(const char* path) {
        Drop();
        struct stat existing {};
        const bool exists = ::stat(path, &existing) == 0;
        if (exists && S_ISDIR(existing.st_mode)) return EISDIR;
        // An earlier form that may not be written stays, as a plain create would refuse it.
        if (exists && ::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0) return errno;

        std::string pattern = std::string(".") + path + ".XXXXXX";
        UniqueFd temporary(::mkostemp(pattern.data(), O_CLOEXEC));
        if (temporary.Get() >= 0) {
            temporaryPath_ = pattern;  // from here on Drop removes it
            // Held while this program lives: a start in the same directory
            // leaves a save under way alone, and offers only one that was cut off.
            // A second descriptor keeps the lock through the close before the rename.
            if (::flock(temporary.Get(), LOCK_EX | LOCK_NB) == 0) {
                lock_ = UniqueFd(::fcntl(temporary.Get(), F_DUPFD_CLOEXEC, 0));
            }
            if (::fchmod(temporary.Get(), ModeFor(path)) != 0) {
                const int error = errno;
                ::unlink(temporaryPath_.c_str());
                temporaryPath_.clear();
                lock_.Reset();
                return error;
            }
            fd_ = std::move(temporary);
            path_ = path;
            return 0;
        }
        const int createError = errno;
        if (exists && S_ISREG(existing.st_mode)) {
            // Not truncated yet: the applicant may still quit and keep the earlier form.
            UniqueFd inPlace(::open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC));
            if (inPlace.Get() >= 0) {
                fd_ = std::move(inPlace);
                path_ = path;
                return 0;
            }
        }
        return createError;
    }

    // Writes the form file's bytes; 0, or the errno of the step that failed.
    int Commit(std::span<const std::uint8_t> bytes) {
        int error = 0;
        if (!written_.empty() && std::equal(bytes.begin(), bytes.end(), written_.begin(), written_.end())) {
            error = RenameSteps();
        } else if (!written_.empty()) {
            // The answers changed since they were written ahead: start afresh.
            const std::string path = path_;
            Drop();
            error = Open(path.c_str());
            if (error == 0) error = CommitSteps(bytes);
        } else {
            error = CommitSteps(bytes);
        }
        Drop();
        return error;
    }

    // Gives up the prepared file: a temporary one is removed.
    void Drop() {
        fd_.Close();
        if (!temporaryPath_.empty()) ::unlink(temporaryPath_.c_str());
        lock_.Reset();
        temporaryPath_.clear();
        path_.clear();
        written_.clear();
    }

private:
    int CommitSteps(std::span<const std::uint8_t> bytes) {
        if (!WriteAll(fd_.Get(), bytes.data(), bytes.size(), fileWriter)) return errno;
        // In place, an earlier form may have been longer.
        if (temporaryPath_.empty() && ::ftruncate(fd_.Get(), static_cast<off_t>(bytes.size())) != 0) return errno;
        if (::fsync(fd_.Get()) != 0) return errno;
        return RenameSteps();
    }

    int RenameSteps() {
        if (!fd_.Close()) return errno;
        if (!temporaryPath_.empty()) {
            if (::rename(temporaryPath_.c_str(), path_.c_str()) != 0) return errno;
            temporaryPath_.clear();
            // Until the directory is on the disk, a crash can undo the rename.
            return SyncFolder();
        }
        return 0;
    }

    UniqueFd fd_;
    UniqueFd lock_;  // the temporary file's lock, held until it is renamed or removed
    std::string path_;
    std::string temporaryPath_;  // empty when the earlier form is written in place
    std::vector<std::uint8_t> written_;  // what WriteAhead put on the disk
};

// Static, so that a program ending on another path still removes a
// temporary file made on S.
PreparedFile preparedFile;

[[noreturn]] void CreateError(int error) {
    std::printf("ERROR : Cannot create file for output\n./%s: %s\n", formFileName.data(), std::strerror(error));
    PcExit(1);
}

}  // namespace

void SetFormFileWriter(FormFileWriter writer) { fileWriter = writer ? writer : ::write; }

int SyncFolder() {
    const UniqueFd folder(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() < 0) return errno;
    // A file system that cannot sync a directory keeps its renames its own way.
    if (::fsync(folder.Get()) != 0 && errno != EINVAL && errno != EROFS) return errno;
    return 0;
}

std::string FileSystemName(std::string_view codePageBytes) {
    std::string name;
    for (const char c : codePageBytes) {
        if (static_cast<std::uint8_t>(c) >= 0x20 && static_cast<std::uint8_t>(c) < 0x7F) {
            name += c;
        } else {
            name += PcToUtf8(PcCodePage(), std::string_view(&c, 1));
        }
    }
    return name;
}

bool AliasGiven() {
    const auto alias = ValueOf(1);
    return std::any_of(alias.begin(), alias.end(), [](char c) { return c != ' '; });
}

const char* FormFileName() { return formFileName.data(); }

std::string FormFileNameOnScreen() { return NameBytes(); }

void BuildFileName() {
    // The form does not let S through without an alias; this is the last guard.
    if (!AliasGiven()) {
        std::puts("ERROR : Cannot save!\nYou MUST fill in an alias in order save the file");
        PcExit(1);
    }
    const std::string name = FileSystemName(NameBytes());
    formFileName.fill(0);
    std::copy_n(name.begin(), std::min(name.size(), formFileName.size() - 1), formFileName.begin());
}

std::optional<std::string> OtherAliasInFormFile() {
    BuildFileName();
    // Only a form file says whose it is; anything else is replaced as before.
    const auto existing = ReadFormFile(formFileName.data());
    if (!existing.Good() || existing.answers[0] == ValueOf(1)) return std::nullopt;
    return existing.answers[0];
}

int PrepareSave() {
    BuildFileName();
    return preparedFile.Open(formFileName.data());
}

void CancelSave() { preparedFile.Drop(); }

void FillAnswerRecord() {
    answerRecord.fill(0);
    for (int number = 1; number <= FIELD_COUNT; ++number) {
        const auto value = ValueOf(number);
        const auto& slot = RECORD_SLOTS[static_cast<std::size_t>(number - 1)];
        std::copy(value.begin(), value.end(), answerRecord.begin() + slot.offset);
    }
}

std::vector<std::uint8_t> FormBytesOf(std::string_view alias, const AnswerRecord& record) {
    std::vector<std::uint8_t> file;
    file.reserve(FORM_FILE_MAX_SIZE);
    const auto append = [&](const void* bytes, std::size_t count) {
        const auto* from = static_cast<const std::uint8_t*>(bytes);
        file.insert(file.end(), from, from + count);
    };
    append(FORM_HEADER.data(), FORM_HEADER_TEXT_SIZE);
    if (alias.size() > kAliasMax) alias = alias.substr(0, kAliasMax);
    static_assert(FORM_HEADER_TEXT_SIZE + kAliasMax + FORM_SEPARATOR.size() + ANSWER_RECORD_SIZE == FORM_FILE_MAX_SIZE,
                  "the longest alias makes the longest file");
    append(alias.data(), alias.size());
    append(FORM_SEPARATOR.data(), FORM_SEPARATOR.size());
    AnswerRecord scrambled = record;
    ScrambleBytes(scrambled.data(), static_cast<std::uint16_t>(ANSWER_RECORD_SIZE), SCRAMBLE_START);
    append(scrambled.data(), ANSWER_RECORD_SIZE);
    return file;
}

std::vector<std::uint8_t> CurrentFormBytes() {
    AnswerRecord record{};
    for (int number = 1; number <= FIELD_COUNT; ++number) {
        const auto value = ValueOf(number);
        std::copy(value.begin(), value.end(), record.begin() + RECORD_SLOTS[static_cast<std::size_t>(number - 1)].offset);
    }
    return FormBytesOf(ValueOf(1), record);
}

namespace {

// The whole form file for the answers as they are now.
std::vector<std::uint8_t> FormFileBytes() {
    BuildFileName();
    FillAnswerRecord();
    std::copy(answerRecord.begin(), answerRecord.end(), saveScratch.begin());
    ScrambleBytes(saveScratch.data(), static_cast<std::uint16_t>(ANSWER_RECORD_SIZE), SCRAMBLE_START);
    return FormBytesOf(ValueOf(1), answerRecord);
}

}  // namespace

int WriteSaveAhead() {
    const auto file = FormFileBytes();
    if (!preparedFile.ReadyFor(formFileName.data())) return EBADF;
    const int error = preparedFile.WriteAhead(file);
    if (error != 0) preparedFile.Drop();
    return error;
}

void SaveForm() {
    const auto file = FormFileBytes();
    // Normally made ready and written on S; a save that comes without it does it all now.
    if (!preparedFile.ReadyFor(formFileName.data())) {
        if (const int error = preparedFile.Open(formFileName.data()); error != 0) CreateError(error);
    }
    if (const int error = preparedFile.Commit(file); error != 0) CreateError(error);
    std::printf("Saved your data in %s", formFileName.data());
}
