/*
 * Turns SDL key codes and typed UTF-8 into what the PC program reads. WindowKeyOf sorts a key
 * press by its modifiers into a key, a control byte, a request to the window or nothing. Typed
 * text goes through CodePointsOf on the display thread, and WindowGlyphOf later maps each code
 * point to a byte in the code page in force when the program takes it. No state is kept here, so
 * both threads may call in.
 */
#include "platform/window/window_keys.h"

#include <optional>

namespace pc_detail {
namespace {

constexpr WindowKey Key(PcKey key) { return {WindowKey::Kind::kKey, key, 0}; }

// Shift matters to Tab alone; the other keys give the same result with or without it.
std::optional<PcKey> PlainKeyOf(SDL_Keycode sym, bool shift) {
    switch (sym) {
        case SDLK_ESCAPE: return PcKey::kEscape;
        case SDLK_RETURN:
        case SDLK_RETURN2:
        case SDLK_KP_ENTER: return PcKey::kEnter;
        case SDLK_BACKSPACE: return PcKey::kBackspace;
        case SDLK_TAB: return shift ? PcKey::kShiftTab : PcKey::kTab;
        case SDLK_UP: return PcKey::kUp;
        case SDLK_DOWN: return PcKey::kDown;
        case SDLK_LEFT: return PcKey::kLeft;
        case SDLK_RIGHT: return PcKey::kRight;
        case SDLK_HOME: return PcKey::kHome;
        case SDLK_END: return PcKey::kEnd;
        case SDLK_PAGEUP: return PcKey::kPageUp;
        case SDLK_PAGEDOWN: return PcKey::kPageDown;
        case SDLK_INSERT: return PcKey::kInsert;
        case SDLK_DELETE: return PcKey::kDelete;
        case SDLK_F11: return PcKey::kF11;
        case SDLK_F12: return PcKey::kF12;
        default: break;
    }
    // SDL numbers F1 to F10 in a row, and PcKey must too: F3 is kF1 + 2.
    if (sym >= SDLK_F1 && sym <= SDLK_F10) return static_cast<PcKey>(static_cast<int>(PcKey::kF1) + (sym - SDLK_F1));
    return std::nullopt;
}

// With Num Lock off the keypad is the PC's cursor block; with it on, its
// digits come as text.
std::optional<PcKey> KeypadKeyOf(SDL_Keycode sym) {
    switch (sym) {
        case SDLK_KP_8: return PcKey::kUp;
        case SDLK_KP_2: return PcKey::kDown;
        case SDLK_KP_4: return PcKey::kLeft;
        case SDLK_KP_6: return PcKey::kRight;
        case SDLK_KP_7: return PcKey::kHome;
        case SDLK_KP_1: return PcKey::kEnd;
        case SDLK_KP_9: return PcKey::kPageUp;
        case SDLK_KP_3: return PcKey::kPageDown;
        case SDLK_KP_0: return PcKey::kInsert;
        case SDLK_KP_PERIOD: return PcKey::kDelete;
        default: return std::nullopt;
    }
}

}  // namespace

WindowKey WindowKeyOf(SDL_Keycode sym, std::uint16_t modifiers) {
    const bool alt = (modifiers & KMOD_ALT) != 0;
    const bool ctrl = (modifiers & KMOD_CTRL) != 0;
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    if (alt && !ctrl) {
        // Tested ahead of PlainKeyOf, which would make a plain Enter of it.
        if (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) return {WindowKey::Kind::kToggleFullScreen, PcKey::kEscape, 0};
        // SDL codes for keys without a character lie far above 0x7F, so only ASCII reaches
        // PcAltKeyOf.
        if (sym >= 0 && sym < 0x80) {
            if (const auto key = PcAltKeyOf(static_cast<char32_t>(sym))) return Key(*key);
        }
        if (const auto key = PlainKeyOf(sym, shift)) return Key(*key);  // the PC has no Alt forms of these here
        return {};
    }
    // With Ctrl and Alt both held, neither branch applies and only the plain and keypad keys below
    // can match.
    if (ctrl && !alt && sym >= SDLK_a && sym <= SDLK_z) {
        if (sym == SDLK_c) return {WindowKey::Kind::kInterrupt, PcKey::kEscape, 0};
        // Ctrl-A gives 1 and Ctrl-Z 26; Ctrl-C, which would be 3, has left above.
        return {WindowKey::Kind::kControlByte, PcKey::kEscape, static_cast<std::uint8_t>(sym - SDLK_a + 1)};
    }
    if (const auto key = PlainKeyOf(sym, shift)) return Key(*key);
    if ((modifiers & KMOD_NUM) == 0) {
        if (const auto key = KeypadKeyOf(sym)) return Key(*key);
    }
    // Ordinary characters end here too: their text follows as a separate SDL event, which
    // HandleKey lets through unless Alt or Ctrl is held.
    return {};
}

WindowGlyph WindowGlyphOf(char32_t glyph, PcCodePageId codePage) {
    if (PcIsControlCharacter(glyph) || PcIsCombiningMark(glyph)) return {};
    // ASCII is the same in every code page.
    if (glyph < 0x80) return {WindowGlyph::Kind::kByte, static_cast<std::uint8_t>(glyph)};
    if (const auto byte = PcByteOf(codePage, glyph)) return {WindowGlyph::Kind::kByte, *byte};
    return {WindowGlyph::Kind::kUntypable, 0};
}

std::vector<char32_t> CodePointsOf(std::string_view utf8) {
    std::vector<char32_t> points;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        std::size_t length = 0;
        char32_t point = 0;
        if (lead < 0x80) {
            length = 1;
            point = lead;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            length = 2;
            point = lead & 0x1F;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            length = 3;
            point = lead & 0x0F;
        } else if (lead >= 0xF0 && lead < 0xF5) {
            length = 4;
            point = lead & 0x07;
        } else {
            ++i;  // a stray continuation byte or an impossible lead
            continue;
        }
        // A sequence cut short by the end of the text ends the decoding; what came before it is
        // kept.
        if (i + length > utf8.size()) break;
        bool valid = true;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) {
                valid = false;
                // Resume at the byte that broke the sequence, as it may begin a character: E2 41
                // 42 still yields A and B. k starts at 1, so i moves on.
                length = k;
                break;
            }
            // E2 82 AC builds up as 0x2, 0x82, 0x20AC.
            point = point << 6 | (next & 0x3F);
        }
        // Overlong forms, surrogates and points past U+10FFFF are malformed.
        static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        // E0 80 80 comes to 0, below the 0x800 that three bytes must reach; length is unchanged,
        // so all three are skipped.
        if (valid && (point < kLeast[length] || (point >= 0xD800 && point < 0xE000) || point > 0x10FFFF)) valid = false;
        if (valid) points.push_back(point);
        i += length;
    }
    return points;
}

}  // namespace pc_detail
