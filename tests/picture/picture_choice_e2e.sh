#!/usr/bin/env bash
# Where mode 19 shows, as PcStart chooses it (CF_PICTURE), for a program in
# a tmux pane: the window on a display server (Xvfb), taking keys and ending
# the program as Ctrl-C does when closed; mode 3 closing it with the text
# screen back in the terminal; the terminal where there is no display server;
# no window possible with CF_PICTURE=window: one line, status 1, the
# terminal given back.
#   picture_choice_e2e.sh <picture_probe> <wm_close>
# Exits 77 (skipped) where tmux, Xvfb, xdotool or xwininfo are missing.
set -u
probe=$1
wm_close=$2
for tool in tmux Xvfb xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
runs=0
# shellcheck source=../support/wait_for.sh
source "${BASH_SOURCE[0]%/*}/../support/wait_for.sh"
# shellcheck source=../support/tmux.sh
source "${BASH_SOURCE[0]%/*}/../support/tmux.sh"
# shellcheck source=../support/xvfb.sh
source "${BASH_SOURCE[0]%/*}/../support/xvfb.sh"
cleanup() {
  tmux_stop
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

start_xvfb || exit 1
display=$DISPLAY
unset DISPLAY

# The probe in a pane of its own; a shell notes its status.
start() {  # environment for the probe
  rm -f "$work/status"
  tmux_stop
  runs=$((runs + 1))
  tmux_socket="cf-choice-$$-$runs"
  tm new-session -d -x 80 -y 25 \
    "env -u DISPLAY -u WAYLAND_DISPLAY $* $probe; echo \$? > $work/status; exec sleep 600"
}
pane() { pane_text; }
format() { tm display -p "$1"; }
has_status() { [[ -s $work/status ]]; }
status_is() {  # expected status, what
  wait_for "the end of $2" has_status || return
  [[ $(cat "$work/status") == "$1" ]] || fail "$2: status $(cat "$work/status"), not $1"
  [[ $(format '#{alternate_on}') == 0 ]] || fail "$2: the terminal not given back"
}
window_id() { DISPLAY=$display xwininfo -root -tree | awk '/"picture_probe"/ { print $1; exit }'; }
window_there() { [[ -n $(window_id) ]]; }
window_gone() { [[ -z $(window_id) ]]; }
text_back() { pane | grep -q "Text mode is back"; }
picture_in_pane() { pane | grep -q "▀"; }

# auto with a display server: the window, its keys, its close button.
start DISPLAY="$display"
if wait_for "the window" window_there; then
  picture_in_pane && fail "auto: the picture in the terminal as well as in the window"
  window=$(window_id)
  DISPLAY=$display xdotool windowfocus --sync "$window" 2>/dev/null
  DISPLAY=$display xdotool key t  # mode 3, typed into the window
  wait_for "the window to close on mode 3" window_gone
  wait_for "the text screen back in the terminal" text_back
  tm send-keys x  # typed into the terminal
  status_is 0 "auto: the end from text mode"
fi

start DISPLAY="$display" CF_PICTURE=window
if wait_for "the window" window_there; then
  # Asked again until it ends: a window just mapped may not take the request yet.
  close_window() { DISPLAY=$display "$wm_close" "$(window_id)" 2>/dev/null; holds_within 1 has_status; }
  wait_for "the window to take the close request" close_window
  status_is 130 "window: the window closed"
fi

# auto without a display server: the terminal.
start LANG=C.UTF-8
wait_for "the picture in the terminal" picture_in_pane
tm send-keys x
status_is 0 "auto without a display server"

# window without a display server: a line, status 1. The whole program
# runs in the window then, so it is the text screen that cannot show.
start CF_PICTURE=window
status_is 1 "window without a display server"
expected="Cannot show the text screen: no window can open: no display server (DISPLAY is not set)"
# Wider than the pane, the line wraps onto the next row.
[[ $(pane | grep -v '^$' | tr -d '\n') == "$expected" ]] ||
  fail "window without a display server: not the message; the pane shows: $(pane | grep -v '^$')"

start CF_PICTURE=sideways
status_is 2 "an unknown CF_PICTURE"
pane | grep -qF "CF_PICTURE=sideways is not known: use window, terminal or auto" || fail "an unknown CF_PICTURE: not the message"

if ((failures > 0)); then
  echo "$failures failures"
  exit 1
fi
echo "all passed"
