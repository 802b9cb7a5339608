// composer-form: the application form in the terminal it is started from.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "form/form.h"
#include "platform/pc.h"
#include "platform/pc_start.h"

namespace {

constexpr const char* kProgram = "composer-form";

// Print writes this text unchanged for --help. The statuses 0, 1 and 2 listed at its end come from
// RunForm and from the helpers below, so a change to either has to be made here as well.
constexpr const char* kUsage =
    "Usage: composer-form [--codepage 437|850] [--keep-draft] [--help] [--version]\n"
    "\n"
    "Fills in the composer application form in this terminal (at least 80 columns\n"
    "and 24 rows). The answers are saved, scrambled, in <alias>.frm in the current\n"
    "directory; form-reader shows them.\n"
    "\n"
    "Keys on the form: Up and Down, or Tab and Shift-Tab, move between the\n"
    "questions; Enter opens the answer (Enter again keeps it, Tab keeps it and\n"
    "moves on, Escape gives back the old one); s or S pressed on its own saves and\n"
    "leaves (typed among other letters it does not); Escape asks, then quits\n"
    "without saving on y; Ctrl-L draws the whole screen again.\n"
    "In an open answer: Left, Right, Home and End move, Backspace and Delete\n"
    "remove, Insert switches between inserting and overwriting.\n"
    "\n"
    "Options:\n"
    "  --codepage 437|850  code page of the PC the form runs as: which letters the\n"
    "                      answers take and how they are stored (850 unless set\n"
    "                      here or in the environment variable CF_CODEPAGE)\n"
    "  --keep-draft        keep a draft of the answers even when the keys do not\n"
    "                      come from a terminal (CF_BACKEND=headless)\n"
    "  -h, --help          show this text and end\n"
    "  --version           show the version and end\n"
    "The form takes no other arguments: the alias is typed on the form.\n"
    "\n"
    "While answers are typed and not yet saved, a draft of them is kept beside\n"
    "the form file (<alias>.draft), so that a hangup, Ctrl-C or a closed window\n"
    "loses nothing; the next start in that directory offers to go on with it.\n"
    "\n"
    "Exit status: 0 when the answers were saved; 1 after a quit without saving or\n"
    "when the form file could not be written; 2 on a code page other than 437 or 850,\n"
    "an unknown option or an argument; 130 after Ctrl-C.\n";

// Only the exact texts match: "0850" or "850 " gives nothing, which main turns into WrongCodePage
// and status 2.
std::optional<PcCodePageId> CodePageOf(std::string_view text) {
    if (text == "437") return PcCodePageId::k437;
    if (text == "850") return PcCodePageId::k850;
    return std::nullopt;
}

int Print(const std::string& text) {
    // fputs may only fill the buffer. The flush makes a full disk or a closed output show up here,
    // while it can still become status 1.
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "%s: cannot write the output: %s\n", kProgram, std::strerror(errno));
        return 1;
    }
    return 0;
}

int WrongCodePage(std::string_view where, std::string_view value) {
    // `where` is the option or the environment variable the value came from. The lengths are
    // passed along because a string_view need not end in a NUL.
    std::fprintf(stderr, "%s: %.*s: '%.*s' is not a code page this form knows; use 437 or 850\n", kProgram,
                 static_cast<int>(where.size()), where.data(), static_cast<int>(value.size()), value.data());
    return 2;
}

int MissingCodePage() {
    std::fprintf(stderr, "%s: --codepage needs a value; use 437 or 850\n", kProgram);
    return 2;
}

int Operand(std::string_view operand) {
    std::fprintf(stderr, "%s: '%.*s': the form takes no arguments; the alias is typed on the form\nTry '%s --help' for more information.\n",
                 kProgram, static_cast<int>(operand.size()), operand.data(), kProgram);
    return 2;
}

int UnknownOption(std::string_view option) {
    std::fprintf(stderr, "%s: unknown option '%.*s'\nTry '%s --help' for more information.\n", kProgram,
                 static_cast<int>(option.size()), option.data(), kProgram);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<PcCodePageId> codePage;
    std::optional<std::string_view> operand;
    bool keepDraft = false;
    bool operandsOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // A lone "-" and an empty argument count as operands too. Only the first operand is
        // remembered, for the message after the loop.
        if (operandsOnly || argument == "-" || !argument.starts_with('-')) {
            // Said once the options are known good, so that --help still helps.
            if (!operand) operand = argument;
            continue;
        }
        if (argument == "--") {
            operandsOnly = true;
            continue;
        }
        // Arguments are acted on from left to right, so "Zorro --help" prints the help, while
        // "--codepage 999 --help" has already ended with status 2.
        if (argument == "--help" || argument == "-h") return Print(kUsage);
        if (argument == "--version") return Print(std::string(kProgram) + " " + CF_VERSION + "\n");
        if (argument == "--codepage" || argument.starts_with("--codepage=")) {
            std::string_view value;
            if (argument == "--codepage") {
                // The value is the next argument whatever it looks like: "--codepage --help"
                // reports '--help' as an unknown code page. The test against argc must come before
                // ++i, which also keeps the loop from reading the value as an argument of its own.
                if (i + 1 == argc) return MissingCodePage();
                value = argv[++i];
            } else {
                value = argument.substr(std::string_view("--codepage=").size());
            }
            // Catches "--codepage=" and an empty next argument, which would otherwise be reported
            // as the unknown code page ''.
            if (value.empty()) return MissingCodePage();
            // When the option is repeated, each value is checked and the last one holds.
            codePage = CodePageOf(value);
            if (!codePage) return WrongCodePage("--codepage", value);
            continue;
        }
        if (argument == "--keep-draft") {
            keepDraft = true;
            continue;
        }
        // A mistyped option would otherwise run the form as it was not asked to.
        return UnknownOption(argument);
    }
    // The variable is looked at only when no option was given, so a bad CF_CODEPAGE does not stop
    // a run that names its code page. An empty variable counts as unset.
    if (!codePage) {
        if (const char* setting = std::getenv("CF_CODEPAGE"); setting != nullptr && *setting != '\0') {
            codePage = CodePageOf(setting);
            if (!codePage) return WrongCodePage("CF_CODEPAGE", setting);
        }
    }
    // "composer-form Zorro" would otherwise look as if it filled in Zorro's form.
    if (operand) return Operand(*operand);
    // Keys from a pipe or a script are typed again as easily: no draft for them unless asked.
    const char* backend = std::getenv("CF_BACKEND");
    // The null test must stay ahead of the comparison, since a string_view cannot be made from a
    // null pointer. The setting is made before RunForm, whose StartForm calls StartDraft.
    SetKeepDraft(keepDraft || backend == nullptr || std::string_view(backend) != "headless");
    // Each path that only prints a message has returned by now, so those messages go out before
    // the platform is started.
    PcStart();
    // Without an option or a variable no code page is set here, and the platform keeps the one it
    // starts with.
    if (codePage) PcSetCodePage(*codePage);
    // RunForm gives 0 after a save and 1 after leaving without one; PcExit receives that status.
    PcExit(RunForm());
}
