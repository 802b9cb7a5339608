#!/usr/bin/env bash
# The form in a real terminal, as text reaches it: accented letters from a
# UTF-8 terminal in a C locale, pastes with tabs and line breaks, and Ctrl-L
# after someone else wrote to the terminal.
#   form_terminal_text.sh <composer-form> <form-reader>
set -euo pipefail
source "$(dirname "$0")/tmux_form.sh"
reader=$(realpath "$2")

# Saves with S and shows the saved answers as form-reader reads them.
save_and_read() {
    keys S
    wait_for "Saved your data in $1" || { fail "$2: no save"; return; }
    [[ $(wait_status) == 0 ]] || fail "$2: status not 0"
    "$reader" "$dir/$1" > "$dir/answers" || fail "$2: form-reader could not read $1"
}
expect_answer() { grep -qF -- "$1" "$dir/answers" || fail "$2: '$1' not saved: $(cat "$dir/answers")"; }

# Polls a command for up to ten seconds, as wait_for polls the screen.
poll() {
    for _ in $(seq 100); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
# The answer on a row is open: the editor shows the cursor there (the form
# hides it). A paste goes only into an open answer, so it waits for this.
editing_on_row() { [[ $(tm display -p -t form '#{cursor_flag} #{cursor_y}') == "1 $1" ]]; }
same_screen() { [[ $(screen) == "$1" ]]; }
cursor_at() { [[ $(tm display -p -t form '#{cursor_flag} #{cursor_x} #{cursor_y}') == "1 $1 $2" ]]; }

# --- A UTF-8 terminal in a C locale: accents typed, composed, saved ----------
locale=C start clocale
keys Enter; type_text "Kestrel"; keys Enter
wait_for "Your Alias: Kestrel" || fail "C locale: alias not kept"
keys Down Enter; type_text "François Léger"; keys Enter
# Once the keys showed UTF-8, the screen is drawn in UTF-8 too.
wait_for "Your Real Name: François Léger" || fail "C locale: accents not shown: $(screen | sed -n 10p)"
# An e and a combining acute, as some input methods send it.
keys Down Down Enter; type_text $'Le\xcc\x81a Valle\xcc\x80s'; keys Enter
wait_for "Your SoundCard: Léa Vallès" || fail "C locale: decomposed letters not composed: $(screen | sed -n 13p)"
save_and_read Kestrel.frm "C locale"
expect_answer "Your Real Name:                François Léger" "C locale"
expect_answer "Your SoundCard:                Léa Vallès" "C locale"

# --- A paste keeps its words apart: a tab or a line break is a blank ---------
start paste
keys Enter; type_text "Zorro"; keys Enter
wait_for "Your Alias: Zorro" || fail "paste: alias not kept"
# Bracketed: all of it goes into the answer.
keys Down Enter
poll editing_on_row 9 || fail "paste: the real name did not open"
tm set-buffer -- $'Kestrel\tWave\nOak'
tm paste-buffer -p -t form
wait_for "Kestrel Wave Oak" || fail "bracketed paste: tab and line break not blanks: $(screen | sed -n 10p)"
keys Enter
# Not bracketed: the tab among the pasted letters is a blank, the line break
# is Enter, as typed.
keys Down Down Enter
poll editing_on_row 12 || fail "paste: the sound card did not open"
tm set-buffer -- $'Night\tOwl\n'
tm paste-buffer -t form
wait_for "Your SoundCard: Night Owl" || fail "plain paste: tab not a blank: $(screen | sed -n 13p)"
save_and_read Zorro.frm "paste"
expect_answer "Your Real Name:                Kestrel Wave Oak" "bracketed paste"
expect_answer "Your SoundCard:                Night Owl" "plain paste"

# --- Ctrl-L repaints what others wrote over the form --------------------------
start repaint
keys Enter; type_text "Zor"
wait_for "Zor" || fail "repaint: typing not shown"
whole=$(screen)
tty=$(tm display -p -t form '#{pane_tty}')
printf '\r\n\r\nBroadcast message from the night shift:\r\nthe tape drive is free\r\n' > "$tty"
wait_for "the tape drive is free" || fail "repaint: the message did not show"
keys C-l
wait_for -n "the tape drive is free" || fail "repaint: Ctrl-L left the message"
poll same_screen "$whole" || { fail "repaint: the form is not whole again"; diff <(echo "$whole") <(screen) >&2 || true; }
poll cursor_at 17 8 || fail "repaint: the cursor is not back behind the answer"
# Ctrl-L is the terminal's: the answer being typed goes on as it was.
type_text "ro"; keys Enter
wait_for "Your Alias: Zorro" || fail "repaint: Ctrl-L changed the answer: $(screen | sed -n 9p)"
keys S
wait_for "Saved your data in Zorro.frm" || fail "repaint: no save"

finish "form text in a terminal"
