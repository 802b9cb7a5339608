// Fuzz target for the teletype: any bytes, written in any pieces onto a
// screen and cursor made from the input, leave the text memory and cursor
// that a small model of the DOS console kept here leaves. The model reads
// UTF-8 strictly by the standard's rules (no overlong forms, surrogates or
// values past U+10FFFF), finds glyphs in the code page's own table, and
// does what DOS did with CR, LF, BS, TAB and BEL.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/codepage.h"
#include "platform/teletype.h"
#include "tests/fuzz/fuzz_file.h"

namespace {

using Text = std::array<std::uint8_t, PC_TEXT_MEMORY_SIZE>;

struct Console {
    Text text{};
    int column = 0;
    int row = 0;

    std::size_t Cell() const { return static_cast<std::size_t>(row * 80 + column) * 2; }

    void NewLine() {
        column = 0;
        if (row < 24) {
            ++row;
            return;
        }
        const std::uint8_t attribute = text[Cell() + 1];
        for (std::size_t at = 0; at + 160 < text.size(); ++at) text[at] = text[at + 160];
        for (std::size_t at = 24 * 160; at < text.size(); at += 2) {
            text[at] = ' ';
            text[at + 1] = attribute;
        }
    }

    void Put(std::uint8_t byte) {
        text[Cell()] = byte;
        if (++column == 80) NewLine();
    }
};

// The character a strict UTF-8 reader finds at bytes[at], and its length;
// nothing where the bytes there are no whole character.
struct Character {
    char32_t value;
    std::size_t length;
};

std::optional<Character> Utf8At(const std::string& bytes, std::size_t at) {
    const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[at + i]); };
    std::size_t length = 0;
    char32_t value = 0;
    if (b(0) >= 0xC0 && b(0) <= 0xDF) {
        length = 2;
        value = b(0) & 0x1F;
    } else if (b(0) >= 0xE0 && b(0) <= 0xEF) {
        length = 3;
        value = b(0) & 0x0F;
    } else if (b(0) >= 0xF0 && b(0) <= 0xF7) {
        length = 4;
        value = b(0) & 0x07;
    } else {
        return std::nullopt;
    }
    if (at + length > bytes.size()) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((b(i) & 0xC0) != 0x80) return std::nullopt;
        value = (value << 6) | (b(i) & 0x3F);
    }
    const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (value < smallest || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return std::nullopt;
    return Character{value, length};
}

// A lead byte whose character is still coming: what follows it to the end
// may yet finish it.
bool Unfinished(const std::string& bytes, std::size_t at) {
    const auto lead = static_cast<std::uint8_t>(bytes[at]);
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4                               ? 4
                                                                                            : 0;
    if (length == 0 || at + length <= bytes.size()) return false;
    for (std::size_t i = at + 1; i < bytes.size(); ++i) {
        if ((static_cast<std::uint8_t>(bytes[i]) & 0xC0) != 0x80) return false;
    }
    return true;
}

std::uint8_t TableByteOf(PcCodePageId codePage, char32_t c) {
    if (c >= 0x20 && c < 0x7F) return static_cast<std::uint8_t>(c);
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        if (PcGlyphOf(codePage, static_cast<std::uint8_t>(byte)) == c) return static_cast<std::uint8_t>(byte);
    }
    return '?';
}

void Model(Console& console, PcCodePageId codePage, const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto byte = static_cast<std::uint8_t>(bytes[at]);
        switch (byte) {
            case '\r': console.column = 0; ++at; continue;
            case '\n': console.NewLine(); ++at; continue;
            case '\b':
                if (console.column > 0) --console.column;
                ++at;
                continue;
            case '\t':
                do {
                    console.Put(' ');
                } while (console.column % 8 != 0);
                ++at;
                continue;
            case '\a': ++at; continue;
            default: break;
        }
        if (Unfinished(bytes, at)) return;  // held for a write that never came
        if (const auto character = Utf8At(bytes, at)) {
            console.Put(TableByteOf(codePage, character->value));
            at += character->length;
            continue;
        }
        console.Put(byte);
        ++at;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    const PcCodePageId codePage = data.ConsumeBool() ? PcCodePageId::k437 : PcCodePageId::k850;
    Console console;
    for (std::size_t cell = 0; cell < console.text.size(); cell += 2) {
        console.text[cell] = static_cast<std::uint8_t>('a' + (cell / 160) % 26);
        console.text[cell + 1] = static_cast<std::uint8_t>(cell / 160);
    }
    const auto column = data.ConsumeIntegral<std::uint8_t>();
    const auto row = data.ConsumeIntegral<std::uint8_t>();
    const std::string written = data.ConsumeRandomLengthString(4096);

    Text text = console.text;
    pc_detail::Teletype teletype;
    pc_detail::Teletype::Cursor cursor{column, row};
    std::size_t at = 0;
    while (at < written.size()) {
        const std::size_t piece = data.ConsumeIntegralInRange<std::size_t>(1, written.size() - at);
        teletype.Write(text, cursor, codePage, std::string_view(written).substr(at, piece));
        at += piece;
    }

    // A cursor set off the screen starts a write at its edge.
    const bool wrote = !written.empty();
    console.column = wrote ? std::min<int>(column, 79) : column;
    console.row = wrote ? std::min<int>(row, 24) : row;
    Model(console, codePage, written);
    Require(text == console.text);
    Require(cursor.column == console.column && cursor.row == console.row);
    return 0;
}
