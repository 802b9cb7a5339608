#!/usr/bin/env bash
# The form as built, in a real terminal: tmux runs it in an 80x25 pane, keys
# go in with send-keys, the screen and its colours come back with
# capture-pane, and the saved file is checked byte for byte.
#   form_terminal.sh <composer-form>
set -euo pipefail
command -v tmux >/dev/null 2>&1 || { echo "tmux not installed: skipped"; exit 77; }
export LC_ALL=C  # the script handles bytes; the program gets its UTF-8 locale itself

program=$(realpath "$1")
base="form-e2e-$$-$RANDOM"
socket=""
sockets=()
work=$(mktemp -d)
failures=0

tm() { tmux -u -L "$socket" -f /dev/null "$@"; }
cleanup() {
    for socket in "${sockets[@]}"; do tm kill-server 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Starts the program in a fresh directory of its own; $dir names it. The
# pane stays after the program ends so its last words can be read; the
# shell around it outlives a Ctrl-C (a trap with a command is not inherited).
start() {
    dir="$work/$1"
    mkdir -p "$dir"
    [[ -n "$socket" ]] && { tm kill-server 2>/dev/null || true; }
    socket="$base-$1"  # a server of its own for each run
    sockets+=("$socket")
    tm new-session -d -s form -x 80 -y 25 -c "$dir" \
        "trap true INT; env LANG=C.UTF-8 LC_ALL=C.UTF-8 '$program' 2>'$dir/stderr'; echo \$? > '$dir/status'; sleep 600" \; \
        set-option -g status off
    if ! wait_for "C O M P O S E R"; then
        if grep -q "no terminal display" "$dir/stderr" 2>/dev/null; then
            echo "the terminal display is not built in: skipped"
            exit 77
        fi
        fail "$1: the form did not appear"
        screen >&2
        cat "$dir/stderr" >&2
        exit 1
    fi
}

screen() { tm capture-pane -p -t form; }
colours() { tm capture-pane -p -e -t form; }

# Polls the screen until a text shows (or, with -n, until it has gone).
wait_for() {
    local negate=0
    [[ $1 == -n ]] && { negate=1; shift; }
    for _ in $(seq 100); do
        if screen | grep -qF -- "$1"; then
            ((negate)) || return 0
        else
            ((negate)) && return 0
        fi
        sleep 0.1
    done
    return 1
}

wait_status() {
    for _ in $(seq 100); do
        [[ -s "$dir/status" ]] && { cat "$dir/status"; return 0; }
        sleep 0.1
    done
    echo "none"
}

keys() { tm send-keys -t form "$@"; }
# Types text as the terminal would send it (UTF-8), a little at a time.
type_text() { keys -l -- "$1"; }
settle() { sleep 0.3; }

# The background colour (0-15) under the first character of a text on the
# screen, read from capture-pane's escape sequences.
background_of() {
    colours | perl -CSD -ne '
        BEGIN { $want = shift @ARGV; }
        chomp; my $bg = 0; my $text = "";
        my @parts = split /(\e\[[0-9;:]*m)/;
        my @cells;
        for my $p (@parts) {
            if ($p =~ /^\e\[([0-9;:]*)m$/) {
                my @c = split /[;:]/, ($1 eq "" ? "0" : $1);
                while (@c) {
                    my $c = shift @c;
                    if ($c == 0 || $c == 49) { $bg = 0 }
                    elsif ($c >= 40 && $c <= 47) { $bg = $c - 40 }
                    elsif ($c >= 100 && $c <= 107) { $bg = $c - 100 + 8 }
                    elsif ($c == 48 && @c >= 2 && $c[0] == 5) { shift @c; $bg = shift @c }
                    elsif ($c == 38 && @c >= 2 && $c[0] == 5) { shift @c; shift @c }
                }
            } else {
                push @cells, [$_, $bg] for split //, $p;
            }
        }
        my $line = join "", map { $_->[0] } @cells;
        my $at = index $line, $want;
        if ($at >= 0) { print $cells[$at][1], "\n"; exit 0; }
    ' "$1"
}

# PC red (4) and magenta (5) are ANSI 1 and 5.
expect_background() {
    local text=$1 want=$2 got
    got=$(background_of "$text")
    [[ "$got" == "$want" ]] || fail "$3: '$text' on background '${got:-not found}', expected $want"
}
expect_current() {
    expect_background "$1" 1 "current label"
    expect_background "$2" 5 "other label"
}

expect_on_screen() { screen | grep -qF -- "$1" || fail "$2: '$1' not on the screen"; }
expect_not_on_screen() { ! screen | grep -qF -- "$1" || fail "$2: '$1' on the screen"; }

prompt="ARE YOU SURE YOU WANT TO QUIT WITHOUT SAVE !!!   [y/N] ?"

# --- Run 1: fill in all sixteen fields and save ------------------------------
start fill
expect_current "Your Alias:" "Your Real Name:"
keys Up; settle
expect_current "Write Something Smart:" "Your Alias:"
keys Down; settle
expect_current "Your Alias:" "Write Something Smart:"

# Each field: Enter, the keys as typed, Enter, Down. Field 3, 8, 9 and 12 get
# characters they must refuse.
typed=(
    "Zorro" "René Duprès" "2x7 " "Gravis Ultrasound" "Cubic Player" "Fast Tracker 2" "XM and S3M"
    "12a0" "4-" "Vrel, Night Riders" "The Fox Den" "+33 1-42.42/42*0 x" "Français"
    "A friend's BBS" "50° ² µ £ [ok]" "Loop your samples well"
)
for i in "${!typed[@]}"; do
    keys Enter; settle
    type_text "${typed[$i]}"; settle
    keys Enter; settle
    keys Down; settle
done
wait_for "Loop your samples well" || fail "the last answer did not show"
for shown in "Zorro" "René Duprès" "27" "Made: 120·" "Français" "+331-42.42/42*0" "50° ² µ £ ok"; do
    expect_on_screen "$shown" "filled form"
done
expect_on_screen "How Old You Are:27 " "age field refusing letters"

# Escape then a key that is not y: the prompt goes, the form stays as it was.
for answer in n Enter s Down; do
    keys Escape
    wait_for "$prompt" || fail "Escape did not ask"
    keys "$answer"
    wait_for -n "$prompt" || fail "Escape then $answer left the prompt"
    expect_current "Your Alias:" "Your Real Name:"
    expect_on_screen "René Duprès" "after Escape then $answer"
    [[ ! -s "$dir/status" ]] || fail "Escape then $answer ended the form"
done

keys S
wait_for "Saved your data in Zorro.frm" || fail "no save message"
status=$(wait_status)
[[ "$status" == 0 ]] || fail "save run ended with status $status"
expect_on_screen "Thank you for applying!" "closing message"
expect_not_on_screen "C O M P O S E R" "after the form"
# The closing message comes before the save message.
order=$(screen | grep -nE "Thank you for applying|Saved your data" | cut -d: -f1 | tr '\n' ' ')
read -r first second <<<"$order"
[[ -n "${second:-}" && "$first" -le "$second" ]] || fail "closing and save messages out of order ($order)"

# The file as laid out: header, alias, 1A 1A 1B, then the record of sixteen
# NUL-padded slots in code page 850, XORed with a key counting from A7h.
answers=(
    "Zorro" $'Ren\x82 Dupr\x8As' "27" "Gravis Ultrasound" "Cubic Player" "Fast Tracker 2" "XM and S3M"
    "120" "4" "Vrel, Night Riders" "The Fox Den" "+331-42.42/42*0" $'Fran\x87ais'
    "A friend's BBS" $'50\xF8 \xFD \xE6 \x9C ok' "Loop your samples well"
)
sizes=(32 28 3 28 21 20 20 5 4 26 30 30 30 30 30 30)
expected="$work/expected.frm"
{
    printf '%s' "Vrel Composer Application Form For : Zorro"
    printf '\x1A\x1A\x1B'
    key=0xA7
    for k in "${!answers[@]}"; do
        value=${answers[$k]}
        for ((i = 0; i < sizes[k]; i++)); do
            if ((i < ${#value})); then
                byte=$(LC_ALL=C printf '%d' "'${value:i:1}")
                ((byte < 0)) && byte=$((byte + 256))
            else
                byte=0
            fi
            printf "\\x$(printf %02x $(((byte ^ key) & 255)))"
            key=$(((key + 1) & 255))
        done
    done
} > "$expected"
if [[ -f "$dir/Zorro.frm" ]]; then
    cmp "$expected" "$dir/Zorro.frm" || fail "Zorro.frm differs from the layout"
    [[ $(stat -c %s "$dir/Zorro.frm") == 412 ]] || fail "Zorro.frm is not 412 bytes"
else
    fail "no Zorro.frm"
fi
[[ $(ls -A "$dir" | grep -cvE '^(status|stderr)$') == 1 ]] || fail "other files beside Zorro.frm: $(ls -A "$dir")"

# --- Run 2: Escape then y ends without a file --------------------------------
start quit
keys Enter; type_text "Zorro"; keys Enter; settle
keys Escape
wait_for "$prompt" || fail "Escape did not ask"
keys y
status=$(wait_status)
[[ "$status" == 0 ]] || fail "quit run ended with status $status"
expect_on_screen "Thank you for applying!" "closing message after quitting"
expect_not_on_screen "Saved your data" "after quitting"
[[ -z $(ls -A "$dir" | grep -vE '^(status|stderr)$') ]] || fail "quitting left files: $(ls -A "$dir")"

# --- Run 3: S without an alias keeps the form --------------------------------
start noalias
keys Down; keys Enter; type_text "Diego"; keys Enter; settle
keys Down; keys Enter; type_text "ab "; keys Enter; settle  # the age refuses these
expect_on_screen "How Old You Are:·· " "age field refusing letters"
keys S
wait_for "ERROR : Cannot save! You MUST fill in an alias in order save the file" || fail "no missing-alias message"
expect_current "Your Alias:" "How Old You Are:"
[[ ! -s "$dir/status" ]] || fail "S without an alias ended the form"
keys Enter; type_text "   "; keys Enter; settle  # blanks only are no alias either
keys S; settle
wait_for "ERROR : Cannot save!" || fail "blanks accepted as an alias"
keys Enter; type_text " Mr  Big "; keys Enter; settle
wait_for -n "ERROR : Cannot save!" || fail "the missing-alias message stayed after a redraw"
keys s
wait_for "Saved your data in MrBig.frm" || fail "no save after the alias was given"
[[ $(wait_status) == 0 ]] || fail "alias run ended with a failure status"
[[ -f "$dir/MrBig.frm" ]] || fail "no MrBig.frm"

# --- Run 4: Ctrl-C ends at once, saving nothing ----------------------------
start interrupt
keys Enter; type_text "Zorro"; keys Enter; settle
keys C-c
status=$(wait_status)
[[ "$status" != 0 && "$status" != none ]] || fail "Ctrl-C ended with status $status"
expect_not_on_screen "C O M P O S E R" "after Ctrl-C"
expect_not_on_screen "Thank you for applying!" "after Ctrl-C"
[[ -z $(ls -A "$dir" | grep -vE '^(status|stderr)$') ]] || fail "Ctrl-C left files: $(ls -A "$dir")"

if ((failures)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "form in a terminal: all checks passed"
