// The text page library: virtual 80x25 text pages shown with one copy, a
// colour text writer, a field line editor, a date entry field and framed
// boxes. Procedural, over the library's own global state.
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
void KQ_ResetWriter();

void KQ_InitScreen();
void KQ_RestoreScreen();
void KQ_AllocPage(TextPage* page);
void KQ_FreePage(TextPage* page);
void KQ_ClearPage(TextPage* page);
void KQ_CopyPage(const TextPage* source, TextPage* destination);
void KQ_ShowPage(TextPage* page);
void KQ_OutputToPage(TextPage* page);
void KQ_OutputToScreen();
[[noreturn]] void KQ_AbortBadPage();

// The writer.
extern std::int16_t KQ_Column;
extern std::int16_t KQ_Row;
extern std::int16_t KQ_Foreground;
extern std::int16_t KQ_Background;
extern std::uint8_t KQ_CursorFollow;
extern const std::uint16_t KQ_InsertCursorShape;     // 0D0Eh: an underline
extern const std::uint16_t KQ_OverwriteCursorShape;  // 0009h: a block

void KQ_Print(const char* text);
void KQ_GotoXY(std::int16_t column, std::int16_t row);
void KQ_NewLine();
void KQ_SetColor(std::int16_t foreground, std::int16_t background);
void KQ_CursorFollowOn();
void KQ_CursorFollowOff();
void KQ_SetCursorShape(std::uint16_t shape);
std::uint16_t KQ_GetCursorShape();

// The field line editor: edits text in place on the screen at the writer
// position; Enter accepts, Escape restores the text as it was.
void KQ_EditField(std::int16_t maxLength, const char* allowed, char* text);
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

// The date entry field: six digits into the mask "  /  /  ".
char* KQ_EditDate(char* result);
void KQ_Beep(std::uint16_t frequency, std::uint16_t milliseconds);

// Framed boxes, in code page 437's double-line characters.
extern const std::array<std::uint8_t, 9> KQ_FrameChars;
void KQ_Box(std::int16_t column, std::int16_t row, std::int16_t width, std::int16_t height, const char* title);
