#!/usr/bin/env bash
# The hand-over of the terminal as a user meets it, in tmux: what a program
# prints before it ends stays above the prompt; a question asked before the
# first key stays in view until it is answered; after Ctrl-Z and fg the
# picture is back at once, also for a program that never looks for a key;
# a pty of no size takes LINES and COLUMNS.
#   handover_e2e.sh <handover_probe> <gfxdemo> <scenario>
set -u

probe=$1
gfxdemo=$2
scenario=$3
tmux_socket="cf-handover-$scenario-$$-$RANDOM"
work=$(mktemp -d)

# shellcheck source=../support/wait_for.sh
source "${BASH_SOURCE[0]%/*}/../support/wait_for.sh"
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
  pane_text 2>/dev/null
  exit 1
}

pane() { pane_text; }
pane_has_line() { pane_text | grep -qxF -- "$1"; }
flag_is() { [[ $(tm display -p "#{$1}") == "$2" ]]; }
run() { tm send-keys -l -- "$1"; tm send-keys Enter; }

start_shell() {
  tm new-session -d -x 80 -y 25 \
    "env -i PATH=/usr/bin:/bin HOME=$work HISTFILE=/dev/null SDL_AUDIODRIVER=no-such-driver LANG=C.UTF-8 TERM=tmux-256color PS1='PROMPT> ' bash --noprofile --norc --noediting -i"
  wait_for "the shell prompt" pane_has "PROMPT>"
}

case "$scenario" in
goodbye)
  start_shell
  run "clear; echo EARLIER-CONTENT; CF_PICTURE=terminal $probe goodbye; echo status=\$?"
  # While it runs, what it prints is on its text screen, from the top
  # (where mode 3 left the cursor), on the screen it took.
  wait_for "the printing on the text screen" pane_has "Press a key."
  flag_is alternate_on 1 || fail "the printing not on the program's screen"
  got=$(pane | head -3)
  [[ $got == $'Goodbye from the probe.\nCafé closes at 9.\nPress a key.' ]] || fail "the text screen while it runs: $got"
  tm send-keys x
  wait_for "the probe's end" pane_has_line "status=0"
  flag_is alternate_on 0 || fail "the terminal not given back"
  # The goodbye is on the normal screen once, right above the shell's next
  # line, the earlier content above it.
  expected=$'EARLIER-CONTENT\nGoodbye from the probe.\nCafé closes at 9.\nPress a key.\nstatus=0'
  got=$(pane | grep -v '^$' | head -5)
  [[ $got == "$expected" ]] || fail "the goodbye above the prompt: $got"
  [[ $(pane | grep -c "Goodbye") == 1 ]] || fail "the goodbye more than once"
  pane_has "working..." && fail "the screen cleared by mode 3 kept"
  ;;

mono_question)
  start_shell
  run "clear; CF_DISPLAY=mono $gfxdemo; echo status=\$?"
  # Asked, and still there while the program waits for the answer.
  wait_for "the question" pane_has "Your system might crash as you continue execution ... [y-N] :"
  pane_has "Sorry dude, to run this, ya need a COLOUR VGA card." || fail "the question's first line"
  flag_is alternate_on 0 || fail "the screen taken before the answer"
  tm send-keys n
  wait_for "the end after no" pane_has_line "status=0"
  ;;

suspend_picture)
  start_shell
  run "CF_PICTURE=terminal $probe retrace"
  picture_shown() { pane | grep -qF "▀"; }
  wait_for "the picture" picture_shown
  # Each stop adds a job notice to the shell's screen; counted over its
  # history, they tell one stop from the one before.
  job_notices() { [[ $(tm capture-pane -p -S - | grep -c "Stopped") -ge $1 ]]; }
  # Several times: a stop that lands while the picture's thread is halfway
  # through a frame is a different case from one that lands between frames.
  for stop in 1 2 3 4 5 6; do
    tm send-keys C-z
    wait_for "the shell's job notice $stop" job_notices "$stop"
    flag_is alternate_on 0 || fail "the terminal not given back on Ctrl-Z $stop"
    picture_shown && fail "the picture on the shell's screen after Ctrl-Z $stop"
    run "fg"
    # No key is sent: the program only waits for the retrace.
    wait_for "the terminal taken again after fg $stop" flag_is alternate_on 1
    wait_for "the picture back after fg $stop" picture_shown
    flag_is cursor_flag 0 || fail "the cursor showing over the picture after fg $stop"
  done
  tm send-keys C-c
  wait_for "the probe ended by Ctrl-C" flag_is alternate_on 0
  ;;

no_size)
  # A pty that reports 0x0: LINES and COLUMNS give the size; without them
  # one line says what is assumed, and the picture still shows.
  start_shell
  picture_shown() { pane | grep -qF "▀"; }
  run "stty rows 0 cols 0; clear; LINES=25 COLUMNS=80 CF_PICTURE=terminal $probe retrace 2>$work/err"
  wait_for "the picture in the size given" picture_shown
  tm send-keys C-c
  wait_for "the probe ended" flag_is alternate_on 0
  [[ ! -s $work/err ]] || fail "a message with the size given: $(cat "$work/err")"
  run "clear; CF_PICTURE=terminal $probe retrace 2>$work/err"
  wait_for "the picture in the size assumed" picture_shown
  tm send-keys C-c
  wait_for "the probe ended again" flag_is alternate_on 0
  [[ $(wc -l <"$work/err") == 1 ]] && grep -qF "the terminal reports no size: 80x25 is assumed" "$work/err" ||
    fail "the message without a size: $(cat "$work/err")"
  ;;

error_in_picture)
  # An error printed in mode 19 by a program that ends in it: the picture
  # goes, the error stays above the prompt.
  start_shell
  run "clear; CF_PICTURE=terminal $probe error; echo status=\$?"
  wait_for "the probe's end" pane_has_line "status=1"
  flag_is alternate_on 0 || fail "the terminal not given back"
  got=$(pane | grep -v '^$' | tail -3 | head -2)
  [[ $got == $'Error: no room for sprite 7\nstatus=1' ]] || fail "the error above the prompt: $got"
  ;;

picture_end_plain)
  # A terminal whose entry cannot show the cursor again (vt100): the
  # picture hid it, so an end by a signal shows it again all the same.
  start_shell
  picture_shown() { pane | grep -qF "▀"; }
  for ending in INT TERM HUP; do
    rm -f "$work/pid"
    run "clear; sh -c 'echo \$\$ >$work/pid; exec env TERM=vt100 CF_PICTURE=terminal $probe retrace'"
    wait_for "the picture before SIG$ending" picture_shown
    if [[ $ending == INT ]]; then
      tm send-keys C-c
    else
      kill -"$ending" "$(cat "$work/pid")" || fail "no probe to end by SIG$ending"
    fi
    probe_gone() { ! kill -0 "$(cat "$work/pid")" 2>/dev/null; }
    wait_for "the probe ended by SIG$ending" probe_gone
    run "echo ENDED-BY-$ending"
    wait_for "the shell after SIG$ending" pane_has_line "ENDED-BY-$ending"
    flag_is cursor_flag 1 || fail "the cursor left hidden after SIG$ending"
  done
  ;;

*)
  fail "no such scenario"
  ;;
esac
echo "PASS ($scenario)"
