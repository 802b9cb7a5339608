#include "platform/web/page_text.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <algorithm>
#include <optional>

#include "platform/pc_services.h"
#include "platform/web/screen_text.h"

// Module.cfOnScreenText, when the page sets it, hears of the text: glyphs
// (UTF-16) and colours, 80 x 25 each; glyphs 0 when a picture shows.
// JavaScript, not C++:
// clang-format off
EM_JS(void, cf_web_screen_text, (const char16_t* glyphs, const std::uint8_t* colours, int cursorColumn,
                                 int cursorRow, int cursorShown, int released), {
    if (!Module.cfOnScreenText) return;
    const cells = 80 * 25;
    const text = glyphs ? String.fromCharCode.apply(null, HEAPU16.subarray(glyphs >> 1, (glyphs >> 1) + cells)) : "";
    const colourOf = colours ? HEAPU8.slice(colours, colours + cells) : new Uint8Array(0);
    Module.cfOnScreenText({text, colours: colourOf, cursorColumn, cursorRow, cursorShown: cursorShown !== 0,
                           released: released !== 0});
});
// clang-format on

// Module.cfOnPasteCut, when the page sets it, hears how much of a paste was kept.
// JavaScript, not C++:
// clang-format off
EM_JS(void, cf_web_paste_cut, (double kept), {
    if (Module.cfOnPasteCut) Module.cfOnPasteCut(kept);
});
// clang-format on

namespace pc_detail {
namespace {

struct Told {
    std::optional<TextFrame> text;
    bool released = false;
    bool picture = false;
};
Told& LastTold() {
    static Told told;
    return told;
}

}  // namespace

void TellPageOfText(const TextFrame& text, bool released) {
    auto& told = LastTold();
    if (!told.picture && told.text && *told.text == text && told.released == released) return;
    told.text = text;
    told.released = released;
    told.picture = false;
    const ScreenText screen = ScreenTextOf(text);
    cf_web_screen_text(screen.glyphs.data(), screen.colours.data(), screen.cursorColumn, screen.cursorRow,
                       screen.cursorShown ? 1 : 0, released ? 1 : 0);
}

std::size_t PasteKept(std::size_t characters, bool answerOpen) {
    if (!answerOpen) return std::min(characters, kTextColumns);
    const std::size_t room = RoomAtCursor(CurrentText());
    if (characters <= room) return characters;
    cf_web_paste_cut(static_cast<double>(room));
    return room;
}

void TellPageOfPicture() {
    auto& told = LastTold();
    if (told.picture) return;
    told.picture = true;
    cf_web_screen_text(nullptr, nullptr, 0, 0, 0, 0);
}

}  // namespace pc_detail

// Whether an answer is open for typing: the page's Save key closes it first.
extern "C" EMSCRIPTEN_KEEPALIVE int CfWebTextEntry() { return pc_detail::TextEntryActive() ? 1 : 0; }
