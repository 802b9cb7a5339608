// Fuzz target for the paste rule (PasteTyping, shared by the terminal's
// bracketed pastes and the web page's): any characters give the bytes that a
// model kept here gives. The model has Unicode's own canonical compositions
// of the Latin-1 letters and the code page's table; a run of tabs and line
// breaks is one blank, controls are passed over, a combining accent changes
// the letter kept just before it, and what the code page lacks is left out.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/ansi/input.h"
#include "platform/codepage.h"
#include "tests/fuzz/fuzz_file.h"

namespace {

struct Composition {
    char32_t base, mark, letter;
};

// Every Latin-1 letter with a canonical decomposition into two, from the
// Unicode Character Database.
constexpr std::array<Composition, 53> kNfc = {{
    {0x41, 0x300, 0xC0}, {0x41, 0x301, 0xC1}, {0x41, 0x302, 0xC2}, {0x41, 0x303, 0xC3}, {0x41, 0x308, 0xC4},
    {0x41, 0x30A, 0xC5}, {0x43, 0x327, 0xC7}, {0x45, 0x300, 0xC8}, {0x45, 0x301, 0xC9}, {0x45, 0x302, 0xCA},
    {0x45, 0x308, 0xCB}, {0x49, 0x300, 0xCC}, {0x49, 0x301, 0xCD}, {0x49, 0x302, 0xCE}, {0x49, 0x308, 0xCF},
    {0x4E, 0x303, 0xD1}, {0x4F, 0x300, 0xD2}, {0x4F, 0x301, 0xD3}, {0x4F, 0x302, 0xD4}, {0x4F, 0x303, 0xD5},
    {0x4F, 0x308, 0xD6}, {0x55, 0x300, 0xD9}, {0x55, 0x301, 0xDA}, {0x55, 0x302, 0xDB}, {0x55, 0x308, 0xDC},
    {0x59, 0x301, 0xDD}, {0x61, 0x300, 0xE0}, {0x61, 0x301, 0xE1}, {0x61, 0x302, 0xE2}, {0x61, 0x303, 0xE3},
    {0x61, 0x308, 0xE4}, {0x61, 0x30A, 0xE5}, {0x63, 0x327, 0xE7}, {0x65, 0x300, 0xE8}, {0x65, 0x301, 0xE9},
    {0x65, 0x302, 0xEA}, {0x65, 0x308, 0xEB}, {0x69, 0x300, 0xEC}, {0x69, 0x301, 0xED}, {0x69, 0x302, 0xEE},
    {0x69, 0x308, 0xEF}, {0x6E, 0x303, 0xF1}, {0x6F, 0x300, 0xF2}, {0x6F, 0x301, 0xF3}, {0x6F, 0x302, 0xF4},
    {0x6F, 0x303, 0xF5}, {0x6F, 0x308, 0xF6}, {0x75, 0x300, 0xF9}, {0x75, 0x301, 0xFA}, {0x75, 0x302, 0xFB},
    {0x75, 0x308, 0xFC}, {0x79, 0x301, 0xFD}, {0x79, 0x308, 0xFF},
}};

std::optional<char32_t> Composed(char32_t base, char32_t mark) {
    for (const auto& c : kNfc) {
        if (c.base == base && c.mark == mark) return c.letter;
    }
    return std::nullopt;
}

std::optional<std::uint8_t> TableByteOf(PcCodePageId codePage, char32_t c) {
    if (c >= 0x20 && c < 0x7F) return static_cast<std::uint8_t>(c);
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        if (PcGlyphOf(codePage, static_cast<std::uint8_t>(byte)) == c) return static_cast<std::uint8_t>(byte);
    }
    return std::nullopt;
}

struct Model {
    std::string bytes;
    std::optional<char32_t> base;  // the letter the last byte is, for an accent after it
    bool inBreak = false;

    void Add(char32_t c, PcCodePageId codePage) {
        if (c == '\t' || c == '\r' || c == '\n') {
            if (!inBreak) bytes += ' ';
            inBreak = true;
            base.reset();
        } else if (c >= 0x300 && c <= 0x36F) {
            const auto letter = base ? Composed(*base, c) : std::nullopt;
            const auto byte = letter ? TableByteOf(codePage, *letter) : std::nullopt;
            if (byte) {
                bytes.back() = static_cast<char>(*byte);
                base = letter;
            }
        } else if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
            // a control: passed over
        } else if (const auto byte = TableByteOf(codePage, c)) {
            bytes += static_cast<char>(*byte);
            base = c;
            inBreak = false;
        } else {
            base.reset();
        }
    }
};

char32_t Character(FuzzedDataProvider& data) {
    switch (data.ConsumeIntegralInRange<int>(0, 5)) {
        case 0: return data.ConsumeIntegralInRange<char32_t>(0x20, 0x7E);
        case 1: return data.ConsumeIntegralInRange<char32_t>(0xA0, 0xFF);
        case 2: return data.ConsumeIntegralInRange<char32_t>(0x300, 0x36F);
        case 3: return data.PickValueInArray({U'\t', U'\r', U'\n'});
        case 4: return data.ConsumeIntegralInRange<char32_t>(0, 0x9F);
        default: return data.ConsumeIntegralInRange<char32_t>(0, 0x10FFFF);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    const PcCodePageId codePage = data.ConsumeBool() ? PcCodePageId::k437 : PcCodePageId::k850;
    PasteTyping paste;
    Model model;
    while (data.remaining_bytes() > 0) {
        if (data.ConsumeIntegralInRange<int>(0, 63) == 0) {
            // Taken: a fresh start, as for the next paste.
            Require(paste.Take() == model.bytes);
            model = Model{};
            continue;
        }
        const char32_t c = Character(data);
        paste.Add(c, codePage);
        model.Add(c, codePage);
    }
    Require(paste.Take() == model.bytes);
    return 0;
}
