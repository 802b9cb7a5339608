#!/usr/bin/env bash
# A form file that cannot be created, in a real terminal: S keeps the form
# open with the reason on its last row, and a later S saves once the way is
# clear.
#   form_save_terminal.sh <composer-form> directory|unwritable
#     directory   a directory stands where the form file must go; it is removed
#     unwritable  the folder takes no new files: another alias with an earlier
#                 form that may be written saves in place, or the folder is
#                 opened again; needs a user who is not root (root runs the
#                 program as nobody), else skipped
set -euo pipefail
source "$(dirname "$0")/tmux_form.sh"
case="${2:-}"

refusal="ERROR : Cannot create file for output: ./Zorro.frm"
alias_is() { keys Enter; type_text "$1"; keys Enter; settle; }
expect_kept_open() {
    wait_for "$refusal: $1" || fail "$2: no refusal naming the reason"
    expect_current "Your Alias:" "Your Real Name:"
    [[ ! -s "$dir/status" ]] || fail "$2: the form ended"
}
expect_saved() {
    wait_for "Saved your data in $1" || fail "$2: no save message"
    [[ $(wait_status) == 0 ]] || fail "$2: the save ended with a failure status"
    [[ $(stat -c %s "$dir/$1" 2>/dev/null) == "$3" ]] || fail "$2: $1 is not $3 bytes"
}

case "$case" in
directory)
    start directory
    mkdir "$dir/Zorro.frm"
    alias_is "Zorro"
    keys Down Down; settle
    keys S
    expect_kept_open "Is a directory" "a directory of that name"
    rmdir "$dir/Zorro.frm"  # mended in another window
    keys s
    expect_saved Zorro.frm "after the directory went" 412
    ;;
unwritable)
    owner=""
    if ((EUID == 0)); then
        command -v setpriv >/dev/null 2>&1 || { echo "setpriv not installed: skipped"; exit 77; }
        id nobody >/dev/null 2>&1 || { echo "no user nobody: skipped"; exit 77; }
        runner="setpriv --reuid=nobody --regid=$(id -g nobody) --clear-groups"
        $runner test -x "$program" || { echo "nobody may not run $program: skipped"; exit 77; }
        owner="nobody:$(id -g nobody)"
        chmod 755 "$work"
    fi
    # Prepares the folder of a run: an earlier form of Zed, then no new files.
    close_folder() {
        printf 'an earlier form of Zed' > "$dir/Zed.frm"
        [[ -z "$owner" ]] || chown -R "$owner" "$dir"
        chmod 555 "$dir"
    }

    start another-alias
    close_folder
    inode=$(stat -c %i "$dir/Zed.frm")
    alias_is "Zorro"
    keys S
    expect_kept_open "Permission denied" "a folder that takes no new files"
    alias_is "Zed"
    keys S
    expect_saved Zed.frm "another alias" 410
    [[ $(stat -c %i "$dir/Zed.frm") == "$inode" ]] || fail "Zed.frm was replaced, not written in place"
    [[ $(ls -A "$dir" | grep -cvE '^(status|stderr)$') == 1 ]] || fail "other files beside Zed.frm: $(ls -A "$dir")"
    chmod 755 "$dir"

    start folder-opened
    close_folder
    alias_is "Zorro"
    keys S
    expect_kept_open "Permission denied" "a folder that takes no new files"
    chmod 755 "$dir"  # mended in another window
    keys S
    expect_saved Zorro.frm "after the folder was opened" 412
    ;;
*)
    echo "usage: form_save_terminal.sh <composer-form> directory|unwritable" >&2
    exit 2
    ;;
esac
finish "form save refusals in a terminal ($case)"
