// Driving tmux from a test: running its commands and reading a pane back
// through a terminal model.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>

#include "ansi/virtual_terminal.h"

namespace tmux_test {

// What a shell command prints on standard output.
inline std::string Run(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[65536];
        for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

inline std::string Trim(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// The output of capture-pane -e -p -N, each line run through a terminal
// model of its own so that one line's state cannot leak into the next.
inline ansi_test::VirtualTerminal PaneScreen(const std::string& captured, int columns, int rows,
                                             pc_ansi::TerminalColours colours) {
    ansi_test::VirtualTerminal screen(columns, rows, colours);
    std::istringstream lines(captured);
    std::string line;
    for (int row = 0; row < rows && std::getline(lines, line); ++row) {
        ansi_test::VirtualTerminal one(columns, 1, colours);
        one.Feed(line);
        screen.CopyRow(one, row);
    }
    return screen;
}

}  // namespace tmux_test
