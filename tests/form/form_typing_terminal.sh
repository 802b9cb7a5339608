#!/usr/bin/env bash
# Ordinary typing on the form, in a real terminal: letters typed without
# Enter first never save or end the form, the form says how to answer, an
# open answer shows its keys, odd aliases get names a shell cannot trip on,
# a full disk keeps the form, a cursor that cannot hide rests on the
# current question, and what an open answer refuses is said until seen.
#   form_typing_terminal.sh <composer-form> typing|hints|names|full-disk|cursor|refusals
set -euo pipefail
source "$(dirname "$0")/tmux_form.sh"
case="${2:-}"

not_taken="To answer this question, press Enter first; S alone saves and leaves"
answer() { keys Enter; type_text "$1"; keys Enter; settle; }
still_running() { [[ ! -s "$dir/status" ]] || fail "$1: the form ended"; }
# The draft of what is typed is kept beside it, and is no form file.
no_form_file() { [[ -z $(ls -A "$dir" | grep -vE '^(status|stderr|.*\.draft)$') ]] || fail "$1: files made: $(ls -A "$dir")"; }
# An S within a second of a letter the form did not take is typing: a
# deliberate S comes after a pause, as a person's does.
pause_after_typing() { sleep 1.2; }
expect_saved() {
    wait_for "Saved your data in $1" || fail "$2: no save message"
    [[ $(wait_status) == 0 ]] || fail "$2: the save ended with a failure status"
}
# The answers of a saved form, as form-reader would show them: slot k of the
# record, unscrambled with the key counting from A7h.
slot() {
    perl -e '
        my ($file, $offset, $size) = @ARGV;
        open my $in, "<:raw", $file or die; local $/; my $bytes = <$in>;
        my $record = substr $bytes, length($bytes) - 367;
        my $plain = join "", map { chr(ord(substr $record, $_, 1) ^ ((0xA7 + $_) & 0xFF)) } 0 .. 366;
        my $slot = substr $plain, $offset, $size; $slot =~ s/\0.*//s; print $slot;
    ' "$@"
}

case "$case" in
typing)
    # "Jesus Garcia" typed on the real name's question without Enter, then
    # "Sam" on the next one: nothing saved, the form goes on.
    start typing
    answer "Zorro"
    keys Down; settle
    type_text "Jesus Garcia"
    wait_for "$not_taken" || fail "typing on the form: no hint"
    settle
    still_running "Jesus Garcia"
    no_form_file "Jesus Garcia"
    keys Down; settle
    wait_for -n "$not_taken" || fail "the hint stayed after Down"
    type_text "Sam"
    wait_for "$not_taken" || fail "Sam: no hint"
    settle
    still_running "Sam"
    no_form_file "Sam"
    expect_not_on_screen "Jesus" "answers typed without Enter"
    answer "27"
    pause_after_typing
    keys S
    expect_saved Zorro.frm "S alone after the typing"
    [[ $(slot "$dir/Zorro.frm" 0 32) == Zorro ]] || fail "the alias typed before was not saved"
    [[ $(slot "$dir/Zorro.frm" 60 3) == 27 ]] || fail "the age typed before was not saved"
    [[ -z $(slot "$dir/Zorro.frm" 32 28) ]] || fail "typing on the form reached the real name"

    # A paste into a terminal that does not mark pastes, straight after Enter kept an answer.
    start paste
    answer "Zorro"
    keys Down; settle
    tm set-buffer -- "Kestrel Wave, Sable Moss"
    tm paste-buffer -t form
    wait_for "$not_taken" || fail "unmarked paste: no hint"
    settle
    still_running "unmarked paste"
    no_form_file "unmarked paste"
    ;;
hints)
    start hints
    type_text "q"
    wait_for "$not_taken" || fail "a letter on the form: no hint"
    echo "--- a letter typed on the form"; screen
    keys Enter
    wait_for "Enter keeps" || fail "an open answer: no editing legend"
    expect_on_screen "Esc old answer" "editing legend"
    expect_not_on_screen "Up/Down move" "the form's legend while an answer is open"
    expect_not_on_screen "$not_taken" "the hint once an answer opened"
    echo "--- an answer open"; screen
    type_text "Zorro"; keys Enter
    wait_for "Up/Down move" || fail "the form's legend did not come back"
    expect_not_on_screen "Enter keeps" "after the answer closed"

    keys Down Down; settle
    keys Enter; type_text "2a"
    wait_for "How Old You Are takes digits only" || fail "a letter in the age: no hint"
    echo "--- a letter in the age"; screen
    type_text "7"; settle
    expect_on_screen "How Old You Are takes digits only" "the age hint after a digit taken"
    keys Enter; settle
    expect_on_screen "How Old You Are:27" "the age after its hint"
    expect_on_screen " a was not taken: How Old You Are takes digits only" "the age closed with a letter refused"
    keys Down; settle
    expect_not_on_screen "was not taken" "the restated refusal after a key"
    keys Up; settle
    accented="Your SoundCard takes, beyond plain letters, only"
    keys Down; keys Enter; type_text "Ü"
    wait_for "$accented" || fail "a letter the field lacks: no hint"
    type_text "x"; settle
    expect_on_screen "$accented" "the hint after a letter the field takes"
    # A character the code page has no byte for never arrives as a key, and is told all the same.
    type_text "€"
    wait_for "$accented" || fail "a character the code page lacks: no hint"
    echo "--- a character the code page lacks"; screen
    type_text "y"; settle
    expect_on_screen "$accented" "the hint for the code page's lack after a letter"
    expect_on_screen "Your SoundCard: xy" "the answer around the refused characters"
    keys Escape; settle
    expect_not_on_screen "was not taken" "an answer given up with Escape"
    type_text "✓"
    wait_for "$not_taken" || fail "a character the code page lacks on the form: no hint"
    keys Down
    wait_for -n "$not_taken" || fail "the hint stayed after Down"

    keys Escape
    wait_for "[y/N]" || fail "Escape did not ask"
    keys y
    [[ $(wait_status) == 1 ]] || fail "the quit did not end with status 1"
    wait_for "Nothing was saved" || fail "no word that nothing was saved"
    order=$(screen | grep -nE "Thank you for your time|Nothing was saved" | cut -d: -f1 | tr '\n' ' ')
    read -r first second <<<"$order"
    [[ -n "${second:-}" && "$first" -lt "$second" ]] || fail "the closing message and the quit's line out of order ($order)"
    ;;
names)
    run=0
    while read -r alias name; do
        run=$((run + 1))
        start "name-$run"
        answer "$alias"
        keys S
        wait_for "Saved your data in $name" || fail "$alias: not saved as $name"
        [[ -f "$dir/$name" ]] || fail "$alias: no $name in $(ls -A "$dir")"
    done <<'EOF'
-rf _rf.frm
* _.frm
<>|:? _____.frm
. _.frm
.hidden _hidden.frm
EOF
    ;;
full-disk)
    disk="$work/full-disk"
    mkdir -p "$disk"
    if ! mount -t tmpfs -o size=64k,mode=0777 tmpfs "$disk" 2>/dev/null; then
        echo "mounting a small file system is not permitted here: skipped"
        exit 77
    fi
    unmount() {
        for socket in "${sockets[@]}"; do tm kill-server 2>/dev/null || true; done
        umount -l "$disk" 2>/dev/null || true
        cleanup
    }
    trap unmount EXIT
    start full-disk
    answer "Zorro"
    keys Down; answer "Diego de la Vega"
    keys Down; answer "27"
    dd if=/dev/zero of="$disk/filler" bs=4k 2>/dev/null || true  # until the disk is full
    keys S
    wait_for "No space left on device" || fail "a full disk: no reason on the form"
    expect_on_screen "C O M P O S E R" "a full disk"
    expect_on_screen "Diego de la Vega" "the answers on a full disk"
    still_running "a full disk"
    [[ -z $(ls -A "$disk" | grep -vE '^(status|stderr|filler|Zorro\.draft)$') ]] || fail "a full disk left files: $(ls -A "$disk")"
    rm "$disk/filler"  # room made from another window
    keys S
    expect_saved Zorro.frm "after room was made"
    [[ $(stat -c %s "$disk/Zorro.frm") == 412 ]] || fail "Zorro.frm is not 412 bytes"
    [[ $(slot "$disk/Zorro.frm" 32 28) == "Diego de la Vega" ]] || fail "the real name was not saved"
    [[ $(slot "$disk/Zorro.frm" 60 3) == 27 ]] || fail "the age was not saved"
    ;;
cursor)
    # vt100 cannot hide the cursor: it must stand on the question the arrows reached.
    for term in vt100 xterm-mono; do
        runner="env TERM=$term" start "cursor-$term"
        answer "Zorro"
        keys Down Down
        for _ in $(seq 100); do
            at=$(tm display-message -p -t form '#{cursor_x} #{cursor_y}')
            [[ "$at" == "2 10" ]] && break
            sleep 0.1
        done
        [[ "$at" == "2 10" ]] || fail "$term: the cursor rests at $at, not on How Old You Are (2 10)"
    done
    ;;
refusals)
    # What an open answer does not take is said on row 23 until it is seen:
    # a refused letter until the answer closes and once more after, a key
    # past the field's end, a paste that does not fit; Tab moves on, and
    # Up and Down in an open answer say how to move.
    row23() { screen | sed -n 24p; }
    start refusals
    keys Tab; settle
    expect_current "Your Real Name:" "Your Alias:"
    keys BTab; settle
    expect_current "Your Alias:" "Your Real Name:"
    keys Enter; type_text "Zorro"; keys Tab; settle
    expect_on_screen "Your Alias: Zorro" "the alias kept by Tab"
    expect_current "Your Real Name:" "Your Alias:"
    expect_not_on_screen "Enter keeps" "the answer still open after Tab"
    keys Enter; type_text "Mü"; settle
    expect_on_screen "Your Real Name takes, beyond plain letters, only" "ü refused"
    type_text "ller"; settle
    expect_on_screen "Your Real Name takes, beyond plain letters, only" "the refusal after letters taken"
    keys Up; settle
    [[ $(row23) == " Enter keeps the answer; then Up and Down move"* ]] || fail "Up in an open answer: row 23 says '$(row23)'"
    expect_on_screen "Your Real Name: Mller" "Up left the answer open"
    expect_on_screen "Enter keeps" "Up closed the answer"
    keys Enter; settle
    [[ $(row23) == " ü was not taken: Your Real Name takes, beyond plain letters, only éàçèù£µ§°³²"* ]] ||
        fail "the answer closed: row 23 says '$(row23)'"
    keys Down; settle
    expect_not_on_screen "was not taken" "the restated refusal after the next key"
    # Past the end, one key at a time: the field is full.
    keys Down Down Down Enter
    for character in I m p u l s e " " T r a c k e r " " 2 . 1 4; do keys -l -- "$character"; settle; done
    expect_on_screen "Your Favourite Tracker: Impulse Tracker 2.1" "the tracker up to its end"
    [[ $(row23) == " Your Favourite Tracker is full: it holds 19 characters"* ]] || fail "a key past the end: row 23 says '$(row23)'"
    keys BSpace; settle
    expect_not_on_screen "is full" "the full line after a key taken"
    # A paste into a field with room for one more: how much of it was kept.
    keys -l -- "2.14"; settle
    [[ $(row23) == " Kept 1 of the 4 characters pasted: Your Favourite Tracker holds 19 characters"* ]] ||
        fail "a paste past the end: row 23 says '$(row23)'"
    keys Enter; settle
    expect_on_screen "Your Favourite Tracker: Impulse Tracker 2.2" "the tracker after the paste"
    ;;
*)
    echo "usage: $0 <composer-form> typing|hints|names|full-disk|cursor|refusals" >&2
    exit 2
    ;;
esac
finish "typing on the form ($case)"
