#!/usr/bin/env bash
# The pixel writers in real terminals on a virtual X display: sixel in xterm
# as a VT340, kitty graphics in kitty (drawn by Mesa's software renderer).
# The probe asks the terminal what it can show and draws into it; the shell
# after it must find no reply left over, and the window, read back, must
# show the picture's colours and one-pixel lines where the layout puts them.
# Status 77 (skipped) where Xvfb, the terminal, xwd, xwininfo or
# ImageMagick's convert is missing.
#   picture_terminal.sh xterm|kitty <pixel_probe>
set -u
terminal=$1
probe=$2
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb "$terminal" xwd xwininfo convert; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed: skipped"; exit 77; }
done

work=$(mktemp -d)
xvfb_pid=
terminal_pid=
cleanup() {
  [[ -n $terminal_pid ]] && kill "$terminal_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
source "$here/../support/wait_for.sh"

# A display of its own: Xvfb names a free one.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
exec 3>&-
wait_for "Xvfb" test -s "$work/display"
export DISPLAY=:$(cat "$work/display")

# In the terminal: the probe, then a read of whatever the terminal still
# sends (a reply the probe left would be the shell's), then nothing more.
kind=sixel
[[ $terminal == kitty ]] && kind=kitty
inside="'$probe' $kind '$work' 2>'$work/probe.err'; echo \$? > '$work/status';
stty -icanon -echo min 0 time 3; dd bs=1 count=256 of='$work/leftover' 2>/dev/null; touch '$work/done'; exec sleep 60"
case $terminal in
  xterm)
    xterm -ti vt340 -b 2 -geometry 80x25+0+0 -e sh -c "$inside" 2>/dev/null &
    class='"xterm" "XTerm"'
    ;;
  kitty)
    LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o window_padding_width=0 -o font_size=11 \
      -o remember_window_size=no -o initial_window_width=800 -o initial_window_height=560 \
      sh -c "$inside" >/dev/null 2>&1 &
    class='"kitty" "kitty"'
    ;;
  *) fail "no such terminal: $terminal" ;;
esac
terminal_pid=$!
wait_for "the probe in $terminal" test -e "$work/done"
[[ $(cat "$work/status") == 0 ]] || fail "the probe failed: $(cat "$work/probe.err")"
read -r answers < "$work/answers"
[[ $answers == *"whole=1"* && $answers == *"$kind=1"* ]] || fail "$terminal did not answer as expected: $answers"
[[ ! -s $work/leftover ]] || fail "left for the shell: $(od -c "$work/leftover" | head -3)"
# The window that draws: xterm's is the child of its top-level window.
geometry=$(xwininfo -root -tree | grep -m1 -A2 "$class")
[[ $terminal == xterm ]] && geometry=$(tail -1 <<<"$geometry") || geometry=$(head -1 <<<"$geometry")
read -r window_w window_h origin_x origin_y < <(
  sed -E 's/.* ([0-9]+)x([0-9]+)\+-?[0-9]+\+-?[0-9]+ +\+(-?[0-9]+)\+(-?[0-9]+).*/\1 \2 \3 \4/' <<<"$geometry")
read -r cell_w cell_h < <(sed -E 's/.*cell=([0-9]+)x([0-9]+).*/\1 \2/' <<<"$answers")
read -r columns rows < <(sed -E 's/.*grid=([0-9]+)x([0-9]+).*/\1 \2/' <<<"$answers")
# The text area sits in the middle of what the window has over its cells
# (xterm: its border; kitty: what is left of whole cells).
origin_x=$((origin_x + (window_w - columns * cell_w) / 2))
origin_y=$((origin_y + (window_h - rows * cell_h) / 2))

# A colour matches within a little, as a scaled image may blend at edges.
near() {
  local got=$1 want=$2
  for i in 0 2 4; do
    local d=$(( 16#${got:$i:2} - 16#${want:$i:2} ))
    (( d < 0 )) && d=$(( -d ))
    (( d <= 24 )) || return 1
  done
}
shows_picture() {
  xwd -root -silent > "$work/screen.xwd" || return 1
  convert "$work/screen.xwd" "$work/screen.ppm" || return 1
  last=
  while read -r x y colour; do
    got=$(convert "$work/screen.ppm" -crop "1x1+$((x + origin_x))+$((y + origin_y))" -depth 8 txt:- |
          grep -oE '#[0-9A-F]{6}' | head -1)
    near "${got#\#}" "$colour" || { last="at $x,$y: $got, not #$colour"; return 1; }
  done < "$work/checks"
}
for _ in $(seq 100); do
  shows_picture && { echo "$kind in $terminal: every check passed ($answers)"; exit 0; }
  sleep 0.1
done
fail "${last:-nothing read} ($answers)"
