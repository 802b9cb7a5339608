// The form program: its state and routines. Everything but main() lives in
// the form library, so that tests and the reader can use it.
#pragma once

#include <cstdint>

#include "form/fields.h"
#include "form/record.h"
#include "form/scrambler.h"
#include "textpage/kq.h"

// Lifecycle and main loop.
extern std::int16_t formRunning;
extern std::int16_t saveOnExit;
extern std::uint16_t savedCursorShape;
void StartForm();
void HandleKey();
std::uint16_t ReadKey();
void EndForm();
int RunForm();  // StartForm, the main loop, EndForm; the program's exit status

// Fields.
extern std::int16_t currentField;  // 1 to 16
extern std::int16_t redrawNeeded;
extern TextPage workPage;
extern TextPage cleanPage;
char* FieldValue(int number);  // the value buffer of field 1 to 16: maxLength + 1 bytes
void DrawFields();
void EditCurrentField();

// Answer record and form file.
extern AnswerRecord answerRecord;
void BuildFileName();
void FillAnswerRecord();
void SaveForm();
const char* FormFileName();  // the name BuildFileName made, UTF-8
