#!/usr/bin/env bash
# The window as the whole monitor, as a user meets it (Xvfb):
#   question  a question asked before anything is drawn, by a program run
#             from a desktop with no terminal (the monochrome question): the
#             window opens for the key read, and the answer is taken
#   goodbye   started from a terminal (tmux): what the program printed onto
#             its text screen in the window stays in the terminal, above the
#             prompt, once the window has closed
#   terminal_keys  started from a terminal (tmux) with CF_PICTURE=window: a
#             key typed in the terminal reaches the program beside the
#             window's (the demo goes on to its end) and is not echoed there
#   window_monitor_e2e.sh <gfxdemo> <handover_probe> <scenario>
# Exits 77 (skipped) where Xvfb, xdotool, xwininfo, setsid or tmux are missing.
set -u
gfxdemo=$1
probe=$2
scenario=$3
for tool in Xvfb xdotool xwininfo setsid tmux; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
run_pid=
tmux_socket="cf-window-$scenario-$$-$RANDOM"
fail() {
  echo "FAIL ($scenario): $*"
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
# shellcheck source=../support/tmux.sh
source "${BASH_SOURCE[0]%/*}/../support/tmux.sh"
cleanup() {
  [[ -n $run_pid ]] && kill "$run_pid" 2>/dev/null
  tmux_stop
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb
display=$DISPLAY
window_id() { DISPLAY=$display xwininfo -root -tree | awk -v name="\"$1\":" '$2 == name { print $1; exit }'; }
press_in() {  # window name, keys
  local window
  window=$(window_id "$1")
  DISPLAY=$display xdotool windowfocus --sync "$window" 2>/dev/null
  DISPLAY=$display xdotool key "${@:2}"
}

# A sanitizer's settings (the suppressions of what SDL's D-Bus keeps) reach
# the program through the clean environments below.
sanitizer_settings=()
for name in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS TSAN_OPTIONS; do
  [[ -n ${!name:-} ]] && sanitizer_settings+=("$name=${!name}")
done

case "$scenario" in
question)
  (
    setsid -w env -i PATH=/usr/bin:/bin HOME="$work" LANG=C.UTF-8 DISPLAY="$display" CF_DISPLAY=mono "${sanitizer_settings[@]}" \
      SDL_AUDIODRIVER=no-such-driver "$gfxdemo" </dev/null >"$work/out" 2>"$work/err"
    echo $? >"$work/status"
  ) &
  run_pid=$!
  asked() { grep -qF "[y-N]" "$work/out" 2>/dev/null; }
  wait_for "the question" asked
  gfxdemo_window() { [[ -n $(window_id gfxdemo) ]]; }
  wait_for "a window to answer in" gfxdemo_window
  press_in gfxdemo n
  ended() { [[ -s $work/status ]]; }
  wait_for "the end after the answer" ended
  [[ $(cat "$work/status") == 0 ]] || fail "status $(cat "$work/status")"
  ;;

goodbye)
  tm new-session -d -x 80 -y 25 \
    "env -i PATH=/usr/bin:/bin HOME=$work HISTFILE=/dev/null SDL_AUDIODRIVER=no-such-driver LANG=C.UTF-8 TERM=tmux-256color DISPLAY=$display ${sanitizer_settings[*]@Q} PS1='PROMPT> ' bash --noprofile --norc --noediting -i"
  wait_for "the shell prompt" pane_has "PROMPT>"
  tm send-keys -l -- "clear; CF_PICTURE=window $probe goodbye; echo status=\$?"
  tm send-keys Enter
  probe_window() { [[ -n $(window_id handover_probe) ]]; }
  wait_for "the probe's window" probe_window
  press_in handover_probe x
  wait_for "the probe's end" pane_has "status=0"
  expected=$'Goodbye from the probe.\nCafé closes at 9.\nPress a key.\nstatus=0'
  got=$(pane_text | grep -v '^$' | grep -v PROMPT | head -4)
  [[ $got == "$expected" ]] || fail "the goodbye above the prompt: $got"
  ;;

terminal_keys)
  tm new-session -d -x 80 -y 25 \
    "env -i PATH=/usr/bin:/bin HOME=$work HISTFILE=/dev/null SDL_AUDIODRIVER=no-such-driver LANG=C.UTF-8 TERM=tmux-256color DISPLAY=$display ${sanitizer_settings[*]@Q} PS1='PROMPT> ' bash --noprofile --norc --noediting -i"
  wait_for "the shell prompt" pane_has "PROMPT>"
  tm send-keys -l -- "clear; CF_PICTURE=window $gfxdemo; echo status=\$?"
  tm send-keys Enter
  demo_window() { [[ -n $(window_id gfxdemo) ]]; }
  wait_for "the demo's window" demo_window
  # Raw mode is taken with the window; a key typed before would be the
  # terminal's own line editing's, and echoed.
  raw_mode() {
    local tty modes
    tty=$(tm display -p '#{pane_tty}') && modes=$(stty -F "$tty" -a 2>/dev/null) || return 1
    grep -qw -- '-icanon' <<<"$modes" && grep -qw -- '-echo' <<<"$modes"
  }
  wait_for "the terminal in raw mode" raw_mode
  tm send-keys -l q
  wait_for "the demo's end after a key typed in the terminal" pane_has "status=0"
  pane_has "q" && fail "the key was echoed in the terminal: $(pane_text)"
  gone() { [[ -z $(window_id gfxdemo) ]]; }
  wait_for "the window to close" gone
  ;;

*)
  fail "no such scenario"
  ;;
esac
echo "PASS ($scenario)"
