#include <cstdio>
#include <cstring>
#include <string>

#include "form/form.h"
#include "form/resources.h"
#include "platform/keys.h"
#include "platform/pc.h"

std::int16_t formRunning = 1;
std::int16_t saveOnExit = 1;
std::uint16_t savedCursorShape = 0;

namespace {

constexpr std::uint16_t kKeyEscape = PC_KEY_ESCAPE;
constexpr std::uint16_t kKeyEnter = PC_KEY_ENTER;
constexpr std::uint16_t kKeyUp = PC_KEY_UP;
constexpr std::uint16_t kKeyDown = PC_KEY_DOWN;

constexpr char kQuitPrompt[] = " !!! ARE YOU SURE YOU WANT TO QUIT WITHOUT SAVE !!!   [y/N] ?";
static_assert(sizeof(kQuitPrompt) - 1 == 61);
// Said while the applicant can still mend it, on one line of the screen.
constexpr char kNoAliasMessage[] = "ERROR : Cannot save! You MUST fill in an alias in order save the file";
static_assert(sizeof(kNoAliasMessage) - 1 <= 80);
constexpr char kCreateErrorMessage[] = "ERROR : Cannot create file for output";

// A refusal line may be longer than the quit prompt: while it stands, the
// prompt would leave its end showing.
bool refusalShown = false;

// Writes a line on row 23 of the screen itself, never on workPage, so the
// next redraw takes it away.
void SayOnScreen(const char* text) {
    KQ_GotoXY(0, 23);
    KQ_SetColor(12, 0);
    KQ_OutputToScreen();
    KQ_Print(text);
    KQ_OutputToPage(&workPage);
}

void QuitPrompt() {
    if (refusalShown) RedrawForm();
    SayOnScreen(kQuitPrompt);
    const auto key = ReadKey();
    if (key == 'y' || key == 'Y') {
        saveOnExit = 0;
        formRunning = 0;
        return;
    }
    redrawNeeded = 1;  // the key only declines
}

// S that could not save (no alias, or a form file that cannot be created):
// the form stays, with the alias current, so another alias or a mended
// directory lets the next S save; the reason stands until the next redraw.
void RefuseSave(std::string line) {
    currentField = 1;
    RedrawForm();
    if (line.size() > 80) line.resize(80);  // one row, never wrapped into the next
    SayOnScreen(line.c_str());
    refusalShown = true;
    KQ_SetColor(7, 0);  // the editor takes the writer's colours as the field's
}

void SaveAndLeave() {
    if (!AliasGiven()) {
        RefuseSave(kNoAliasMessage);
        return;
    }
    if (const int error = PrepareSave(); error != 0) {
        RefuseSave(std::string(kCreateErrorMessage) + ": ./" + FormFileNameOnScreen() + ": " + std::strerror(error));
        return;
    }
    formRunning = 0;
}

}  // namespace

void StartForm() {
    refusalShown = false;
    KQ_InitScreen();
    savedCursorShape = KQ_GetCursorShape();
    KQ_SetCursorShape(0);
    KQ_SetColor(7, 0);
    KQ_ClearPage(&KQ_Screen);
    ScrambleBytes(formBackground.data(), static_cast<std::uint16_t>(formBackground.size()), SCRAMBLE_START);
    KQ_AllocPage(&workPage);
    KQ_AllocPage(&cleanPage);
    KQ_OutputToPage(&workPage);
    PcFarCopy(formBackground.data(), workPage.cells, static_cast<std::uint16_t>(formBackground.size()));
    KQ_ShowPage(&workPage);
    KQ_CopyPage(&KQ_Screen, &cleanPage);
}

std::uint16_t ReadKey() {
    const std::uint8_t key = PcReadKey();
    if (key != 0) return key;
    return static_cast<std::uint16_t>(PcReadKey() * 256);
}

void HandleKey() {
    if (!PcKeyAvailable()) return;
    switch (ReadKey()) {
        case kKeyEscape:
            QuitPrompt();
            break;
        case kKeyUp:
            currentField = static_cast<std::int16_t>(currentField <= 1 ? FIELD_COUNT : currentField - 1);
            redrawNeeded = 1;
            break;
        case kKeyDown:
            currentField = static_cast<std::int16_t>(currentField >= FIELD_COUNT ? 1 : currentField + 1);
            redrawNeeded = 1;
            break;
        case kKeyEnter:
            EditCurrentField();
            break;
        case 's':
        case 'S':
            SaveAndLeave();
            break;
        default:
            break;
    }
}

void RedrawForm() {
    KQ_CopyPage(&cleanPage, &workPage);
    DrawFields();
    KQ_ShowPage(&workPage);
    redrawNeeded = 0;
    refusalShown = false;
}

void EndForm() {
    KQ_FreePage(&workPage);
    KQ_FreePage(&cleanPage);
    KQ_RestoreScreen();
    ScrambleBytes(closingMessage.data(), static_cast<std::uint16_t>(closingMessage.size()), SCRAMBLE_START);
    closingMessage.back() = 0;  // the text ends inside its block whatever the data held
    std::fputs("\n", stdout);
    std::puts(reinterpret_cast<const char*>(closingMessage.data()));
    KQ_SetCursorShape(savedCursorShape);
    if (saveOnExit) SaveForm();
}

int RunForm() {
    StartForm();
    while (formRunning) {
        HandleKey();
        if (redrawNeeded) RedrawForm();
    }
    EndForm();
    return saveOnExit ? 0 : 1;  // a failed save has ended the program already
}

void ResetForm() {
    formRunning = 1;
    saveOnExit = 1;
    savedCursorShape = 0;
    refusalShown = false;
    currentField = 1;
    redrawNeeded = 1;
    workPage = TextPage{};
    cleanPage = TextPage{};
    for (int number = 1; number <= FIELD_COUNT; ++number) {
        std::memset(FieldValue(number), 0, static_cast<std::size_t>(FIELD_TABLE[number - 1].maxLength + 1));
    }
    answerRecord.fill(0);
    formFileName.fill(0);
    saveScratch.fill(0);
    formBackground = FORM_BACKGROUND_STORED;
    closingMessage = CLOSING_MESSAGE_STORED;
    SetFormFileWriter(nullptr);
    CancelSave();
}
