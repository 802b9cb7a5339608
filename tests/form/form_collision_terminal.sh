#!/usr/bin/env bash
# Two aliases alike in their first eight characters share a file name: the
# form asks before one applicant's form replaces another's, n goes back to
# the alias, y replaces it, the same alias is replaced without a question,
# and a run from a pipe with no answer replaces nothing and ends with 1. The
# reader checks both files.
#   form_collision_terminal.sh <composer-form> <form-reader>
set -euo pipefail
reader=$(realpath "$2")
source "$(dirname "$0")/tmux_form.sh" "$1"

alias_in() { "$reader" "$1" | sed -n 's/^  Your Alias: *//p'; }
real_name_in() { "$reader" "$1" | sed -n 's/^  Your Real Name: *//p'; }
question="Moonligh.frm holds the form of Moonlight Sonata. Replace it? [y/N]"

dir="$work/shared"; mkdir -p "$dir"
(cd "$dir" && printf '\rMoonlight Sonata\r\0\x50\rLudwig\rS' | CF_BACKEND=headless "$program" >/dev/null 2>&1)
[[ $(alias_in "$dir/Moonligh.frm") == "Moonlight Sonata" ]] || fail "no form of Moonlight Sonata to begin with"
first=$(sha256sum <"$dir/Moonligh.frm")

# From a pipe, no answer: nothing replaced, status 1.
status=0
(cd "$dir" && printf '\rMoonlighter\rS' | CF_BACKEND=headless "$program" >"$work/out" 2>&1) || status=$?
[[ $status == 1 ]] || fail "headless with no answer: status $status, not 1"
[[ $(sha256sum <"$dir/Moonligh.frm") == "$first" ]] || fail "headless with no answer replaced the form"

# n: back to the alias, open to change; another alias saves beside it.
start shared
keys Enter; type_text "Moonlighter"; keys Enter; settle
keys Down Enter; type_text "Rob"; keys Enter; settle
keys S
wait_for "$question" || { fail "no question before the replace"; screen >&2; }
screen >"$work/question.txt"
keys n; settle
expect_not_on_screen "Replace it?" "after n"
expect_on_screen "Enter keeps" "the alias open after n"
[[ $(sha256sum <"$dir/Moonligh.frm") == "$first" ]] || fail "n replaced the form"
keys Home; type_text "The "; keys Enter; settle
keys S
wait_for "Saved your data in TheMoonl.frm" || fail "no save under the changed alias"
[[ $(alias_in "$dir/TheMoonl.frm") == "The Moonlighter" ]] || fail "TheMoonl.frm holds $(alias_in "$dir/TheMoonl.frm")"
[[ $(alias_in "$dir/Moonligh.frm") == "Moonlight Sonata" && $(real_name_in "$dir/Moonligh.frm") == Ludwig ]] ||
    fail "Moonligh.frm changed: $(alias_in "$dir/Moonligh.frm")"

# y: replaced.
rm -f "$dir/status"
start shared
keys Enter; type_text "Moonlighter"; keys Enter; settle
keys S
wait_for "$question" || fail "no question the second time"
keys y
wait_for "Saved your data in Moonligh.frm" || fail "y did not replace"
[[ $(wait_status) == 0 ]] || fail "the replace ended with a failure"
[[ $(alias_in "$dir/Moonligh.frm") == Moonlighter ]] || fail "Moonligh.frm holds $(alias_in "$dir/Moonligh.frm") after y"

# The same alias: replaced as before, no question.
rm -f "$dir/status"
start shared
keys Enter; type_text "Moonlighter"; keys Enter; settle
keys Down Enter; type_text "Robin"; keys Enter; settle
keys S
wait_for "Saved your data in Moonligh.frm" || fail "the same alias was not replaced at once"
[[ $(real_name_in "$dir/Moonligh.frm") == Robin ]] || fail "the same alias's form not replaced"

echo "--- the question ---"; cat "$work/question.txt"
finish "form file collisions"
