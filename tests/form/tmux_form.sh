# The form as built, run in a real terminal under tmux: sourced by the
# end-to-end scripts. tmux runs the program in an 80x25 pane, keys go in with
# send-keys, the screen and its colours come back with capture-pane.
#   source tmux_form.sh <composer-form>
set -euo pipefail
command -v tmux >/dev/null 2>&1 || { echo "tmux not installed: skipped"; exit 77; }
export LC_ALL=C  # the script handles bytes; the program's locale is set by start

program=$(realpath "$1")
runner=""  # a command put before the program, e.g. to run it as another user
locale="C.UTF-8"  # the program's locale
base="form-e2e-$$-$RANDOM"
sockets=()
work=$(mktemp -d)
failures=0
runs=0

support="$(dirname "${BASH_SOURCE[0]}")/../support"
# shellcheck source=../support/wait_for.sh
source "$support/wait_for.sh"
# shellcheck source=../support/tmux.sh
source "$support/tmux.sh"
cleanup() {
    for tmux_socket in "${sockets[@]}"; do tmux_stop; done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Starts the program in a fresh directory of its own, with any further
# arguments as the program's; $dir names it. The pane stays after the
# program ends so its last words can be read; the shell around it outlives a
# Ctrl-C (a trap with a command is not inherited).
start() {
    local arguments="" argument
    for argument in "${@:2}"; do arguments+=" $(printf '%q' "$argument")"; done
    dir="$work/$1"
    mkdir -p "$dir"
    tmux_stop
    runs=$((runs + 1))
    # A server of its own for each run, even in the same directory: a
    # server just ended may still hold its socket's name.
    tmux_socket="$base-$1-$runs"
    sockets+=("$tmux_socket")
    tm new-session -d -s form -x 80 -y 25 -c "$dir" \
        "trap true INT; $runner env LANG=$locale LC_ALL=$locale '$program'$arguments 2>'$dir/stderr'; echo \$? > '$dir/status'; sleep 600" \; \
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

# Until a text shows on the screen (or, with -n, until it has gone).
wait_for() {
    if [[ $1 == -n ]]; then holds_within 10 pane_gone "$2" form; else holds_within 10 pane_has "$1" form; fi
}

status_written() { [[ -s "$dir/status" ]]; }
wait_status() {
    if holds_within 10 status_written; then cat "$dir/status"; else echo "none"; fi
}

keys() { tm send-keys -t form "$@"; }
# Types text as the terminal would send it (UTF-8), a little at a time.
type_text() { keys -l -- "$1"; }
# Until the program has taken the keys and drawn what they changed.
settle() { holds_within 10 pane_settled form || fail "the form never settled after the keys"; }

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

# The script's verdict, from the checks that failed.
finish() {
    if ((failures)); then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "$1: all checks passed"
}
