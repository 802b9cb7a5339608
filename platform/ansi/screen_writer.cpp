/*
 * Turns a PC text screen into the bytes that take a terminal from what it shows to what is wanted.
 * Update fills want_, compares it with shown_ and known_, and sends the cells that differ through
 * MoveTo, Emit and SetPen, which work from the tracked cursor, character set and pen. Nothing is
 * written out here: the caller gets a string, and the tracked state holds only if each string
 * reaches the terminal whole and in order. After other output Invalidate has to be called, after a
 * change of size Resize. Leave gives the terminal back.
 */
#include "platform/ansi/screen_writer.h"

#include <algorithm>
#include <utility>

#include "platform/ansi/term_param.h"

namespace pc_ansi {
namespace {

// PC colour order is blue, green, red from bit 0; ANSI's is red, green, blue.
int AnsiOf(int pcColour) { return ((pcColour & 1) << 2) | (pcColour & 2) | ((pcColour & 4) >> 2); }

// Foreground, bold and blink are left out because a space has no ink. That holds for reversed pens
// too: PenOf sets reverse only without colours, where the foreground is 7 throughout.
bool BlankSame(const Pen& a, const Pen& b) {
    return a.background == b.background && a.reverse == b.reverse && a.underline == b.underline;
}

std::string Repeat(const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

// Sequences of one byte repeated are worth it for a few cells only; beyond
// that the parameterised form is always shorter.
constexpr std::size_t kMaxRepeatedBytes = 16;

// An empty string passes as well: Update drops any attribute whose string is empty, so its ECMA-48
// number is not sent.
bool EmptyOr(const std::string& text, std::string_view standard) { return text.empty() || text == standard; }

}  // namespace

CursorLook CursorLookOf(std::uint16_t shape) {
    const int start = shape >> 8;
    const int end = shape & 0xFF;
    // Bit 5 of the start line switches the cursor off. Shape 0 has to be caught here, since the
    // sum below would make it a block one line high.
    if ((start & 0x20) != 0 || shape == 0x0000) return CursorLook::kHidden;
    const int top = start & 0x1F;
    const int bottom = end & 0x1F;
    if (top > bottom) return CursorLook::kHidden;
    const int height = bottom - top + 1;
    // Up to a third of the lines down to the bottom one counts as an underline. Shape 0x0607 has
    // height 2, and 6 <= 8 gives an underline; 0x0007 has height 8, and 24 > 8 gives a block.
    return height * 3 <= bottom + 1 ? CursorLook::kUnderline : CursorLook::kBlock;
}

// The low four bits are the foreground, the next three the background, the top one blink. With
// colours, 0x1E gives foreground 14 on background 1 if the bright set is there, otherwise
// foreground 6 with bold.
Pen PenOf(std::uint8_t attribute, int colours, bool brightColours) {
    const int foreground = attribute & 0x0F;
    const int background = (attribute >> 4) & 0x07;
    Pen pen;
    pen.blink = (attribute & 0x80) != 0;
    if (colours > 0) {
        pen.foreground = static_cast<std::uint8_t>(brightColours ? foreground : foreground & 7);
        pen.background = static_cast<std::uint8_t>(background);
        pen.bold = foreground >= 8 && !brightColours;
        return pen;
    }
    // Without colours both numbers are fixed, so that pens that look the same compare equal. The
    // background survives only as reverse, with an underline added for 4: attribute 0x4F gives
    // bold, reverse and underline. On black, foregrounds 1 and 9 are underlined.
    pen.foreground = 7;
    pen.background = 0;
    pen.bold = foreground >= 8;
    pen.reverse = background != 0;
    pen.underline = background == 4 || (background == 0 && (foreground & 7) == 1);
    return pen;
}

// Settles once which capabilities the other methods may use: an unusable one is emptied, which
// they take as missing. acsChars is not in the list because it is a lookup table, from which only
// single checked characters are sent.
ScreenWriter::ScreenWriter(ScreenCaps caps, GlyphSource glyphOf) : caps_(std::move(caps)), glyphOf_(glyphOf) {
    // clang-format off
    for (auto* text : {&caps_.cursorAddress, &caps_.carriageReturn, &caps_.cursorRight, &caps_.cursorLeft,
                       &caps_.cursorUp, &caps_.cursorDown, &caps_.cursorRight1, &caps_.cursorLeft1, &caps_.cursorUp1,
                       &caps_.cursorDown1, &caps_.columnAddress, &caps_.rowAddress, &caps_.clearScreen,
                       &caps_.eraseCharacters, &caps_.repeatCharacter, &caps_.insertCharacter,
                       &caps_.insertCharacter1, &caps_.enterInsert, &caps_.exitInsert, &caps_.setForeground,
                       &caps_.setBackground, &caps_.exitAttributes, &caps_.bold, &caps_.blink, &caps_.reverse,
                       &caps_.underline, &caps_.hideCursor, &caps_.showCursor, &caps_.veryVisibleCursor,
                       &caps_.setCursorStyle, &caps_.resetCursorStyle, &caps_.enterAcs, &caps_.exitAcs}) {
        // clang-format on
        // Padding is for tputs; the bytes here go straight out. Only the
        // padding goes: the parameters are filled in at each use.
        for (auto at = text->find("$<"); at != std::string::npos; at = text->find("$<", at)) {
            // Each pass erases one "$<...>" and searches on from the same place, so "\x1b[H$<50>"
            // becomes "\x1b[H" and adjacent paddings go too. An unclosed one has to end the loop,
            // or it would be found again for ever.
            const auto end = text->find('>', at);
            if (end == std::string::npos) break;
            text->erase(at, end + 1 - at);
        }
        // Checked as written and again filled in, because the parameters can change what the bytes
        // spell. An emptied cursorAddress falls back to ANSI CUP below.
        if (AsksForAnswer(*text) || AsksForAnswer(TermParam(*text, {1, 1}))) text->clear();
    }
    if (caps_.colours < 0) caps_.colours = 0;
    if (caps_.colours > 0 && caps_.colours < 8) caps_.colours = 0;  // fewer than the PC's eight backgrounds
    // From here on, colours above 0 means at least eight and both colour strings present, so the
    // pen methods use them without a check.
    if (caps_.colours > 0 && (caps_.setForeground.empty() || caps_.setBackground.empty())) caps_.colours = 0;

    // Judged by what the string produces, not by how it is spelled. The second probe has a
    // different row and column, so that swapped parameters or a count from 0 show up: {9, 41} must
    // give 10;42.
    ansiCup_ = caps_.cursorAddress.empty() || (TermParam(caps_.cursorAddress, {0, 0}) == "\x1b[1;1H" &&
                                               TermParam(caps_.cursorAddress, {9, 41}) == "\x1b[10;42H");
    const bool ecmaColours = caps_.colours == 0 || (TermParam(caps_.setForeground, {1}) == "\x1b[31m" &&
                                                    TermParam(caps_.setBackground, {1}) == "\x1b[41m");
    const std::string& reset = caps_.exitAttributes;
    const bool ecmaReset = reset.find("\x1b[m") != std::string::npos || reset.find("\x1b[0m") != std::string::npos;
    // With ecma_ set, SetPenEcma writes its own numbers, joins several changes in one sequence and
    // turns single attributes off. That is only right if colours, reset and attributes all have
    // the ECMA-48 form.
    ecma_ = ecmaColours && ecmaReset && EmptyOr(caps_.bold, "\x1b[1m") && EmptyOr(caps_.blink, "\x1b[5m") &&
            EmptyOr(caps_.reverse, "\x1b[7m") && EmptyOr(caps_.underline, "\x1b[4m");
    if (!ecma_ && reset.empty()) {
        // Attributes that cannot be turned off again are not turned on.
        caps_.bold.clear();
        caps_.blink.clear();
        caps_.reverse.clear();
        caps_.underline.clear();
        // With no colours and the four strings empty, Update makes every pen the same plain one,
        // and there is nothing left to switch.
        caps_.colours = 0;
    }
    // On a direct-colour terminal, colour numbers are RGB values: the bright
    // set is only to be had by ECMA-48 numbers.
    brightColours_ = caps_.colours >= 16 && (ecma_ || caps_.colours <= 256);
    // REP counts the copies after the first, so five of 'x' are "x" and a repeat of 4. Only this
    // form will do, because DrawCell writes the sequence itself.
    ansiRepeat_ = !caps_.repeatCharacter.empty() && TermParam(caps_.repeatCharacter, {'x', 5}) == "x\x1b[4b";
    useAcs_ = !caps_.utf8 && !caps_.enterAcs.empty() && !caps_.exitAcs.empty() && !caps_.acsChars.empty();
}

void ScreenWriter::Resize(int columns, int rows) {
    // Clipped to what a terminal can have, so that no count overflows.
    columns_ = std::clamp(columns, 1, 4096);
    rows_ = std::clamp(rows, 1, 4096);
    redraw_ = true;
    // A terminal that is still too small gets its notice again, cut to the new width.
    noticeShown_ = false;
    // A terminal may move its cursor when its size changes, so the next move has to be absolute.
    cursorKnown_ = false;
}

// Forgets what was assumed about the terminal, so that the next Update sends everything outright.
// styleSent_ is left alone: a cursor style already sent still has to be undone by Leave.
void ScreenWriter::Invalidate() {
    redraw_ = true;
    noticeShown_ = false;
    penKnown_ = false;
    acsKnown_ = false;
    cursorKnown_ = false;
    visibility_ = Visibility::kUnknown;
    look_.reset();
}

// Both cells must hold canonical glyph numbers of the current code page, as those in want_ and
// shown_ do; raw screen bytes could differ and still look the same.
bool ScreenWriter::Same(const Cell& a, const Cell& b) const {
    if (a.glyph != b.glyph) return false;
    return glyphs_[a.glyph].blank ? BlankSame(a.pen, b.pen) : a.pen == b.pen;
}

// An unknown pen fits nothing, which makes the caller send one.
bool ScreenWriter::PenFits(const Pen& want, bool blank) const {
    return penKnown_ && (blank ? BlankSame(pen_, want) : pen_ == want);
}

std::string ScreenWriter::Update(const PcScreen& screen) {
    std::string out;
    if (TooSmall()) {
        // The notice goes out once; later calls return an empty string until Resize or Invalidate
        // clears the flag.
        if (!noticeShown_) ShowNotice(out);
        return out;
    }
    if (!codePage_ || *codePage_ != screen.codePage) {
        codePage_ = screen.codePage;
        glyphs_ = TerminalGlyphs(glyphOf_, screen.codePage, caps_);
        for (int byte = 0; byte < 256; ++byte) {
            const auto& bytes = glyphs_[static_cast<std::size_t>(byte)].bytes;
            // Byte values that send the same bytes in the same set share the lowest number. If
            // glyphOf gives 0 for byte 0, it goes out as a space, and canonical_[0x20] becomes 0.
            // A change from one to the other then sends nothing, and runs can span both.
            canonical_[static_cast<std::size_t>(byte)] = static_cast<std::uint8_t>(byte);
            for (int other = 0; other < byte; ++other) {
                const auto& g = glyphs_[static_cast<std::size_t>(other)];
                if (g.bytes == bytes && g.acs == glyphs_[static_cast<std::size_t>(byte)].acs) {
                    canonical_[static_cast<std::size_t>(byte)] = static_cast<std::uint8_t>(other);
                    break;
                }
            }
        }
        // shown_ holds glyph numbers of the old table, which mean nothing in the new one.
        redraw_ = true;
    }
    const int rows = ShownRows();
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < kScreenColumns; ++column) {
            const auto i = Index(row, column);
            Pen pen = PenOf(screen.text[i * 2 + 1], caps_.colours, brightColours_);
            // Attributes the terminal lacks are dropped before the comparison. Otherwise cells
            // that look the same would be drawn again, and pen_ would record attributes that were
            // not sent.
            pen.bold = pen.bold && !caps_.bold.empty();
            pen.blink = pen.blink && !caps_.blink.empty();
            pen.reverse = pen.reverse && !caps_.reverse.empty();
            pen.underline = pen.underline && !caps_.underline.empty();
            want_[i] = Cell{canonical_[screen.text[i * 2]], pen};
        }
    }

    const auto look = CursorLookOf(screen.cursorShape);
    // A cursor outside the rows and columns shown counts as hidden, since there is no place to put
    // it.
    const bool visible = look != CursorLook::kHidden && screen.cursorColumn < kScreenColumns && screen.cursorRow < rows;
    if (!visible && visibility_ != Visibility::kHidden && !caps_.hideCursor.empty()) {
        out += caps_.hideCursor;  // first, so that it does not run along with the drawing
        visibility_ = Visibility::kHidden;
    }
    if (redraw_) FullRedraw(out);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < kScreenColumns; ++column) {
            const auto i = Index(row, column);
            // Tested afresh at each column, because DrawCell may have filled the cells after its
            // own with a repeat.
            if (!known_[i] || !Same(shown_[i], want_[i])) DrawCell(out, row, column);
        }
    }
    if (visible) {
        // The cursor is placed last, as every glyph drawn moves it.
        MoveTo(out, OriginRow() + screen.cursorRow, OriginColumn() + screen.cursorColumn);
        ShowCursor(out, look);
    } else if (caps_.hideCursor.empty() && screen.cursorColumn < kScreenColumns && screen.cursorRow < rows) {
        MoveTo(out, OriginRow() + screen.cursorRow,
               OriginColumn() + screen.cursorColumn);  // it shows: rest it where told
    }
    return out;
}

void ScreenWriter::FullRedraw(std::string& out) {
    Pen erase = PenOf(0x07, caps_.colours, brightColours_);
    // Makes SetPen send the whole pen. A terminal with bce erases in the current background, so a
    // colour left over from before would fill the screen.
    penKnown_ = false;
    SetPen(out, erase, false);
    // Erasing with ED does not move the cursor, so the plain form goes home first; the position
    // recorded below depends on it.
    out += caps_.clearScreen.empty() ? std::string("\x1b[H\x1b[2J") : caps_.clearScreen;
    row_ = 0;
    column_ = 0;
    cursorKnown_ = true;
    // Without bce the erased cells have the terminal's own background, which
    // need not be black: the screen is drawn whole and the margins in spaces.
    const bool erasedBlack = caps_.backColourErase || caps_.colours == 0;
    const Cell blank{canonical_[' '], erase};
    shown_.fill(blank);
    // Where the erase left black, the blanks count as shown and only other cells are drawn.
    // Otherwise no cell is known, and Update draws each of them.
    known_.fill(erasedBlack);
    if (!erasedBlack) {
        const int top = OriginRow();
        const int left = OriginColumn();
        const int bottom = top + ShownRows();
        const int right = left + kScreenColumns;
        PlainCharset(out);
        for (int row = 0; row < rows_; ++row) {
            const bool inside = row >= top && row < bottom;
            // A row above or below the picture is one full span and an empty one; a row beside it
            // has a left and a right margin. With 100 columns and the picture from 10 to 90, the
            // spans are 0 to 9 and 90 to 99.
            for (const auto& [from, to] :
                 {std::pair{0, inside ? left : columns_}, std::pair{inside ? right : columns_, columns_}}) {
                int end = to;
                // A space in the last cell of the last row would scroll a terminal that wraps at
                // once, so that cell stays as erased.
                if (row == rows_ - 1 && end == columns_ && caps_.autoMargins && !caps_.newlineGlitch) --end;
                if (from >= end) continue;
                MoveTo(out, row, from);
                out.append(static_cast<std::size_t>(end - from), ' ');
                Advance(end - from);
            }
        }
    }
    redraw_ = false;
    noticeShown_ = false;
}

void ScreenWriter::ShowNotice(std::string& out) {
    penKnown_ = false;
    SetPen(out, PenOf(0x07, caps_.colours, brightColours_), false);
    PlainCharset(out);
    out += caps_.clearScreen.empty() ? std::string("\x1b[H\x1b[2J") : caps_.clearScreen;
    row_ = 0;
    column_ = 0;
    cursorKnown_ = true;
    // Never into the last column, so that nothing wraps or scrolls.
    const auto width = static_cast<std::size_t>(std::max(1, columns_ - 1));
    int line = 0;
    for (std::size_t at = 0; at < kEnlargeNotice.size() && line < rows_; at += width, ++line) {
        MoveTo(out, line, 0);
        // Cut by bytes, each counted as one column, so the notice has to be plain ASCII.
        const auto part = kEnlargeNotice.substr(at, width);
        out += part;
        column_ += static_cast<int>(part.size());
    }
    if (visibility_ != Visibility::kHidden && !caps_.hideCursor.empty()) {
        out += caps_.hideCursor;
        visibility_ = Visibility::kHidden;
    }
    noticeShown_ = true;
    // The notice has overwritten the picture, so shown_ is out of date and the next picture starts
    // with an erase.
    redraw_ = true;
}

void ScreenWriter::DrawCell(std::string& out, int row, int column) {
    const int terminalRow = OriginRow() + row;
    const int terminalColumn = OriginColumn() + column;
    // On a terminal that wraps at once, a glyph in this cell would scroll the whole screen.
    if (caps_.autoMargins && !caps_.newlineGlitch && terminalRow == rows_ - 1 && terminalColumn == columns_ - 1) {
        DrawBottomRight(out, row, column);
        return;
    }
    const auto i = Index(row, column);
    MoveTo(out, terminalRow, terminalColumn);
    // A blank before a glyph to be drawn next in the same background takes
    // the glyph's whole pen at once.
    const Pen* next = nullptr;
    if (column + 1 < kScreenColumns && (!known_[i + 1] || !Same(shown_[i + 1], want_[i + 1])) &&
        !glyphs_[want_[i + 1].glyph].blank) {
        next = &want_[i + 1].pen;
    }
    Emit(out, want_[i], next);
    shown_[i] = want_[i];
    known_[i] = true;
    Advance(1);
    const int run = RunLength(row, column);
    if (run == 0) return;
    for (int k = 1; k <= run; ++k) {
        // Cells inside the run that were already right are written again too, with the same
        // content, so all of them can be recorded alike.
        shown_[i + static_cast<std::size_t>(k)] = want_[i];
        known_[i + static_cast<std::size_t>(k)] = true;
    }
    const auto& bytes = glyphs_[want_[i].glyph].bytes;
    const std::string repeat = "\x1b[" + std::to_string(run) + "b";
    // Only a one-byte glyph is repeated: tmux, for one, repeats no UTF-8.
    const bool repeatable = ansiRepeat_ && bytes.size() == 1 && static_cast<unsigned char>(bytes[0]) < 0x80;
    // REP repeats the glyph just sent, so nothing may come between Emit and this line. The
    // sequence has to be shorter: a run of 4 costs four bytes either way and goes out as glyphs, a
    // run of 5 takes the repeat.
    out += repeatable && repeat.size() < static_cast<std::size_t>(run) ? repeat : Repeat(bytes, run);
    Advance(run);
}

// Cells after this one that show the same and need drawing, to go out in one
// repeat; it stops short of the terminal's last column, whose wrap is left to
// the single cells.
int ScreenWriter::RunLength(int row, int column) const {
    const auto i = Index(row, column);
    int run = 0;
    int worthIt = 0;
    for (int next = column + 1; next < kScreenColumns && OriginColumn() + next < columns_ - 1; ++next) {
        const auto j = Index(row, next);
        if (!Same(want_[j], want_[i])) break;
        ++run;
        // Remembers the run's length at the last cell that needs drawing. If three cells match and
        // only the second is out of date, the result is 2.
        if (!known_[j] || !Same(shown_[j], want_[j])) worthIt = run;
    }
    // Cells already right at the end of the run are left alone.
    return worthIt;
}

// The bottom-right cell of a terminal that wraps at once: drawn one cell to
// the left and pushed into place by inserting its neighbour before it. A
// terminal that cannot insert keeps what it had there.
void ScreenWriter::DrawBottomRight(std::string& out, int row, int column) {
    const auto i = Index(row, column);
    const bool canInsert = !caps_.insertCharacter1.empty() || !caps_.insertCharacter.empty() ||
                           (!caps_.enterInsert.empty() && !caps_.exitInsert.empty());
    // Recorded as shown even if nothing can be sent; otherwise each Update would come back to this
    // cell.
    shown_[i] = want_[i];
    known_[i] = true;
    // In column 0 there is no neighbour in the picture to insert.
    if (!canInsert || column == 0) return;
    const int terminalRow = OriginRow() + row;
    const int terminalColumn = OriginColumn() + column;
    MoveTo(out, terminalRow, terminalColumn - 1);
    Emit(out, want_[i]);
    Advance(1);
    MoveTo(out, terminalRow, terminalColumn - 1);
    const auto& left = want_[i - 1];
    // The insert character strings open a gap, which the neighbour then fills. Insert mode shifts
    // the row as the glyph arrives and has to end at once, or later glyphs would push their rows
    // along too.
    if (!caps_.insertCharacter1.empty()) {
        out += caps_.insertCharacter1;
        Emit(out, left);
    } else if (!caps_.insertCharacter.empty()) {
        out += TermParam(caps_.insertCharacter, {1});
        Emit(out, left);
    } else {
        out += caps_.enterInsert;
        Emit(out, left);
        out += caps_.exitInsert;
    }
    Advance(1);
    // The neighbour's cell was overwritten on the way and now holds its wanted content, whatever
    // it showed before.
    shown_[i - 1] = left;
    known_[i - 1] = true;
}

void ScreenWriter::Emit(std::string& out, const Cell& cell, const Pen* next) {
    const auto& glyph = glyphs_[cell.glyph];
    if (!PenFits(cell.pen, glyph.blank)) {
        // A space before a letter on the same background takes the letter's pen, so the colour
        // change goes out once instead of twice.
        if (glyph.blank && next != nullptr && BlankSame(*next, cell.pen)) {
            SetPen(out, *next, false);
        } else {
            SetPen(out, cell.pen, glyph.blank);
        }
    }
    // This comes after the pen, because the reset in SetPenTerminfo can change the character set
    // or leave it unknown. A neutral glyph goes out in whichever set is on.
    if (useAcs_ && !glyph.neutral && (!acsKnown_ || acs_ != glyph.acs)) {
        out += glyph.acs ? caps_.enterAcs : caps_.exitAcs;
        acs_ = glyph.acs;
        acsKnown_ = true;
    }
    out += glyph.bytes;
}

void ScreenWriter::Advance(int count) {
    // A glyph sent while a wrap is pending makes the terminal wrap first. The position is given
    // up, and the next MoveTo uses the absolute address.
    if (column_ < 0) {
        cursorKnown_ = false;
        return;
    }
    // Callers do not write past the right margin in one go, so at most one wrap has to be followed
    // here.
    column_ += count;
    if (column_ < columns_) return;
    if (!caps_.autoMargins) {
        column_ = columns_ - 1;
    } else if (caps_.newlineGlitch) {
        column_ = -1;  // at the last column until the next glyph or CR
    } else {
        column_ = 0;
        ++row_;
        // Wrapping off the last row scrolls, and then row_ no longer names a real row.
        if (row_ >= rows_) cursorKnown_ = false;
    }
}

// For text that does not go through Emit, such as the notice: in the line-drawing set its small
// letters would come out as frames. An unknown set counts as the wrong one.
void ScreenWriter::PlainCharset(std::string& out) {
    if (!useAcs_ || (acsKnown_ && !acs_)) return;
    out += caps_.exitAcs;
    acs_ = false;
    acsKnown_ = true;
}

void ScreenWriter::SetPen(std::string& out, const Pen& want, bool blank) {
    Pen target = want;
    if (blank && penKnown_) {
        // A blank shows only its background: what else the pen has stays.
        target.foreground = pen_.foreground;
        target.bold = pen_.bold;
        target.blink = pen_.blink;
    }
    if (penKnown_ && target == pen_) return;
    if (ecma_) {
        SetPenEcma(out, target);
    } else {
        SetPenTerminfo(out, target);
    }
    // The merged pen is stored, not the one asked for: after a blank the terminal still has the
    // old foreground, and the next glyph with ink has to be compared with that.
    pen_ = target;
    penKnown_ = true;
}

// Builds the change twice, as a reset with everything set again and as the differences from pen_,
// and sends the shorter. From bold 6 on 1 to plain 7 on 1 the differences are "22;37", the reset
// form "0;37;44".
void ScreenWriter::SetPenEcma(std::string& out, const Pen& want) {
    const auto sequence = [&](bool reset) {
        std::string s = "\x1b[";
        const auto add = [&s](int n) {
            if (s.size() > 2) s += ';';
            s += std::to_string(n);
        };
        const Pen from = reset ? Pen{} : pen_;
        if (reset) add(0);
        if (!reset) {
            if (from.bold && !want.bold) add(22);
            if (from.underline && !want.underline) add(24);
            if (from.blink && !want.blink) add(25);
            if (from.reverse && !want.reverse) add(27);
        }
        if (want.bold && (reset || !from.bold)) add(1);
        if (want.underline && (reset || !from.underline)) add(4);
        if (want.blink && (reset || !from.blink)) add(5);
        if (want.reverse && (reset || !from.reverse)) add(7);
        if (caps_.colours > 0) {
            if (reset || want.foreground != from.foreground) {
                // Foregrounds 8 to 15 use the bright numbers: 12 gives 90 + AnsiOf(4) = 91, bright
                // red.
                add((want.foreground >= 8 ? 90 : 30) + AnsiOf(want.foreground & 7));
            }
            if (reset || want.background != from.background) add(40 + AnsiOf(want.background));
        }
        s += 'm';
        return s == "\x1b[0m" ? std::string("\x1b[m") : s;
    };
    auto best = sequence(true);
    if (penKnown_) {
        // SetPen returns early when the pens are equal, so there is at least one number here; a
        // sequence without any would act as a reset.
        auto step = sequence(false);
        if (step.size() <= best.size()) best = std::move(step);
    }
    out += best;
}

void ScreenWriter::SetPenTerminfo(std::string& out, const Pen& want) {
    // No string is at hand to turn off a single attribute, so losing one means a full reset, after
    // which all that is wanted is sent again.
    const bool reset = !penKnown_ || (pen_.bold && !want.bold) || (pen_.blink && !want.blink) ||
                       (pen_.reverse && !want.reverse) || (pen_.underline && !want.underline);
    const Pen from = reset ? Pen{} : pen_;
    if (reset) {
        out += caps_.exitAttributes;
        // If the reset contains the string that leaves the line-drawing set, the plain set is on
        // afterwards. If not, the state is unknown, and the next glyph that depends on it sends
        // its switch.
        if (useAcs_ && caps_.exitAttributes.find(caps_.exitAcs) != std::string::npos) {
            acs_ = false;
            acsKnown_ = true;
        } else if (useAcs_) {
            acsKnown_ = false;
        }
    }
    if (want.bold && (reset || !from.bold)) out += caps_.bold;
    if (want.underline && (reset || !from.underline)) out += caps_.underline;
    if (want.blink && (reset || !from.blink)) out += caps_.blink;
    if (want.reverse && (reset || !from.reverse)) out += caps_.reverse;
    if (caps_.colours > 0) {
        if (reset || want.foreground != from.foreground) {
            // Bright foregrounds are colour numbers 8 to 15 in terminfo: 12 gives AnsiOf(4) + 8 =
            // 9.
            out += TermParam(caps_.setForeground, {AnsiOf(want.foreground & 7) + (want.foreground >= 8 ? 8 : 0)});
        }
        if (reset || want.background != from.background)
            out += TermParam(caps_.setBackground, {AnsiOf(want.background)});
    }
}

// Rows and columns count from 0 here and from 1 in CUP, where a number left out means 1: row 5,
// column 0 is "\x1b[6H".
std::string ScreenWriter::Cup(int row, int column) const {
    if (!ansiCup_) return TermParam(caps_.cursorAddress, {row, column});
    if (row == 0 && column == 0) return "\x1b[H";
    if (column == 0) return "\x1b[" + std::to_string(row + 1) + "H";
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

void ScreenWriter::MoveTo(std::string& out, int row, int column) {
    if (cursorKnown_ && row_ == row && column_ == column) return;
    // The absolute address works from anywhere, so it is the one to beat; the relative moves need
    // a known cursor and have to be shorter.
    std::string best = Cup(row, column);
    if (cursorKnown_) {
        const auto consider = [&best](std::string candidate) {
            if (candidate.size() < best.size()) best = std::move(candidate);
        };
        const auto vertical = Vertical(row_, row);
        // While a wrap is pending column_ is -1 and no move can start from it; the forms below
        // that begin with a carriage return still can.
        if (column_ >= 0 && vertical) {
            // The vertical part goes first, because the horizontal part may write glyphs of the
            // target row again.
            if (const auto along = Horizontal(row, column_, column, best.size())) consider(*vertical + *along);
        }
        if (!caps_.carriageReturn.empty()) {
            if (const auto fromStart = Horizontal(row, 0, column, best.size())) {
                if (vertical) consider(caps_.carriageReturn + *vertical + *fromStart);
                // CR first: whether or not the line discipline adds one to a
                // newline, the cursor is then at the start of the row below.
                if (row > row_ && caps_.cursorDown1 == "\n") {
                    consider(caps_.carriageReturn + std::string(static_cast<std::size_t>(row - row_), '\n') +
                             *fromStart);
                }
            }
        }
    }
    out += best;
    row_ = row;
    column_ = column;
    cursorKnown_ = true;
}

namespace {

// Keeps the shortest of the candidates offered.
class Cheapest {
public:
    // On a tie the earlier offer stays.
    void Offer(std::string candidate) {
        if (!best_ || candidate.size() < best_->size()) best_ = std::move(candidate);
    }
    // Gives Rewrite the length to beat, so that it can stop as soon as it has lost.
    std::size_t Size(std::size_t otherwise) const { return best_ ? std::min(best_->size(), otherwise) : otherwise; }
    // To be called last: the optional still counts as filled afterwards, with a string that has
    // been moved from.
    std::optional<std::string> Take() { return std::move(best_); }

private:
    std::optional<std::string> best_;
};

}  // namespace

// Gives the shortest way along a row that is found, an empty string if the cursor is already
// there, and nothing if the terminal has no way. The row matters only to Rewrite.
std::optional<std::string> ScreenWriter::Horizontal(int row, int from, int to, std::size_t limit) const {
    if (from == to) return std::string();
    Cheapest cheapest;
    const int count = to > from ? to - from : from - to;
    const auto& step = to > from ? caps_.cursorRight1 : caps_.cursorLeft1;
    const auto& steps = to > from ? caps_.cursorRight : caps_.cursorLeft;
    if (!steps.empty()) cheapest.Offer(TermParam(steps, {count}));
    if (!step.empty() && step.size() * static_cast<std::size_t>(count) <= kMaxRepeatedBytes)
        cheapest.Offer(Repeat(step, count));
    if (!caps_.columnAddress.empty()) cheapest.Offer(TermParam(caps_.columnAddress, {to}));
    if (to > from) {
        // Writing glyphs moves to the right only, so this is no help for a move to the left.
        if (auto rewrite = Rewrite(row, from, to, cheapest.Size(limit))) cheapest.Offer(std::move(*rewrite));
    }
    return cheapest.Take();
}

// As in Horizontal, an empty string means no move is needed and nothing means no way is known.
// MoveTo relies on the column staying the same.
std::optional<std::string> ScreenWriter::Vertical(int from, int to) const {
    if (from == to) return std::string();
    Cheapest cheapest;
    const int count = to > from ? to - from : from - to;
    const auto& step = to > from ? caps_.cursorDown1 : caps_.cursorUp1;
    const auto& steps = to > from ? caps_.cursorDown : caps_.cursorUp;
    if (!steps.empty()) cheapest.Offer(TermParam(steps, {count}));
    // A newline may come back to the first column on the way.
    if (!step.empty() && step.find('\n') == std::string::npos &&
        step.size() * static_cast<std::size_t>(count) <= kMaxRepeatedBytes) {
        cheapest.Offer(Repeat(step, count));
    }
    if (!caps_.rowAddress.empty()) cheapest.Offer(TermParam(caps_.rowAddress, {to}));
    return cheapest.Take();
}

// The glyphs already shown between two columns, written again: a move that
// costs what they cost, where they go out in the present pen and set. Nothing
// when it would cost the limit or more.
std::optional<std::string> ScreenWriter::Rewrite(int row, int from, int to, std::size_t limit) const {
    const int screenRow = row - OriginRow();
    // The margins are not tracked in shown_, so they cannot be written again, and an unknown pen
    // gives nothing to compare with.
    if (screenRow < 0 || screenRow >= ShownRows() || !penKnown_) return std::nullopt;
    std::string text;
    for (int column = from; column < to; ++column) {
        const int screenColumn = column - OriginColumn();
        // The last column is left out too, as a glyph there would start a wrap.
        if (screenColumn < 0 || screenColumn >= kScreenColumns || column >= columns_ - 1) return std::nullopt;
        const auto i = Index(screenRow, screenColumn);
        if (!known_[i] || !Same(shown_[i], want_[i])) return std::nullopt;
        const auto& glyph = glyphs_[shown_[i].glyph];
        // A change of pen or set on the way would alter the state that the caller has planned
        // with, so any cell that needs one ends the attempt.
        if (!PenFits(shown_[i].pen, glyph.blank)) return std::nullopt;
        if (useAcs_ && !glyph.neutral && (!acsKnown_ || acs_ != glyph.acs)) return std::nullopt;
        text += glyph.bytes;
        if (text.size() >= limit) return std::nullopt;
    }
    return text;
}

void ScreenWriter::ShowCursor(std::string& out, CursorLook look) {
    if (visibility_ != Visibility::kVisible) {
        out += caps_.showCursor;
        visibility_ = Visibility::kVisible;
        // The string that shows the cursor may also reset its shape, so the look has to be sent
        // again.
        look_.reset();
    }
    if (look_ == look) return;
    if (!caps_.setCursorStyle.empty()) {
        // In DECSCUSR 1 is a blinking block and 3 a blinking underline.
        out += TermParam(caps_.setCursorStyle, {look == CursorLook::kBlock ? 1 : 3});  // blinking, as the PC's
        styleSent_ = true;
    } else if (look == CursorLook::kBlock) {
        out += caps_.veryVisibleCursor;
    } else if (look_) {
        // Without styles, this takes back an earlier very visible cursor. An empty look_ means
        // that showCursor has just gone out, and the underline needs nothing more.
        out += caps_.showCursor;
    }
    look_ = look;
}

std::string ScreenWriter::Leave() {
    std::string out = caps_.exitAttributes.empty() && ecma_ ? std::string("\x1b[m") : caps_.exitAttributes;
    // Sent only if the reset does not already leave the line-drawing set.
    if (useAcs_ && out.find(caps_.exitAcs) == std::string::npos) out += caps_.exitAcs;
    out += caps_.showCursor;
    if (styleSent_) {
        // Where styles are DECSCUSR, style 0 is the user's own, which is what
        // giving the terminal back means; Se often names a fixed style.
        const auto& set = caps_.setCursorStyle;
        out += set.starts_with("\x1b[") && set.ends_with(" q") ? std::string("\x1b[0 q") : caps_.resetCursorStyle;
    }
    styleSent_ = false;
    // What happens to the terminal from here on is not tracked, so a later Update starts with a
    // full redraw.
    Invalidate();
    return out;
}

}  // namespace pc_ansi
