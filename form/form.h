// The form program: its state and routines. Everything but main() lives in
// the form library, so that tests and the reader can use it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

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
// The program's data as at program start, for tests: globals, answers,
// stored blocks scrambled again, the file writer back to ::write.
void ResetForm();
void RedrawForm();  // compose the form on workPage and show it with one copy

// A line on row 23 of the screen itself (a question, a refusal), in the
// quit prompt's colours; the next redraw takes it away.
void AskOnScreen(const std::string& line);

// Fields.
extern std::int16_t currentField;  // 1 to 16
extern std::int16_t redrawNeeded;
extern TextPage workPage;
extern TextPage cleanPage;
char* FieldValue(int number);  // the value buffer of field 1 to 16: maxLength + 1 bytes
void DrawFields();
void EditCurrentField();
// The form with the editing keys in its legend, shown while an answer is open.
void ShowEditingLegend();
// Around the editor: what the answer refused is said once more when it is
// kept; Tab and Shift-Tab that closed it move to the next or previous question.
void BeginAnswer();
void EndAnswer(const FieldDef& field, std::uint16_t endKey);
// What a field takes, said when it refused a typed character (its byte, or
// KQ_UNTYPABLE_CHARACTER for one the code page lacks): one row.
std::string FieldHint(const FieldDef& field, std::uint8_t refused);

// Answer record and form file.
extern AnswerRecord answerRecord;
void BuildFileName();
void FillAnswerRecord();
void SaveForm();
// The form file's name for an alias, in code page bytes: its first 8
// characters other than blanks and ".frm", with a character that a shell or
// another system would trip on made '_'.
std::string FormFileNameFor(std::string_view alias);
const char* FormFileName();  // the name BuildFileName made, UTF-8
std::string FormFileNameOnScreen();  // the same name in the display's code page
// Makes the form file ready for SaveForm while the applicant is still on the
// form: 0, or the errno that stops it from being created. Needs an alias.
int PrepareSave();
// Writes the whole form file into what PrepareSave made ready and flushes it
// to the disk, so that SaveForm only has to put it in place: 0, or the errno
// (a full disk) that stopped it, in which case nothing is left behind.
int WriteSaveAhead();
void CancelSave();  // gives up what PrepareSave made ready
// True when the alias holds a character other than a blank: without one the
// form cannot be saved.
bool AliasGiven();

// The form file's bytes for an alias and a plain record (no file name
// needed, so an empty alias gives the header and the separator together).
std::vector<std::uint8_t> FormBytesOf(std::string_view alias, const AnswerRecord& record);
std::vector<std::uint8_t> CurrentFormBytes();  // for the answers as they stand
// A name made of code page bytes as the file system spells it: bytes above
// 127 become their UTF-8 characters.
std::string FileSystemName(std::string_view codePageBytes);
// Puts the current directory's entries on the disk: 0, or the errno.
int SyncFolder();

// The draft: what is typed and not yet saved, kept beside the form file so
// that an end by a signal or a closed window loses none of it, and offered
// at the next start. Kept only when set (the program sets it unless its keys
// come from a script); off at program start.
void SetKeepDraft(bool keep);
bool KeepingDraft();
void StartDraft();  // at start: ready to keep a draft, when set
void EndDraft();    // at the end: no signal writes a draft any more
// The draft's file name for an alias, as the file system spells it.
std::string DraftNameFor(std::string_view aliasBytes);
// Readies the draft for the answers as they stand, for a signal to write;
// with onDisk, writes it now as well. Nothing typed: no draft.
void UpdateDraft(bool onDisk);
void RemoveDraft();  // the answers were saved, or given up on purpose
// Offers, newest first, the drafts and the cut-off saves found in the
// directory; fills in the answers of the one taken. Shows the form.
void OfferKeptForms();
// Whether the form file the save would replace holds the form of another
// alias: its alias in code page bytes, or nothing.
std::optional<std::string> OtherAliasInFormFile();

// Up to 8 characters of up to 3 bytes of UTF-8 each, ".frm" and a NUL.
inline constexpr std::size_t FORM_FILE_NAME_SIZE = 8 * 3 + 4 + 1;
extern std::array<char, FORM_FILE_NAME_SIZE> formFileName;
inline constexpr std::size_t SAVE_SCRATCH_SIZE = 4400;
extern std::array<std::uint8_t, SAVE_SCRATCH_SIZE> saveScratch;

// Seam for tests: the call that writes the form file's bytes, ::write unless
// replaced; nullptr puts ::write back.
using FormFileWriter = ssize_t (*)(int fd, const void* bytes, std::size_t count);
void SetFormFileWriter(FormFileWriter writer);
