#!/usr/bin/env bash
# The draft in a real terminal under tmux: a hangup, a termination or Ctrl-C
# leaves the answers typed in <alias>.draft, the next start offers it, Y fills
# the answers in and S saves them, n removes it; two drafts come newest
# first; a save cut off before its rename is offered as a draft is; a run
# beside a live one leaves its draft alone; a form file of the same alias
# stays untouched until the save.
#   form_draft_terminal.sh <composer-form> <form-reader> <case>
#   case: signals | offers | cut-off | beside | headless
set -euo pipefail
reader=$(realpath "$2")
case=$3
source "$(dirname "$0")/tmux_form.sh" "$1"

# The answers a form file or a draft holds, one "label value" per line.
answers_in() { "$reader" "$1" | tail -n +2 | sed 's/^  //; s/  */ /g; s/ $//'; }
answer_of() { answers_in "$1" | grep -F "$2" | sed "s/^$2 \{0,1\}//"; }

program_pid() { pgrep -P "$(tm display -p -t form '#{pane_pid}')" | head -n 1; }

restart() {
    rm -f "$dir/status" "$dir/stderr"
    start "$@"
}

# A form file of Zorro saved by an earlier run, with other answers.
earlier_form() {
    (cd "$dir" && printf '\rZorro\r\0\x50\rEarlier Name\rS' | CF_BACKEND=headless "$program" >/dev/null 2>&1)
    [[ -f "$dir/Zorro.frm" ]] || fail "no earlier Zorro.frm to keep"
    earlier_sum=$(sha256sum <"$dir/Zorro.frm")
}
expect_earlier_untouched() {
    [[ $(sha256sum <"$dir/Zorro.frm") == "$earlier_sum" ]] || fail "$1: Zorro.frm changed"
}

case $case in
signals)
    # One run per signal; the real name still open in its editor when it comes.
    for signal in HUP TERM INT; do
        dir="$work/signal-$signal"; mkdir -p "$dir"
        earlier_form
        start "signal-$signal"
        keys Enter; type_text "Zorro"; keys Enter; settle
        keys Down Enter; type_text "Diego de la Vega"; settle
        if [[ $signal == INT ]]; then keys C-c; else kill -"$signal" "$(program_pid)"; fi
        status=$(wait_status)
        want=$((128 + $(kill -l "$signal")))
        [[ $status == "$want" ]] || fail "SIG$signal: status $status, expected $want"
        [[ -f "$dir/Zorro.draft" ]] || fail "SIG$signal: no Zorro.draft in $(ls -A "$dir")"
        [[ $(answer_of "$dir/Zorro.draft" "Your Real Name:") == "Diego de la Vega" ]] ||
            fail "SIG$signal: the open answer is not in the draft: $(answers_in "$dir/Zorro.draft" | head -n 2)"
        [[ -z $(ls -A "$dir" | grep -vE '^(status|stderr|Zorro\.frm|Zorro\.draft)$') ]] ||
            fail "SIG$signal: other files: $(ls -A "$dir")"
        expect_earlier_untouched "SIG$signal"
        if [[ $signal != HUP ]]; then
            grep -qxF "composer-form: nothing saved; answers kept for the next start in Zorro.draft" "$dir/stderr" ||
                fail "SIG$signal: said '$(cat "$dir/stderr")'"
        fi

        # The next start offers it, with its answers on the form.
        restart "signal-$signal"
        wait_for "The form of Zorro, left unfinished " || fail "SIG$signal: no offer at the next start"
        expect_on_screen "Go on with it? [Y/n]" "SIG$signal: the offer"
        expect_on_screen "Diego de la Vega" "SIG$signal: the draft's answers under the offer"
        [[ $signal == INT ]] && screen >"$work/offer-screen.txt"
        expect_earlier_untouched "SIG$signal: offered"
        keys Y; settle
        expect_not_on_screen "Go on with it?" "SIG$signal: after Y"
        expect_on_screen "Diego de la Vega" "SIG$signal: restored by Y"
        expect_earlier_untouched "SIG$signal: restored"
        keys S
        wait_for "Saved your data in Zorro.frm" || fail "SIG$signal: no save after Y"
        [[ $(wait_status) == 0 ]] || fail "SIG$signal: the save failed"
        [[ $(answer_of "$dir/Zorro.frm" "Your Real Name:") == "Diego de la Vega" ]] || fail "SIG$signal: the restored answers not saved"
        [[ ! -e "$dir/Zorro.draft" ]] || fail "SIG$signal: S left the draft"
    done
    [[ -s "$work/offer-screen.txt" ]] && { echo "--- the offer ---"; cat "$work/offer-screen.txt"; }
    ;;
offers)
    # Two drafts, Zorro's the older: Kestrel's comes first, n removes it, and
    # Zorro's comes next.
    dir="$work/drafts"; mkdir -p "$dir"
    make_draft() {
        local aside="$work/make-$1"
        mkdir -p "$aside"
        (cd "$aside" && printf '\r%s\r' "$1" | CF_BACKEND=headless "$program" --keep-draft >/dev/null 2>&1) || true
        mv "$aside/$1.draft" "$dir/" || fail "no draft of $1 made"
    }
    make_draft Zorro
    touch -d '2 hours ago' "$dir/Zorro.draft"
    make_draft Kestrel
    start drafts
    wait_for "The form of Kestrel, left unfinished" || fail "the newer draft not offered first"
    keys n
    wait_for "The form of Zorro, left unfinished" || fail "the older draft not offered next"
    [[ ! -e "$dir/Kestrel.draft" ]] || fail "n left Kestrel.draft"
    keys Enter; settle  # Enter takes it, as the capital Y says
    expect_not_on_screen "Go on with it?" "after Enter"
    expect_on_screen "Zorro" "Zorro's draft taken"
    [[ -e "$dir/Zorro.draft" ]] || fail "the draft taken was removed"
    # An alias changed: the draft follows the name.
    keys Enter End; type_text "x"; keys Enter; settle
    [[ -e "$dir/Zorrox.draft" && ! -e "$dir/Zorro.draft" ]] || fail "the draft did not follow the alias: $(ls -A "$dir")"
    # Nothing typed any more: nothing to keep.
    keys Enter End BSpace BSpace BSpace BSpace BSpace BSpace Enter; settle
    [[ -z $(ls -A "$dir" | grep -E '\.draft$') ]] || fail "an empty form kept a draft: $(ls -A "$dir")"
    # A quit confirmed gives the draft up.
    keys Enter; type_text "Kestrel"; keys Enter; settle
    [[ -e "$dir/Kestrel.draft" ]] || fail "no draft of Kestrel"
    keys Escape; wait_for "QUIT WITHOUT SAVE" || fail "no quit prompt"
    keys y
    [[ $(wait_status) == 1 ]] || fail "the quit did not end the run"
    [[ ! -e "$dir/Kestrel.draft" ]] || fail "a confirmed quit left the draft"
    ;;
cut-off)
    # A save killed between writing its file and renaming it leaves
    # .Zorro.frm.XXXXXX; one whole is offered, a torn one or one that holds
    # what the form file holds already is removed.
    dir="$work/cut-off"; mkdir -p "$dir"
    (cd "$dir" && printf '\rZorro\r\0\x50\rDiego de la Vega\rS' | CF_BACKEND=headless "$program" >/dev/null 2>&1)
    mv "$dir/Zorro.frm" "$dir/.Zorro.frm.Ab12Cd"
    (cd "$dir" && printf '\rKestrel\rS' | CF_BACKEND=headless "$program" >/dev/null 2>&1)
    cp "$dir/Kestrel.frm" "$dir/.Kestrel.frm.Xy34Zw"     # nothing new
    head -c 100 "$dir/Kestrel.frm" >"$dir/.Kes.frm.Qr56St"  # torn
    printf 'notes' >"$dir/plans.draft"                    # not a draft of the form's
    start cut-off
    wait_for "The form of Zorro, cut off while saving" || fail "the cut-off save not offered"
    keys Y; settle
    expect_on_screen "Diego de la Vega" "the cut-off save's answers"
    [[ ! -e "$dir/.Zorro.frm.Ab12Cd" ]] || fail "the cut-off save stayed after Y"
    [[ -e "$dir/Zorro.draft" ]] || fail "the cut-off save's answers not kept as a draft"
    [[ ! -e "$dir/.Kestrel.frm.Xy34Zw" ]] || fail "a cut-off save with nothing new stayed"
    [[ ! -e "$dir/.Kes.frm.Qr56St" ]] || fail "a torn cut-off save stayed"
    [[ $(cat "$dir/plans.draft") == notes ]] || fail "another file named .draft was touched"
    keys S
    wait_for "Saved your data in Zorro.frm" || fail "no save of the cut-off answers"
    [[ $(answer_of "$dir/Zorro.frm" "Your Real Name:") == "Diego de la Vega" ]] || fail "the cut-off answers not saved"
    ;;
beside)
    # A second run in the same directory leaves a live run's draft alone.
    start beside
    keys Enter; type_text "Zorro"; keys Enter; settle
    [[ -e "$dir/Zorro.draft" ]] || fail "no draft while typing"
    first_socket=$tmux_socket
    sockets+=("$first_socket")
    tmux_socket="$base-beside-2"
    sockets+=("$tmux_socket")
    tm new-session -d -s form -x 80 -y 25 -c "$dir" "env LANG=$locale '$program'; sleep 600" \; set-option -g status off
    wait_for "C O M P O S E R" || fail "the second run did not start"
    settle
    expect_not_on_screen "Go on with it?" "a live run's draft offered"
    tmux_stop
    tmux_socket=$first_socket
    [[ -e "$dir/Zorro.draft" ]] || fail "the second run removed the live draft"
    ;;
headless)
    # Keys from a pipe keep no draft, unless asked.
    dir="$work/headless"; mkdir -p "$dir"
    (cd "$dir" && printf '\rZorro\r' | CF_BACKEND=headless "$program" >/dev/null 2>&1) || true
    [[ -z $(ls -A "$dir") ]] || fail "a headless run made files: $(ls -A "$dir")"
    (cd "$dir" && printf '\rZorro\r' | CF_BACKEND=headless "$program" --keep-draft >/dev/null 2>&1) || true
    [[ $(ls -A "$dir") == Zorro.draft ]] || fail "--keep-draft kept no draft: $(ls -A "$dir")"
    (cd "$dir" && printf 'YS' | CF_BACKEND=headless "$program" --keep-draft >/dev/null 2>&1) ||
        fail "the draft taken headless was not saved"
    [[ $(ls -A "$dir") == Zorro.frm ]] || fail "after the headless save: $(ls -A "$dir")"
    ;;
*) echo "unknown case $case" >&2; exit 2 ;;
esac

finish "the draft: $case"
