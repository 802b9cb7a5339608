#include "platform/ansi/screen_glyphs.h"

#include <algorithm>

namespace pc_ansi {
namespace {

// One glyph with its two fallbacks: the VT100 line-drawing character, '\0' where there is none,
// and the ASCII character that takes its place when no better form exists.
struct Drawing {
    char32_t glyph;
    char acs;
    char standIn;
};

// The frame, block and symbol glyphs of code pages 437 and 850 that the
// VT100 line-drawing set can draw.
constexpr auto kDrawings = std::to_array<Drawing>({
    {0x2500, 'q', '-'},  {0x2550, 'q', '-'},  {0x2502, 'x', '|'},  {0x2551, 'x', '|'},  {0x250C, 'l', '+'},
    {0x2552, 'l', '+'},  {0x2553, 'l', '+'},  {0x2554, 'l', '+'},  {0x2510, 'k', '+'},  {0x2555, 'k', '+'},
    {0x2556, 'k', '+'},  {0x2557, 'k', '+'},  {0x2514, 'm', '+'},  {0x2558, 'm', '+'},  {0x2559, 'm', '+'},
    {0x255A, 'm', '+'},  {0x2518, 'j', '+'},  {0x255B, 'j', '+'},  {0x255C, 'j', '+'},  {0x255D, 'j', '+'},
    {0x251C, 't', '+'},  {0x255E, 't', '+'},  {0x255F, 't', '+'},  {0x2560, 't', '+'},  {0x2524, 'u', '+'},
    {0x2561, 'u', '+'},  {0x2562, 'u', '+'},  {0x2563, 'u', '+'},  {0x252C, 'w', '+'},  {0x2564, 'w', '+'},
    {0x2565, 'w', '+'},  {0x2566, 'w', '+'},  {0x2534, 'v', '+'},  {0x2567, 'v', '+'},  {0x2568, 'v', '+'},
    {0x2569, 'v', '+'},  {0x253C, 'n', '+'},  {0x256A, 'n', '+'},  {0x256B, 'n', '+'},  {0x256C, 'n', '+'},
    {0x2591, 'a', '#'},  {0x2592, 'a', '#'},  {0x2593, 'a', '#'},  {0x2588, '0', '#'},  {0x2580, '\0', '#'},
    {0x2584, '\0', '#'}, {0x258C, '\0', '#'}, {0x2590, '\0', '#'}, {0x25A0, '\0', '#'}, {0x25AC, '\0', '#'},
    {0x2666, '`', '?'},  {0x00B0, 'f', '?'},  {0x00B1, 'g', '?'},  {0x2022, '~', '?'},  {0x2219, '~', '?'},
    {0x00B7, '~', '?'},  {0x2264, 'y', '?'},  {0x2265, 'z', '?'},  {0x03C0, '{', '?'},  {0x00A3, '}', '?'},
    {0x2191, '-', '^'},  {0x2193, '.', 'v'},
});

// Arrows the line-drawing set has, as the stand-ins draw them.
// clang-format off
constexpr auto kArrows = std::to_array<Drawing>({
    {0x2192, '+', '>'}, {0x2190, ',', '<'}, {0x25B2, '-', '^'}, {0x25BC, '.', 'v'},
    {0x25BA, '+', '>'}, {0x25C4, ',', '<'}, {0x2195, '\0', '|'}, {0x2194, '\0', '-'},
});
// clang-format on

const Drawing* Find(char32_t glyph) {
    // The first match wins; a glyph in neither table gives null. The pointers stay valid because
    // both tables are static constants.
    for (const auto& d : kDrawings) {
        if (d.glyph == glyph) return &d;
    }
    for (const auto& d : kArrows) {
        if (d.glyph == glyph) return &d;
    }
    return nullptr;
}

// The lead byte carries the length and the top bits, each later byte six more: U+2500 becomes 0xE2
// 0x94 0x80. Surrogates and values above U+10FFFF are not checked here, so the caller rules them
// out first.
void AppendUtf8(std::string& out, char32_t c) {
    const auto put = [&](std::uint32_t b) { out += static_cast<char>(b); };
    const auto v = static_cast<std::uint32_t>(c);
    if (v < 0x80) {
        put(v);
    } else if (v < 0x800) {
        put(0xC0 | (v >> 6));
        put(0x80 | (v & 0x3F));
    } else if (v < 0x10000) {
        put(0xE0 | (v >> 12));
        put(0x80 | ((v >> 6) & 0x3F));
        put(0x80 | (v & 0x3F));
    } else {
        put(0xF0 | (v >> 18));
        put(0x80 | ((v >> 12) & 0x3F));
        put(0x80 | ((v >> 6) & 0x3F));
        put(0x80 | (v & 0x3F));
    }
}

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// The locale's bytes for a glyph, unless they hold a control byte (a C1 byte
// in an 8-bit terminal starts a control sequence).
std::optional<std::string> LocaleBytes(const ScreenCaps& caps, char32_t glyph) {
    if (!caps.encode) return std::nullopt;
    auto bytes = caps.encode(glyph);
    if (!bytes || bytes->empty()) return std::nullopt;
    // The bytes are compared unsigned: where char is signed, a byte above 0x7F would be negative
    // and count as below 0x20.
    const bool clean = std::none_of(bytes->begin(), bytes->end(), [&](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 || b == 0x7F || (b >= 0x80 && b < 0xA0 && bytes->size() == 1);
    });
    return clean ? bytes : std::nullopt;
}

// The line-drawing character as this terminal sends it (acsc pairs the VT100
// character with the terminal's own).
std::optional<char> TerminalAcs(const ScreenCaps& caps, char32_t glyph) {
    // Both switches are needed: without the one that leaves the set, later text would come out as
    // line drawing.
    if (caps.enterAcs.empty() || caps.exitAcs.empty()) return std::nullopt;
    const auto vt = AcsCharacterOf(glyph);
    if (!vt) return std::nullopt;
    // An odd character at the end is ignored. With the pairs "q-x|", glyph 0x2502 is 'x' in the
    // table and goes out as '|'.
    for (std::size_t i = 0; i + 1 < caps.acsChars.size(); i += 2) {
        if (caps.acsChars[i] != *vt) continue;
        const auto b = static_cast<unsigned char>(caps.acsChars[i + 1]);
        if (b < 0x20 || b >= 0x7F) return std::nullopt;
        return caps.acsChars[i + 1];
    }
    return std::nullopt;
}

}  // namespace

std::optional<char> AcsCharacterOf(char32_t glyph) {
    const auto* d = Find(glyph);
    if (d == nullptr || d->acs == '\0') return std::nullopt;
    return d->acs;
}

char StandInOf(char32_t glyph) {
    const auto* d = Find(glyph);
    return d == nullptr ? '?' : d->standIn;
}

std::array<TerminalGlyph, 256> TerminalGlyphs(GlyphSource glyphOf, PcCodePageId codePage, const ScreenCaps& caps) {
    std::array<TerminalGlyph, 256> glyphs{};
    for (int byte = 0; byte < 256; ++byte) {
        auto& out = glyphs[static_cast<std::size_t>(byte)];
        const char32_t glyph = glyphOf(codePage, static_cast<std::uint8_t>(byte));
        // Byte 0 and the no-break space draw nothing, as a space does.
        if (glyph == 0 || glyph == 0x20 || glyph == 0xA0) {
            out.bytes.assign(1, ' ');
            out.blank = true;
            out.neutral = true;
            continue;
        }
        if (glyph > 0x20 && glyph < 0x7F) {
            out.bytes = std::string(1, static_cast<char>(glyph));
            out.neutral = glyph < 0x5F;  // the line-drawing set replaces 0x5F-0x7E only
            continue;
        }
        if (caps.utf8) {
            const bool fits = !IsControl(glyph) && glyph <= 0x10FFFF && (glyph < 0xD800 || glyph > 0xDFFF) &&
                              (!caps.cellWidth || caps.cellWidth(glyph) == 1);
            if (fits) {
                AppendUtf8(out.bytes, glyph);
            } else {
                out.bytes = std::string(1, StandInOf(glyph));
            }
            // neutral stays false, which costs nothing: the writer switches sets only when the
            // terminal is not UTF-8.
            continue;
        }
        if (auto bytes = IsControl(glyph) ? std::nullopt : LocaleBytes(caps, glyph)) {
            out.bytes = std::move(*bytes);
        } else if (const auto acs = TerminalAcs(caps, glyph)) {
            out.bytes = std::string(1, *acs);
            out.acs = true;
        } else {
            out.bytes = std::string(1, StandInOf(glyph));
        }
        // '#' (0x23) looks the same in either set, while '|' (0x7C) would turn into a drawing
        // character and needs the plain set.
        out.neutral = out.bytes.size() == 1 && !out.acs && static_cast<unsigned char>(out.bytes[0]) < 0x5F;
    }
    return glyphs;
}

}  // namespace pc_ansi
