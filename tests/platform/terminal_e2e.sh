#!/usr/bin/env bash
# The terminal backend in a real terminal: tmux runs a shell, the shell runs
# the probe, and the test reads what tmux shows.
#   terminal_e2e.sh <termprobe> <scenario>
set -u

probe=$1
scenario=$2
tmux_socket="cf-term-$scenario-$$-$RANDOM"
work=$(mktemp -d)

# shellcheck source=../support/tmux.sh
source "${BASH_SOURCE[0]%/*}/../support/tmux.sh"
cleanup() {
  tmux_stop
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL ($scenario): $*"
  echo "--- pane:"
  tm capture-pane -p 2>/dev/null
  exit 1
}

# shellcheck source=../support/wait_for.sh
source "${BASH_SOURCE[0]%/*}/../support/wait_for.sh"

pane() { pane_text; }
pane_has_line() { pane | grep -qxF -- "$1"; }
flag() { tm display -p "#{$1}"; }
flag_is() { [[ $(flag "$1") == "$2" ]]; }
line() { pane | sed -n "$1p"; }

# A plain shell without line editing, so that the tty's own echo and modes
# are what the test sees after the probe.
start_shell() {
  tm new-session -d -x 80 -y 25 \
    "env -i PATH=/usr/bin:/bin HOME=$work HISTFILE=/dev/null SDL_AUDIODRIVER=no-such-driver LANG=C.UTF-8 TERM=tmux-256color PS1='PROMPT> ' bash --noprofile --norc --noediting -i"
  wait_for "the shell prompt" pane_has "PROMPT>"
}

run() { tm send-keys -l -- "$1"; tm send-keys Enter; }

expect_given_back() {
  wait_for "alternate screen left" flag_is alternate_on 0
  flag_is cursor_flag 1 || fail "cursor left hidden"
  flag_is keypad_cursor_flag 0 || fail "keypad left in application mode"
  run "stty -g > $work/after; cmp -s $work/before $work/after && echo MODES-SAME || echo MODES-DIFFER"
  wait_for "terminal modes checked" pane_has_line "MODES-SAME"
  # Bracketed paste is off again: a paste reaches the shell as plain text.
  run "echo READING-PASTE; read -r pasted; [[ \$pasted == PASTED-TEXT ]] && echo PASTE-PLAIN || echo PASTE-MARKED"
  wait_for "the shell to read the paste" pane_has_line "READING-PASTE"
  tm set-buffer "PASTED-TEXT"
  tm paste-buffer -p
  tm send-keys Enter
  wait_for "paste checked" pane_has_line "PASTE-PLAIN"
  run clear
}

start_probe() {
  run "stty -g > $work/before; clear; echo EARLIER-CONTENT; $probe --pidfile $work/pid$1; echo status=\$?"
  wait_for "probe on the alternate screen" flag_is alternate_on 1
  wait_for "probe drawn" pane_has_line "probe ready"
}

# A crash ends the probe by the signal; in a sanitizer build the sanitizer's
# own handler runs after the terminal is back, reports and exits with 1.
crash_reported() {
  pane_has_line "status=139" || { pane_has "AddressSanitizer: SEGV" && pane_has_line "status=1"; }
}

keys_are() { pane_has_line "keys: $1"; }

# Sends one key and waits until the probe shows the bytes it got.
key() {
  local expected=$1
  shift
  tm send-keys "$@"
  wait_for "keys: $expected" keys_are "$expected"
}

case "$scenario" in
screen_and_keys)
  start_shell
  start_probe 1
  [[ $(line 1) == "╔═════╗" ]] || fail "box top: $(line 1)"
  [[ $(line 2) == "║éàç£ß║" ]] || fail "accented letters: $(line 2)"
  [[ $(line 3) == "╚═════╝" ]] || fail "box bottom: $(line 3)"
  [[ $(line 4) == "RED GRN BLINK █▓▒░" ]] || fail "colour row: $(line 4)"
  [[ $(line 8) == "ø" ]] || fail "code page 850 byte 9Bh: $(line 8)"
  [[ $(line 25) == "$(printf '%79sZ' '')" ]] || fail "bottom-right cell: $(line 25)"
  colours=$(tm capture-pane -e -p)
  esc=$'\e'
  grep -qF "${esc}[93m${esc}[44m╔" <<<"$colours" || fail "yellow on blue box"
  # A blank may be drawn in the pen of the glyph after it: only the glyphs' pens count.
  row4=$(sed -n 4p <<<"$colours")
  [[ $row4 == *"${esc}[97m${esc}[41mRED"* && $row4 =~ ${esc}\[32m(${esc}\[40m)?\ ?GRN && $row4 == *"${esc}[5m${esc}[93mBLINK"* ]] ||
    fail "colours and blink: $(cat -v <<<"$row4")"
  grep -qF "${esc}[30m${esc}[47mZ" <<<"$colours" || fail "black on grey in the last cell"

  key "00 48" Up
  key "00 48 00 47" Home
  key "00 48 00 47 00 3B" F1
  key "00 48 00 47 00 3B 00 86" F12
  key "00 48 00 47 00 3B 00 86 00 53" DC
  key "00 48 00 47 00 3B 00 86 00 53 82" -l "é"
  key "00 48 00 47 00 3B 00 86 00 53 82 08" BSpace
  key "00 48 00 47 00 3B 00 86 00 53 82 08 09" Tab
  key "00 48 00 47 00 3B 00 86 00 53 82 08 09 0D" Enter
  # A lone Escape arrives as itself, without waiting for a sequence.
  key "00 48 00 47 00 3B 00 86 00 53 82 08 09 0D 1B" Escape
  key "00 48 00 47 00 3B 00 86 00 53 82 08 09 0D 1B 61" a
  # Code page 437: byte 9Bh is the cent sign; o-slash cannot be typed.
  keys="00 48 00 47 00 3B 00 86 00 53 82 08 09 0D 1B 61 70"
  key "$keys" p
  wait_for "code page 437 shown" pane_has_line "¢"
  tm send-keys -l "ø"
  key "$keys 9B" -l "¢"
  tm send-keys q

  wait_for "probe ended" pane_has_line "status=0"
  pane_has_line "EARLIER-CONTENT" || fail "earlier screen content not back"
  # Its output, printed without a newline, is followed by a fresh line.
  out=$(pane | grep -A1 -F "probe keys:")
  [[ "$out" == "probe keys: $keys 9B 71"$'\n'"status=0" ]] || fail "output not on its own line: $out"
  expect_given_back

  # Standard output redirected: the screen still comes, the file gets the
  # output alone, without an added newline.
  run "clear; $probe > $work/out; echo status=\$?"
  wait_for "probe drawn again" pane_has_line "probe ready"
  # Without a sound device a tone rings the terminal's bell, on the
  # terminal, not into the output.
  flag_is window_bell_flag 0 || fail "bell before the tone"
  tm send-keys b
  wait_for "the bell for a tone" flag_is window_bell_flag 1
  tm send-keys q
  wait_for "redirected probe ended" pane_has_line "status=0"
  [[ $(cat "$work/out") == "probe keys: 62 71" && $(wc -c <"$work/out") -eq 17 ]] || fail "redirected output: $(cat -A "$work/out")"
  ;;

resize)
  start_shell
  start_probe 1
  tm resize-window -x 60 -y 25
  wait_for "enlarge notice" pane_has_line "Please enlarge the terminal to at least 80x24"
  pane_has "probe ready" && fail "screen shown in a terminal too small"
  # A larger terminal shows the screen in its middle, blank around it.
  tm resize-window -x 100 -y 30
  wait_for "screen back when large enough" pane_has_line "          probe ready"
  [[ -z $(line 1) && -z $(line 2) ]] || fail "rows above the screen not blank"
  [[ $(line 3) == "          ╔═════╗" ]] || fail "screen not centred: $(line 3)"
  [[ $(line 27) == "$(printf '%89sZ' '')" ]] || fail "row 25 in a larger terminal: $(line 27)"
  [[ -z $(line 28) && -z $(line 30) ]] || fail "rows below the screen not blank"
  tm resize-window -x 80 -y 24
  wait_for "24 rows show rows 0-23" pane_has_line "probe ready"
  pane_has "Please enlarge" && fail "notice at 80x24"
  tm send-keys q
  wait_for "probe ended" pane_has "status=0"
  expect_given_back
  ;;

release_and_retake)
  start_shell
  start_probe 1
  tm send-keys r
  wait_for "display given back" flag_is alternate_on 0
  wait_for "output while given back" pane_has_line "RELEASED-OUTPUT"
  pane_has_line "EARLIER-CONTENT" || fail "earlier content not back on release"
  # A line read in the user's own modes: Enter ends it as a newline.
  tm send-keys -l "hello there"
  tm send-keys Enter
  wait_for "display taken again" flag_is alternate_on 1
  wait_for "drawn again" pane_has_line "typed: hello there"
  pane_has_line "probe ready" || fail "screen not drawn in full again"
  key "72 00 48" Up
  tm send-keys q
  wait_for "probe ended" pane_has_line "status=0"
  # The console was cleared while the display was given back.
  pane_has "EARLIER-CONTENT" && fail "console not cleared"
  pane_has "RELEASED-OUTPUT" && fail "console not cleared"
  [[ $(line 1) == "probe keys: 72 00 48 71" ]] || fail "output not at the top of the cleared console: $(line 1)"
  expect_given_back
  ;;

ending_signals)
  start_shell
  # Also the ends that are no signal: exit without giving the display back,
  # and PcExit.
  for ending in TERM INT HUP SEGV exit PcExit; do
    start_probe "$ending"
    case $ending in
    INT) tm send-keys C-c ;;
    SEGV) tm send-keys k ;;
    exit) tm send-keys x ;;
    PcExit) tm send-keys e ;;
    *) kill -"$ending" "$(cat "$work/pid$ending")" ;;
    esac
    case $ending in
    exit) status=0 ;;
    PcExit) status=3 ;;
    *) status=$((128 + $(kill -l "$ending"))) ;;
    esac
    if [[ $ending == INT ]]; then
      # The interactive shell drops the rest of the line after a Ctrl-C; its
      # status is still there at the next prompt.
      wait_for "probe ended by Ctrl-C" flag_is alternate_on 0
      run 'echo status=$?'
    fi
    if [[ $ending == PcExit ]]; then
      # Its last words, without a newline, and the run ends on a fresh line.
      wait_for "probe ended by PcExit" pane_has_line "ending with status 3"
    fi
    if [[ $ending == SEGV ]]; then
      wait_for "probe ended by SEGV" crash_reported
    else
      wait_for "probe ended by $ending" pane_has_line "status=$status"
    fi
    if [[ $ending == exit ]]; then
      # Ended with its screen showing: what it left there stays above the prompt.
      pane_has_line "probe ready" || fail "the probe's screen not kept after exit"
    else
      pane_has_line "EARLIER-CONTENT" || fail "earlier screen content not back after $ending"
    fi
    expect_given_back
  done
  ;;

suspend)
  # Ctrl-Z gives the terminal back to the shell; fg takes it again, drawn anew.
  start_shell
  start_probe 1
  key "61" a
  tm send-keys C-z
  wait_for "probe stopped" flag_is alternate_on 0
  wait_for "the shell's job notice" pane_has "Stopped"
  expect_given_back
  run "fg"
  wait_for "taken again" flag_is alternate_on 1
  wait_for "drawn anew" pane_has_line "probe ready"
  pane_has_line "keys: 61" || fail "screen not drawn in full after fg"
  key "61 62" b
  tm send-keys q
  # The stopped line's "echo status" does not run after fg; the output does.
  wait_for "probe ended" pane_has_line "probe keys: 61 62 71"
  expect_given_back
  ;;

suspend_wrapped)
  # Started through a wrapper that stays (a shell script, make run): on
  # Ctrl-Z the wrapper stops at once and the shell takes the terminal back
  # while the program, slowed here, is still giving it back; fg brings the
  # program back all the same, and it does not stop a second time.
  start_shell
  run "stty -g > $work/before; clear; sh -c '$probe --slow-stop 400 --pidfile $work/pid1; echo wrapped-status=\$?'"
  wait_for "probe on the alternate screen" flag_is alternate_on 1
  wait_for "probe drawn" pane_has_line "probe ready"
  key "61" a
  tm send-keys C-z
  wait_for "the shell's job notice" pane_has "Stopped"
  stopped() { [[ $(ps -o stat= -p "$(cat "$work/pid1")") == T* ]]; }
  wait_for "probe stopped" stopped
  expect_given_back
  # Continued in the background, it leaves the shell's terminal alone (its
  # keys too: a read would stop it) until it is in the foreground again.
  run "clear; bg; sleep 0.5; echo BACKGROUND-DONE"
  wait_for "the shell after bg" pane_has "BACKGROUND-DONE"
  running() { [[ $(ps -o stat= -p "$(cat "$work/pid1")") == S* ]]; }
  wait_for "probe running in the background" running
  flag_is alternate_on 0 || fail "taken again in the background"
  pane_has "probe ready" && fail "drawn in the background"
  expect_given_back
  run "fg"
  wait_for "taken again" flag_is alternate_on 1
  wait_for "drawn anew" pane_has_line "probe ready"
  pane_has_line "keys: 61" || fail "screen not drawn in full after fg"
  key "61 62" b
  tm send-keys q
  wait_for "probe ended" pane_has_line "wrapped-status=0"
  ;;

no_terminal)
  # No controlling terminal at all.
  setsid -w env LANG=C.UTF-8 TERM=xterm-256color "$probe" </dev/null >"$work/out" 2>"$work/err"
  status=$?
  [[ $status -eq 1 ]] || fail "status without a terminal: $status"
  grep -q "Cannot use the terminal" "$work/err" || fail "message without a terminal: $(cat "$work/err")"
  [[ ! -s "$work/out" ]] || fail "output without a terminal"
  # A terminal whose type cannot be used: the message, nothing drawn.
  start_shell
  run "clear; TERM=dumb $probe 2>$work/err; echo status=\$?"
  wait_for "probe refused" pane_has_line "status=1"
  grep -q "Cannot use the terminal: terminal type 'dumb'" "$work/err" || fail "dumb terminal message: $(cat "$work/err")"
  pane_has "probe ready" && fail "drawn on a dumb terminal"
  run "TERM=no-such-terminal $probe 2>$work/err; echo unknown-status=\$?"
  wait_for "unknown type refused" pane_has_line "unknown-status=1"
  grep -q "unknown terminal type 'no-such-terminal'" "$work/err" || fail "unknown type message: $(cat "$work/err")"
  flag_is alternate_on 0 || fail "alternate screen entered"
  ;;

*)
  fail "no such scenario"
  ;;
esac
echo "PASS ($scenario)"
