#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "form/form.h"
#include "form/resources.h"
#include "form/typing.h"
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
constexpr std::uint16_t kKeyTab = PcKeyCodeOf(PcKey::kTab);
constexpr std::uint16_t kKeyShiftTab = PcKeyCodeOf(PcKey::kShiftTab);

constexpr char kQuitPrompt[] = " !!! ARE YOU SURE YOU WANT TO QUIT WITHOUT SAVE !!!   [y/N] ?";
static_assert(sizeof(kQuitPrompt) - 1 == 61);
// Said while the applicant can still mend it, on one line of the screen.
constexpr char kNoAliasMessage[] = "ERROR : Cannot save! You MUST fill in an alias in order save the file";
static_assert(sizeof(kNoAliasMessage) - 1 <= 80);
constexpr char kCreateErrorMessage[] = "ERROR : Cannot create file for output";

constexpr char kNotTakenHint[] = " To answer this question, press Enter first; S alone saves and leaves ";
constexpr char kWriteErrorMessage[] = "ERROR : Cannot save";
constexpr int kLegendRow = 22;
constexpr int kMessageRow = 23;

// The legend while an answer is open: its keys and what they do, on the
// form's blue as the form's own legend.
struct LegendEntry {
    std::string_view key;
    std::string_view does;
};
constexpr LegendEntry kEditingLegend[] = {
    {"Enter", "keeps"}, {"Esc", "old answer"}, {"Ins", "insert/overwrite"}, {"Left Right Home End", "move"}};
constexpr std::uint8_t kLegendKeyAttribute = 0x1E;
constexpr std::uint8_t kLegendTextAttribute = 0x17;
constexpr std::uint8_t kLegendBlankAttribute = 0x1F;
constexpr std::uint8_t kMessageAttribute = 0x0C;

// A refusal line may be longer than the quit prompt: while it stands, the
// prompt would leave its end showing.
bool refusalShown = false;
// A hint written on row 23 of the screen, standing until a key is acted on.
bool hintShown = false;
// When the last printable key came that the form did not take.
std::optional<std::uint64_t> lastUntakenMs;
// A key read while an S waited to see whether typing follows, to be acted on next.
std::optional<std::uint16_t> pendingKey;
// A line to keep on row 23 while the answer opened next is edited.
std::string standingLine;

// Puts code page bytes straight into a row of the screen's cells, so that a
// hint can come and go while the field editor holds the writer.
void PutOnScreen(int row, std::string_view bytes, std::uint8_t attribute) {
    if (KQ_Screen.cells == nullptr) return;
    std::uint8_t* cell = KQ_Screen.cells + row * KQ_COLUMNS * 2;
    for (std::size_t i = 0; i < bytes.size() && i < static_cast<std::size_t>(KQ_COLUMNS); ++i) {
        cell[i * 2] = static_cast<std::uint8_t>(bytes[i]);
        cell[i * 2 + 1] = attribute;
    }
}

void ClearHint() {
    if (!hintShown) return;
    hintShown = false;
    if (KQ_Screen.cells == nullptr || cleanPage.cells == nullptr) return;
    const auto offset = static_cast<std::size_t>(kMessageRow * KQ_COLUMNS * 2);
    std::memcpy(KQ_Screen.cells + offset, cleanPage.cells + offset, KQ_COLUMNS * 2);
}

void ShowHint(std::string_view text) {
    const bool wasShown = hintShown;
    hintShown = true;
    if (wasShown || refusalShown) {
        // A longer line before it must not leave its end showing.
        if (KQ_Screen.cells != nullptr && cleanPage.cells != nullptr) {
            const auto offset = static_cast<std::size_t>(kMessageRow * KQ_COLUMNS * 2);
            std::memcpy(KQ_Screen.cells + offset, cleanPage.cells + offset, KQ_COLUMNS * 2);
        }
    }
    PutOnScreen(kMessageRow, text, kMessageAttribute);
}

// What the open answer refused, said once more when it closes.
std::string refusedInAnswer;
// A line for row 23 once the form is drawn again.
std::string lineAfterRedraw;
// The line on row 23 says the field is full: it goes with the next key taken.
bool fullShown = false;

void HintRefusedCharacter(std::uint8_t character) {
    if (currentField < 1 || currentField > FIELD_COUNT) return;
    fullShown = false;
    if (refusedInAnswer.find(static_cast<char>(character)) == std::string::npos) refusedInAnswer += static_cast<char>(character);
    ShowHint(FieldHint(FIELD_TABLE[static_cast<std::size_t>(currentField - 1)], character));
}

std::string LabelOf(const FieldDef& field) {
    std::string_view label = field.label;
    if (label.ends_with(':')) label.remove_suffix(1);
    return std::string(label);
}

void HintFieldFull(std::int16_t maxLength, int kept, int came) {
    if (currentField < 1 || currentField > FIELD_COUNT) return;
    const std::string label = LabelOf(FIELD_TABLE[static_cast<std::size_t>(currentField - 1)]);
    const std::string holds = std::to_string(maxLength) + (maxLength == 1 ? " character" : " characters");
    if (came > 1) {
        std::string line = " Kept " + std::to_string(kept) + " of the " + std::to_string(came) +
                           " characters pasted: " + label + " holds " + holds;
        if (line.size() > static_cast<std::size_t>(KQ_COLUMNS)) {
            line = " Kept " + std::to_string(kept) + " of " + std::to_string(came) + " pasted: " + label + " holds " +
                   std::to_string(maxLength);
        }
        ShowHint(line);
    } else {
        ShowHint(" " + label + " is full: it holds " + holds);
    }
    fullShown = true;
}

void EditedAnswer() {
    if (fullShown) {
        fullShown = false;
        ClearHint();
    }
    UpdateDraft(false);
}

void HintKeyIgnored(std::uint16_t key) {
    if (key != kKeyUp && key != kKeyDown) return;
    fullShown = false;
    ShowHint(" Enter keeps the answer; then Up and Down move");
}

// Writes a line on row 23 of the screen itself, never on workPage, so the
// next redraw takes it away.
constexpr char kNothingSaved[] = "Nothing was saved: you left without saving.";

// Where the hidden cursor stands: on a terminal that cannot hide it, it
// shows there, on the question the arrows moved to.
void RestCursorOnCurrentQuestion() {
    if (currentField < 1 || currentField > FIELD_COUNT) return;
    const auto& field = FIELD_TABLE[static_cast<std::size_t>(currentField - 1)];
    PcSetCursorPos(static_cast<std::uint8_t>(field.labelColumn), static_cast<std::uint8_t>(field.labelRow));
}

void SayOnScreen(const char* text) {
    KQ_GotoXY(0, 23);
    KQ_SetColor(12, 0);
    KQ_OutputToScreen();
    KQ_Print(text);
    KQ_OutputToPage(&workPage);
}

void QuitPrompt() {
    if (refusalShown || hintShown) RedrawForm();
    SayOnScreen(kQuitPrompt);
    const auto key = ReadKey();
    if (key == 'y' || key == 'Y') {
        saveOnExit = 0;
        formRunning = 0;
        RemoveDraft();  // given up on purpose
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

// Two aliases alike in their first eight characters make one file name: the
// one saved first is replaced only when the applicant says so.
bool ReplaceAgreed(const std::string& otherAlias) {
    const std::string name = FormFileNameOnScreen();
    const std::string head = name + " holds the form of ";
    const std::string tail = ". Replace it? [y/N]";
    std::string alias = otherAlias;
    const auto room = static_cast<std::size_t>(KQ_COLUMNS) - std::min<std::size_t>(KQ_COLUMNS, head.size() + tail.size());
    if (alias.size() > room) alias = alias.substr(0, room >= 3 ? room - 3 : 0) + "...";
    if (refusalShown || hintShown || redrawNeeded) RedrawForm();
    std::string line = head + alias + tail;
    line.resize(static_cast<std::size_t>(KQ_COLUMNS), ' ');
    AskOnScreen(line);
    std::uint16_t key = 0;
    if (pendingKey) {
        key = *pendingKey;  // typed after the S, before the question showed
        pendingKey.reset();
    } else {
        key = ReadKey();
    }
    redrawNeeded = 1;
    return key == 'y' || key == 'Y';
}

void SaveAndLeave() {
    if (!AliasGiven()) {
        RefuseSave(kNoAliasMessage);
        // Ready to fill in: the alias is open, the reason still showing. A
        // key that came during the wait goes first, on the form.
        if (!pendingKey) {
            standingLine = kNoAliasMessage;
            EditCurrentField();
        }
        return;
    }
    if (const auto other = OtherAliasInFormFile(); other && !ReplaceAgreed(*other)) {
        // Back to the alias, to make it another applicant's name.
        currentField = 1;
        RedrawForm();
        KQ_SetColor(7, 0);
        EditCurrentField();
        return;
    }
    if (const int error = PrepareSave(); error != 0) {
        RefuseSave(std::string(kCreateErrorMessage) + ": ./" + FormFileNameOnScreen() + ": " + std::strerror(error));
        return;
    }
    // Every byte on the disk before the form goes: a full disk keeps the
    // applicant here, answers and earlier form as they were.
    if (const int error = WriteSaveAhead(); error != 0) {
        RefuseSave(std::string(kWriteErrorMessage) + " ./" + FormFileNameOnScreen() + ": " + std::strerror(error));
        return;
    }
    formRunning = 0;
}

void UntakenKey() {
    lastUntakenMs = PcClockMs();
    if (redrawNeeded) RedrawForm();  // the hint over the form as it is, not under a redraw to come
    ShowHint(kNotTakenHint);
}

// S pressed: saves only when it stands on its own, not inside typing.
void SaveKey() {
    const std::uint64_t pressedMs = PcClockMs();
    if (FormSaveKeyIsTyping(lastUntakenMs, pressedMs, std::nullopt)) {
        UntakenKey();
        return;
    }
    std::optional<FormKeyAt> next;
    // Keys that have run out are no key: the wait ends at once.
    while (!PcKeysEnded() && PcClockMs() - pressedMs < FORM_TYPING_FOLLOW_MS) {
        const bool available = PcKeyAvailable();
        if (PcTakeUntypableKey()) {
            // A character the code page lacks is typing too; the hint below tells of both.
            next = FormKeyAt{'?', PcClockMs()};
            break;
        }
        if (available) {
            const std::uint64_t at = PcClockMs();
            pendingKey = ReadKey();
            next = FormKeyAt{*pendingKey, at};
            break;
        }
        PcDelay(5);
    }
    if (FormSaveKeyIsTyping(lastUntakenMs, pressedMs, next)) {
        UntakenKey();
        return;
    }
    SaveAndLeave();
}

}  // namespace

void StartForm() {
    refusalShown = false;
    hintShown = false;
    lastUntakenMs.reset();
    pendingKey.reset();
    standingLine.clear();
    refusedInAnswer.clear();
    lineAfterRedraw.clear();
    fullShown = false;
    // A refusal stands until the answer closes: no key taken clears it.
    KQ_SetEditNotices({HintRefusedCharacter, nullptr, EditedAnswer, HintFieldFull, HintKeyIgnored});
    KQ_SetEditTabsEnd(true);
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
    StartDraft();
}

void AskOnScreen(const std::string& line) {
    std::string row = line.substr(0, static_cast<std::size_t>(KQ_COLUMNS));
    SayOnScreen(row.c_str());
}

std::uint16_t ReadKey() {
    const std::uint8_t key = PcReadKey();
    if (key != 0) return key;
    return static_cast<std::uint16_t>(PcReadKey() * 256);
}

void HandleKey() {
    std::uint16_t key = 0;
    if (pendingKey) {
        key = *pendingKey;
        pendingKey.reset();
    } else {
        const bool available = PcKeyAvailable();
        // A character the code page lacks, typed before the key waiting, if any.
        if (PcTakeUntypableKey()) {
            UntakenKey();
            return;
        }
        if (!available) return;
        key = ReadKey();
    }
    switch (key) {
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
        case kKeyTab:
            currentField = static_cast<std::int16_t>(currentField >= FIELD_COUNT ? 1 : currentField + 1);
            redrawNeeded = 1;
            break;
        case kKeyShiftTab:
            currentField = static_cast<std::int16_t>(currentField <= 1 ? FIELD_COUNT : currentField - 1);
            redrawNeeded = 1;
            break;
        case 's':
        case 'S':
            SaveKey();
            break;
        default:
            if (FormKeyIsPrintable(key)) UntakenKey();
            break;
    }
    // A key that came while an S waited is acted on at once, as it came.
    if (pendingKey && formRunning) {
        if (redrawNeeded) RedrawForm();
        HandleKey();
    }
}

void ShowEditingLegend() {
    KQ_CopyPage(&cleanPage, &workPage);
    DrawFields();
    std::uint8_t* row = workPage.cells + kLegendRow * KQ_COLUMNS * 2;
    int column = 1;
    const auto put = [&](std::string_view text, std::uint8_t attribute) {
        for (const char c : text) {
            if (column >= KQ_COLUMNS - 1) return;  // the frame's edge stays
            row[column * 2] = static_cast<std::uint8_t>(c);
            row[column * 2 + 1] = attribute;
            ++column;
        }
    };
    put(" ", kLegendBlankAttribute);
    for (const auto& entry : kEditingLegend) {
        put(entry.key, kLegendKeyAttribute);
        put(" ", kLegendBlankAttribute);
        put(entry.does, kLegendTextAttribute);
        put("  ", kLegendBlankAttribute);
    }
    while (column < KQ_COLUMNS - 1) put(" ", kLegendBlankAttribute);
    KQ_ShowPage(&workPage);
    refusalShown = false;
    hintShown = false;
    if (!standingLine.empty()) {
        PutOnScreen(kMessageRow, standingLine, kMessageAttribute);
        refusalShown = true;
        standingLine.clear();
    }
}

void RedrawForm() {
    KQ_CopyPage(&cleanPage, &workPage);
    DrawFields();
    KQ_ShowPage(&workPage);
    redrawNeeded = 0;
    refusalShown = false;
    hintShown = false;
    fullShown = false;
    RestCursorOnCurrentQuestion();
    if (!lineAfterRedraw.empty()) {
        ShowHint(lineAfterRedraw);
        lineAfterRedraw.clear();
    }
}

void BeginAnswer() {
    refusedInAnswer.clear();
    fullShown = false;
}

void EndAnswer(const FieldDef& field, std::uint16_t endKey) {
    const bool kept = endKey != PC_KEY_ESCAPE;
    if (kept && !refusedInAnswer.empty()) {
        // A fast typist sees the answer without the letters, and now why.
        std::string which;
        std::size_t known = 0;
        for (const char c : refusedInAnswer) {
            if (static_cast<std::uint8_t>(c) == KQ_UNTYPABLE_CHARACTER) continue;
            if (!which.empty()) which += ' ';
            which += c;
            ++known;
        }
        if (known == 0) {
            which = "A character";
        } else if (known < refusedInAnswer.size()) {
            which += " and another";
        }
        const bool several = known > 1 || (known == 1 && refusedInAnswer.size() > 1);
        std::string line = " " + which + (several ? " were" : " was") + " not taken:" +
                           FieldHint(field, static_cast<std::uint8_t>(refusedInAnswer[0]));
        if (line.size() > static_cast<std::size_t>(KQ_COLUMNS)) line.resize(static_cast<std::size_t>(KQ_COLUMNS));
        lineAfterRedraw = line;
    }
    refusedInAnswer.clear();
    if (endKey == PcKeyCodeOf(PcKey::kTab)) {
        currentField = static_cast<std::int16_t>(currentField >= FIELD_COUNT ? 1 : currentField + 1);
    } else if (endKey == PcKeyCodeOf(PcKey::kShiftTab)) {
        currentField = static_cast<std::int16_t>(currentField <= 1 ? FIELD_COUNT : currentField - 1);
    }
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
    if (saveOnExit) {
        SaveForm();
        RemoveDraft();
    } else {
        std::puts(kNothingSaved);
    }
    EndDraft();
}

int RunForm() {
    StartForm();
    OfferKeptForms();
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
    hintShown = false;
    lastUntakenMs.reset();
    pendingKey.reset();
    standingLine.clear();
    refusedInAnswer.clear();
    lineAfterRedraw.clear();
    fullShown = false;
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
    EndDraft();
    SetKeepDraft(false);
}
