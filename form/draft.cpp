// The draft of the answers, and the offer of what an earlier run left: a
// draft, or a save cut off between writing its file and putting it in place.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "form/form.h"
#include "form/form_file.h"
#include "platform/pc.h"
#include "platform/process_end.h"
#include "platform/unique_fd.h"

namespace {

constexpr std::string_view kDraftSuffix = ".draft";
constexpr std::string_view kNoAliasStem = "no-alias";
// A save's temporary file: "." + the form file's name + "." + mkostemp's six characters.
constexpr std::string_view kSaveInFlight = ".frm.";
constexpr std::size_t kTemporaryCharacters = 6;

bool keepDraft = false;

// Everything a signal needs to keep the draft, prepared beforehand in fixed
// buffers: the handler only writes these bytes, with async-signal-safe calls.
constexpr std::size_t kNameMax = 128;
struct SignalDraft {
    std::array<char, kNameMax> name{};       // the draft's file name in the folder
    std::array<char, kNameMax> temporary{};  // where it is written before the rename
    std::array<char, kNameMax> earlier{};    // a name of ours the draft leaves; empty: none
    std::array<std::uint8_t, FORM_FILE_MAX_SIZE> bytes{};
    std::size_t size = 0;
    bool onDisk = false;  // the draft file already holds these bytes
    std::array<char, 200> message{};  // said when the draft is there
    std::size_t messageSize = 0;
    std::array<char, 200> failure{};  // said when it could not be written
    std::size_t failureSize = 0;
};
// Two, so that one is written while a signal may read the other.
std::array<SignalDraft, 2> signalDrafts;
std::atomic<int> publishedDraft{-1};  // the one a signal writes; -1: nothing to keep
std::atomic<bool> signalWriting{false};  // set by the handler: the buffers stay as they are
std::atomic<int> draftFolder{-1};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

UniqueFd folder;     // the directory the form saves in
UniqueFd draftLock;  // our draft file, held so that a start beside us leaves it alone
std::string draftName;  // the draft file of ours on the disk; empty: none
std::vector<std::uint8_t> draftOnDisk;  // what it holds

bool CopyName(std::array<char, kNameMax>& into, const std::string& name) {
    if (name.size() >= into.size()) return false;
    into.fill(0);
    std::copy(name.begin(), name.end(), into.begin());
    return true;
}

void WriteDraftOnSignal(int /*signal*/) {
    signalWriting.store(true);
    const int index = publishedDraft.load();
    const int at = draftFolder.load();
    if (index < 0 || at < 0) return;
    const SignalDraft& draft = signalDrafts[static_cast<std::size_t>(index)];
    bool kept = draft.onDisk;
    if (!kept) {
        ::unlinkat(at, draft.temporary.data(), 0);
        const int fd = ::openat(at, draft.temporary.data(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            const bool whole = WriteAll(fd, draft.bytes.data(), draft.size) && ::fsync(fd) == 0;
            const bool closed = ::close(fd) == 0;
            if (whole && closed && ::renameat(at, draft.temporary.data(), at, draft.name.data()) == 0) {
                kept = true;
            } else {
                ::unlinkat(at, draft.temporary.data(), 0);
            }
        }
    }
    if (kept && draft.earlier[0] != '\0') ::unlinkat(at, draft.earlier.data(), 0);
    if (kept) ::fsync(at);
    // Standard error: standard output may still be the screen's, which is gone.
    const bool said = kept ? WriteAll(STDERR_FILENO, draft.message.data(), draft.messageSize)
                           : WriteAll(STDERR_FILENO, draft.failure.data(), draft.failureSize);
    if (!said) {
        // Nowhere to say it.
    }
}

// Readies what a signal writes; nothing when a signal is already at it.
void Publish(const std::vector<std::uint8_t>& bytes, const std::string& name, const std::string& earlier, bool onDisk) {
    if (signalWriting.load()) return;
    const int current = publishedDraft.load();
    SignalDraft& next = signalDrafts[current == 0 ? 1 : 0];
    const std::string temporary = "." + name + ".signal";
    if (!CopyName(next.name, name) || !CopyName(next.temporary, temporary) || !CopyName(next.earlier, earlier) ||
        bytes.size() > next.bytes.size()) {
        return;
    }
    std::copy(bytes.begin(), bytes.end(), next.bytes.begin());
    next.size = bytes.size();
    next.onDisk = onDisk;
    const std::string program = program_invocation_short_name;
    const auto put = [](const std::string& text, auto& into, std::size_t& size) {
        size = std::min(text.size(), into.size());
        std::copy_n(text.begin(), size, into.begin());
    };
    put(program + ": nothing saved; answers kept for the next start in " + name + "\n", next.message, next.messageSize);
    put(program + ": nothing saved, and the answers could not be kept in " + name + "\n", next.failure, next.failureSize);
    publishedDraft.store(current == 0 ? 1 : 0);
}

void Unpublish() { publishedDraft.store(-1); }

std::string StemOf(std::string_view aliasBytes) {
    std::string name = FormFileNameFor(aliasBytes);
    name.resize(name.size() - std::string_view(".frm").size());
    return name.empty() ? std::string(kNoAliasStem) : FileSystemName(name);
}

bool Exists(const std::string& name) {
    struct stat info {};
    return ::lstat(name.c_str(), &info) == 0;
}

// Our draft's name for the alias as it stands: another's draft of the same
// name (one not taken up at the start, or a run beside us) is left alone.
std::string ChooseDraftName(std::string_view aliasBytes) {
    const std::string stem = StemOf(aliasBytes);
    std::string name = stem + std::string(kDraftSuffix);
    for (int n = 2; n <= 9 && name != draftName && Exists(name); ++n) {
        name = stem + "-" + std::to_string(n) + std::string(kDraftSuffix);
    }
    return name;
}

// Writes the draft file as the save writes the form file: a temporary file,
// flushed to the disk, renamed over the draft, the folder flushed.
bool WriteDraftFile(const std::vector<std::uint8_t>& bytes, const std::string& name) {
    std::string temporary = "." + name + ".XXXXXX";
    UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.Valid()) return false;
    (void)::flock(fd.Get(), LOCK_EX | LOCK_NB);
    if (!WriteAll(fd.Get(), bytes.data(), bytes.size()) || ::fsync(fd.Get()) != 0 ||
        ::rename(temporary.c_str(), name.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    (void)SyncFolder();
    draftLock = std::move(fd);  // the lock now stands on the draft itself
    return true;
}

void RemoveDraftFile() {
    if (draftName.empty()) return;
    ::unlink(draftName.c_str());
    (void)SyncFolder();
    draftName.clear();
    draftOnDisk.clear();
    draftLock.Reset();
}

bool NothingTyped() {
    for (int number = 1; number <= FIELD_COUNT; ++number) {
        if (FieldValue(number)[0] != '\0') return false;
    }
    return true;
}

}  // namespace

void SetKeepDraft(bool keep) { keepDraft = keep; }
bool KeepingDraft() { return keepDraft; }

std::string DraftNameFor(std::string_view aliasBytes) { return StemOf(aliasBytes) + std::string(kDraftSuffix); }

void StartDraft() {
    Unpublish();
    signalWriting.store(false);
    draftName.clear();
    draftOnDisk.clear();
    draftLock.Reset();
    if (!keepDraft) return;
    folder = UniqueFd(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    draftFolder.store(folder.Get());
    pc_detail::SetSignalEndWork(WriteDraftOnSignal);
}

void UpdateDraft(bool onDisk) {
    if (!keepDraft) return;
    if (NothingTyped()) {
        Unpublish();
        RemoveDraftFile();
        return;
    }
    const auto bytes = CurrentFormBytes();
    const std::string name = ChooseDraftName(std::string_view(FieldValue(1)));
    if (onDisk && (name != draftName || bytes != draftOnDisk) && WriteDraftFile(bytes, name)) {
        if (!draftName.empty() && draftName != name) ::unlink(draftName.c_str());
        draftName = name;
        draftOnDisk = bytes;
    }
    const bool current = name == draftName && bytes == draftOnDisk;
    Publish(bytes, name, name != draftName ? draftName : std::string(), current);
}

void RemoveDraft() {
    Unpublish();
    RemoveDraftFile();
}

void EndDraft() {
    pc_detail::SetSignalEndWork(nullptr);
    Unpublish();
    draftFolder.store(-1);
    folder.Reset();
    draftLock.Reset();
    draftName.clear();
    draftOnDisk.clear();
}

// ---- What an earlier run left, offered at the start ----

namespace {

enum class KeptKind { kDraft, kCutOffSave };

struct KeptForm {
    KeptKind kind;
    std::string name;
    UniqueFd lock;  // held while it is offered
    timespec modified{};
    std::array<std::string, FIELD_COUNT> answers;
};

bool IsCutOffSaveName(std::string_view name) {
    if (!name.starts_with('.') || name.size() < 1 + 1 + kSaveInFlight.size() + kTemporaryCharacters) return false;
    const auto at = name.size() - kTemporaryCharacters - kSaveInFlight.size();
    return name.substr(at, kSaveInFlight.size()) == kSaveInFlight;
}

bool IsDraftName(std::string_view name) {
    return !name.starts_with('.') && name.size() > kDraftSuffix.size() && name.ends_with(kDraftSuffix);
}

bool SameAnswers(const std::array<std::string, FIELD_COUNT>& a, const std::array<std::string, FIELD_COUNT>& b) {
    return std::equal(a.begin(), a.end(), b.begin());
}

// Whether the answers add nothing to what is saved: none at all, or the
// same as the form file of their alias holds.
bool HoldsNothingNew(const std::array<std::string, FIELD_COUNT>& answers) {
    if (std::all_of(answers.begin(), answers.end(), [](const std::string& a) { return a.empty(); })) return true;
    if (answers[0].empty()) return false;
    const auto saved = ReadFormFile(FileSystemName(FormFileNameFor(answers[0])));
    return saved.Good() && SameAnswers(saved.answers, answers);
}

void RemoveKept(const std::string& name) {
    ::unlink(name.c_str());
    (void)SyncFolder();
}

std::vector<KeptForm> FindKeptForms() {
    std::vector<KeptForm> found;
    DIR* directory = ::opendir(".");
    if (directory == nullptr) return found;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(directory)) names.emplace_back(entry->d_name);
    ::closedir(directory);
    for (const auto& name : names) {
        const bool draft = IsDraftName(name);
        if (!draft && !IsCutOffSaveName(name)) continue;
        UniqueFd fd(::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat info {};
        if (!fd.Valid() || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        // Held by a run that is still going: its own.
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) continue;
        std::array<std::uint8_t, FORM_FILE_READ_LIMIT> bytes{};
        std::size_t filled = 0;
        while (filled < bytes.size()) {
            const ssize_t got = ::read(fd.Get(), bytes.data() + filled, bytes.size() - filled);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            filled += static_cast<std::size_t>(got);
        }
        const auto parsed = ParseFormFile(std::span<const std::uint8_t>(bytes.data(), filled),
                                          draft ? FormAlias::kMayBeEmpty : FormAlias::kRequired);
        if (!parsed.Good()) {
            // A draft that is not one is someone else's file; a save cut off
            // before its bytes were whole holds nothing to go on with.
            if (!draft) RemoveKept(name);
            continue;
        }
        if (HoldsNothingNew(parsed.answers)) {
            RemoveKept(name);
            continue;
        }
        found.push_back({draft ? KeptKind::kDraft : KeptKind::kCutOffSave, name, std::move(fd), info.st_mtim, parsed.answers});
    }
    std::sort(found.begin(), found.end(), [](const KeptForm& a, const KeptForm& b) {
        if (a.modified.tv_sec != b.modified.tv_sec) return a.modified.tv_sec > b.modified.tv_sec;
        return a.modified.tv_nsec > b.modified.tv_nsec;
    });
    return found;
}

std::string WhenText(const timespec& at) {
    std::tm local{};
    const std::time_t seconds = at.tv_sec;
    if (::localtime_r(&seconds, &local) == nullptr) return "earlier";
    char text[32];
    if (std::strftime(text, sizeof text, " %b %H:%M", &local) == 0) return "earlier";
    return std::to_string(local.tm_mday) + text;
}

// One row of the screen: the alias shortened where the whole line would not fit.
std::string OfferLine(const KeptForm& kept) {
    const std::string how = kept.kind == KeptKind::kDraft ? "left unfinished" : "cut off while saving";
    const std::string tail = ", " + how + " " + WhenText(kept.modified) + ". Go on with it? [Y/n]";
    if (kept.answers[0].empty()) return " A form with no alias yet" + tail;
    std::string alias = kept.answers[0];
    const std::string head = " The form of ";
    const auto room = static_cast<std::size_t>(KQ_COLUMNS) - head.size() - tail.size();
    if (alias.size() > room) alias = alias.substr(0, room - 3) + "...";
    return head + alias + tail;
}

void FillAnswers(const std::array<std::string, FIELD_COUNT>& answers) {
    for (int number = 1; number <= FIELD_COUNT; ++number) {
        const auto max = static_cast<std::size_t>(FIELD_TABLE[static_cast<std::size_t>(number - 1)].maxLength);
        char* value = FieldValue(number);
        std::memset(value, 0, max + 1);
        const auto& answer = answers[static_cast<std::size_t>(number - 1)];
        std::copy_n(answer.begin(), std::min(answer.size(), max), value);
    }
}

}  // namespace

void OfferKeptForms() {
    if (!keepDraft) return;
    auto kept = FindKeptForms();
    for (auto& form : kept) {
        FillAnswers(form.answers);
        RedrawForm();
        std::string line = OfferLine(form);
        line.resize(static_cast<std::size_t>(KQ_COLUMNS), ' ');  // the whole row: nothing of the frame under it
        AskOnScreen(line);
        const auto key = ReadKey();
        if (key == 'n' || key == 'N') {
            RemoveKept(form.name);
            FillAnswers({});
            continue;
        }
        if (form.kind == KeptKind::kDraft) {
            draftName = form.name;
            draftOnDisk = CurrentFormBytes();
            draftLock = std::move(form.lock);
            UpdateDraft(false);
        } else {
            // Kept as a draft of ours before the cut-off save goes.
            UpdateDraft(true);
            if (!draftName.empty()) RemoveKept(form.name);
        }
        break;  // one form at a time: the others wait for a later start
    }
    RedrawForm();
}
