// form-reader: shows the answers of composer application forms (.frm files)
// as aligned text, CSV or JSON, and says which files are not sound forms.

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <string_view>
#include <vector>

#include "form/form_file.h"
#include "platform/codepage.h"
#include "tools/reader_output.h"

namespace {

constexpr const char* kProgram = "form-reader";

enum class Format { kText, kCsv, kJson };

void Complain(const std::string& path, const std::string& message) {
    std::cerr << kProgram << ": " << DisplayName(path) << ": " << message << '\n';
}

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

// The .frm files of a directory in name order; false if it cannot be listed.
bool ListForms(const std::string& directory, std::vector<std::string>& paths) {
    std::error_code error;
    std::filesystem::directory_iterator it(directory, error);
    std::vector<std::string> names;
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::string name = it->path().filename().string();
        if (HasFormExtension(name)) names.push_back(std::move(name));
    }
    if (error) {
        Complain(directory, "cannot read directory: " + error.message());
        return false;
    }
    std::sort(names.begin(), names.end());
    const std::string prefix = directory.ends_with('/') ? directory : directory + "/";
    for (const std::string& name : names) paths.push_back(prefix + name);
    return true;
}

// Standard output could not take everything: a failure, as the user would
// otherwise take a cut-off output for the whole.
bool OutputFailed() {
    std::cout.flush();
    if (std::cout) return false;
    std::cerr << kProgram << ": cannot write the output\n";
    return true;
}

int WrongUsage(const std::string& message) {
    std::cerr << kProgram << ": " << message << "\nRun with --help for more information.\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Shows the answers of composer application forms (.frm files) in UTF-8, and reports every file "
                 "that is not a sound form.",
                 kProgram};
    std::vector<std::string> arguments;
    app.add_option("FILE", arguments, "Form files, or directories: each stands for its .frm files in name order");
    bool csv = false;
    bool json = false;
    auto* csvFlag = app.add_flag("--csv", csv, "One CSV row per form after a header row (RFC 4180, CRLF line ends)");
    auto* jsonFlag = app.add_flag("--json", json, "A JSON array with one object per form");
    csvFlag->excludes(jsonFlag);
    int codePage = 850;
    app.add_option("--codepage", codePage, "Code page of the answers: 850 (the default) or 437")
        ->check(CLI::IsMember({437, 850}));
    app.set_version_flag("--version", std::string(kProgram) + " " + CF_VERSION, "Show the version and end");
    // Unknown options are gathered and named below rather than mistaken for a missing FILE.
    app.allow_extras();
    app.footer(
        "Each file that is not a sound form gets one line on standard error naming the file and its first fault; "
        "the others are still shown.\nExit status: 0 when every file was read, 1 when any was not or the output "
        "could not be written, 2 on wrong usage.\n\nExamples:\n  form-reader Zorro.frm\n"
        "  form-reader --csv inbox/ > forms.csv\n  form-reader --json --codepage 437 old/*.frm");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() != 0) return WrongUsage(error.what());
        app.exit(error);  // --help or --version
        return OutputFailed() ? 1 : 0;
    }
    for (const std::string& extra : app.remaining()) {
        if (extra == "--") continue;  // kept among the extras, though it only ends the options
        return WrongUsage((extra.starts_with('-') ? "unknown option '" : "unexpected argument '") + DisplayName(extra) +
                          "'");
    }
    if (arguments.empty()) return WrongUsage("no FILE given: name form files or directories of them");
    const Format format = csv ? Format::kCsv : json ? Format::kJson : Format::kText;
    const auto pcCodePage = codePage == 437 ? PcCodePageId::k437 : PcCodePageId::k850;

    bool failed = false;
    std::vector<std::string> paths;
    for (const std::string& argument : arguments) {
        if (IsDirectory(argument)) {
            failed |= !ListForms(argument, paths);
        } else {
            paths.push_back(argument);
        }
    }

    // Each form is written as soon as it is read, so memory stays that of one.
    if (format == Format::kCsv) std::cout << CsvHeader();
    bool first = true;
    for (const std::string& path : paths) {
        const FormFileResult result = ReadFormFile(path);
        if (!result.Good()) {
            Complain(path, result.message);
            failed = true;
            continue;
        }
        ReaderForm form{path, {}};
        for (std::size_t k = 0; k < FIELD_COUNT; ++k) form.answers[k] = PcToUtf8(pcCodePage, result.answers[k]);
        switch (format) {
            case Format::kText:
                std::cout << (first ? "" : "\n") << TextBlock(form);
                break;
            case Format::kCsv:
                std::cout << CsvRow(form);
                break;
            case Format::kJson:
                std::cout << JsonElement(form, first);
                break;
        }
        std::cout.flush();  // keeps the answers in step with the faults on a terminal
        first = false;
        if (!std::cout) break;  // nothing more would arrive
    }
    if (format == Format::kJson) std::cout << JsonEnd(first);

    if (OutputFailed()) return 1;
    return failed ? 1 : 0;
}
