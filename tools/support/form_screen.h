// The form's look on a PC text screen, for the tests and the benchmarks of
// the terminal backend: a double frame, a title and sixteen labelled fields.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct FormColours {
    std::uint8_t firstLabel;
    std::uint8_t label;
    std::uint8_t answer;
};

// put(column, row, bytes, attribute) writes bytes on one row of the screen.
template <typename Put>
void DrawFormScreen(Put&& put, char fill, FormColours colours) {
    std::string top(80, '\xCD');
    top.front() = '\xC9';
    top.back() = '\xBB';
    std::string bottom(80, '\xCD');
    bottom.front() = '\xC8';
    bottom.back() = '\xBC';
    put(0, 0, top, 0x1F);
    put(0, 24, bottom, 0x1F);
    for (int row = 1; row < 24; ++row) {
        put(0, row, std::string("\xBA"), 0x1F);
        put(79, row, std::string("\xBA"), 0x1F);
        put(1, row, std::string(78, ' '), 0x10);
    }
    put(27, 1, std::string(" Composer application form "), 0x1E);
    for (int field = 0; field < 16; ++field) {
        char label[40];
        std::snprintf(label, sizeof label, "%2d. Question number %-2d \x82t\x82:", field + 1, field + 1);
        put(3, 4 + field, std::string(label), field == 0 ? colours.firstLabel : colours.label);
        put(34, 4 + field, std::string(40, fill), colours.answer);
    }
}
