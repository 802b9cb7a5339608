#!/usr/bin/env bash
# The pixel pictures in real terminals on a virtual X display: sixel in
# xterm as a VT340, kitty graphics in kitty (drawn by Mesa's software
# renderer). Status 77 (skipped) where Xvfb, the terminal, xwd, xwininfo,
# xdotool or ImageMagick's convert is missing.
#   picture_terminal.sh xterm|kitty probe <pixel_probe>
#     the probe asks the terminal what it can show and draws two frames; the
#     window, read back, must show the picture's colours and one-pixel lines
#     where the layout puts them.
#   picture_terminal.sh xterm|kitty demo|blocks <gfxdemo> [<picture_compare> <kitty_replay>]
#     the graphics demo, with the picture in the terminal chosen by what the
#     terminal answers (demo) or forced to half blocks (blocks); it must show
#     in pixels (more colours than the terminal's 8 could give; in kitty,
#     given picture_compare, one of the headless demo's frames of the colour
#     cycle pixel for pixel) or in half blocks (no more than those), end on a
#     key and take its picture away.
#   picture_terminal.sh kitty frames <kitty_replay> <gfxdemo> <picture_compare>
#     the headless demo's frames through the kitty writer one by one; at
#     frames before and after its first change too big for one command
#     (frame 75 when every frame is sent) and in the fade out (where the
#     image goes again, in chunks), the window must show that frame pixel
#     for pixel.
# Either way the shell after the program must find no reply left over.
# KEEP_WORK=DIR keeps the work folder (frames, last screenshot) there.
set -u
terminal=$1
mode=$2
program=$3
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb "$terminal" xwd xwininfo xdotool convert; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed: skipped"; exit 77; }
done

work=$(mktemp -d)
terminal_pid=
source "$here/../support/wait_for.sh"
source "$here/../support/xvfb.sh"
cleanup() {
  [[ -n $terminal_pid ]] && kill "$terminal_pid" 2>/dev/null
  stop_xvfb
  [[ -n ${KEEP_WORK:-} ]] && cp -r "$work" "$KEEP_WORK"; rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

start_xvfb
display_answers() { xwininfo -root >/dev/null 2>&1; }
wait_for "the display to answer" display_answers

kind=sixel
[[ $terminal == kitty ]] && kind=kitty
# The headless demo's frames to hold the window against, and the tool that
# does it.
gfxdemo=
compare=
case $mode in
  demo) gfxdemo=$program compare=${4:-} ;;&
  demo) [[ $kind == kitty && -z ${5:-} ]] && fail "the kitty demo needs picture_compare and kitty_replay" ;;
  frames) gfxdemo=$4 compare=$5 ;;
esac
frames_dir=$work
if [[ -n $compare ]]; then
  # The frames up to the stops below (replay), or 64 in a row of the colour
  # cycle while the demo waits for its key: every state the cycle has.
  if [[ $mode == frames ]]; then frame_list=$(seq -s, 0 520); else frame_list=$(seq -s, 400 463); fi
  "$gfxdemo" --headless --frames "$frame_list" --out "$frames_dir" >/dev/null || fail "no headless frames"
fi
# In the terminal: the program, then a read of whatever the terminal still
# sends (a reply the program left would be the shell's), then nothing more.
# The demo is told the terminal has 8 colours, so that half blocks could
# not pass for pixels.
case $mode in
  probe) run="'$program' $kind '$work'" ;;
  frames)
    [[ $kind == kitty ]] || fail "frames is for kitty"
    run="'$program' '$frames_dir' 520 74,75,80,200,350,520"
    ;;
  demo)
    run="env -u COLORTERM TERM=xterm CF_PICTURE=terminal '$program'"
    # The cell and grid kitty has, so that the box the writer takes is known.
    [[ $kind == kitty ]] && run="'$5' '$work' layout && $run"
    ;;
  blocks) run="env -u COLORTERM TERM=xterm CF_PICTURE=blocks '$program'" ;;
  *) fail "no such mode: $mode" ;;
esac
after="2>'$work/program.err'; echo \$? > '$work/status'; stty -icanon -echo min 0 time 3;"
after+=" dd bs=1 count=256 of='$work/leftover' 2>/dev/null; touch '$work/done'"
if [[ $mode == probe || $mode == frames ]]; then
  command=(sh -c "$run $after; exec sleep 60")
else
  # An interactive shell, as a user has; it says when it waits for a
  # command.
  command=(env PS1='$ ' PROMPT_COMMAND="touch '$work/ready'" bash --norc --noprofile -i)
fi
case $terminal in
  xterm)
    xterm -ti vt340 -b 2 -geometry 80x25+0+0 -e "${command[@]}" 2>"$work/terminal.err" &
    class='"xterm" "XTerm"'
    ;;
  kitty)
    LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o window_padding_width=0 -o font_size=11 \
      -o remember_window_size=no -o initial_window_width=800 -o initial_window_height=560 \
      "${command[@]}" >/dev/null 2>"$work/terminal.err" &
    class='"kitty" "kitty"'
    ;;
  *) fail "no such terminal: $terminal" ;;
esac
terminal_pid=$!

# The window that draws (xterm's is the child of its top-level window),
# read again for each look, as a window may still be taking its size.
geometry_pattern='\ ([0-9]+)x([0-9]+)\+-?[0-9]+\+-?[0-9]+\ +\+(-?[0-9]+)\+(-?[0-9]+)'
window_line() {
  local tree inside=0
  tree=$(xwininfo -root -tree 2>/dev/null | grep -m1 -A2 "$class") || return 1
  geometry=$(head -1 <<<"$tree")
  if [[ $terminal == xterm ]]; then
    geometry=$(sed -n 3p <<<"$tree")
    # The child not listed yet: it lies inside the top-level window's own
    # border of one pixel.
    [[ $geometry =~ $geometry_pattern ]] || { geometry=$(head -1 <<<"$tree"); inside=1; }
  fi
  [[ $geometry =~ $geometry_pattern ]] || return 1
  window_w=${BASH_REMATCH[1]} window_h=${BASH_REMATCH[2]}
  origin_x=$((BASH_REMATCH[3] + inside)) origin_y=$((BASH_REMATCH[4] + inside))
}
terminal_there() { window_line || { kill -0 "$terminal_pid" 2>/dev/null || fail "$terminal ended: $(tail -3 "$work/terminal.err")"; false; }; }
wait_for "the $terminal window" terminal_there

shot() {
  window_line && xwd -root -silent > "$work/screen.xwd" &&
    convert "$work/screen.xwd" -crop "${window_w}x${window_h}+$origin_x+$origin_y" "$work/screen.ppm"
}
colours() { shot && convert "$work/screen.ppm" -format %k info:; }
finished() {
  [[ -e $work/done ]] || return 1
  [[ $(cat "$work/status") == 0 ]] || fail "$mode failed: $(cat "$work/program.err")"
  [[ ! -s $work/leftover ]] || fail "left for the shell: $(od -c "$work/leftover" | head -3)"
}

# Whether the window shows one of the given headless frames pixel for pixel
# in the picture's box (x y width height in the text area); what the nearest
# missed by in $work/compare.out.
text_area_margins() {
  margin_x=$(((window_w - grid_columns * cell_w) / 2)) margin_y=$(((window_h - grid_rows * cell_h) / 2))
}
shows_frame() {
  local box_x=$1 box_y=$2 box_w=$3 box_h=$4
  shift 4
  shot || return 1
  text_area_margins
  "$compare" "$work/screen.ppm" $((box_x + margin_x)) $((box_y + margin_y)) "$box_w" "$box_h" "$@" >"$work/compare.out"
}
read_answers() {
  read -r answers < "$work/answers"
  read -r cell_w cell_h < <(sed -E 's/.*cell=([0-9]+)x([0-9]+).*/\1 \2/' <<<"$answers")
  read -r grid_columns grid_rows < <(sed -E 's/.*grid=([0-9]+)x([0-9]+).*/\1 \2/' <<<"$answers")
}

if [[ $mode == frames ]]; then
  have_answers() { [[ -s $work/box ]] || { [[ -e $work/done ]] && fail "replay failed: $(cat "$work/program.err")"; false; }; }
  wait_for "the replay's first frame" have_answers
  read_answers
  read -r box_x box_y box_w box_h < "$work/box"
  for stop in 74 75 80 200 350 520; do
    frame=$(printf '%s/frame-%04d.png' "$frames_dir" "$stop")
    wait_for "the replay at frame $stop" test -e "$work/shown-$stop"
    holds_within "${WAIT_FOR_SECONDS:-10}" shows_frame "$box_x" "$box_y" "$box_w" "$box_h" "$frame" ||
      fail "frame $stop: $(cat "$work/compare.out")"
    echo "frame $stop pixel for pixel ($(awk -v n="$stop" '$1 == n { print $2 " bytes, " $3 " commands, " $4 " of them later chunks" }' "$work/commands"))"
    touch "$work/go-$stop"
  done
  wait_for "the replay's end" finished
  first_chunked=$(awk '$1 > 0 && $4 > 0 { print $1; exit }' "$work/commands")
  echo "kitty in $terminal: frames 74 to 520 pixel for pixel ($answers; the first command in chunks after the first frame: ${first_chunked:-none})"
  exit 0
fi

# Whether the mean saturation of the window's pixels is above the given one.
saturated() { [[ $(convert "$work/screen.ppm" -colorspace HSL -channel G -separate -format "%[fx:mean > $1]" info:) == 1 ]]; }
if [[ $mode == demo || $mode == blocks ]]; then
  # Keys are typed with the pointer over the window (it has the focus then).
  wait_for "the shell in $terminal" test -e "$work/ready"
  xdotool mousemove $((origin_x + window_w / 2)) $((origin_y + window_h / 2))
  xdotool type "( $run $after )"
  xdotool key Return
  if [[ $mode == demo && $kind == kitty ]]; then
    wait_for "the terminal's answers" test -s "$work/box"
    read_answers
    read -r box_x box_y box_w box_h < "$work/box"
    cycle=("$frames_dir"/frame-*.png)
    shows_cycle() { shows_frame "$box_x" "$box_y" "$box_w" "$box_h" "${cycle[@]}"; }
    holds_within "${WAIT_FOR_SECONDS:-10}" shows_cycle || fail "the demo's picture: $(cat "$work/compare.out")"
    kind="kitty, $(basename "$(cat "$work/compare.out")") pixel for pixel"
  elif [[ $mode == demo ]]; then
    # Many colours, and coloured: a terminal's smoothed text has many greys.
    in_pixels() { local n; n=$(colours) && (( n > 64 )) && saturated 0.05; }
    wait_for "the demo's picture in pixels" in_pixels
  else
    in_blocks() { local n; n=$(colours) && (( n <= 24 )) && saturated 0.05; }
    wait_for "the demo's picture in half blocks" in_blocks
    kind=blocks
  fi
  # Gone: nothing coloured left, only the text (grey, smoothed or not).
  picture_gone() { shot && ! saturated 0.01; }
  xdotool key space
  wait_for "the demo's end" finished
  wait_for "the picture taken away" picture_gone
  echo "the demo in $terminal: $kind, ended, its picture gone, nothing left for the shell"
  exit 0
fi

wait_for "the probe in $terminal" finished
read -r answers < "$work/answers"
[[ $answers == *"whole=1"* && $answers == *"$kind=1"* ]] || fail "$terminal did not answer as expected: $answers"
read -r cell_w cell_h < <(sed -E 's/.*cell=([0-9]+)x([0-9]+).*/\1 \2/' <<<"$answers")
read -r columns rows < <(sed -E 's/.*grid=([0-9]+)x([0-9]+).*/\1 \2/' <<<"$answers")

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
  shot || return 1
  # The text area sits in the middle of what the window has over its cells
  # (xterm: its border; kitty: what is left of whole cells).
  local margin_x=$(((window_w - columns * cell_w) / 2)) margin_y=$(((window_h - rows * cell_h) / 2))
  last=
  while read -r x y colour; do
    got=$(convert "$work/screen.ppm" -crop "1x1+$((x + margin_x))+$((y + margin_y))" -depth 8 txt:- |
          grep -oE '#[0-9A-F]{6}' | head -1)
    near "${got#\#}" "$colour" || { last="at $x,$y: $got, not #$colour"; return 1; }
  done < "$work/checks"
}
for _ in $(seq 100); do
  shows_picture && { echo "$kind in $terminal: every check passed ($answers)"; exit 0; }
  sleep 0.1
done
fail "${last:-nothing read} ($answers)"
