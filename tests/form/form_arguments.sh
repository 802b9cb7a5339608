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
for word in "Usage: composer-form" "--codepage 437|850" "CF_CODEPAGE" "--version" "s or S" "Exit status"; do
    grep -qF -- "$word" "$out" || fail "--help does not mention '$word'"
done
[[ ! -s "$err" ]] || fail "--help wrote to standard error"
run 0 "--help after an ignored argument" -- whatever --help
grep -qF "Usage: composer-form" "$out" || fail "an ignored argument stopped --help"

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
run 2 "CF_CODEPAGE=1252" CF_CODEPAGE=1252 -- --help-me
grep -qF "CF_CODEPAGE: '1252'" "$err" || fail "CF_CODEPAGE=1252: the message does not name the setting"

if ((failures)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "form program arguments: all checks passed"
