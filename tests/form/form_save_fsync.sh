#!/usr/bin/env bash
# What "Saved" promises, seen by strace: the form file is renamed into place
# and then the directory itself is flushed to the disk, before the program
# says it saved; the draft's rename is followed by the same.
#   form_save_fsync.sh <composer-form>
set -uo pipefail
program=$(realpath "$1")
command -v strace >/dev/null || { echo "strace is not installed: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
strace -o /dev/null true 2>/dev/null || { echo "strace cannot trace here: skipped"; exit 77; }

# traced <log> <keys> [arguments...]: the run's calls, one a line.
traced() {
    local log=$1 keys=$2
    shift 2
    (cd "$work" && printf '%b' "$keys" |
        CF_BACKEND=headless strace -f -qq -s 1024 -o "$log" -e trace=openat,rename,renameat,renameat2,fsync,write,unlink \
            "$program" "$@" >"$work/out" 2>&1)
}

# The line numbers of, in order: the rename onto <name>, an open of the
# directory after it, that descriptor's fsync, and then <after> (a regular
# expression); 1 when any is missing or out of order.
#   synced_after_rename <log> <name> <after>
synced_after_rename() {
    awk -v name="$2" -v after="$3" '
        step == 0 && $0 ~ /rename/ && index($0, "\"" name "\"") && $0 !~ /= -1/ { step = 1; next }
        step == 1 && $0 ~ /openat\(AT_FDCWD, "\.", O_RDONLY\|O_CLOEXEC\|O_DIRECTORY|openat\(AT_FDCWD, "\.", O_RDONLY\|O_DIRECTORY/ {
            fd = $0; sub(/.*= /, "", fd); step = 2; next
        }
        step == 2 && $0 ~ ("fsync\\(" fd "\\)") { step = 3; if (after == "") exit; next }
        step == 3 && $0 ~ after { step = 4; exit }
        END { exit !(step == 4 || (after == "" && step == 3)) }
    ' "$1"
}

traced "$work/save.log" '\rZorro\rS'
[[ -f "$work/Zorro.frm" ]] || fail "no Zorro.frm saved under strace: $(cat "$work/out")"
synced_after_rename "$work/save.log" Zorro.frm 'write\(1, .*Saved your data' ||
    fail "the directory was not flushed between the rename and \"Saved\": $(grep -E 'rename|fsync|openat\(AT_FDCWD, "\."|Saved' "$work/save.log")"

rm -f "$work/Zorro.frm"
traced "$work/draft.log" '\rZorro\r' --keep-draft
[[ -f "$work/Zorro.draft" ]] || fail "no Zorro.draft under strace"
synced_after_rename "$work/draft.log" Zorro.draft '' ||
    fail "the directory was not flushed after the draft's rename: $(grep -E 'rename|fsync|openat\(AT_FDCWD, "\."' "$work/draft.log")"

if ((failures)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "the save and the draft flush the directory after the rename"
