// What gfxdemo and assetkit share on their command lines: help that fits in
// 79 columns, and the parser's own messages ("INPUT is required") prefixed
// with the program's name like every other message of theirs.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace command_line {

inline constexpr std::size_t kHelpWidth = 79;

// text's words in lines of at most width columns; lines after the first start
// with indent blanks. A word longer than a line gets a line of its own.
inline std::string Wrap(std::string_view text, std::size_t indent, std::size_t firstColumn, std::size_t width) {
    std::string out;
    std::size_t column = firstColumn;
    bool lineEmpty = true;
    while (!text.empty()) {
        const std::size_t start = text.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        text.remove_prefix(start);
        const std::size_t end = text.find(' ');
        const std::string_view word = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end);
        if (!lineEmpty && column + 1 + word.size() > width) {
            out += '\n';
            out.append(indent, ' ');
            column = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        lineEmpty = false;
    }
    return out;
}

// CLI11's layout with the descriptions wrapped, and an option's type shown
// only as its option_text (the descriptions say what an option needs).
class Formatter : public CLI::Formatter {
public:
    Formatter() { column_width(26); }

    std::string make_option_opts(const CLI::Option* option) const override {
        return option->get_option_text().empty() ? "" : " " + option->get_option_text();
    }

    std::string make_option(const CLI::Option* option, bool isPositional) const override {
        return Entry(make_option_name(option, isPositional) + make_option_opts(option), make_option_desc(option));
    }

    std::string make_subcommand(const CLI::App* command) const override {
        return Entry(command->get_display_name(true), command->get_description());
    }

    std::string make_description(const CLI::App* app) const override {
        const std::string& text = app->get_description();
        return text.empty() ? "" : Wrap(text, 0, 0, kHelpWidth) + "\n";
    }

private:
    std::string Entry(const std::string& name, const std::string& description) const {
        std::string line = "  " + name;
        const std::size_t column = get_column_width();
        if (line.size() >= column) {
            line += '\n';
            line.append(column, ' ');
        } else {
            line.append(column - line.size(), ' ');
        }
        return line + Wrap(description, column, column, kHelpWidth) + "\n";
    }
};

inline void Use(CLI::App& app) { app.formatter(std::make_shared<Formatter>()); }

// Parses the command line; nullopt to go on, else the status to end with:
// 0 after --help or --version (written to standard output), 2 after a usage
// error, told on standard error after the program's name and the command's.
inline std::optional<int> Parse(CLI::App& app, int argc, char** argv) {
    try {
        app.parse(argc, argv);
        return std::nullopt;
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForAllHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForVersion& version) {
        return app.exit(version);
    } catch (const CLI::ParseError& error) {
        std::string command = app.get_name();
        for (const CLI::App* sub : app.get_subcommands()) command += " " + sub->get_name();
        const std::string where = command == app.get_name() ? "" : command.substr(app.get_name().size() + 1) + ": ";
        std::fprintf(stderr, "%s: %s%s (see %s --help)\n", app.get_name().c_str(), where.c_str(), error.what(),
                     command.c_str());
        return 2;
    }
}

}  // namespace command_line
