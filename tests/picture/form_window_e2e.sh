#!/usr/bin/env bash
# The form run from a desktop, with no terminal at all: PcStart finds no
# terminal but a display server (Xvfb) and runs the whole program in the
# window, text screen and keys; the form typed into there is saved.
#   form_window_e2e.sh <composer-form>
# Exits 77 (skipped) where Xvfb, xdotool, xwininfo or ImageMagick are missing.
set -u
program=$1
for tool in Xvfb xdotool xwininfo setsid import convert; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
run_pid=
fail() {
  echo "FAIL: $*"
  echo "--- standard error:"
  cat "$work/err" 2>/dev/null
  exit 1
}
# shellcheck source=../support/wait_for.sh
source "${BASH_SOURCE[0]%/*}/../support/wait_for.sh"
# shellcheck source=../support/xvfb.sh
source "${BASH_SOURCE[0]%/*}/../support/xvfb.sh"
cleanup() {
  [[ -n $run_pid ]] && kill "$run_pid" 2>/dev/null
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb
display=$DISPLAY

# A session of its own, without a controlling terminal, as a launcher starts
# it; only the sanitizers' settings are kept from the test's environment.
mkdir "$work/forms"
(
  cd "$work/forms" &&
    setsid -w env -i PATH=/usr/bin:/bin HOME="$work" LANG=C.UTF-8 TERM=xterm-256color DISPLAY="$display" \
      ${LSAN_OPTIONS:+LSAN_OPTIONS="$LSAN_OPTIONS"} ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} \
      ${UBSAN_OPTIONS:+UBSAN_OPTIONS="$UBSAN_OPTIONS"} ${TSAN_OPTIONS:+TSAN_OPTIONS="$TSAN_OPTIONS"} \
      SDL_AUDIODRIVER=no-such-driver "$program" </dev/null >"$work/out" 2>"$work/err"
  echo $? >"$work/status"
) &
run_pid=$!

window_id() { DISPLAY=$display xwininfo -root -tree | awk '/"composer-form"/ { print $1; exit }'; }
window_there() { [[ -n $(window_id) ]]; }
wait_for "the form's window" window_there
window=$(window_id)
# The form's text screen drawn in it: the window shows the form's colours,
# not one colour of an empty screen.
colours_in_window() {
  local count
  count=$(DISPLAY=$display import -window "$window" -depth 8 ppm:- 2>/dev/null | convert - -format %k info: 2>/dev/null)
  [[ -n $count && $count -gt 2 ]]
}
wait_for "the form drawn in the window" colours_in_window
DISPLAY=$display xdotool windowfocus --sync "$window" 2>/dev/null
press() { DISPLAY=$display xdotool key --delay 30 "$@"; }
press Return
DISPLAY=$display xdotool type --delay 30 "Zorro"
press Return S

saved() { [[ $(stat -c %s "$work/forms/Zorro.frm" 2>/dev/null) == 412 ]]; }
wait_for "Zorro.frm saved" saved
ended() { [[ -s $work/status ]]; }
wait_for "the form's end" ended
[[ $(cat "$work/status") == 0 ]] || fail "status $(cat "$work/status")"
grep -q "Cannot use the terminal" "$work/err" && fail "it looked for a terminal"
window_there && fail "the window still open after the end"
echo "PASS"
