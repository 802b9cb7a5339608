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
#include "tests/fuzz/nfc_latin1.h"

namespace {

using fuzz_nfc::Composed;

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
