// What a terminal can do for the screen writer, as plain data: the caller
// fills it from terminfo (and the locale), so that the writer itself needs no
// terminal library and can be checked on tables.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace pc_ansi {

inline constexpr int kDirectColour = 1 << 24;

struct ScreenCaps {
    // colors: 0 (none), 8, 16, 256 or kDirectColour (any count of 2^24).
    int colours = 0;
    bool backColourErase = false;  // bce: erasing fills with the current background
    bool autoMargins = true;       // am: a glyph in the last column wraps
    bool newlineGlitch = false;    // xenl: ... only when the next one comes

    // Glyphs: UTF-8, or the locale's own encoding through `encode`
    // (nothing for a character the locale lacks; empty for plain ASCII).
    bool utf8 = true;
    std::function<std::optional<std::string>(char32_t)> encode;
    // Cells a glyph takes on a UTF-8 terminal (wcwidth); empty: one each.
    std::function<int(char32_t)> cellWidth;

    // Terminfo strings, parameterised as terminfo writes them; empty where
    // the terminal lacks one. An empty cursorAddress means plain ANSI CUP.
    std::string cursorAddress;                                      // cup
    std::string carriageReturn = "\r";                              // cr
    std::string cursorRight, cursorLeft, cursorUp, cursorDown;      // cuf cub cuu cud
    std::string cursorRight1, cursorLeft1, cursorUp1, cursorDown1;  // cuf1 cub1 cuu1 cud1
    std::string columnAddress, rowAddress;                          // hpa vpa
    std::string clearScreen;                                        // clear
    std::string eraseCharacters;                                    // ech
    std::string repeatCharacter;                                    // rep
    std::string insertCharacter, insertCharacter1;                  // ich ich1
    std::string enterInsert, exitInsert;                            // smir rmir

    std::string setForeground, setBackground;     // setaf setab
    std::string exitAttributes;                   // sgr0
    std::string bold, blink, reverse, underline;  // bold blink rev smul

    std::string hideCursor, showCursor, veryVisibleCursor;  // civis cnorm cvvis
    std::string setCursorStyle, resetCursorStyle;           // Ss Se (DECSCUSR)

    std::string enterAcs, exitAcs, acsChars;  // smacs rmacs acsc

    // "xterm-256color" as its terminfo entry has it, in a UTF-8 locale.
    static ScreenCaps Xterm256Color();
};

// The same terminal drawn in UTF-8, once its keys showed that it is UTF-8
// whatever the locale says. The locale knows no widths then: one cell each,
// as the code pages' glyphs are.
ScreenCaps WithUtf8Glyphs(ScreenCaps caps);

// True when the bytes hold a request that the terminal answers (a status or
// cursor report, device attributes, a mode, setting or title query, an
// answerback): such a string is never sent.
bool AsksForAnswer(std::string_view bytes);

}  // namespace pc_ansi
