#!/usr/bin/env bash
# form-reader in a real terminal under tmux: the table as wide as the pane
# (no COLUMNS set), and the watch showing a form written into its folder and
# ending on Ctrl-C typed in the pane.
#   reader_terminal.sh <form-reader> <sample-forms>
set -euo pipefail
command -v tmux >/dev/null || { echo "SKIP: no tmux"; exit 77; }
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../support/tmux.sh"
source "$here/../support/wait_for.sh"
reader=$(realpath "$1")
samples=$(realpath "$2")
dir=$(mktemp -d)
trap 'tmux_stop; rm -rf "$dir"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$samples" "$dir/sample" >/dev/null
mkdir "$dir/inbox"
# The shell's own width setting would decide instead of the terminal's.
tm new-session -d -s reader -x 56 -y 40 -c "$dir" \
  "env -u COLUMNS -u LINES TERM=xterm '$reader' --table sample/ 2>/dev/null; echo table-ended-\$?; read -r _"
wait_for "the table" pane_has table-ended-0 reader
lines=$(pane_text reader | grep -v '^table-ended' | sed '/^$/d')
[[ $(printf '%s\n' "$lines" | head -1) == "Alias"* ]] || fail "no heading: $lines"
[[ $(printf '%s\n' "$lines" | wc -l) == 31 ]] || fail "not a heading and thirty lines: $lines"
widest=$(printf '%s\n' "$lines" | while IFS= read -r line; do printf '%s\n' "${#line}"; done | sort -n | tail -1)
(( widest <= 56 )) || fail "a line of $widest columns in a 56-column pane"
(( widest >= 50 )) || fail "the table uses $widest of 56 columns"
printf '%s\n' "$lines" | grep -q '…' || fail "nothing cut with …"

tm new-window -t reader -n watch -c "$dir" \
  "env -u COLUMNS '$reader' --watch inbox/; echo watch-ended-\$?; read -r _"
wait_for "the watch" pane_has "watching inbox/ for forms" reader:watch
cp "$dir/sample/Zorro.frm" "$dir/inbox/Zorro.frm"
wait_for "the form that arrived" pane_has "Music is math" reader:watch
tm send-keys -t reader:watch C-c
wait_for "the end on Ctrl-C" pane_has watch-ended-0 reader:watch

(( failures == 0 )) && echo "form-reader in tmux: table and watch as a user meets them"
exit $(( failures > 0 ))
