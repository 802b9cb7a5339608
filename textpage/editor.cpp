/*
 * Edits one line of text in the caller's buffer, directly on the screen. KQ_EditField switches
 * text entry on and runs a FieldEditor, whose loop reads a key, lets HandleKey change the text,
 * cursor and flags, repaints the field from them and then calls the caller's notices. Up to the
 * first key that moves or edits, the text stands highlighted and a typed character replaces all of
 * it. The notices, the Tab switch and the last end key are file-wide and outlive each edit.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "platform/keys.h"
#include "platform/pc.h"
#include "textpage/kq.h"
#include "textpage/kq_detail.h"

namespace {

constexpr std::uint8_t kBackspace = PC_KEY_BACKSPACE;
constexpr std::uint8_t kEnter = PC_KEY_ENTER;
constexpr std::uint8_t kEscape = PC_KEY_ESCAPE;

// Extended keys are compared as KQ_ReadScanKey returns them, with the key's byte in the high half.
constexpr std::uint16_t kHome = PC_KEY_HOME;
constexpr std::uint16_t kLeft = PC_KEY_LEFT;
constexpr std::uint16_t kRight = PC_KEY_RIGHT;
constexpr std::uint16_t kEnd = PC_KEY_END;
constexpr std::uint16_t kInsert = PC_KEY_INSERT;
constexpr std::uint16_t kDelete = PC_KEY_DELETE;

KQ_EditNotices editNotices;
bool tabsEnd = false;
std::uint16_t lastEndKey = 0;

constexpr std::uint8_t kTab = 9;
constexpr std::uint16_t kShiftTab = 0x0F00;
// Characters closer together than this came at once: a paste.
constexpr std::uint64_t kPasteGapMs = 5;

using kq_detail::PrintByte;
using kq_detail::Wrap16;

// Serves a single edit. It keeps pointers to the caller's text and allowed bytes, so both must
// outlive it.
class FieldEditor {
public:
    // A negative maxLength becomes 0, since it is later used as an index and converted to an
    // unsigned size.
    FieldEditor(std::int16_t maxLength, std::string_view allowed, char* text)
        : maxLength_(std::max<std::int16_t>(maxLength, 0)), allowed_(allowed), text_(text) {}

    void Run() {
        const std::size_t whole = std::strlen(text_);
        length_ = static_cast<int>(std::min<std::size_t>(whole, static_cast<std::size_t>(maxLength_)));
        savedFollow_ = KQ_CursorFollow;
        // The whole text, even past maxLength, so that Escape gives back exactly what came in.
        entryCopy_.assign(text_, whole);
        // As many spaces as the field shows at the start, enough to wipe the old text from the
        // screen.
        blank_.assign(static_cast<std::size_t>(length_), ' ');
        savedForeground_ = KQ_Foreground;
        savedBackground_ = KQ_Background;
        KQ_OutputToScreen();
        savedShape_ = KQ_GetCursorShape();
        startColumn_ = KQ_Column;
        startRow_ = KQ_Row;
        // Cuts a text that is too long: with maxLength 3, "ABCDE" becomes "ABC". This has to
        // follow the copy into entryCopy_, or Escape could not bring the tail back.
        text_[maxLength_] = '\0';
        cursor_ = length_;
        KQ_GotoXY(startColumn_, startRow_);
        KQ_Print(text_);
        KQ_SetCursorShape(KQ_InsertCursorShape);
        KQ_CursorFollowOn();

        Redraw();
        while (!done_) {
            const auto typed = PcReadKeyOrUntypable();
            if (!typed) {
                // Typed, but with no byte in the code page: never one the field takes.
                refusalStands_ = true;
                if (editNotices.refused) editNotices.refused(KQ_UNTYPABLE_CHARACTER);
                continue;
            }
            const std::uint8_t key = *typed;
            // The redraw comes before the notices, so a callback finds the text and the screen
            // already up to date.
            if (HandleKey(key)) {
                Redraw();
                if (editNotices.edited) editNotices.edited();
                if (refusalStands_) {
                    refusalStands_ = false;
                    if (editNotices.takenAfterRefusal) editNotices.takenAfterRefusal();
                }
                if (dropped_) {
                    dropped_ = false;
                    if (editNotices.full) editNotices.full(maxLength_, burstKept_, burstCame_);
                }
            } else if (dropped_) {
                dropped_ = false;
                if (editNotices.full) editNotices.full(maxLength_, burstKept_, burstCame_);
            } else if (key >= 0x20 && key != 0x7F && allowed_.find(static_cast<char>(key)) == std::string_view::npos) {
                // Control bytes, 0x7F and the 0 that starts an extended key are not reported as
                // refused; only other bytes outside allowed_ are.
                refusalStands_ = true;
                if (editNotices.refused) editNotices.refused(key);
            }
        }

        // Colours need no step here: every ending key clears untouched_, so the last Redraw has
        // already put the saved ones back.
        KQ_CursorFollow = savedFollow_;
        KQ_SetCursorShape(savedShape_);
        lastEndKey = endKey_;
    }

private:
    // True when the key changed something worth a redraw.
    bool HandleKey(std::uint8_t key) {
        // The editing keys are matched before allowed_ is consulted, so listing Enter or Escape
        // there does not make them text. Tab is looked up like any other byte while tabsEnd is
        // off.
        switch (key) {
            // A 0 announces an extended key, whose second byte must be read now or it would be
            // taken for a typed character.
            case 0: return HandleExtended(KQ_ReadScanKey());
            case kBackspace: Backspace(); return true;
            case kEnter:
                untouched_ = false;
                done_ = true;
                endKey_ = kEnter;
                return true;
            case kEscape: Escape(); return true;
            case kTab:
                if (!tabsEnd) break;
                untouched_ = false;
                done_ = true;
                endKey_ = kTab;
                return true;
            default: break;
        }
        if (allowed_.find(static_cast<char>(key)) == std::string_view::npos) return false;
        const bool wasUntouched = untouched_;
        CountBurst();
        if (Type(static_cast<char>(key))) {
            ++burstKept_;
            return true;
        }
        dropped_ = true;
        // Type empties an untouched field first, so a character can fail to fit there only when
        // maxLength_ is 0.
        return wasUntouched;  // only the highlight went
    }

    // Which characters came at once, by their times.
    void CountBurst() {
        const std::uint64_t now = PcClockMs();
        // The gap is measured from the previous character, not from the start of the burst: times
        // 100, 104 and 108 make one burst, and 120 begins another. If four characters come at once
        // and two fit, full is told 2 of 3, then 2 of 4.
        if (!lastTypedMs_ || now - *lastTypedMs_ > kPasteGapMs) {
            burstKept_ = 0;
            burstCame_ = 0;
        }
        lastTypedMs_ = now;
        ++burstCame_;
    }

    bool HandleExtended(std::uint16_t scan) {
        if (scan == kShiftTab && tabsEnd) {
            untouched_ = false;
            done_ = true;
            endKey_ = kShiftTab;
            return true;
        }
        switch (scan) {
            // A cursor key drops the highlight but keeps the text, so typing then edits it instead
            // of replacing it.
            case kHome: untouched_ = false; cursor_ = 0; return true;
            case kLeft: untouched_ = false; cursor_ = std::max(cursor_ - 1, 0); return true;
            case kRight: untouched_ = false; cursor_ = std::min(cursor_ + 1, length_); return true;
            case kEnd: untouched_ = false; cursor_ = length_; return true;
            // Leaves untouched_ alone: the next character still replaces the whole text.
            case kInsert:
                insert_ = !insert_;
                KQ_SetCursorShape(insert_ ? KQ_InsertCursorShape : KQ_OverwriteCursorShape);
                return true;
            case kDelete:
                untouched_ = false;
                if (cursor_ < length_) {
                    // The NUL moves along with the characters behind the cursor.
                    std::memmove(text_ + cursor_, text_ + cursor_ + 1, static_cast<std::size_t>(length_ - cursor_));
                    --length_;
                    BlankCellAfterText();
                }
                return true;
            default:
                if (editNotices.ignored) editNotices.ignored(scan);
                return false;
        }
    }

    void Backspace() {
        if (untouched_) {
            // Afterwards length_ is 0 while the buffer holds the blanks: "ABC" is returned as
            // three spaces if Enter comes next, whereas a typed character puts the NUL right
            // behind itself.
            ReplaceWithBlank();
            // The text itself becomes the blanks; they fit, being no longer than the text was.
            std::memcpy(text_, blank_.c_str(), blank_.size() + 1);
            return;
        }
        if (cursor_ == 0) return;
        --cursor_;
        // length_ is still the old one, so the count includes the NUL: "ABCD" with the cursor
        // moved from 2 to 1 shifts "CD" and the NUL, 3 bytes, giving "ACD".
        std::memmove(text_ + cursor_, text_ + cursor_ + 1, static_cast<std::size_t>(length_ - cursor_));
        --length_;
        BlankCellAfterText();
    }

    void Escape() {
        untouched_ = false;
        endKey_ = kEscape;
        std::memcpy(text_, entryCopy_.c_str(), entryCopy_.size() + 1);
        // Show the restored text (as far as the field reaches) and blank what
        // the edited text covered beyond it.
        const int shown = std::min(static_cast<int>(entryCopy_.size()), static_cast<int>(maxLength_));
        restoredShown_ = shown;
        // Keeps the longer length so that Redraw covers leftovers: if "AB" was edited to "ABCDE",
        // it paints A, B and three spaces.
        length_ = std::max(length_, shown);
        done_ = true;
    }

    // False when the text is full and the character did not go in.
    bool Type(char byte) {
        if (untouched_) ReplaceWithBlank();
        const auto at = static_cast<std::size_t>(cursor_);
        if (insert_) {
            if (length_ == maxLength_) return false;
            // Opens a gap at the cursor. The length check above guarantees that the NUL written
            // below lands at text_[maxLength_] at the furthest.
            std::memmove(text_ + at + 1, text_ + at, static_cast<std::size_t>(length_ - cursor_));
            text_[at] = byte;
            ++cursor_;
            ++length_;
            text_[length_] = '\0';
            return true;
        }
        if (cursor_ == length_) {
            if (length_ == maxLength_) return false;
            text_[at] = byte;
            text_[at + 1] = '\0';
            ++cursor_;
            ++length_;
            return true;
        }
        // Overwriting inside the text leaves its length alone, so it works in a full field too.
        text_[at] = byte;
        ++cursor_;
        return true;
    }

    // Wipes the screen and resets the positions but leaves text_ to the caller: Type writes its
    // character there, Backspace the blanks.
    void ReplaceWithBlank() {
        untouched_ = false;
        KQ_GotoXY(startColumn_, startRow_);
        UseSavedColours();
        KQ_Print(blank_.c_str());
        length_ = 0;
        cursor_ = 0;
    }

    void BlankCellAfterText() {
        KQ_GotoXY(Wrap16(startColumn_ + length_), startRow_);
        KQ_Print(" ");
    }

    void UseSavedColours() {
        KQ_Foreground = savedForeground_;
        KQ_Background = savedBackground_;
    }

    void Redraw() {
        if (untouched_) {
            // Swaps the colours for the highlight. The mask keeps the background within 0 to 7: 15
            // on 1 is shown as 1 on 7.
            KQ_SetColor(savedBackground_, static_cast<std::int16_t>(savedForeground_ & 7));
        } else {
            UseSavedColours();
        }
        KQ_GotoXY(startColumn_, startRow_);
        for (int i = 0; i < length_; ++i) {
            const bool past = restoredShown_ >= 0 && i >= restoredShown_;
            PrintByte(past ? ' ' : text_[i]);
        }
        // Printing moved the writer, so it goes back to the edit position, taking the following
        // cursor along.
        KQ_GotoXY(Wrap16(startColumn_ + cursor_), startRow_);
    }

    const std::int16_t maxLength_;
    const std::string_view allowed_;
    char* const text_;
    int length_ = 0;
    int cursor_ = 0;
    bool insert_ = true;
    bool untouched_ = true;
    bool done_ = false;
    bool refusalStands_ = false;  // a refused character was told and no key taken since
    bool dropped_ = false;        // the last character did not fit, to be told
    // Empty until a character is typed, so the first one starts a burst.
    std::optional<std::uint64_t> lastTypedMs_;
    int burstKept_ = 0;  // of the characters that came at once, those that went in
    int burstCame_ = 0;
    std::uint16_t endKey_ = 0;
    int restoredShown_ = -1;  // after Escape: how much of the restored text the field shows
    std::int16_t startColumn_ = 0;
    std::int16_t startRow_ = 0;
    std::int16_t savedForeground_ = 0;
    std::int16_t savedBackground_ = 0;
    std::uint16_t savedShape_ = 0;
    std::uint8_t savedFollow_ = 0;
    std::string entryCopy_;
    std::string blank_;
};

}  // namespace

void KQ_EditField(std::int16_t maxLength, const char* allowed, char* text) {
    // Nothing is edited, and KQ_EditEndKey keeps its earlier value.
    if (!text) return;
    // Text pasted into the terminal is typed into the field while it is edited.
    struct TextEntry {
        TextEntry() { PcSetTextEntry(true); }
        ~TextEntry() { PcSetTextEntry(false); }
        TextEntry(const TextEntry&) = delete;
        TextEntry& operator=(const TextEntry&) = delete;
    } entry;
    try {
        // A string_view must not be built from a null pointer, hence the empty one.
        FieldEditor editor(maxLength, allowed ? std::string_view(allowed) : std::string_view(), text);
        editor.Run();
    } catch (const std::bad_alloc&) {
        KQ_RestoreScreen();
        std::puts("Out of memory for the field editor");
        PcExit(1);
    }
}

void KQ_SetEditNotices(KQ_EditNotices notices) { editNotices = notices; }

void KQ_SetEditTabsEnd(bool tabs) { tabsEnd = tabs; }

// Set as an edit finishes, so a notice called during an edit still sees the key of the previous
// one.
std::uint16_t KQ_EditEndKey() { return lastEndKey; }

std::uint16_t KQ_ReadScanKey() { return static_cast<std::uint16_t>(PcReadKey() << 8); }
