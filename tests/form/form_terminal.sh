#!/usr/bin/env bash
# The form as built, in a real terminal: tmux runs it in an 80x25 pane, keys
# go in with send-keys, the screen and its colours come back with
# capture-pane, and the saved file is checked byte for byte.
#   form_terminal.sh <composer-form>
set -euo pipefail
source "$(dirname "$0")/tmux_form.sh"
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
    "Zorro" "René Duprès" "2x7 " "Kestrel Wave 32" "Moonbeam Player" "Lintel Tracker 3" "LTM and KWM"
    "12a0" "4-" "Brassmoth, Quiet Anvil" "The Owl Nook" "+33 1-42.42/42*0 x" "Français"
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
expect_on_screen "Thank you for your time!" "closing message"
expect_not_on_screen "C O M P O S E R" "after the form"
# The closing message comes before the save message.
order=$(screen | grep -nE "Thank you for your time|Saved your data" | cut -d: -f1 | tr '\n' ' ')
read -r first second <<<"$order"
[[ -n "${second:-}" && "$first" -le "$second" ]] || fail "closing and save messages out of order ($order)"

# The file as laid out: header, alias, 1A 1A 1B, then the record of sixteen
# NUL-padded slots in code page 850, XORed with a key counting from A7h.
answers=(
    "Zorro" $'Ren\x82 Dupr\x8As' "27" "Kestrel Wave 32" "Moonbeam Player" "Lintel Tracker 3" "LTM and KWM"
    "120" "4" "Brassmoth, Quiet Anvil" "The Owl Nook" "+331-42.42/42*0" $'Fran\x87ais'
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
[[ "$status" == 1 ]] || fail "quit run ended with status $status, not 1"
expect_on_screen "Thank you for your time!" "closing message after quitting"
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
# The alias is open for typing, the reason still showing.
wait_for "Enter keeps" || fail "the alias was not opened after the refusal"
expect_on_screen "ERROR : Cannot save!" "while the alias is open"
type_text "   "; keys Enter; settle  # blanks only are no alias either
keys S; settle
wait_for "ERROR : Cannot save!" || fail "blanks accepted as an alias"
wait_for "Enter keeps" || fail "the alias was not opened again"
type_text " Mr  Kip "; keys Enter; settle
wait_for -n "ERROR : Cannot save!" || fail "the missing-alias message stayed after a redraw"
keys s
wait_for "Saved your data in MrKip.frm" || fail "no save after the alias was given"
[[ $(wait_status) == 0 ]] || fail "alias run ended with a failure status"
[[ -f "$dir/MrKip.frm" ]] || fail "no MrKip.frm"

# --- Run 4: Ctrl-C ends at once, saving nothing and keeping the draft ------
start interrupt
keys Enter; type_text "Zorro"; keys Enter; settle
keys C-c
status=$(wait_status)
[[ "$status" == 130 ]] || fail "Ctrl-C ended with status $status, not 130"
expect_not_on_screen "C O M P O S E R" "after Ctrl-C"
expect_not_on_screen "Thank you for your time!" "after Ctrl-C"
[[ $(ls -A "$dir" | grep -vE '^(status|stderr)$') == Zorro.draft ]] || fail "Ctrl-C left files: $(ls -A "$dir")"
[[ $(cat "$dir/stderr") == "composer-form: nothing saved; answers kept for the next start in Zorro.draft" ]] ||
    fail "Ctrl-C said '$(cat "$dir/stderr")'"

# --- Run 5: the code page, from the command line or the environment ---------
# Code page 437 has ⌡ where 850 has §, which 437 lacks: the keyboard follows.
# The command line wins over the environment.
for how in option environment both; do
    case $how in
        option) start "cp437-$how" --codepage 437 ;;
        environment) runner="env CF_CODEPAGE=437" start "cp437-$how" ;;
        both) runner="env CF_CODEPAGE=850" start "cp437-$how" --codepage=437 ;;
    esac
    keys Enter; type_text "Zorro"; keys Enter; settle
    keys Up; keys Enter; type_text "a§⌡b"; keys Enter; settle
    expect_on_screen "a⌡b" "code page 437 by $how"
    keys S
    [[ $(wait_status) == 0 ]] || fail "code page 437 by $how: the save failed"
    # Slot 16 starts at byte 40 + 5 + 337 and is scrambled with A7h + 337.
    smart=$(od -An -tx1 -j 382 -N 3 "$dir/Zorro.frm" 2>/dev/null | tr -d ' ')
    want=$(printf '%02x%02x%02x' $((0x61 ^ 0xF8)) $((0xF5 ^ 0xF9)) $((0x62 ^ 0xFA)))
    [[ "$smart" == "$want" ]] || fail "code page 437 by $how: slot 16 starts $smart, not $want"
done

finish "form in a terminal"
