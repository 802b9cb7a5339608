#!/usr/bin/env bash
# A question asked before anything is drawn, by a program run from a
# desktop with no terminal (the monochrome question): the window opens for
# the key read, so that it can be answered, and the answer is taken.
#   window_question_e2e.sh <gfxdemo>
# Exits 77 (skipped) where Xvfb, xdotool, xwininfo or setsid are missing.
set -u
program=$1
for tool in Xvfb xdotool xwininfo setsid; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
run_pid=
fail() {
  echo "FAIL: $*"
  echo "--- standard output:"
  cat "$work/out" 2>/dev/null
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

(
  setsid -w env -i PATH=/usr/bin:/bin HOME="$work" LANG=C.UTF-8 DISPLAY="$display" CF_DISPLAY=mono \
    SDL_AUDIODRIVER=no-such-driver "$program" </dev/null >"$work/out" 2>"$work/err"
  echo $? >"$work/status"
) &
run_pid=$!

asked() { grep -qF "[y-N]" "$work/out" 2>/dev/null; }
wait_for "the question" asked
window_id() { DISPLAY=$display xwininfo -root -tree | awk '/"gfxdemo"/ { print $1; exit }'; }
window_there() { [[ -n $(window_id) ]]; }
wait_for "a window to answer in" window_there
DISPLAY=$display xdotool windowfocus --sync "$(window_id)" 2>/dev/null
DISPLAY=$display xdotool key n
ended() { [[ -s $work/status ]]; }
wait_for "the end after the answer" ended
[[ $(cat "$work/status") == 0 ]] || fail "status $(cat "$work/status")"
echo "PASS"
