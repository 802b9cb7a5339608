// Forms per second of form-reader as built, in each of its outputs, over a
// directory of forms written for the run; the output goes to /dev/null.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/sample_forms.h"

namespace {

// Times whole runs of the reader program from outside, so process start, reading the directory and
// formatting all count. The main function fills a fresh temporary directory once, then runs the
// program several times for each output option over those same files. TimeRun hands back seconds,
// or a negative figure that the caller looks for before turning times into rates. The directory
// must be filled before the first run and is removed after the last.
constexpr int kForms = 20000;
constexpr int kRounds = 5;

// Each form a different applicant, so no duplicate is named.
void WriteForms(const std::filesystem::path& directory) {
    for (int i = 0; i < kForms; ++i) {
        // Taken as a copy, because the next lines change it; the index wraps round when there are
        // fewer samples than forms.
        SampleAnswers answers = SampleForms()[static_cast<std::size_t>(i) % SampleForms().size()];
        const std::string number = std::to_string(i);
        // The cut comes before the number is added, so the number is never lost. With 12345 at
        // most 25 characters stay, and the space and five digits bring the answer to 31.
        answers[0] = answers[0].substr(0, 31 - number.size() - 1) + " " + number;
        answers[1] = answers[1].substr(0, 27 - number.size() - 1) + " " + number;
        const std::vector<std::uint8_t> bytes = SampleFileBytes(answers);
        std::ofstream out(directory / ("form" + number + ".frm"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
}

// Seconds that one run of the reader takes, or a negative figure when it failed.
double TimeRun(const std::vector<std::string>& arguments) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> all = {FORM_READER_PATH};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of the list above, so that list must be complete before
    // this loop and stay untouched until the spawn.
    for (std::string& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, FORM_READER_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The spawn call returns an error number instead of setting a process id, so here there is no
    // child to wait for.
    if (spawned != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? took.count() : -1;
}

}  // namespace

int main() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bench-reader-XXXXXX").string();
    // Replaces the X characters inside the string itself, so the path may be read from it only
    // afterwards.
    if (!::mkdtemp(pattern.data())) {
        std::perror("bench_reader: mkdtemp");
        return 1;
    }
    const std::filesystem::path directory = pattern;
    WriteForms(directory);
    std::printf("form-reader over %d forms in one directory, output to /dev/null, best and median of %d runs\n\n",
                kForms, kRounds);
    std::printf("| Output | Best forms/s | Median forms/s |\n|---|---:|---:|\n");
    const struct {
        const char* name;
        std::vector<std::string> options;
    } outputs[] = {
        {"text (the default)", {}},          {"--table", {"--table"}},         {"--csv", {"--csv"}},
        {"--json", {"--json"}},              {"--summary", {"--summary"}},     {"--table --sort age", {"--table", "--sort", "age"}},
    };
    int status = 0;
    for (const auto& output : outputs) {
        std::vector<std::string> arguments = output.options;
        arguments.push_back(directory.string());
        std::vector<double> times;
        for (int round = 0; round < kRounds; ++round) times.push_back(TimeRun(arguments));
        std::sort(times.begin(), times.end());
        // Sorting puts a failed run's -1 in front, so this one check catches a failure in any
        // round.
        if (times.front() <= 0) {
            std::printf("| %s | failed | |\n", output.name);
            status = 1;
            continue;
        }
        // The shortest time gives the best rate: 0.5 s means 40000 forms/s. With five rounds the
        // median is index 2, the third of the sorted times.
        std::printf("| %s | %.0f | %.0f |\n", output.name, kForms / times.front(), kForms / times[kRounds / 2]);
    }
    std::filesystem::remove_all(directory);
    return status;
}
