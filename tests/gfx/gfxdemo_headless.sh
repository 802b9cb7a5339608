#!/usr/bin/env bash
# The demo run headless: the frames asked for are written as 320x200 PNG
# pictures, and a frame past its end, or a directory it cannot make, fails.
set -euo pipefail
demo=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$demo" --headless --frames 1,65,200,400 --out "$scratch/frames" >"$scratch/stdout"
for frame in 0001 0065 0200 0400; do
  png="$scratch/frames/frame-$frame.png"
  [[ -s "$png" ]] || fail "no $png"
  # PNG signature, then the IHDR chunk: width 320, height 200.
  header=$(od -An -tx1 -N24 "$png" | tr -d ' \n')
  [[ "$header" == 89504e470d0a1a0a0000000d4948445200000140000000c8 ]] || fail "frame $frame is not a 320x200 PNG: $header"
  grep -qx "$png" "$scratch/stdout" || fail "frame $frame not listed"
done
# A frame in the fade in differs from the faded-in picture.
cmp -s "$scratch/frames/frame-0001.png" "$scratch/frames/frame-0065.png" && fail "frame 1 and frame 65 are the same picture"

status=0
"$demo" --headless --frames 100000 --out "$scratch/late" 2>"$scratch/stderr" || status=$?
[[ $status -eq 1 ]] || fail "a frame past the end gave status $status"
grep -q "no frame 100000" "$scratch/stderr" || fail "no message for the missing frame"

touch "$scratch/file"
status=0
"$demo" --headless --frames 1 --out "$scratch/file/sub" 2>"$scratch/stderr" || status=$?
[[ $status -eq 1 ]] || fail "an impossible directory gave status $status"

status=0
"$demo" --frames 1 2>/dev/null || status=$?
[[ $status -eq 2 ]] || fail "--frames without --headless gave status $status"
echo "demo frames written"
