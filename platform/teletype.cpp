#include "platform/teletype.h"

#include <algorithm>
#include <array>
#include <optional>

namespace pc_detail {
namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kTabStop = 8;

std::size_t CellAt(const Teletype::Cursor& cursor) {
    return (std::size_t{cursor.row} * kColumns + cursor.column) * 2;
}

// The screen one row up; the new foot row blank in the attribute of the
// cell the cursor was in, as the BIOS scrolled.
void ScrollUp(std::span<std::uint8_t, PC_TEXT_MEMORY_SIZE> text, std::uint8_t attribute) {
    constexpr std::size_t kRowBytes = kColumns * 2;
    std::copy(text.begin() + kRowBytes, text.end(), text.begin());
    for (std::size_t at = text.size() - kRowBytes; at < text.size(); at += 2) {
        text[at] = ' ';
        text[at + 1] = attribute;
    }
}

void NewLine(std::span<std::uint8_t, PC_TEXT_MEMORY_SIZE> text, Teletype::Cursor& cursor) {
    cursor.column = 0;
    if (cursor.row + 1 < kRows) {
        ++cursor.row;
        return;
    }
    ScrollUp(text, text[CellAt(cursor) + 1]);
}

void Put(std::span<std::uint8_t, PC_TEXT_MEMORY_SIZE> text, Teletype::Cursor& cursor, std::uint8_t byte) {
    text[CellAt(cursor)] = byte;  // the attribute stays the cell's
    if (++cursor.column == kColumns) NewLine(text, cursor);
}

// The length of the UTF-8 sequence a lead byte starts; 0 for a byte that
// starts none.
std::size_t SequenceLength(std::uint8_t lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// The character a whole sequence encodes; nothing where it is no UTF-8: a
// byte that does not continue it, an overlong form (E0 81 81 is no 'A'), a
// surrogate, or a value past U+10FFFF.
std::optional<char32_t> Decode(std::string_view sequence) {
    const auto lead = static_cast<std::uint8_t>(sequence[0]);
    char32_t value = lead & (0x7F >> sequence.size());
    for (std::size_t i = 1; i < sequence.size(); ++i) {
        const auto next = static_cast<std::uint8_t>(sequence[i]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        value = (value << 6) | (next & 0x3F);
    }
    constexpr std::array<char32_t, 5> kSmallest = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kSmallest[sequence.size()]) return std::nullopt;
    if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return std::nullopt;
    return value;
}

}  // namespace

void Teletype::Write(std::span<std::uint8_t, PC_TEXT_MEMORY_SIZE> text, Cursor& cursor, PcCodePageId codePage,
                     std::string_view bytes) {
    std::string input = std::move(partial_);
    partial_.clear();
    input.append(bytes);
    // A cursor off the screen (set so by the program) starts at its edge.
    cursor.column = std::min<std::uint8_t>(cursor.column, kColumns - 1);
    cursor.row = std::min<std::uint8_t>(cursor.row, kRows - 1);
    std::size_t at = 0;
    while (at < input.size()) {
        const auto byte = static_cast<std::uint8_t>(input[at]);
        switch (byte) {
            case '\r': cursor.column = 0; ++at; continue;
            case '\n': NewLine(text, cursor); ++at; continue;
            case '\b':
                if (cursor.column > 0) --cursor.column;
                ++at;
                continue;
            case '\t':
                do {
                    Put(text, cursor, ' ');
                } while (cursor.column % kTabStop != 0);
                ++at;
                continue;
            case '\a': ++at; continue;
            default: break;
        }
        const std::size_t length = SequenceLength(byte);
        if (length <= 1) {
            Put(text, cursor, byte);
            ++at;
            continue;
        }
        if (at + length > input.size()) {
            // Held for the next write only while what follows can still
            // finish it: a code page's own byte before a newline is not.
            const auto rest = std::string_view(input).substr(at + 1);
            if (std::all_of(rest.begin(), rest.end(), [](char next) { return (next & 0xC0) == 0x80; })) {
                partial_ = input.substr(at);
                return;
            }
            Put(text, cursor, byte);
            ++at;
            continue;
        }
        const auto glyph = Decode(std::string_view(input).substr(at, length));
        if (!glyph) {
            Put(text, cursor, byte);
            ++at;
            continue;
        }
        Put(text, cursor, PcByteOf(codePage, *glyph).value_or('?'));
        at += length;
    }
}

std::string ScreenAsLines(std::span<const std::uint8_t, PC_TEXT_MEMORY_SIZE> text, PcCodePageId codePage,
                          bool utf8) {
    constexpr auto kWidth = static_cast<std::size_t>(kColumns);
    std::string out;
    std::size_t blankRows = 0;
    for (std::size_t row = 0; row < static_cast<std::size_t>(kRows); ++row) {
        std::string line;
        std::size_t kept = 0;  // the line's length up to its last glyph
        for (std::size_t column = 0; column < kWidth; ++column) {
            const std::uint8_t byte = text[(row * kWidth + column) * 2];
            const char32_t glyph = PcGlyphOf(codePage, byte);
            if (glyph == U'\0' || glyph == U' ') {
                line += ' ';
                continue;
            }
            if (glyph < 0x80) {
                line += static_cast<char>(glyph);
            } else if (utf8) {
                PcAppendUtf8(line, glyph);
            } else {
                line += '?';
            }
            kept = line.size();
        }
        line.resize(kept);
        if (line.empty()) {
            ++blankRows;
            continue;
        }
        // Blank rows between are kept; those at the foot are not.
        for (; blankRows > 0; --blankRows) out += "\r\n";
        out += line;
        out += "\r\n";
    }
    return out;
}

}  // namespace pc_detail
