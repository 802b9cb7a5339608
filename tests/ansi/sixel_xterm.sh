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
xterm_pid=
# shellcheck source=../support/wait_for.sh
source "${BASH_SOURCE[0]%/*}/../support/wait_for.sh"
# shellcheck source=../support/xvfb.sh
source "${BASH_SOURCE[0]%/*}/../support/xvfb.sh"
cleanup() {
  [[ -n $xterm_pid ]] && kill "$xterm_pid" 2>/dev/null
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

start_xvfb

# First the terminal, to learn its cell size; then the picture into it. The
# text cursor is hidden, so that its block never stands over a checked pixel.
border=2
xterm -ti vt340 -b $border -geometry 80x25+0+0 \
  -e sh -c "printf '\\033[?25l'; while [ ! -s $work/bytes ]; do sleep 0.05; done; cat $work/bytes; touch $work/shown; sleep 60" \
  2>/dev/null &
xterm_pid=$!
xterm_mapped() { geometry=$(xwininfo -root -tree 2>/dev/null | grep -m1 '"xterm" "XTerm"'); }
wait_for "the xterm window" xterm_mapped
size=$(sed -E 's/.*\) +([0-9]+)x([0-9]+)\+.*/\1 \2/' <<<"$geometry")
read -r width height <<<"$size"
cell_width=$(((width - 2 * border) / 80))
cell_height=$(((height - 2 * border) / 25))

"$probe" 80 25 "$cell_width" "$cell_height" "$work/bytes.tmp" "$work/checks" || fail "the probe failed"
mv "$work/bytes.tmp" "$work/bytes"
picture_written() { [[ -e $work/shown ]]; }
wait_for "the picture to be written" picture_written

# The window's top left is at 0,0 of the screen: text starts at the border.
last=
every_check_passes() {
  xwd -root -silent > "$work/screen.xwd" || return 1
  local wrong=0 x y colour got
  while read -r x y colour; do
    got=$(convert "$work/screen.xwd" -crop "1x1+$((x + border))+$((y + border))" -depth 8 txt:- | grep -oE '#[0-9A-F]{6}' | head -1)
    [[ $got == "#$colour" ]] || { wrong=1; last="at $x,$y: $got, not #$colour"; }
  done < "$work/checks"
  [[ $wrong == 0 ]]
}
holds_within "${WAIT_FOR_SECONDS:-10}" every_check_passes || fail "the picture in xterm: ${last:-nothing read}"
echo "sixel in xterm: every check passed (cells of ${cell_width}x${cell_height})"
