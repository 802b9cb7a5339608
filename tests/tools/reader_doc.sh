#!/usr/bin/env bash
# The reader's documentation as a user follows it: from the top of a tree
# whose build/ is this build, every command of its sh blocks runs and ends
# with status 0 (the endless --watch apart), and every "$ command" of its
# text blocks prints exactly what follows it, standard error included.
#   reader_doc.sh BUILD_DIR DOC
set -euo pipefail
build="$1"
doc="$(realpath "$2")"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
ln -s "$build" "$scratch/build"
cd "$scratch"

failed=0
block=""      # "sh", "text" or "" outside a block
command=""    # the "$ " command of the text block being read
expected=""
check() {
  [[ -n "$command" ]] || return 0
  # CSV rows end in CRLF; the page shows them as lines.
  actual="$(bash -c "$command" 2>&1 | tr -d "\r" || true)"
  if [[ "$actual" != "$expected" ]]; then
    echo "FAIL: $command"
    diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") || true
    failed=1
  fi
  command=""
  expected=""
}
while IFS= read -r line; do
  if [[ -z "$block" ]]; then
    [[ "$line" == '```sh' ]] && block=sh
    [[ "$line" == '```text' ]] && block=text
    continue
  fi
  if [[ "$line" == '```' ]]; then
    check
    block=""
    continue
  fi
  if [[ "$block" == sh ]]; then
    [[ "$line" == *--watch* ]] && continue
    if ! bash -c "$line" >/dev/null 2>&1; then
      echo "FAIL: $line ended with a failure"
      failed=1
    fi
  elif [[ "$line" == '$ '* ]]; then
    check
    command="${line#\$ }"
  elif [[ -n "$command" ]]; then
    expected+="${expected:+$'\n'}$line"
  fi
done <"$doc"
[[ "$failed" == 0 ]] && echo "every command of $(basename "$doc") ran as written"
exit "$failed"
