// A test case's description as a name GoogleTest takes: its words run
// together, each with a capital ("a cell of 600 pixels" is
// ACellOf600Pixels), so that parameterised tests read as names in ctest.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

inline std::string CaseNameOfWords(std::string_view words) {
    std::string name;
    bool wordStart = true;
    for (const char c : words) {
        const auto byte = static_cast<unsigned char>(c);
        if (!std::isalnum(byte)) {
            wordStart = true;
            continue;
        }
        name += wordStart ? static_cast<char>(std::toupper(byte)) : c;
        wordStart = false;
    }
    return name;
}
