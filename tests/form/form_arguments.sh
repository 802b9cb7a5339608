#!/usr/bin/env bash
# The form program's command line, where it ends before taking the terminal:
# --help, --version and code pages it does not know.
#   form_arguments.sh <composer-form> <version>
set -uo pipefail
program=$1
version=$2
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# run <expected status> <what> [VAR=value...] -- arguments...
run() {
    local want=$1 what=$2 status
    shift 2
    local settings=()
    while [[ $1 != -- ]]; do settings+=("$1"); shift; done
    shift
    env "${settings[@]}" "$program" "$@" >"$out" 2>"$err" </dev/null
    status=$?
    [[ $status == "$want" ]] || fail "$what: status $status, expected $want; stderr: $(cat "$err")"
}

run 0 "--help" -- --help
for word in "Usage: composer-form" "--codepage 437|850" "CF_CODEPAGE" "--version" "s or S" "Ctrl-L" "Insert" "Backspace" "Exit status" "--keep-draft" ".draft" "Shift-Tab"; do
    grep -qF -- "$word" "$out" || fail "--help does not mention '$word'"
done
[[ ! -s "$err" ]] || fail "--help wrote to standard error"
run 0 "--help after an argument" -- whatever --help
grep -qF "Usage: composer-form" "$out" || fail "an argument stopped --help"
run 0 "-h" -- -h
grep -qF "Usage: composer-form" "$out" || fail "-h does not show the help"
[[ ! -s "$err" ]] || fail "-h wrote to standard error"

# The form takes no arguments: an alias on the command line is refused
# before the terminal is touched, not silently dropped.
for arguments in "Zorro" "--codepage 437 Zorro" "-- Zorro" "-" "Zorro Diego"; do
    # shellcheck disable=SC2086
    run 2 "$arguments" -- $arguments
    [[ ! -s "$out" ]] || fail "$arguments: wrote to standard output"
    operand=${arguments##*-- }; operand=${operand##*437 }; operand=${operand%% *}
    [[ $(head -n 1 "$err") == "composer-form: '$operand': the form takes no arguments; the alias is typed on the form" ]] ||
        fail "$arguments: said '$(head -n 1 "$err")'"
    grep -qF "composer-form --help" "$err" || fail "$arguments: no pointer to --help"
done

run 0 "--version" -- --version
[[ $(cat "$out") == "composer-form $version" ]] || fail "--version says '$(cat "$out")'"

if [[ -w /dev/full ]]; then
    "$program" --help >/dev/full 2>"$err"
    status=$?
    [[ $status == 1 ]] || fail "--help into a full device: status $status, expected 1"
    grep -qF "cannot write the output" "$err" || fail "--help into a full device: no message"
fi

for arguments in "--codepage 1252" "--codepage=1252" "--codepage" "--codepage=" "--codepage 850x"; do
    # shellcheck disable=SC2086
    run 2 "$arguments" -- $arguments
    [[ ! -s "$out" ]] || fail "$arguments: wrote to standard output"
    grep -qF "use 437 or 850" "$err" || fail "$arguments: no message saying which code pages there are"
done
# A value left out is said so, not shown as an empty code page.
for arguments in "--codepage" "--codepage=" "Zorro --codepage"; do
    # shellcheck disable=SC2086
    run 2 "$arguments" -- $arguments
    [[ $(cat "$err") == "composer-form: --codepage needs a value; use 437 or 850" ]] || fail "$arguments: said '$(cat "$err")'"
done
run 2 "CF_CODEPAGE=1252" CF_CODEPAGE=1252 -- Zorro
grep -qF "CF_CODEPAGE: '1252'" "$err" || fail "CF_CODEPAGE=1252: the message does not name the setting"

# An unknown option is named, with the way to the help, before the terminal
# is touched; a lone "-" is an argument like any other.
for arguments in "--code-page 437" "-x" "--helpme" "--codepage437" "Zorro --versions"; do
    # shellcheck disable=SC2086
    run 2 "$arguments" -- $arguments
    [[ ! -s "$out" ]] || fail "$arguments: wrote to standard output"
    option=""
    for word in $arguments; do [[ $word == -* ]] && { option=$word; break; }; done
    [[ $(head -n 1 "$err") == "composer-form: unknown option '$option'" ]] || fail "$arguments: said '$(head -n 1 "$err")'"
    grep -qF "composer-form --help" "$err" || fail "$arguments: no pointer to --help"
done
run 0 "--version after a lone dash" -- - --version
[[ $(cat "$out") == "composer-form $version" ]] || fail "a lone dash stopped --version"

# What the program says on its own carries its name, the terminal's refusal too.
TERM=dumb "$program" </dev/null >"$out" 2>"$err"
grep -qE "^composer-form: Cannot use the terminal" "$err" || fail "terminal refusal without the program's name: $(cat "$err")"
CF_BACKEND=sideways "$program" </dev/null >"$out" 2>"$err"
grep -qE "^composer-form: CF_BACKEND=sideways is not known" "$err" || fail "setting refusal without the program's name: $(cat "$err")"

if ((failures)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "form program arguments: all checks passed"
