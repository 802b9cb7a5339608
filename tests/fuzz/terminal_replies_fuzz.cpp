// Fuzz target for the reader of the terminal's answers to the picture's
// query. Two properties, judged by what is built here:
//   - any bytes give the same answers and the same other bytes whether fed
//     whole or in any pieces;
//   - keys and replies mixed as a terminal sends them (the keys from a set
//     that no reply begins like) give the answers of the replies, by a model
//     of them kept here, and the keys, in order, as the other bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/ansi/terminal_replies.h"
#include "tests/fuzz/fuzz_file.h"

namespace {

using pc_ansi::TerminalAnswers;
using pc_ansi::TerminalReplyReader;

struct Read {
    bool whole = false;
    TerminalAnswers answers;
    std::string other;
};

Read ReadAll(std::string_view bytes, FuzzedDataProvider* pieces) {
    TerminalReplyReader reader;
    Read read;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t piece =
            pieces != nullptr ? pieces->ConsumeIntegralInRange<std::size_t>(1, bytes.size() - at) : bytes.size() - at;
        read.whole = reader.Feed(bytes.substr(at, piece)) || read.whole;
        read.other += reader.TakeOther();
        at += piece;
    }
    reader.Finish();
    read.answers = reader.Answers();
    read.other += reader.TakeOther();
    return read;
}

void RequireSame(const TerminalAnswers& a, const TerminalAnswers& b) {
    Require(a.kittyGraphics == b.kittyGraphics && a.sixel == b.sixel && a.attributes == b.attributes &&
            a.cellWidth == b.cellWidth && a.cellHeight == b.cellHeight && a.areaWidth == b.areaWidth &&
            a.areaHeight == b.areaHeight);
}

// Keys as terminals send them, none of them the start of a reply: '[' and
// '_' are only ever parts of whole sequences, so that a lone Escape before
// them cannot make one.
constexpr std::array<std::string_view, 16> kKeys = {
    "a", "Z", "7", " ", "?", ";", "\r", "\x7f", "\x1b", "\x1b[A", "\x1b[1;5C", "\x1bOP", "\x1b[15~", "\x1bP", "\x1b_",
    "\xc3\xa9",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    if (data.ConsumeBool()) {
        const std::string input = data.ConsumeRandomLengthString(2048);
        const Read whole = ReadAll(input, nullptr);
        const Read pieces = ReadAll(input, &data);
        Require(whole.whole == pieces.whole);
        RequireSame(whole.answers, pieces.answers);
        Require(whole.other == pieces.other);
        return 0;
    }

    std::string input, keys;
    TerminalAnswers model;
    for (int token = 0; token < 64 && data.remaining_bytes() > 0; ++token) {
        switch (data.ConsumeIntegralInRange<int>(0, 5)) {
            case 0: {  // the kitty query's reply
                const bool ok = data.ConsumeBool();
                input += "\x1b_Gi=" + std::to_string(pc_ansi::kKittyQueryId) + (ok ? ";OK" : ";ENOTSUPPORTED:no") + "\x1b\\";
                model.kittyGraphics = ok;
                break;
            }
            case 1: {  // the device attributes
                std::string reply = "\x1b[?" + std::to_string(data.ConsumeIntegralInRange<int>(1, 65));
                bool sixel = false;
                for (int n = data.ConsumeIntegralInRange<int>(0, 8); n > 0; --n) {
                    const int attribute = data.ConsumeIntegralInRange<int>(1, 30);
                    sixel = sixel || attribute == 4;
                    reply += ";" + std::to_string(attribute);
                }
                input += reply + "c";
                model.attributes = true;
                model.sixel = sixel;
                break;
            }
            case 2:
            case 3: {  // the cell or the text area in pixels; past a screen's, refused and handed on
                const bool cell = data.ConsumeBool();
                const int largest = cell ? pc_ansi::kLargestCellPixels : pc_ansi::kLargestAreaPixels;
                const int height = data.ConsumeIntegralInRange<int>(1, 2 * largest);
                const int width = data.ConsumeIntegralInRange<int>(1, 2 * largest);
                const std::string reply =
                    "\x1b[" + std::string(cell ? "6" : "4") + ";" + std::to_string(height) + ";" + std::to_string(width) + "t";
                input += reply;
                if (height > largest || width > largest) {
                    keys += reply;
                } else {
                    (cell ? model.cellHeight : model.areaHeight) = height;
                    (cell ? model.cellWidth : model.areaWidth) = width;
                }
                break;
            }
            default: {
                const std::string_view key = kKeys[data.ConsumeIntegralInRange<std::size_t>(0, kKeys.size() - 1)];
                input += key;
                keys += key;
                break;
            }
        }
    }
    const Read read = ReadAll(input, &data);
    Require(read.whole == model.attributes);
    RequireSame(read.answers, model);
    Require(read.other == keys);
    return 0;
}
