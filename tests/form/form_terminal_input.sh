#!/usr/bin/env bash
# The form in a real terminal, as a user meets the terminal's own ways: Alt
# keys, a paste, a terminal made too small, a locale that is not UTF-8, a
# slow link, and an idle form.
#   form_terminal_input.sh <composer-form> <slow_link>
set -euo pipefail
source "$(dirname "$0")/tmux_form.sh"
slow_link=$(realpath "$2")
prompt="ARE YOU SURE YOU WANT TO QUIT WITHOUT SAVE !!!   [y/N] ?"

no_status() { [[ ! -s "$dir/status" ]]; }
files_beside() { ls -A "$dir" | grep -vE '^(status|stderr|leftover|bytes|catch.sh|.*\.draft)$' || true; }

# --- Alt-y is an extended key, not Escape then y ------------------------------
start alt
keys M-y; settle
no_status || fail "Alt-y on the form ended it"
expect_not_on_screen "$prompt" "Alt-y on the form"
keys Enter; type_text "Zor"; keys M-y; type_text "ro"; keys Enter; settle
expect_on_screen "Your Alias: Zorro" "Alt-y while editing kept the answer"
keys M-Enter; keys F13 2>/dev/null || true; settle
no_status || fail "Alt-Enter or F13 ended the form"
keys Escape
wait_for "$prompt" || fail "a lone Escape did not ask"
keys y
[[ $(wait_status) == 1 ]] || fail "quit after the Alt keys: status not 1"

# --- A paste is typed into a field being edited, and nowhere else -------------
start paste
tm set-buffer -- $'Kest\nrel'
keys Enter; settle
tm paste-buffer -p -t form; settle
keys Enter; settle
expect_on_screen "Your Alias: Kest rel" "pasted alias, its line break a blank"
# On the form itself a paste of S is no command.
tm set-buffer -- "S"
tm paste-buffer -p -t form; settle
no_status || fail "a paste of S on the form saved"
expect_not_on_screen "Saved your data" "after a paste on the form"
keys S
wait_for "Saved your data in Kestrel.frm" || fail "no save after the paste"
[[ $(wait_status) == 0 ]] || fail "paste run: status not 0"

# --- Keys are held while the terminal is too small ----------------------------
start small
keys Enter; type_text "Zorro"; keys Enter; settle
tm resize-window -t form -x 60 -y 25
wait_for "Please enlarge the terminal to at least 80x24" || fail "no notice in a small terminal"
keys S; keys Escape; keys y; settle
tm resize-window -t form -x 80 -y 25
wait_for "C O M P O S E R" || fail "the form did not come back"
settle
no_status || fail "keys typed while the notice showed reached the form"
[[ -z $(files_beside) ]] || fail "keys typed while the notice showed saved: $(files_beside)"
keys S
wait_for "Saved your data in Zorro.frm" || fail "no save once the form showed again"
[[ $(wait_status) == 0 ]] || fail "small run: status not 0"

# --- A C locale: frames in the terminal's line drawing, nothing but ASCII ------
locale=C start clocale
tm pipe-pane -o -t form "cat > '$dir/bytes'"
# A resize redraws everything, now recorded.
tm resize-window -t form -x 82 -y 25; settle
tm resize-window -t form -x 80 -y 25; settle
wait_for "C O M P O S E R" || fail "C locale: the form did not come back"
tm pipe-pane -t form
[[ $(screen | sed -n 1p) == "l$(printf 'q%.0s' {1..78})k" ]] || fail "C locale: top frame: $(screen | sed -n 1p)"
# The pane's terminal (screen) shifts to the line-drawing set with SO.
LC_ALL=C grep -qF $'\x0elqqqq' "$dir/bytes" || fail "C locale: frames not drawn in the line-drawing set"
! LC_ALL=C grep -q $'[\x80-\xff]' "$dir/bytes" || fail "C locale: bytes beyond ASCII sent"
keys Escape; wait_for "$prompt" || fail "C locale: Escape did not ask"
keys y
[[ $(wait_status) == 1 ]] || fail "C locale: quit status not 1"

# --- A slow link leaves nothing in the shell's input --------------------------
# Whatever the terminal answers arrives 400 ms late, after the form has gone;
# what then reaches the tty is kept for a while, as a shell would read it.
mkdir -p "$work/slowlink"
cat >"$work/slowlink/catch.sh" <<'CATCH'
#!/bin/sh
"$@"
status=$?
stty raw -echo
timeout --foreground 1.5 cat > leftover
printf 'NEXT-LINE'
exit $status
CATCH
chmod +x "$work/slowlink/catch.sh"
runner="$slow_link 400 $work/slowlink/catch.sh" start slowlink
keys Escape
wait_for "$prompt" || fail "slow link: Escape did not ask"
keys y
[[ $(wait_status) == 1 ]] || fail "slow link: quit status not 1"
[[ -f "$dir/leftover" ]] || fail "slow link: nothing caught"
[[ ! -s "$dir/leftover" ]] || fail "slow link: left in the shell's input: $(cat -v "$dir/leftover")"
screen | grep -q "^NEXT-LINE" || fail "slow link: what follows the form does not start a line"

# --- Idle: the processor time of a form waiting for a key (a figure) -----------
start idle
pid=$(pgrep -P "$(tm display -p -t form '#{pane_pid}')" -x composer-form || true)
if [[ -n "$pid" ]]; then
    ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
    before=$(ticks); sleep 5; after=$(ticks)
    echo "idle form: $((after - before)) CPU ticks in 5 s"
fi
keys Enter; type_text "Zorro"; keys Enter
wait_for "Your Alias: Zorro" || fail "idle: a key after the wait was not handled"
keys S
[[ $(wait_status) == 0 ]] || fail "idle run: status not 0"

finish "form input in a terminal"
