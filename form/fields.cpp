/*
 * Holds the answers being typed, draws the questions, words the hint for a refused character and
 * runs the editor on one answer. The answers sit in one block cut up by RECORD_SLOTS, and drawing,
 * the editor and the draft reach them through FieldValue, so they see the same bytes.
 * EditCurrentField edits in place, then updates the draft, then sets redrawNeeded.
 */
#include <array>
#include <string>
#include <string_view>

#include "form/form.h"

std::int16_t currentField = 1;
std::int16_t redrawNeeded = 1;
TextPage workPage;
TextPage cleanPage;

namespace {

// One buffer per field, each its maximum length + 1 bytes, laid out like the
// answer record's slots. Zero at start: every answer starts empty.
std::array<char, ANSWER_RECORD_SIZE> fieldValues{};

constexpr int kNotDrawnInOrder = 13;  // drawn last; nothing overlaps, so the order shows nowhere

void DrawField(int number) {
    const auto& field = FIELD_TABLE[static_cast<std::size_t>(number - 1)];
    KQ_GotoXY(field.labelColumn, field.labelRow);
    KQ_SetColor(15, number == currentField ? 4 : 5);
    KQ_Print(field.label);
    KQ_GotoXY(field.valueColumn, field.valueRow);
    KQ_SetColor(7, 0);
    KQ_Print(FieldValue(number));
}

}  // namespace

// Fields count from 1, the slot table from 0: field 1 is slot 0. The pointer leads to the live
// answer, so writing through it changes the form; a number outside 1 to 16 gives null, which
// DrawField does not test for.
char* FieldValue(int number) {
    if (number < 1 || number > FIELD_COUNT) return nullptr;
    return fieldValues.data() + RECORD_SLOTS[static_cast<std::size_t>(number - 1)].offset;
}

void DrawFields() {
    for (int number = 1; number <= FIELD_COUNT; ++number) {
        if (number != kNotDrawnInOrder) DrawField(number);
    }
    DrawField(kNotDrawnInOrder);
}

// The wording follows from the field's set, in three cases: digits alone, digits and signs, or a
// set with letters. The phone set gives " Your Voice Number takes digits and / * - + . only".
std::string FieldHint(const FieldDef& field, std::uint8_t refused) {
    std::string_view label = field.label;
    if (label.ends_with(':')) label.remove_suffix(1);
    std::string hint = " " + std::string(label);
    const auto isDigit = [](std::uint8_t byte) { return byte >= '0' && byte <= '9'; };
    bool digitsOnly = true;
    bool letters = false;
    for (const char* p = field.allowed; *p != '\0'; ++p) {
        const auto byte = static_cast<std::uint8_t>(*p);
        digitsOnly = digitsOnly && isDigit(byte);
        letters = letters || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
    }
    if (digitsOnly) return hint + " takes digits only";
    if (!letters) {
        hint += " takes digits and";
        for (const char* p = field.allowed; *p != '\0'; ++p) {
            if (!isDigit(static_cast<std::uint8_t>(*p))) (hint += ' ') += *p;
        }
        return hint + " only";
    }
    if (refused != KQ_UNTYPABLE_CHARACTER && refused < 0x80) {
        hint += " takes none of";
        for (int byte = 0x21; byte < 0x7F; ++byte) {
            if (!FieldAllows(field, static_cast<std::uint8_t>(byte))) (hint += ' ') += static_cast<char>(byte);
        }
    } else {
        // The code page's letters and signs it takes, in the code page's order.
        hint += " takes, beyond plain letters, only ";
        for (int byte = 0x80; byte <= 0xFF; ++byte) {
            if (FieldAllows(field, static_cast<std::uint8_t>(byte))) hint += static_cast<char>(byte);
        }
    }
    if (hint.size() > static_cast<std::size_t>(KQ_COLUMNS)) hint.resize(static_cast<std::size_t>(KQ_COLUMNS));
    return hint;
}

void EditCurrentField() {
    if (currentField >= 1 && currentField <= FIELD_COUNT) {
        const auto& field = FIELD_TABLE[static_cast<std::size_t>(currentField - 1)];
        ShowEditingLegend();
        BeginAnswer();
        KQ_GotoXY(field.valueColumn, field.valueRow);
        KQ_EditField(field.maxLength, field.allowed, FieldValue(currentField));
        UpdateDraft(true);  // the answer closed: on the disk, whatever ends the run
        // The reference still names the answered question, even if EndAnswer moves currentField
        // on.
        EndAnswer(field, KQ_EditEndKey());
    }
    // Done even when currentField is out of range and nothing was edited.
    KQ_OutputToPage(&workPage);
    redrawNeeded = 1;
}
