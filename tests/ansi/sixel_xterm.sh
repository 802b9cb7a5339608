#!/usr/bin/env bash
# The sixel writer in a real sixel terminal: xterm as a VT340 on a virtual
# X display, its window read back pixel by pixel. Status 77 (skipped) where
# Xvfb, xterm, xwd, xwininfo or ImageMagick's convert is missing.
#   sixel_xterm.sh <sixel_probe>
set -u
probe=$1
for tool in Xvfb xterm xwd xwininfo convert; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed: skipped"; exit 77; }
done

work=$(mktemp -d)
xvfb_pid=
xterm_pid=
cleanup() {
  [[ -n $xterm_pid ]] && kill "$xterm_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A display of its own: Xvfb names a free one.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.05; done
[[ -s $work/display ]] || fail "Xvfb did not start"
export DISPLAY=:$(cat "$work/display")

# First the terminal, to learn its cell size; then the picture into it. The
# text cursor is hidden, so that its block never stands over a checked pixel.
border=2
xterm -ti vt340 -b $border -geometry 80x25+0+0 \
  -e sh -c "printf '\\033[?25l'; while [ ! -s $work/bytes ]; do sleep 0.05; done; cat $work/bytes; touch $work/shown; sleep 60" \
  2>/dev/null &
xterm_pid=$!
for _ in $(seq 100); do
  geometry=$(xwininfo -root -tree 2>/dev/null | grep -m1 '"xterm" "XTerm"') && break
  sleep 0.05
done
[[ -n ${geometry:-} ]] || fail "no xterm window"
size=$(sed -E 's/.*\) +([0-9]+)x([0-9]+)\+.*/\1 \2/' <<<"$geometry")
read -r width height <<<"$size"
cell_width=$(((width - 2 * border) / 80))
cell_height=$(((height - 2 * border) / 25))

"$probe" 80 25 "$cell_width" "$cell_height" "$work/bytes.tmp" "$work/checks" || fail "the probe failed"
mv "$work/bytes.tmp" "$work/bytes"
for _ in $(seq 100); do [[ -e $work/shown ]] && break; sleep 0.05; done
[[ -e $work/shown ]] || fail "the picture was not written"

# The window's top left is at 0,0 of the screen: text starts at the border.
for attempt in $(seq 40); do
  sleep 0.1
  xwd -root -silent > "$work/screen.xwd" || continue
  wrong=0
  while read -r x y colour; do
    got=$(convert "$work/screen.xwd" -crop "1x1+$((x + border))+$((y + border))" -depth 8 txt:- | grep -oE '#[0-9A-F]{6}' | head -1)
    [[ $got == "#$colour" ]] || { wrong=1; last="at $x,$y: $got, not #$colour"; }
  done < "$work/checks"
  [[ $wrong == 0 ]] && { echo "sixel in xterm: every check passed (cells of ${cell_width}x${cell_height})"; exit 0; }
done
fail "${last:-nothing read}"
