// form-reader: shows the answers of composer application forms (.frm files)
// as aligned text, a table, CSV, JSON or a summary, and says which files are
// not sound forms and which applicants sent two.

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "form/form_file.h"
#include "form/reader_output.h"
#include "platform/codepage.h"

namespace {

constexpr const char* kProgram = "form-reader";
constexpr std::string_view kStandardInput = "-";

// Within 79 columns; says what the options do, as the man page does.
constexpr std::string_view kHelp = R"(Usage: form-reader [OPTIONS] FILE...
       form-reader [OPTIONS] --watch DIR [FILE...]

Shows the answers of composer application forms (.frm files) in UTF-8, and
reports every file that is not a sound form. FILE is a form file, a directory
(its .frm files in name order) or - (one form read from standard input).

Output (one of these; aligned text when none is given):
  --table          One line per form, as wide as the terminal (COLUMNS, or 80
                   when not a terminal), long answers cut with …
  --csv            One CSV row per form after a header row (RFC 4180, CRLF
                   line ends). A cell that begins with = + - @, a tab or a CR
                   gets a leading ' so that a spreadsheet shows the answer
                   rather than running it as a formula
  --csv-raw        The same CSV with every answer exactly as typed, for
                   programs: unsafe to open in a spreadsheet
  --json           A JSON array with one object per form
  --summary        The count of the forms, the answers of country, sound card,
                   tracker and format counted, and the ranges of age and of
                   the two module counts

Options:
  --fields LIST    The columns to show, in this order, separated by commas:
                   field numbers (1 to 16), words of a label (real name,
                   tracker), JSON keys (sound_card) or file
  --sort FIELD     The forms in the order of one field, numbers as numbers
  -r, --recursive  Directories are read with their subdirectories
  --watch DIR      After the FILEs, each form written into DIR as it arrives,
                   until Ctrl-C or SIGTERM
  --codepage CP    Code page of the answers: 850 (the default) or 437
  --bom            Begins the CSV with a UTF-8 byte-order mark, for the
                   spreadsheets that need one to read accents and signs right
  -h, --help       Shows this help and ends
  --version        Shows the version and ends

Forms with the same alias or the same real name are named on standard error.
So is each file that is not a sound form, with its first fault; the others
are still shown.

Exit status: 0 when every file was read, 1 when any was not or the output
could not be written, 2 on wrong usage.

Examples:
  form-reader Zorro.frm
  form-reader --table --sort age inbox/
  form-reader --csv --bom -r inbox/ > forms.csv
  form-reader --json --fields alias,country,4 inbox/
  form-reader --watch inbox/
)";

// Standard output through one buffer that remembers why a write failed, so
// that a full disk is named as such and a cut-off output is a failure.
class Output {
public:
    explicit Output(bool flushEachForm) : flushEachForm_(flushEachForm) {}
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void Write(std::string_view text) {
        if (error_ != 0) return;
        buffer_ += text;
        if (buffer_.size() >= kBufferSize) Flush();
    }
    void FlushEachForm() { flushEachForm_ = true; }
    void FormDone() {
        if (flushEachForm_) Flush();
    }
    void Flush() {
        std::string_view left = buffer_;
        while (!left.empty() && error_ == 0) {
            const ssize_t wrote = ::write(STDOUT_FILENO, left.data(), left.size());
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) {
                error_ = wrote < 0 ? errno : EIO;
                break;
            }
            left.remove_prefix(static_cast<std::size_t>(wrote));
        }
        buffer_.clear();
    }
    bool Failed() const { return error_ != 0; }
    // Flushes and names the failure on standard error; true if there was one.
    bool Finish() {
        Flush();
        if (error_ == 0) return false;
        std::cerr << kProgram << ": cannot write the output: " << std::strerror(error_) << '\n';
        return true;
    }

private:
    static constexpr std::size_t kBufferSize = 1 << 16;
    std::string buffer_;
    bool flushEachForm_;
    int error_ = 0;
};

Output* output = nullptr;  // flushed before any line on standard error, to keep them in order

void Note(const std::string& message) {
    if (output) output->Flush();
    std::cerr << kProgram << ": " << message << '\n';
}

void Complain(const std::string& path, const std::string& message) { Note(DisplayName(path) + ": " + message); }

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Ends in ".frm", in any case: forms copied from a DOS disk come as .FRM.
bool HasFormExtension(const std::string& name) {
    constexpr std::string_view extension = ".frm";
    if (name.size() < extension.size()) return false;
    return std::equal(extension.begin(), extension.end(), name.end() - static_cast<std::ptrdiff_t>(extension.size()),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

// The .frm files of a directory in name order, with those of its
// subdirectories in their place when recursive; false if one cannot be listed.
bool ListForms(const std::string& directory, bool recursive, std::vector<std::string>& paths) {
    std::error_code error;
    std::filesystem::directory_iterator it(directory, error);
    struct Entry {
        std::string name;
        bool folder;
    };
    std::vector<Entry> entries;
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::string name = it->path().filename().string();
        std::error_code ignored;
        // Symbolic links to folders are not followed, so a loop cannot make the walk endless.
        const bool folder = it->is_directory(ignored) && !it->is_symlink(ignored);
        if (folder && (recursive || !HasFormExtension(name))) {
            entries.push_back({std::move(name), true});
        } else if (HasFormExtension(name)) {
            entries.push_back({std::move(name), false});
        }
    }
    if (error) {
        Complain(directory, "cannot read directory: " + error.message());
        return false;
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    const std::string prefix = directory.ends_with('/') ? directory : directory + "/";
    bool listed = true;
    for (const Entry& entry : entries) {
        if (!entry.folder) {
            paths.push_back(prefix + entry.name);
        } else if (recursive) {
            listed &= ListForms(prefix + entry.name, true, paths);
        } else {
            Note(DisplayName(prefix + entry.name) + "/: a subdirectory, not read (-r reads subdirectories)");
        }
    }
    return listed;
}

// One form from standard input, read no further than a form can be.
FormFileResult ReadStandardInput() {
    std::vector<std::uint8_t> bytes(FORM_FILE_READ_LIMIT);
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t read = ::read(STDIN_FILENO, bytes.data() + got, bytes.size() - got);
        if (read < 0 && errno == EINTR) continue;
        if (read < 0) {
            FormFileResult result;
            result.fault = FormFault::kReadError;
            result.message = std::string("cannot read: ") + std::strerror(errno);
            return result;
        }
        if (read == 0) break;
        got += static_cast<std::size_t>(read);
    }
    bytes.resize(got);
    return ParseFormFile(bytes);
}

int WrongUsage(const std::string& message) {
    std::cerr << kProgram << ": " << message << "\nRun with --help for more information.\n";
    return 2;
}

// The terminal's width, for the table: COLUMNS when set, else the
// terminal's own, else 80 (a file or a pipe).
std::size_t OutputWidth() {
    if (const char* columns = std::getenv("COLUMNS")) {
        const std::string_view text = columns;
        if (!text.empty() && text.size() <= 5 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            const int width = std::atoi(columns);
            if (width > 0) return static_cast<std::size_t>(width);
        }
    }
    winsize size{};
    if (::isatty(STDOUT_FILENO) && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

enum class Format { kText, kTable, kCsv, kCsvRaw, kJson, kSummary };

// Where each form read goes: written at once, or kept for a sort, a table
// or a summary and written at the end.
class Reader {
public:
    Reader(Output& out, Format format, ReaderColumns columns, std::optional<std::size_t> sortColumn, bool bom,
           bool watching)
        : out_(out), format_(format), columns_(std::move(columns)), sortColumn_(sortColumn), summary_(columns_),
          watching_(watching) {
        if (bom) out_.Write(UTF8_BOM);
        if (format_ == Format::kCsv || format_ == Format::kCsvRaw) out_.Write(CsvHeader(columns_));
        if (format_ == Format::kTable && watching) {
            // Rows come as forms arrive: laid out from how long answers can be.
            table_ = LayOutTable(columns_, {}, OutputWidth());
            out_.Write(TableHeading(*table_));
        }
    }

    void Add(ReaderForm form) {
        std::vector<std::string> duplicates = duplicates_.Add(form);
        // After a kept output or a JSON array, where they neither get lost
        // above a long table nor split a line; otherwise under their form.
        const bool later = Keeps() || (format_ == Format::kJson && !watching_);
        if (later) laterNotes_.insert(laterNotes_.end(), duplicates.begin(), duplicates.end());
        if (format_ == Format::kSummary) {
            summary_.Add(form);
        } else if (Keeps()) {
            kept_.push_back(std::move(form));
        } else {
            Write(form);
        }
        if (!later) {
            for (const std::string& line : duplicates) Note(line);
        }
    }

    void Finish() {
        if (sortColumn_) SortForms(kept_, *sortColumn_);
        if (format_ == Format::kTable && !table_) {
            table_ = LayOutTable(columns_, kept_, OutputWidth());
            out_.Write(TableHeading(*table_));
        }
        for (const ReaderForm& form : kept_) Write(form);
        if (format_ == Format::kJson) out_.Write(JsonEnd(first_));
        if (format_ == Format::kSummary) out_.Write(summary_.Text());
        for (const std::string& line : laterNotes_) Note(line);
    }

private:
    bool Keeps() const { return format_ == Format::kSummary || sortColumn_ || (format_ == Format::kTable && !table_); }

    void Write(const ReaderForm& form) {
        switch (format_) {
            case Format::kText:
                out_.Write(first_ ? "" : "\n");
                out_.Write(TextBlock(form, columns_));
                break;
            case Format::kTable:
                out_.Write(TableRow(*table_, form));
                break;
            case Format::kCsv:
                out_.Write(CsvRow(form, columns_, CsvCells::kGuarded));
                break;
            case Format::kCsvRaw:
                out_.Write(CsvRow(form, columns_, CsvCells::kExact));
                break;
            case Format::kJson:
                out_.Write(JsonElement(form, first_, columns_));
                break;
            case Format::kSummary:
                break;
        }
        first_ = false;
        out_.FormDone();  // keeps the answers in step with the faults on a terminal
    }

    Output& out_;
    Format format_;
    ReaderColumns columns_;
    std::optional<std::size_t> sortColumn_;
    FormSummary summary_;
    bool watching_;
    DuplicateFinder duplicates_;
    std::optional<TableLayout> table_;
    std::vector<ReaderForm> kept_;
    std::vector<std::string> laterNotes_;
    bool first_ = true;
};

// Reads one path (or standard input) and hands a sound form on; false if it is not one.
bool ReadOne(const std::string& path, PcCodePageId codePage, Reader& reader) {
    const FormFileResult result = path == kStandardInput ? ReadStandardInput() : ReadFormFile(path);
    if (!result.Good()) {
        Complain(path, result.message);
        return false;
    }
    ReaderForm form{path, {}};
    for (std::size_t k = 0; k < FIELD_COUNT; ++k) form.answers[k] = PcToUtf8(codePage, result.answers[k]);
    reader.Add(std::move(form));
    return true;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int Get() const { return fd_; }

private:
    int fd_;
};

// Reads each form closed after writing in, or moved into, the directory,
// until SIGINT or SIGTERM; false if the watch could not be kept.
sigset_t EndingSignals() {
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGTERM);
    return ending;
}

// Until the watch takes them (as early as the FILEs read before it), the
// signals that end it wait blocked, so the end comes between two forms and
// the output is closed properly.
bool HoldEndingSignals() {
    const sigset_t ending = EndingSignals();
    return ::sigprocmask(SIG_BLOCK, &ending, nullptr) == 0;
}

bool Watch(const std::string& directory, PcCodePageId codePage, Reader& reader, Output& out, bool& failed) {
    const sigset_t ending = EndingSignals();
    const FileDescriptor signals(::signalfd(-1, &ending, SFD_CLOEXEC));
    const FileDescriptor events(::inotify_init1(IN_CLOEXEC));
    if (signals.Get() < 0 || events.Get() < 0) {
        Complain(directory, std::string("cannot watch: ") + std::strerror(errno));
        return false;
    }
    if (::inotify_add_watch(events.Get(), directory.c_str(),
                            IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR) < 0) {
        Complain(directory, std::string("cannot watch: ") + std::strerror(errno));
        return false;
    }
    const std::string prefix = directory.ends_with('/') ? directory : directory + "/";
    Note("watching " + DisplayName(prefix) + " for forms; Ctrl-C ends");
    out.Flush();
    std::array<pollfd, 2> fds = {{{signals.Get(), POLLIN, 0}, {events.Get(), POLLIN, 0}}};
    alignas(inotify_event) std::array<char, 16 * 1024> buffer{};
    while (!out.Failed()) {
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            Complain(directory, std::string("cannot watch: ") + std::strerror(errno));
            return false;
        }
        if (fds[0].revents != 0) return true;
        if (fds[1].revents == 0) continue;
        const ssize_t got = ::read(events.Get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            Complain(directory, std::string("cannot watch: ") + std::strerror(got < 0 ? errno : EIO));
            return false;
        }
        for (std::size_t at = 0; at + sizeof(inotify_event) <= static_cast<std::size_t>(got);) {
            inotify_event event{};
            std::memcpy(&event, buffer.data() + at, sizeof event);
            const char* name = buffer.data() + at + sizeof event;
            at += sizeof event + event.len;
            if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                Complain(directory, "the directory is gone: no more forms can arrive");
                return false;
            }
            if (event.mask & IN_Q_OVERFLOW) {
                Complain(directory, "too many files at once: some were not read; read the directory again");
                failed = true;
                continue;
            }
            if (event.len == 0 || (event.mask & IN_ISDIR)) continue;
            const std::string file(name, ::strnlen(name, event.len));
            if (HasFormExtension(file)) failed |= !ReadOne(prefix + file, codePage, reader);
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"", kProgram};
    app.set_help_flag("-h,--help");
    app.set_version_flag("--version", std::string(kProgram) + " " + CF_VERSION);
    std::vector<std::string> arguments;
    app.add_option("FILE", arguments);
    // Output forms in the order the help gives them; at most one.
    const std::array<std::pair<const char*, Format>, 5> formatFlags = {{{"--table", Format::kTable},
                                                                        {"--csv", Format::kCsv},
                                                                        {"--csv-raw", Format::kCsvRaw},
                                                                        {"--json", Format::kJson},
                                                                        {"--summary", Format::kSummary}}};
    std::array<bool, formatFlags.size()> formatGiven{};
    for (std::size_t i = 0; i < formatFlags.size(); ++i) app.add_flag(formatFlags[i].first, formatGiven[i]);
    std::string fields, sort, watch;
    bool recursive = false, bom = false;
    app.add_option("--fields", fields);
    app.add_option("--sort", sort);
    app.add_flag("-r,--recursive", recursive);
    app.add_option("--watch", watch);
    app.add_flag("--bom", bom);
    int codePage = 850;
    app.add_option("--codepage", codePage)->check(CLI::IsMember({437, 850}));
    // Unknown options are gathered and named below rather than mistaken for a missing FILE.
    app.allow_extras();
    Output out(::isatty(STDOUT_FILENO) == 1);
    output = &out;
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out.Write(kHelp);
        return out.Finish() ? 1 : 0;
    } catch (const CLI::CallForVersion& version) {
        out.Write(std::string(version.what()) + "\n");
        return out.Finish() ? 1 : 0;
    } catch (const CLI::ParseError& error) {
        return WrongUsage(error.what());
    }
    for (const std::string& extra : app.remaining()) {
        if (extra == "--") continue;  // kept among the extras, though it only ends the options
        return WrongUsage((extra.starts_with('-') ? "unknown option '" : "unexpected argument '") + DisplayName(extra) +
                          "'");
    }
    Format format = Format::kText;
    const char* formatName = nullptr;
    for (std::size_t i = 0; i < formatFlags.size(); ++i) {
        if (!formatGiven[i]) continue;
        if (formatName) return WrongUsage(std::string(formatName) + " excludes " + formatFlags[i].first);
        formatName = formatFlags[i].first;
        format = formatFlags[i].second;
    }
    if (arguments.empty() && watch.empty()) {
        return WrongUsage("no FILE given: name form files or directories of them, or - for standard input");
    }
    if (bom && format != Format::kCsv && format != Format::kCsvRaw) return WrongUsage("--bom needs --csv or --csv-raw");
    if (!watch.empty() && format == Format::kSummary) return WrongUsage("--watch excludes --summary");
    if (!watch.empty() && !sort.empty()) return WrongUsage("--watch excludes --sort: forms are shown as they come");
    if (!sort.empty() && format == Format::kSummary) return WrongUsage("--summary excludes --sort");
    ReaderColumns columns = format == Format::kTable ? TableColumns() : format == Format::kSummary ? ReaderColumns{}
                                                                                                    : AllColumns();
    if (app.count("--fields") > 0) {
        const ColumnChoice choice = FindColumns(fields);
        if (!choice.error.empty()) return WrongUsage("--fields: " + choice.error);
        columns = choice.columns;
    }
    std::optional<std::size_t> sortColumn;
    if (app.count("--sort") > 0) {
        const ColumnChoice choice = FindColumn(sort);
        if (!choice.error.empty()) return WrongUsage("--sort: " + choice.error);
        sortColumn = choice.columns.front();
    }
    if (!watch.empty()) {
        if (!IsDirectory(watch)) {
            Complain(watch, "cannot watch: not a directory");
            return 1;
        }
        out.FlushEachForm();  // a form is shown when it arrives, not when a buffer fills
        if (!HoldEndingSignals()) {
            Complain(watch, std::string("cannot watch: ") + std::strerror(errno));
            return 1;
        }
    }
    const auto pcCodePage = codePage == 437 ? PcCodePageId::k437 : PcCodePageId::k850;

    bool failed = false;
    std::vector<std::string> paths;
    for (const std::string& argument : arguments) {
        if (argument != kStandardInput && IsDirectory(argument)) {
            failed |= !ListForms(argument, recursive, paths);
        } else {
            paths.push_back(argument);
        }
    }

    // Each form is written as soon as it is read unless it is kept for an
    // order or a layout, so memory stays that of one.
    Reader reader(out, format, columns, sortColumn, bom, !watch.empty());
    for (const std::string& path : paths) {
        failed |= !ReadOne(path, pcCodePage, reader);
        if (out.Failed()) break;  // nothing more would arrive
    }
    if (!watch.empty() && !out.Failed() && !Watch(watch, pcCodePage, reader, out, failed)) failed = true;
    reader.Finish();
    if (out.Finish()) return 1;
    return failed ? 1 : 0;
}
