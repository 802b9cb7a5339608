#!/usr/bin/env bash
# One editing session in a real terminal (tmux): the field starts highlighted,
# typing after Home inserts, Insert switches to overwrite (block cursor) and
# back (underline), BSpace and Delete take characters out, Enter accepts.
# Usage: editor_tmux.sh <editor_probe>
set -u
probe=$1
command -v tmux >/dev/null 2>&1 || { echo "tmux not installed: skipped"; exit 77; }

work=$(mktemp -d)
tmux_socket="editor_tmux_$$"
# shellcheck source=../support/wait_for.sh
source "${BASH_SOURCE[0]%/*}/../support/wait_for.sh"
# shellcheck source=../support/tmux.sh
source "${BASH_SOURCE[0]%/*}/../support/tmux.sh"
cleanup() { tmux_stop; rm -rf "$work"; }
trap cleanup EXIT INT TERM

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The probe waits for the go file, so that the pane's output is recorded from its first byte.
# tmux-256color tells curses how to set the cursor style (DECSCUSR).
tm start-server \; set-option -g default-terminal tmux-256color \; new-session -d -x 80 -y 25 -s edit \
    "while [ ! -e '$work/go' ]; do sleep 0.05; done; '$probe' '$work/result' 2>'$work/stderr'; echo \"status=\$?\"; sleep 60"
tm set-option -t edit remain-on-exit on >/dev/null
tm pipe-pane -O -t edit "cat >> '$work/raw'"
touch "$work/go"

row() { pane_text edit | sed -n "$(($1 + 1))p"; }
cursor() { cursor_at edit; }
rawsize() { wc -c < "$work/raw" 2>/dev/null || echo 0; }

# Waits until row 5 shows the text; then checks the cursor.
field_shows() { [[ $(row 5) == *"Name:"*"$1"* ]]; }
cursor_is() { [[ $(cursor) == "$1" ]]; }
expect_field() { # text cursor-x what
    holds_within 5 field_shows "$1" || { fail "$3: row 5 is '$(row 5)', expected '$1'"; return; }
    holds_within 2 cursor_is "$2,5" || fail "$3: cursor at $(cursor), expected $2,5"
}

# The cursor style the probe asked for since byte offset $1: DECSCUSR 3/4 underline, 1/2 block.
style_is() { # from-offset style
    last=$(tail -c +"$(($1 + 1))" "$work/raw" | grep -a -o "$(printf '\033')\[[0-6] q" | tail -n 1)
    case "$last" in *"[3 q"|*"[4 q") got=underline ;; *"[1 q"|*"[2 q") got=block ;; *) got=none ;; esac
    [ "$got" = "$2" ]
}
expect_style() { # from-offset style what
    holds_within 2 style_is "$1" "$2" && return
    fail "$3: the cursor style asked for since the key (DECSCUSR in the pane's output) is '$got', expected $2"
}

# The SGR sequence just before a text on row 5, as the terminal shows it.
colour_before() { tm capture-pane -p -e -t edit | sed -n 6p | sed "s/$1.*//" | grep -a -o "$(printf '\033')\[[0-9;]*m" | tail -n 1; }

started() { field_shows hello || grep -q "no terminal display" "$work/stderr" 2>/dev/null; }
holds_within 5 started
if grep -q "no terminal display" "$work/stderr" 2>/dev/null; then
    echo "the terminal backend is not built in: skipped"; exit 77
fi
expect_field "hello" 15 "at entry"
highlight=$(colour_before hello)
label=$(colour_before Name:)

tm send-keys -t edit Home a b
expect_field "abhello" 12 "insert after Home"
normal=$(colour_before abhello)
[ -n "$highlight" ] && [ "$highlight" != "$normal" ] || fail "the untouched field is not shown highlighted ('$highlight' then '$normal')"
[ "$normal" = "$label" ] || fail "the edited field is not in the caller's colours ('$normal', label '$label')"

mark=$(rawsize)
tm send-keys -t edit IC
expect_style "$mark" block "Insert to overwrite"
tm send-keys -t edit X Y
expect_field "abXYllo" 14 "overwrite"

mark=$(rawsize)
tm send-keys -t edit IC
expect_style "$mark" underline "Insert back to insert"
tm send-keys -t edit End BSpace
expect_field "abXYll" 16 "BSpace at the end"
tm send-keys -t edit Left Left DC
expect_field "abXYl" 14 "Delete in the middle"
case "$(row 5)" in *"abXYll"*) fail "Delete left a stale cell: '$(row 5)'" ;; esac

tm send-keys -t edit Enter
result_written() { [[ -s $work/result ]]; }
holds_within 5 result_written
[ "$(cat "$work/result" 2>/dev/null)" = "abXYl" ] || fail "result '$(cat "$work/result" 2>/dev/null)', expected 'abXYl'"
holds_within 5 pane_has "status=" edit
tm capture-pane -p -t edit | grep -q "edited: \[abXYl\]" || fail "the result line is not shown after the screen came back"
tm capture-pane -p -t edit | grep -q "status=0" || fail "exit status: $(tm capture-pane -p -t edit | grep status=)"

if [ $failures -ne 0 ]; then
    echo "--- screen"; tm capture-pane -p -t edit
    echo "--- stderr"; cat "$work/stderr" 2>/dev/null
    exit 1
fi
echo "editing in tmux: ok"
