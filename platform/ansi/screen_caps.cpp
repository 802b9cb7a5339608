/*
 * Builds a description of a terminal as plain values and control-string templates, and separately
 * decides whether a run of output bytes would make a terminal send something back. The templates
 * are in terminfo's parameter language, so they need expanding with their arguments before they
 * are sent. The scan keeps no state between calls: it walks the bytes once, settles the short
 * escapes itself and passes each complete control sequence to a helper that judges it by mark,
 * intermediates and final byte.
 */
#include "platform/ansi/screen_caps.h"

#include <string_view>

namespace pc_ansi {

ScreenCaps ScreenCaps::Xterm256Color() {
    ScreenCaps caps;
    caps.colours = 256;
    caps.backColourErase = true;
    caps.autoMargins = true;
    caps.newlineGlitch = true;
    caps.utf8 = true;
    // %i adds one to both parameters, so callers count from 0: row 4, column 9 becomes ESC[5;10H.
    caps.cursorAddress = "\x1b[%i%p1%d;%p2%dH";
    caps.carriageReturn = "\r";
    caps.cursorRight = "\x1b[%p1%dC";
    caps.cursorLeft = "\x1b[%p1%dD";
    caps.cursorUp = "\x1b[%p1%dA";
    caps.cursorDown = "\x1b[%p1%dB";
    caps.cursorRight1 = "\x1b[C";
    caps.cursorLeft1 = "\b";
    caps.cursorUp1 = "\x1b[A";
    caps.cursorDown1 = "\n";
    caps.columnAddress = "\x1b[%i%p1%dG";
    caps.rowAddress = "\x1b[%i%p1%dd";
    caps.clearScreen = "\x1b[H\x1b[2J";
    caps.eraseCharacters = "\x1b[%p1%dX";
    // The character itself is printed first, so the repeat asks for one less: a count of 5 sends
    // it once and then ESC[4b.
    caps.repeatCharacter = "%p1%c\x1b[%p2%{1}%-%db";
    caps.insertCharacter = "\x1b[%p1%d@";
    caps.enterInsert = "\x1b[4h";
    caps.exitInsert = "\x1b[4l";
    // Three ranges: colour 4 gives 34, colour 12 gives 94 (12 - 8 = 4 after the 9), and colour 200
    // gives 38;5;200.
    caps.setForeground = "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
    caps.setBackground = "\x1b[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m";
    caps.exitAttributes = "\x1b(B\x1b[m";
    caps.bold = "\x1b[1m";
    caps.blink = "\x1b[5m";
    caps.reverse = "\x1b[7m";
    caps.underline = "\x1b[4m";
    caps.hideCursor = "\x1b[?25l";
    caps.showCursor = "\x1b[?12l\x1b[?25h";
    caps.veryVisibleCursor = "\x1b[?12;25h";
    caps.setCursorStyle = "\x1b[%p1%d q";
    caps.resetCursorStyle = "\x1b[2 q";
    caps.enterAcs = "\x1b(0";
    caps.exitAcs = "\x1b(B";
    caps.acsChars = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
    return caps;
}

// Takes its argument by value, so the caller's description is unchanged; both hooks are cleared
// along with setting the flag.
ScreenCaps WithUtf8Glyphs(ScreenCaps caps) {
    caps.utf8 = true;
    caps.encode = nullptr;
    caps.cellWidth = nullptr;
    return caps;
}

namespace {

bool In(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

// A control sequence: ESC [, private marks, parameters, intermediates, final.
bool CsiAsks(std::string_view body, char final) {
    // An empty body gives a null character, which is not in the set of marks, so it counts as
    // having none.
    const char mark = body.empty() ? '\0' : body.front();
    const bool privateMark = In(mark, "<=>?");
    std::string_view params = privateMark ? body.substr(1) : body;
    std::string intermediates;
    while (!params.empty() && params.back() >= 0x20 && params.back() <= 0x2F) {
        // Bytes come off the back, so inserting at the front keeps their order.
        intermediates.insert(intermediates.begin(), params.back());
        params.remove_suffix(1);
    }
    const int first = [&] {
        int v = 0;
        for (char c : params) {
            if (c < '0' || c > '9') break;
            v = v * 10 + (c - '0');
            // Stopping past 1000 keeps v at 10009 at most, so long digit runs cannot overflow.
            if (v > 1000) break;
        }
        return v;
    }();
    if (intermediates.empty()) {
        switch (final) {
            case 'n': return true;          // status and cursor reports
            case 'c': return mark != '?';   // device attributes (?c is a cursor shape on linux)
            case 'x': return !privateMark;  // terminal parameters
            case 'q': return mark == '>';   // version
            case 'u': return mark == '?';   // keyboard flags
            case 'm': return mark == '?';   // modifier key options
            // Only the first parameter decides: 18 asks for a report, while 8;24;80 gives 8 and
            // does not.
            case 't': return !privateMark && (first == 11 || (first >= 13 && first <= 21));  // window reports
            default: return false;
        }
    }
    if (intermediates == "$") return In(final, "puw");  // modes, presentation and tab reports
    if (intermediates == "*") return final == 'y';      // checksum
    return false;
}

}  // namespace

bool AsksForAnswer(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\x05') return true;  // answerback
        if (c != '\x1b' || i + 1 >= bytes.size()) continue;
        const char next = bytes[i + 1];
        if (next == 'Z') return true;                 // identify
        if (next == 'P' || next == ']') return true;  // device control and OSC strings: settings, colours, titles
        if (next != '[') continue;
        std::size_t end = i + 2;
        while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
        if (end >= bytes.size()) return false;
        if (CsiAsks(bytes.substr(i + 2, end - i - 2), bytes[end])) return true;
        // Resumes after the final byte, so parameters are not scanned again as text.
        i = end;
    }
    return false;
}

}  // namespace pc_ansi
