#!/usr/bin/env bash
# The form as a whole window under Xvfb: the window's close button ends it
# as Ctrl-C does (status 130), and the answers typed stay in the draft,
# which the next start offers.
#   form_draft_window.sh <composer-form> <form-reader> <wm_close>
set -uo pipefail
program=$(realpath "$1")
reader=$(realpath "$2")
wm_close=${3:-}
[[ -n $wm_close ]] || { echo "built without Xlib for the close request: skipped"; exit 77; }
for tool in Xvfb xdotool xwininfo; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
work=$(mktemp -d)
form_pid=
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
support="$(dirname "$0")/../support"
# shellcheck source=../support/wait_for.sh
source "$support/wait_for.sh"
# shellcheck source=../support/xvfb.sh
source "$support/xvfb.sh"
cleanup() {
    [[ -n $form_pid ]] && kill "$form_pid" 2>/dev/null
    stop_xvfb
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
start_xvfb || exit 1

window=
window_there() {
    window=$(xwininfo -name composer-form 2>/dev/null | sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p')
    [[ -n $window ]]
}
start_form() {
    (cd "$work" && exec env CF_PICTURE=window LANG=C.UTF-8 "$program" >"$work/out" 2>"$work/err" </dev/null) &
    form_pid=$!
    wait_for "the form's window" window_there || { cat "$work/err" >&2; exit 1; }
    xdotool windowfocus --sync "$window"
}
draft_holds() { [[ -f "$work/Zorro.draft" ]] && "$reader" "$work/Zorro.draft" 2>/dev/null | grep -qF "$1"; }

start_form
xdotool key --delay 50 Return; xdotool type --delay 50 Zorro; xdotool key --delay 50 Return Down Return
xdotool type --delay 50 "Diego de la Vega"; xdotool key --delay 50 Return
wait_for "the draft with the real name" draft_holds "Diego de la Vega"
"$wm_close" "$window"
wait "$form_pid"
status=$?
form_pid=
[[ $status == 130 ]] || fail "status $status after the close button, not 130"
grep -qxF "composer-form: nothing saved; answers kept for the next start in Zorro.draft" "$work/err" ||
    fail "the close said '$(cat "$work/err")'"
draft_holds "Diego de la Vega" || fail "the draft lost the answers at the close"
[[ ! -e "$work/Zorro.frm" ]] || fail "the close saved a form file"

# The next start in the window offers it; Y and S save it.
start_form
xdotool key --delay 50 y
form_saved() { [[ -f "$work/Zorro.frm" ]]; }
xdotool key --delay 50 s
wait_for "Zorro.frm saved" form_saved
wait "$form_pid"
status=$?
form_pid=
[[ $status == 0 ]] || fail "the save after the offer ended with status $status: $(cat "$work/err")"
"$reader" "$work/Zorro.frm" | grep -qF "Diego de la Vega" || fail "the saved form lacks the draft's answers"
[[ ! -e "$work/Zorro.draft" ]] || fail "the save left the draft"

if ((failures)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "the draft in the window: all checks passed"
