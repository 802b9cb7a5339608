/*
 * Tests the form's fields by feeding keys to the headless PC and reading back both the stored
 * values and the text screen. Edits go through the key handler, which marks the form for
 * redrawing; a redraw must follow before the screen shows the result. Other tests set values
 * directly to check drawing, and the last group checks the hint text for refused characters.
 */
#include <string>

#include "form_fixture.h"

namespace {

// Adds a way to edit one field as a user would, on top of the fresh form that the base fixture
// sets up.
class Fields : public FormTest {
protected:
    // Enter on a field, the keys, then the main loop's redraw.
    void EditField(int number, const std::string& keys) {
        currentField = static_cast<std::int16_t>(number);
        // The leading carriage return opens the editor, so keys must end with Enter or Escape to
        // close it again.
        PcHeadlessFeedKeys("\r" + keys);
        HandleKey();
        EXPECT_EQ(redrawNeeded, 1);
        RedrawForm();
    }
};

TEST_F(Fields, EachFieldTakesOnlyItsCharacters) {
    struct Case {
        int field;
        std::string typed;
        std::string kept;
    };
    // Refused characters are skipped without ending the edit, and typing past the field's length
    // is dropped, so 12a345 in field 8 keeps 1234. The string for field 13 is split before the e,
    // because e is a hex digit and would join the \x87 escape.
    const Case cases[] = {
        {3, "4x2", "42"},
        {3, "1 23", "12"},  // two digits at most
        {8, "12a345", "1234"},
        {9, "9-99 9", "999"},
        {12, "+33 (1) 4/2*4-2.0x", "+3314/2*4-2.0"},
        {1, "Mr \"Kip\" [Z]", "Mr Kip Z"},
        {2, "a\\b^c`d{e}f~g", "abcdefg"},
        {13, "Fran\x87" "e \x82\x85\x8A\x97\x9C\xE6\xF5\xF8\xFC\xFD", "Fran\x87" "e \x82\x85\x8A\x97\x9C\xE6\xF5\xF8\xFC\xFD"},
        {16, "?./+|@#%*_&'()!-=;:,<>$", "?./+|@#%*_&'()!-=;:,<>$"},
        {14, std::string("\x01\x7F\x80\xFF", 4), ""},
    };
    StartForm();
    RedrawForm();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        // Starting from an empty value keeps the result to what was typed.
        SetValue(c.field, "");
        EditField(c.field, c.typed + "\r");
        EXPECT_EQ(std::string(FieldValue(c.field)), c.kept);
        const auto& def = FIELD_TABLE[c.field - 1];
        EXPECT_EQ(ScreenText(def.valueColumn, def.valueRow, static_cast<int>(c.kept.size())), c.kept);
    }
}

TEST_F(Fields, EscapeInTheEditorKeepsTheOldValueAndStillRedraws) {
    StartForm();
    SetValue(2, "Diego");
    RedrawForm();
    EditField(2, "Bernardo\x1B");
    EXPECT_STREQ(FieldValue(2), "Diego");
    // The sixth cell holds the 0xFA filler, so nothing of the longer abandoned text remains.
    EXPECT_EQ(ScreenText(18, 9, 6), std::string("Diego") + '\xFA');
}

TEST_F(Fields, FullValuesAreDrawnWholeAndTouchNothingElse) {
    StartForm();
    for (int number = 1; number <= FIELD_COUNT; ++number) {
        const auto& def = FIELD_TABLE[number - 1];
        // Each field is filled to its full length with a character its set allows, so a value that
        // is cut or overruns its area shows.
        SetValue(number, std::string(static_cast<std::size_t>(def.maxLength), def.allowed == digitCharSet ? '9' : def.allowed == phoneCharSet ? '+' : 'W'));
    }
    currentField = 7;
    RedrawForm();
    const auto background = PlainFormBackground();
    // One flag for each cell of 25 rows of 80; labels and value areas are marked as they are
    // checked.
    std::array<bool, 2000> written{};
    for (int number = 1; number <= FIELD_COUNT; ++number) {
        const auto& def = FIELD_TABLE[number - 1];
        SCOPED_TRACE(def.label);
        const std::string label = def.label;
        EXPECT_EQ(ScreenText(def.labelColumn, def.labelRow, static_cast<int>(label.size())), label);
        EXPECT_EQ(ScreenText(def.valueColumn, def.valueRow, def.maxLength), std::string(FieldValue(number)));
        for (int i = 0; i < def.maxLength; ++i) EXPECT_EQ(AttrAt(def.valueColumn + i, def.valueRow), 0x07);
        for (std::size_t i = 0; i < label.size(); ++i) {
            // The current field's label has its own attribute, 0x4F, and the others use 0x5F.
            EXPECT_EQ(AttrAt(def.labelColumn + static_cast<int>(i), def.labelRow), number == 7 ? 0x4F : 0x5F);
            written[def.labelRow * 80 + def.labelColumn + i] = true;
        }
        for (int i = 0; i < def.maxLength; ++i) written[def.valueRow * 80 + def.valueColumn + i] = true;
    }
    // Every other cell still shows the background.
    for (int cell = 0; cell < 24 * 80; ++cell) {
        if (written[cell]) continue;
        // The background stores two bytes per cell, the character and then its attribute.
        EXPECT_EQ(CharAt(cell % 80, cell / 80), background[cell * 2]) << cell;
        EXPECT_EQ(AttrAt(cell % 80, cell / 80), background[cell * 2 + 1]) << cell;
    }
}

TEST_F(Fields, AShortValueLeavesTheRestOfItsAreaDark) {
    StartForm();
    SetValue(11, "The Den");
    RedrawForm();
    EXPECT_EQ(ScreenText(48, 9, 9), std::string("The Den") + "\xFA\xFA");
    // The seven letters cover columns 48 to 54, so 55 is the first unused cell; it is 0x08, where
    // value text is 0x07.
    EXPECT_EQ(AttrAt(55, 9), 0x08);
}

TEST_F(Fields, EditingAnOutOfRangeFieldOnlyRedraws) {
    StartForm();
    // Fields are numbered from 1, so 0 names none.
    currentField = 0;
    EditCurrentField();
    EXPECT_EQ(redrawNeeded, 1);
    EXPECT_EQ(KQ_Output, workPage.cells);
    EXPECT_EQ(PcHeadlessKeysLeft(), 0u);
}

TEST(FieldHint, SaysWhatTheFieldTakes) {
    struct Case {
        int field;
        std::uint8_t refused;
        const char* hint;
    };
    // The hint depends on the field's set and on the refused character: the same name fields list
    // the banned punctuation for a bracket, but the accepted extended characters for 0x9A.
    const Case cases[] = {
        {3, 'a', " How Old You Are takes digits only"},
        {9, ' ', " How Many You Can Make / Month takes digits only"},
        {12, 'x', " Your Voice Number takes digits and / * - + . only"},
        {1, '[', " Your Alias takes none of \" [ \\ ] ^ ` { } ~"},
        {13, '~', " Country takes none of \" [ \\ ] ^ ` { } ~"},
        {2, 0x9A, " Your Real Name takes, beyond plain letters, only \x82\x85\x87\x8A\x97\x9C\xE6\xF5\xF8\xFC\xFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FieldHint(FIELD_TABLE[static_cast<std::size_t>(c.field - 1)], c.refused), c.hint) << c.field;
    }
    for (const auto& field : FIELD_TABLE) {
        for (const std::uint8_t refused : {std::uint8_t{'a'}, std::uint8_t{'['}, std::uint8_t{0xE1}}) {
            // A hint must fit one 80-column row for every field, whether the character is a
            // letter, punctuation or an extended code.
            EXPECT_LE(FieldHint(field, refused).size(), 80u) << field.label;
        }
    }
}

}  // namespace
