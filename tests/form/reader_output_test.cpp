// The reader's outputs as pure code: the CSV rule for cells a spreadsheet
// would run, the width of text on a terminal, column names, the table's
// layout at any width.
#include "form/reader_output.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ReaderCsv, CellsThatCouldRunAsFormulasGetAnApostrophe) {
    // The first character decides: =, +, -, @, a tab or a carriage return gets the apostrophe,
    // while a=1, a leading blank or an existing apostrophe is left alone. The guard is added
    // before quoting, so for =1,2 it stands inside the quotes; in front of them it would break the
    // cell.
    const struct {
        std::string text, guarded, exact;
    } cases[] = {
        {"=1+1", "'=1+1", "=1+1"},
        {"+33 1 23", "'+33 1 23", "+33 1 23"},
        {"-2", "'-2", "-2"},
        {"@SUM(1+1)", "'@SUM(1+1)", "@SUM(1+1)"},
        {"\tx", "'\tx", "\tx"},
        {"\r=1", "\"'\r=1\"", "\"\r=1\""},
        {"=1,2", "\"'=1,2\"", "\"=1,2\""},
        {"=\"x\"", "\"'=\"\"x\"\"\"", "\"=\"\"x\"\"\""},
        {"a=1", "a=1", "a=1"},
        {" =1", " =1", " =1"},
        {"'=1", "'=1", "'=1"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CsvField(c.text), c.guarded) << c.text;
        EXPECT_EQ(CsvField(c.text, CsvCells::kExact), c.exact) << c.text;
    }
    ReaderForm form{"=evil.frm", {}};
    form.answers[0] = "@me";
    // The file name is guarded like an answer. Cells follow the order of the column list, and the
    // row ends in CR LF.
    const std::string row = CsvRow(form, {FILE_COLUMN, 0});
    EXPECT_EQ(row, "'=evil.frm,'@me\r\n");
    EXPECT_EQ(CsvRow(form, {FILE_COLUMN, 0}, CsvCells::kExact), "=evil.frm,@me\r\n");
}

TEST(ReaderText, WidthAndCutsCountColumnsNotBytes) {
    // Léger is 6 bytes but 5 columns, and each of the two Japanese characters takes 2 columns.
    EXPECT_EQ(DisplayWidth("Léger"), 5u);
    EXPECT_EQ(DisplayWidth("日本"), 4u);
    EXPECT_EQ(DisplayWidth("e\xCC\x81"), 1u);  // e and a combining acute
    EXPECT_EQ(CutToWidth("Jean-François", 13), "Jean-François");
    // The ellipsis counts toward the limit: 7 columns of text and 1 for it make 8. In the next
    // case a second wide character would need 2 + 2 + 1 = 5 columns, so the result stays at 3 of
    // the 4 allowed.
    EXPECT_EQ(CutToWidth("Jean-François", 8), "Jean-Fr…");
    EXPECT_EQ(CutToWidth("日本語", 4), "日…");
    EXPECT_EQ(CutToWidth("abc", 1), "…");
    EXPECT_EQ(CutToWidth("abc", 0), "");
}

TEST(ReaderColumns, NamedByNumberWordsKeyOrFile) {
    // Users count columns from 1, the code from 0, so "1" finds column 0; blanks around a number
    // and a leading zero do not matter.
    const struct {
        std::string name;
        std::size_t column;
    } found[] = {{"1", 0},          {"16", 15},        {"real name", 1},   {"Real Name", 1},  {"name", 1},
                 {"age", 2},        {"old", 2},        {"sound_card", 3},  {"soundcard", 3},  {"tracker", 5},
                 {"month", 8},      {"made", 7},       {"country", 12},    {"bbs", 10},       {"zovur", 13},
                 {"file", FILE_COLUMN}, {" 08 ", 7},   {"per month", 8}};
    for (const auto& c : found) {
        const ColumnChoice choice = FindColumn(c.name);
        EXPECT_EQ(choice.error, "") << c.name;
        ASSERT_EQ(choice.columns.size(), 1u) << c.name;
        EXPECT_EQ(choice.columns[0], c.column) << c.name;
    }
    // 0 and 17 lie just outside 1 to 16, and the long number must be refused without trouble in
    // parsing it.
    for (const char* wrong : {"", "0", "17", "999999999999", "you", "where", "favourite", "shoe"}) {
        EXPECT_NE(FindColumn(wrong).error, "") << wrong;
    }
    // The order asked for is kept. A trailing comma asks for a column with an empty name, which is
    // an error.
    EXPECT_EQ(FindColumns("alias,3,file").columns, (ReaderColumns{0, 2, FILE_COLUMN}));
    EXPECT_NE(FindColumns("alias,").error, "");
}

TEST(ReaderTable, NoLineIsWiderThanTheWidthAtAnyWidth) {
    std::vector<ReaderForm> forms(2);
    forms[0].file = "a-rather-long-file-name.frm";
    for (std::size_t k = 0; k < FIELD_COUNT; ++k) {
        forms[0].answers[k] = std::string(static_cast<std::size_t>(FIELD_TABLE[k].maxLength), 'W');
        forms[1].answers[k] = "é";
    }
    for (std::size_t width = 1; width <= 300; ++width) {
        // Laying out without forms and then printing long ones shows that rows are cut to the
        // layout even when it was made without seeing their answers.
        for (const bool fromForms : {true, false}) {
            const TableLayout layout = LayOutTable(TableColumns(), fromForms ? std::span(forms) : std::span<ReaderForm>(), width);
            ASSERT_FALSE(layout.columns.empty()) << width;
            EXPECT_LE(DisplayWidth(TableHeading(layout)) - 1, width);
            for (const ReaderForm& form : forms) {
                const std::string row = TableRow(layout, form);
                EXPECT_LE(DisplayWidth(row) - 1, width) << row;  // less its newline
                EXPECT_TRUE(row.ends_with("\n"));
            }
        }
    }
    const TableLayout all = LayOutTable(TableColumns(), forms, 1000);
    EXPECT_EQ(all.columns, TableColumns()) << "a wide terminal shows every column";
}

TEST(ReaderSort, NumbersFirstThenTextThenTheUnanswered) {
    std::vector<ReaderForm> forms;
    for (const char* age : {"b", "10", "", "9", "A", " 9", "010"}) {
        ReaderForm form;
        form.answers[2] = age;
        // The file name records the position before sorting. Ages 9 and " 9" are equal numbers and
        // stay in the order 3, 5; 10 and 010 likewise stay 1, 6. Then come A, b and the empty
        // answer.
        form.file = std::to_string(forms.size());
        forms.push_back(form);
    }
    SortForms(forms, 2);
    std::vector<std::string> order;
    for (const ReaderForm& form : forms) order.push_back(form.file);
    EXPECT_EQ(order, (std::vector<std::string>{"3", "5", "1", "6", "4", "0", "2"}));
}

}  // namespace
