#!/usr/bin/env bash
# The demo run headless: the frames asked for are written as 320x200 PNG
# pictures, and a frame past its end, or a directory it cannot make, fails.
# With the build's demo font (its directory the second argument, when one
# was made) the title is drawn; without a font the demo says so and goes on
# (checked where the installed data directory, the third argument, has none).
set -euo pipefail
demo=$1
fonts=${2:-}
data_dir=${3:-}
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

if [[ -n "$fonts" ]]; then
  # Found in the build tree without being named: the title is in the picture.
  "$demo" --headless --frames 200 --out "$scratch/found" >/dev/null 2>"$scratch/stderr"
  [[ ! -s "$scratch/stderr" ]] || fail "the build's font was not found: $(cat "$scratch/stderr")"
  # The packed twin gives the same glyphs, so the same frame byte for byte.
  "$demo" --headless --frames 200 --out "$scratch/packed" --font "$fonts/demo-font.pfn" >/dev/null
  cmp -s "$scratch/found/frame-0200.png" "$scratch/packed/frame-0200.png" ||
    fail "the packed font draws another frame than the plain one"
  "$demo" --headless --frames 200 --out "$scratch/plain" --font "$fonts/demo-font.fnt" >/dev/null
  cmp -s "$scratch/found/frame-0200.png" "$scratch/plain/frame-0200.png" || fail "--font draws another frame"

  # Where no font is to be found, the demo goes on without text and says so.
  if [[ ! -e "$data_dir/demo-font.fnt" && ! -e "$data_dir/demo-font.pfn" ]]; then
    mkdir "$scratch/alone"
    cp "$demo" "$scratch/alone/gfxdemo"
    "$scratch/alone/gfxdemo" --headless --frames 200 --out "$scratch/none" >/dev/null 2>"$scratch/stderr"
    grep -q "going on without text" "$scratch/stderr" || fail "no word of the missing font on stderr"
    cmp -s "$scratch/found/frame-0200.png" "$scratch/none/frame-0200.png" && fail "the title is not in the picture"
  fi

  # A font file that does not load ends the demo with the loader's stop.
  status=0
  "$demo" --headless --frames 1 --out "$scratch/bad" --font "$scratch/no-such.fnt" >"$scratch/stdout" || status=$?
  [[ $status -eq 1 ]] || fail "a missing --font gave status $status"
  grep -q "An error occured while reading $scratch/no-such.fnt. Please report to Marvok" "$scratch/stdout" ||
    fail "no read error for a missing --font"
fi
echo "demo frames written"

# The conventions of the package's programs: help within 79 columns naming the
# program (not its path), a version, the parser's messages after the name.
"$demo" --help >"$scratch/help"
awk 'length > 79 { print "help line over 79 columns: " $0; bad = 1 } END { exit bad }' "$scratch/help" >&2 ||
  fail "help too wide"
grep -qx 'Usage: gfxdemo \[OPTIONS\]' "$scratch/help" || fail "the usage does not name gfxdemo: $(grep Usage "$scratch/help")"
[[ $("$demo" --version) =~ ^gfxdemo\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "no version"
status=0
"$demo" --bogus 2>"$scratch/stderr" || status=$?
[[ $status -eq 2 ]] || fail "an unknown option gave status $status"
[[ $(cat "$scratch/stderr") == "gfxdemo: The following argument was not expected: --bogus (see gfxdemo --help)" ]] ||
  fail "the parser's message: $(cat "$scratch/stderr")"

