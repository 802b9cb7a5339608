#include <array>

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

void EditCurrentField() {
    if (currentField >= 1 && currentField <= FIELD_COUNT) {
        const auto& field = FIELD_TABLE[static_cast<std::size_t>(currentField - 1)];
        KQ_GotoXY(field.valueColumn, field.valueRow);
        KQ_EditField(field.maxLength, field.allowed, FieldValue(currentField));
    }
    KQ_OutputToPage(&workPage);
    redrawNeeded = 1;
}
