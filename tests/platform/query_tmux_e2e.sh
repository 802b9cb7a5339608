#!/usr/bin/env bash
# The picture's query inside tmux: the pane's title is the user's after a
# program that showed a picture has ended (tmux took kitty's APC query for a
# title), whether tmux is known by its TERM or by TMUX, and keys typed are
# read as ever.
#   query_tmux_e2e.sh <handover_probe>
set -u

probe=$1
tmux_socket="cf-query-$$-$RANDOM"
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
  echo "FAIL: $*"
  echo "--- pane:"
  pane_text 2>/dev/null
  exit 1
}

run() { tm send-keys -l -- "$1"; tm send-keys Enter; }
pane_has_line() { pane_text | grep -qxF -- "$1"; }
title() { tm display -p '#{pane_title}'; }
title_is() { [[ $(title) == "$1" ]]; }
keys_read() { [[ -f $work/keys ]] && [[ $(tr '\n' ' ' <"$work/keys") == "$1" ]]; }

tm new-session -d -x 80 -y 25 \
  "env -i PATH=/usr/bin:/bin HOME=$work HISTFILE=/dev/null SDL_AUDIODRIVER=no-such-driver LANG=C.UTF-8 TERM=tmux-256color PS1='PROMPT> ' bash --noprofile --norc --noediting -i"
wait_for "the shell prompt" pane_has "PROMPT>"
run "printf '\\033]2;Zorro at work\\033\\\\'"
wait_for "the user's title" title_is "Zorro at work"

n=0
for how in "TERM=tmux-256color" "TERM=screen-256color" "TMUX=/tmp/tmux-0/default,1,0 TERM=xterm-256color"; do
  n=$((n + 1))
  rm -f "$work/keys"
  run "clear; env $how CF_PICTURE=terminal $probe keys $work/keys; echo status$n=\$?"
  wait_for "the picture ($how)" eval 'pane_text | grep -qF "▀"'
  tm send-keys -l "a"
  wait_for "the key a read ($how)" keys_read "61 "
  tm send-keys -l "q"
  wait_for "the probe's end ($how)" pane_has_line "status$n=0"
  title_is "Zorro at work" || fail "the pane's title after the program ($how): $(title)"
done
echo "PASS"
