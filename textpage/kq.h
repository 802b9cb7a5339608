// The text page library: virtual 80x25 text pages shown with one copy, a
// colour text writer, a field line editor, a date entry field and framed
// boxes. Procedural, over the library's own global state.
//
// For a program ported from DOS:
// - Columns and rows count from 0: KQ_GotoXY(0, 0) is the top left cell.
// - Text is code-page bytes (437 or 850, as the PC runs), never UTF-8: from a
//   UTF-8 source file KQ_Print("Café") shows "Caf├®". Write "Caf\x82" and
//   turn answers into UTF-8 with PcToUtf8 (platform/codepage.h).
// - KQ_EditField's text buffer needs maxLength + 1 bytes; it edits on the
//   screen whatever page the writer's target was, and leaves the target the
//   screen.
// - Under tests, PcHeadlessStart (platform/pc_headless.h) runs all of it with
//   no terminal: keys from a script, the text memory readable, time virtual;
//   KQ_ResetState between tests.
#pragma once

#include <array>
#include <cstdint>

inline constexpr std::int16_t KQ_PAGE_MAGIC = 35;
inline constexpr std::uint16_t KQ_PAGE_SIZE = 4000;  // 25 rows of 80 cells: character, attribute
inline constexpr int KQ_COLUMNS = 80;
inline constexpr int KQ_ROWS = 25;

// One virtual text screen. The caller owns the record; the library owns the
// cells from KQ_AllocPage to KQ_FreePage.
struct TextPage {
    std::int16_t mark = 0;  // KQ_PAGE_MAGIC while the page has its memory
    std::uint8_t* cells = nullptr;
};

// Pages and the screen.
extern TextPage KQ_Screen;
extern std::uint8_t* KQ_VideoBase;  // the adapter's text memory; null until found
extern std::array<std::uint8_t, KQ_PAGE_SIZE> KQ_SavedScreen;
extern std::uint8_t* KQ_Output;     // where the writer writes

// The library's state as at program start (pages and writer), for tests.
void KQ_ResetState();
// The writer's alone: at 0, 0, colours 0 on 0, the cursor not following.
void KQ_ResetWriter();

// Finds the adapter's text memory from the equipment word, saves the screen
// as it was (the "DOS screen") and makes the screen the writer's target.
void KQ_InitScreen();
// Clears the screen, puts the saved one back, the cursor on the last row,
// and gives the terminal back to the user.
void KQ_RestoreScreen();
// Gives a page its 4000 bytes (cleared), unless it has them already; out of
// memory ends the program with a message.
void KQ_AllocPage(TextPage* page);
// Gives the page's memory back; the page may be allocated again.
void KQ_FreePage(TextPage* page);
// Blanks every cell, light grey on black.
void KQ_ClearPage(TextPage* page);
// One page's 4000 bytes onto another.
void KQ_CopyPage(const TextPage* source, TextPage* destination);
// Copies the page to the screen at once: compose off screen, then show.
void KQ_ShowPage(TextPage* page);
// Makes the page, or the screen, where KQ_Print and KQ_Box write.
void KQ_OutputToPage(TextPage* page);
void KQ_OutputToScreen();
// A page used before KQ_AllocPage (or after KQ_FreePage) ends the program
// here, with the screen restored and a message.
[[noreturn]] void KQ_AbortBadPage();

// The writer.
extern std::int16_t KQ_Column;
extern std::int16_t KQ_Row;
extern std::int16_t KQ_Foreground;
extern std::int16_t KQ_Background;
extern std::uint8_t KQ_CursorFollow;
extern const std::uint16_t KQ_InsertCursorShape;     // 0D0Eh: an underline
extern const std::uint16_t KQ_OverwriteCursorShape;  // 0009h: a block

// Writes code-page bytes at the writer's position in its colours; '\n' goes
// to the next row. Past the last column the next row, past the last row the
// first (no scrolling); a position off the page writes nothing.
void KQ_Print(const char* text);
// Moves the writer (and, while the cursor follows, the cursor).
void KQ_GotoXY(std::int16_t column, std::int16_t row);
// The first column of the next row (after the last row, the first).
void KQ_NewLine();
// Colours 0 to 15; a foreground of 16 to 31 is that colour less 16 on a
// background 8 brighter (or blinking, as the adapter shows bit 7).
void KQ_SetColor(std::int16_t foreground, std::int16_t background);
// While on, the cursor moves with the writer.
void KQ_CursorFollowOn();
void KQ_CursorFollowOff();
// The BIOS cursor shape: start line in the high byte, end line in the low.
void KQ_SetCursorShape(std::uint16_t shape);
std::uint16_t KQ_GetCursorShape();

// The field line editor: edits text in place on the screen at the writer
// position; Enter accepts, Escape restores the text as it was. text holds
// maxLength + 1 bytes; allowed lists the code-page bytes the field takes (a
// null or empty one takes none). The writer's target is the screen after.
void KQ_EditField(std::int16_t maxLength, const char* allowed, char* text);
// Waits for a key; its byte (for an extended key 0) in the high byte.
std::uint16_t KQ_ReadScanKey();
// Told about the field editor's keys so that the caller can explain them: a
// typed character the field does not take, and the first key taken after
// one. Either may be null; both are null at program start. A character
// typed that the code page has no byte for is refused as
// KQ_UNTYPABLE_CHARACTER, a byte no field is ever refused otherwise.
inline constexpr std::uint8_t KQ_UNTYPABLE_CHARACTER = 0;
struct KQ_EditNotices {
    void (*refused)(std::uint8_t character) = nullptr;
    void (*takenAfterRefusal)() = nullptr;
    // After every key taken, once the text holds what it did: so that what
    // is typed can be kept before the answer closes.
    void (*edited)() = nullptr;
    // A character the field takes came when the text held maxLength
    // characters already, and was dropped. Of the characters that came at
    // once with it (a paste: came > 1), kept went in.
    void (*full)(std::int16_t maxLength, int kept, int came) = nullptr;
    // An extended key the editor does not act on (Up, Down, ...), as a key
    // code: scan code times 256.
    void (*ignored)(std::uint16_t key) = nullptr;
};
void KQ_SetEditNotices(KQ_EditNotices notices);
// With tabs on, Tab and Shift-Tab also end the edit, keeping the text as
// Enter does, for a caller that moves on with them; off at program start.
void KQ_SetEditTabsEnd(bool tabs);
// The key that ended the last KQ_EditField: Enter (13), Escape (27), Tab (9)
// or Shift-Tab (0F00h); 0 before any.
std::uint16_t KQ_EditEndKey();

// The date entry field: six digits into the mask "  /  /  " at the writer's
// position, Backspace taking one back and Enter accepted only once all six
// are there; result (9 bytes: "dd/mm/yy" and its zero) is returned.
char* KQ_EditDate(char* result);
// Sounds the speaker at frequency hertz, waiting the while.
void KQ_Beep(std::uint16_t frequency, std::uint16_t milliseconds);

// Framed boxes, in code page 437's double-line characters.
extern const std::array<std::uint8_t, 9> KQ_FrameChars;
// A double frame of width x height cells with its top left at column, row,
// the inside blanked in the writer's colours; a title (may be null) in the
// top edge, cut to width - 8 characters.
void KQ_Box(std::int16_t column, std::int16_t row, std::int16_t width, std::int16_t height, const char* title);
