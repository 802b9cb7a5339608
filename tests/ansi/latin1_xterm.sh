#!/usr/bin/env bash
# The form in a real xterm under a C locale, as an 8-bit terminal types: é
# comes as the single Latin-1 byte E9h, and is kept and saved as é.
#   latin1_xterm.sh <composer-form> <form-reader>
# Exits 77 (skipped) where Xvfb, xterm or xdotool is missing.
set -u
for tool in Xvfb xterm xdotool; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool not installed: skipped"; exit 77; }
done
program=$(realpath "$1")
reader=$(realpath "$2")
work=$(mktemp -d)

# shellcheck source=../support/wait_for.sh
source "${BASH_SOURCE[0]%/*}/../support/wait_for.sh"
# shellcheck source=../support/xvfb.sh
source "${BASH_SOURCE[0]%/*}/../support/xvfb.sh"

xterm_pid=
cleanup() {
  [[ -n $xterm_pid ]] && kill "$xterm_pid" 2>/dev/null
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  [[ -f $work/stderr ]] && cat "$work/stderr"
  exit 1
}

start_xvfb 800x600x24 || fail "no X display"
mkdir "$work/folder"
cd "$work/folder" || fail "no folder"
# xterm itself in the C locale: no UTF-8 mode, so it sends Latin-1 bytes.
env -i PATH=/usr/bin:/bin HOME="$work" DISPLAY="$DISPLAY" LANG=C LC_ALL=C TERM=xterm \
  xterm -geometry 80x25+0+0 -e sh -c "'$program' 2>'$work/stderr'; echo \$? >'$work/status'" &
xterm_pid=$!

# The form is drawn once its program sleeps in a poll for a key on the
# terminal; the saved file says the rest.
form_waits() {
  local pid
  pid=$(pgrep -n -f -- "^$program$") || return 1
  [[ $(ps -o stat= -p "$pid") == S* ]] || return 1
  [[ $(ps -o wchan= -p "$pid") == *poll* ]]
}
wait_for "the form" form_waits
window=$(xdotool search --sync --class xterm | head -n 1)
[[ -n $window ]] || fail "no xterm window"
xdotool mousemove 200 200
type_keys() { xdotool type --delay 40 -- "$1"; }
press() { xdotool key --delay 40 "$@"; }

press Return
type_keys "Kestrel"
press Return Down Return
type_keys "Léa Vallès"
press Return S
saved() { [[ -s $work/status ]]; }
wait_for "the form to save and end" saved
[[ $(cat "$work/status") == 0 ]] || fail "the form ended with status $(cat "$work/status")"
[[ -f Kestrel.frm ]] || fail "no Kestrel.frm: $(ls)"
answers=$("$reader" Kestrel.frm) || fail "form-reader could not read Kestrel.frm"
grep -qF "Your Real Name:                Léa Vallès" <<<"$answers" ||
  fail "the accents not saved: $(grep -F 'Real Name' <<<"$answers")"
echo "PASS"
