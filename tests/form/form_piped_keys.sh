#!/usr/bin/env bash
# The form fed from a pipe on the headless PC: a deliberate S at the end of
# the keys saves, since keys that have run out are no typing that follows;
# an S inside a word does not.
#   form_piped_keys.sh <composer-form>
set -uo pipefail
program=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# piped <what> <keys> <expected status> <expected file or ->
piped() {
    local what=$1 keys=$2 want=$3 file=$4 dir="$work/$5" status
    mkdir -p "$dir"
    (cd "$dir" && printf '%b' "$keys" | CF_BACKEND=headless "$program" >out 2>err)
    status=$?
    [[ $status == "$want" ]] || fail "$what: status $status, expected $want; $(cat "$dir/err")"
    if [[ $file == - ]]; then
        [[ -z $(ls -A "$dir" | grep -vE '^(out|err)$') ]] || fail "$what: files made: $(ls -A "$dir")"
    else
        [[ $(stat -c %s "$dir/$file" 2>/dev/null) == 412 ]] || fail "$what: no 412-byte $file"
        grep -qF "Saved your data in $file" "$dir/out" || fail "$what: no save message"
    fi
}

piped "S after the alias" '\rZorro\rS' 0 Zorro.frm alone
piped "s after an arrow" '\rZorro\r\0\x50s' 0 Zorro.frm arrow
piped "Sam typed on the form" '\rZorro\r\0\x50Sam' 1 - sam
piped "an s inside a name" '\rZorro\r\0\x50Jesus' 1 - jesus
grep -qF "composer-form: The keys on standard input have run out" "$work/sam/err" ||
    fail "the keys' end not told with the program's name: $(cat "$work/sam/err")"

if ((failures)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "piped keys: all checks passed"
