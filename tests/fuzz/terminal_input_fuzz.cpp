// Fuzz target for the terminal's key parser. Any bytes, fed in any pieces
// and then left to go quiet (the escape and paste delays passing), leave
// nothing held; after them:
//   - plain printable text gives exactly its characters;
//   - a character sent as UTF-8 (encoded here) gives the byte that the code
//     page's own table draws it with, or is told as untypable; a letter and
//     a combining accent give the letter Unicode composes of them, where
//     the code page has it, else the letter alone;
//   - replies a terminal sends to queries (kitty's APC, DCS, OSC, the CSI
//     reports) and mouse reports, built here, give no key, and the text
//     around them is typed as it is.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ansi/input.h"
#include "platform/codepage.h"
#include "tests/fuzz/fuzz_file.h"
#include "tests/fuzz/nfc_latin1.h"

namespace {

using Event = TerminalInputEvent;

void FeedInPieces(TerminalInputParser& parser, const std::string& bytes, FuzzedDataProvider& data) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t piece = data.ConsumeIntegralInRange<std::size_t>(1, bytes.size() - at);
        parser.Feed(std::string_view(bytes).substr(at, piece));
        at += piece;
    }
}

// The delays pass with nothing more coming.
void Quiet(TerminalInputParser& parser) {
    for (int round = 0; round < 4 && (parser.EscapePending() || parser.PasteOpen()); ++round) {
        if (parser.EscapePending()) parser.EscapeTimedOut();
        if (parser.PasteOpen()) parser.PasteTimedOut();
    }
    Require(!parser.EscapePending() && !parser.PasteOpen());
}

std::vector<Event> Drain(TerminalInputParser& parser) {
    std::vector<Event> events;
    while (auto event = parser.Next()) events.push_back(std::move(*event));
    return events;
}

void RequireTyped(const std::vector<Event>& events, const std::string& text) {
    Require(events.size() == text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        Require(events[i].kind == Event::Kind::kKey && events[i].key.count == 1 &&
                events[i].key.bytes[0] == static_cast<std::uint8_t>(text[i]));
    }
}

std::string Printable(FuzzedDataProvider& data, std::size_t most) {
    std::string text;
    const std::size_t length = data.ConsumeIntegralInRange<std::size_t>(1, most);
    for (std::size_t i = 0; i < length; ++i) text += data.ConsumeIntegralInRange<char>(0x20, 0x7E);
    return text;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A string's body: bytes that end no string.
std::string Body(FuzzedDataProvider& data, bool utf8) {
    std::string body;
    const std::size_t length = data.ConsumeIntegralInRange<std::size_t>(0, 200);
    for (std::size_t i = 0; i < length; ++i) {
        if (utf8 && data.ConsumeBool()) {
            AppendUtf8(body, data.ConsumeIntegralInRange<char32_t>(0xA0, 0xD7FF));
        } else {
            body += data.ConsumeIntegralInRange<char>(0x20, 0x7E);
        }
    }
    return body;
}

std::string Number(FuzzedDataProvider& data) { return std::to_string(data.ConsumeIntegralInRange<int>(0, 99999)); }

// A reply or a mouse report, as terminals send them; an OSC's text in UTF-8
// where the terminal's locale is not 8-bit (there 9Ch would be ST).
std::string Report(FuzzedDataProvider& data, bool utf8) {
    const std::string st = "\x1b\\";
    switch (data.ConsumeIntegralInRange<int>(0, 7)) {
        case 0: return "\x1b_G" + Body(data, false) + st;
        case 1: return "\x1bP" + std::string(1, data.ConsumeIntegralInRange<char>(0x30, 0x3F)) + Body(data, false) + st;
        case 2: return "\x1b]" + Number(data) + ";" + Body(data, utf8) + (data.ConsumeBool() ? "\a" : st);
        case 3: {
            std::string attributes = "\x1b[?" + Number(data);
            for (int n = data.ConsumeIntegralInRange<int>(0, 12); n > 0; --n) attributes += ";" + Number(data);
            return attributes + "c";
        }
        case 4: return "\x1b[" + Number(data) + ";" + Number(data) + ";" + Number(data) + "t";
        case 5: {
            std::string mouse = "\x1b[M";
            for (int i = 0; i < 3; ++i) mouse += data.ConsumeIntegralInRange<char>(0x20, 0x7E);
            return mouse;
        }
        case 6:
            return "\x1b[<" + Number(data) + ";" + Number(data) + ";" + Number(data) + (data.ConsumeBool() ? "M" : "m");
        default: return "\x1b^" + Printable(data, 1) + Body(data, false) + st;
    }
}

// What the code page's table says of a character typed: the byte that
// draws it in the upper half, if any.
std::optional<std::uint8_t> TableByteOf(PcCodePageId codePage, char32_t c) {
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        if (PcGlyphOf(codePage, static_cast<std::uint8_t>(byte)) == c) return static_cast<std::uint8_t>(byte);
    }
    return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    constexpr TerminalEncoding kEncodings[] = {TerminalEncoding::kUtf8, TerminalEncoding::kLatin1,
                                               TerminalEncoding::kLatin9, TerminalEncoding::kAscii};
    TerminalInputOptions options;
    options.encoding = kEncodings[data.ConsumeIntegralInRange<int>(0, 3)];
    options.codePage = data.ConsumeBool() ? PcCodePageId::k437 : PcCodePageId::k850;
    options.pasteLimit = data.ConsumeIntegralInRange<std::size_t>(1, 4096);
    TerminalInputParser parser(options);

    // Anything, then quiet: every byte taken, nothing held.
    const std::string junk = data.ConsumeRandomLengthString(4096);
    FeedInPieces(parser, junk, data);
    Quiet(parser);
    (void)Drain(parser);

    for (int round = 0; round < 8 && data.remaining_bytes() > 0; ++round) {
        switch (data.ConsumeIntegralInRange<int>(0, 3)) {
            case 0: {
                const std::string text = Printable(data, 64);
                FeedInPieces(parser, text, data);
                RequireTyped(Drain(parser), text);
                break;
            }
            case 1: {
                const char32_t c = data.ConsumeIntegralInRange<char32_t>(0x20, 0x10FFFF);
                if (c >= 0xD800 && c <= 0xDFFF) break;
                std::string encoded;
                AppendUtf8(encoded, c);
                FeedInPieces(parser, encoded, data);
                Quiet(parser);
                const auto events = Drain(parser);
                if (c == 0x7F) break;  // Backspace
                if ((c >= 0x80 && c < 0xA0) || (c >= 0x300 && c <= 0x36F)) {
                    Require(events.empty());  // a control, or a mark with no letter before it
                } else if (c < 0x7F) {
                    RequireTyped(events, std::string(1, static_cast<char>(c)));
                } else if (const auto byte = TableByteOf(options.codePage, c)) {
                    RequireTyped(events, std::string(1, static_cast<char>(*byte)));
                } else {
                    Require(events.size() == 1 && events[0].kind == Event::Kind::kUntypable && events[0].character == c);
                }
                break;
            }
            case 2: {
                const auto letter = static_cast<char>(data.ConsumeIntegralInRange<int>('A', 'z'));
                const char32_t mark = data.ConsumeIntegralInRange<char32_t>(0x300, 0x36F);
                std::string decomposed(1, letter);
                AppendUtf8(decomposed, mark);
                FeedInPieces(parser, decomposed, data);
                Quiet(parser);
                const auto composed = fuzz_nfc::Composed(static_cast<char32_t>(letter), mark);
                const auto byte = composed ? TableByteOf(options.codePage, *composed) : std::nullopt;
                RequireTyped(Drain(parser), std::string(1, byte ? static_cast<char>(*byte) : letter));
                break;
            }
            default: {
                // A reply among keys: only the keys.
                const std::string before = Printable(data, 8);
                const std::string after = Printable(data, 8);
                const bool utf8 = options.encoding == TerminalEncoding::kUtf8 || options.encoding == TerminalEncoding::kAscii;
                FeedInPieces(parser, before + Report(data, utf8) + after, data);
                RequireTyped(Drain(parser), before + after);
                break;
            }
        }
    }
    return 0;
}
