#!/usr/bin/env bash
# Runs a test program as a user who is not root, so that file permissions
# apply to it: as root through setpriv as nobody, as any other user directly.
# Exits 77 (skipped) when root cannot become nobody or nobody may not run it.
#   as_another_user.sh <program> [arguments...]
set -euo pipefail
if ((EUID != 0)); then exec "$@"; fi
command -v setpriv >/dev/null 2>&1 || { echo "setpriv not installed: skipped"; exit 77; }
id nobody >/dev/null 2>&1 || { echo "no user nobody: skipped"; exit 77; }
as_nobody=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
"${as_nobody[@]}" test -x "$1" || { echo "nobody may not run $1: skipped"; exit 77; }
# The scratch directories go where nobody may write.
export TMPDIR=/tmp
exec "${as_nobody[@]}" "$@"
