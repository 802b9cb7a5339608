// sample-forms: writes thirty forms of invented applicants into a directory,
// to try form-reader on without real applications.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>

#include "tools/sample_forms.h"

// Writes each entry of SampleForms to its own file, named by SampleFileName from the alias and
// filled by SampleFileBytes. The first file that fails ends the run, and those already written
// stay. The exit status is 0 for success or help, 1 when output fails, and 2 for a wrong argument
// count.
int main(int argc, char** argv) {
    const std::string usage = "Usage: sample-forms DIR\nWrites thirty invented forms into DIR, made if needed.\n";
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::cout << usage;
        return std::cout.flush() ? 0 : 1;
    }
    if (argc != 2) {
        std::cerr << "sample-forms: one DIR, please\n" << usage;
        return 2;
    }
    const std::filesystem::path directory = argv[1];
    std::error_code error;
    // A directory that already exists sets no error, so a second run goes on and truncates the
    // earlier files.
    std::filesystem::create_directories(directory, error);
    if (error) {
        std::cerr << "sample-forms: " << argv[1] << ": " << error.message() << '\n';
        return 1;
    }
    for (const SampleAnswers& answers : SampleForms()) {
        const std::filesystem::path path = directory / SampleFileName(answers[0]);
        const std::vector<std::uint8_t> bytes = SampleFileBytes(answers);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes what is still buffered, so the test below catches a late write error as
        // well as a failed open.
        out.close();
        if (!out) {
            std::cerr << "sample-forms: " << path.string() << ": cannot write: " << std::strerror(errno) << '\n';
            return 1;
        }
    }
    return 0;
}
