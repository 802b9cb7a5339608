#!/usr/bin/env bash
# The VGA window on a real X server (Xvfb): what it shows, read back from
# screenshots (the picture, and the text screen against the text renderer's
# own pixels), how long a fade takes in it, the keys typed into it, and its
# close button.
#   window_e2e.sh <window_probe> <shot_check> <scenario> [<wm_close>]
# Exits 77 (skipped) where Xvfb, xdotool or ImageMagick's import are missing.
set -u

probe=$1
shot_check=$2
scenario=$3
wm_close=${4:-}
work=$(mktemp -d)
xvfb_pid=
probe_pid=

cleanup() {
  [[ -n $probe_pid ]] && kill "$probe_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL ($scenario): $*"
  echo "--- probe said:"
  cat "$work/out" 2>/dev/null
  exit 1
}

# shellcheck source=../support/wait_for.sh
source "${BASH_SOURCE[0]%/*}/../support/wait_for.sh"
# shellcheck source=../support/xvfb.sh
source "${BASH_SOURCE[0]%/*}/../support/xvfb.sh"

if [[ $scenario == no_display ]]; then
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$probe" show 2>&1)
  status=$?
  [[ $status == 1 ]] || fail "status $status without a display server, not 1"
  [[ $out == "window_probe: no window: no display server (DISPLAY is not set)" ]] || fail "said: $out"
  out=$(DISPLAY=:64999 "$probe" show 2>&1)
  status=$?
  [[ $status == 1 ]] || fail "status $status with a display server that is not there, not 1"
  [[ $(printf '%s\n' "$out" | wc -l) == 1 && $out == "window_probe: no window: cannot open display :64999 ("* ]] ||
    fail "said: $out"
  echo "no display server: one line, status 1"
  exit 0
fi

for tool in Xvfb xdotool import xwininfo; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

start_xvfb

start_probe() {
  "$probe" "$@" >"$work/out" 2>&1 &
  probe_pid=$!
  probe_ready() { grep -q '^ready' "$work/out"; }
  wait_for "the window to open" probe_ready
  window=
  window_named() {
    window=$(xwininfo -name window_probe 2>/dev/null | sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p')
    [[ -n $window ]]
  }
  wait_for "a window named window_probe" window_named
}

# The window's picture as a binary PPM.
shot() { import -window "$window" -depth 8 "ppm:$work/shot.ppm" 2>/dev/null; }
bbox() { shot && "$shot_check" "$work/shot.ppm" bbox 2>/dev/null; }
pixel() { "$shot_check" "$work/shot.ppm" pixel "$1" "$2"; }

# The four quadrants of the test card and their 8-bit colours; what differs
# goes to card_fault.
card_fault=
card_shown() {
  local x=$1 y=$2 w=$3 h=$4
  local -a expected=("255 0 0" "0 170 0" "85 85 255" "4 130 251")
  local i=0
  for qy in 1 3; do
    for qx in 1 3; do
      local px=$((x + w * qx / 4)) py=$((y + h * qy / 4))
      local got
      got=$(pixel "$px" "$py")
      if [[ $got != "${expected[$i]}" ]]; then
        card_fault="at $px,$py: $got, not ${expected[$i]} (picture $w x $h at $x,$y)"
        return 1
      fi
      i=$((i + 1))
    done
  done
}
expect_card() { card_shown "$@" || fail "$card_fault"; }

# The picture fills the largest 4:3 box of a window of that size, centred.
expect_picture_in() {
  local width=$1 height=$2
  local box
  picture_there() {
    box=$(bbox) || return 1
    read -r bx by bw bh <<<"$box"
    # Width 4/3 of the height within a pixel or two, touching two sides.
    (( (bw * 3 - bh * 4) <= 6 && (bh * 4 - bw * 3) <= 6 )) || return 1
    (( bw >= width - 1 || bh >= height - 1 )) || return 1
    (( bx + bw <= width && by + bh <= height )) || return 1
    (( (bx * 2 + bw - width) <= 2 && (width - bx * 2 - bw) <= 2 )) || return 1
    (( (by * 2 + bh - height) <= 2 && (height - by * 2 - bh) <= 2 )) || return 1
    # A frame drawn for the size before may still show in the new box.
    card_shown "$bx" "$by" "$bw" "$bh"
  }
  wait_for "a 4:3 picture centred in $width x $height (last seen: ${box:-nothing} ${card_fault})" picture_there
  read -r bx by bw bh <<<"$box"
  echo "in $width x $height: the picture is $bw x $bh at $bx,$by"
}

case $scenario in
  picture)
    start_probe show
    expect_picture_in 640 480
    # Each pixel of the 320x200 picture is two columns wide there and, at
    # 2.4 rows, 1.2 times as tall as wide: the quadrants' edges fall at
    # column 320 and row 240 exactly.
    [[ $(pixel 319 120) == "255 0 0" && $(pixel 320 120) == "0 170 0" ]] || fail "no sharp edge at column 320"
    [[ $(pixel 160 238) == "255 0 0" && $(pixel 160 242) == "85 85 255" ]] || fail "no edge near row 240"
    xdotool windowmove "$window" 0 0
    xdotool windowsize "$window" 1000 500
    expect_picture_in 1000 500
    xdotool windowsize "$window" 500 700
    expect_picture_in 500 700
    ;;

  full_screen)
    # Full screen needs a window manager to grant it.
    command -v openbox >/dev/null || { echo "SKIP: openbox is not installed"; exit 77; }
    openbox >/dev/null 2>&1 &
    wm_pid=$!
    trap 'kill $wm_pid 2>/dev/null; cleanup' EXIT
    wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
    wait_for "the window manager" wm_running
    start_probe show
    xdotool windowfocus --sync "$window"
    xdotool key alt+Return
    expect_picture_in 1024 768
    xdotool key alt+Return
    expect_picture_in 640 480
    # Alt-Enter is the window's, not the program's.
    if grep -q '^key' "$work/out"; then fail "Alt-Enter reached the program"; fi
    ;;

  fade)
    # The fade's 64 steps are 64 retraces; the window shows the steps that
    # change a colour each in a frame of its own. How many frames each thread
    # gets is the machine's to say (a loaded one, a sanitizer build): every
    # fade must last at least its 64 frames, show its last step in its last
    # frame or the one after, and show at least half of its steps; how close
    # each run came to all 63 is printed. The real-time figure itself is the
    # benchmark's (bench_window.sh).
    start_probe fade --times 5
    fades_done() { [[ $(grep -c '^fade:' "$work/out") == 5 ]]; }
    wait_for "five fades" fades_done
    while read -r line; do
      [[ $line =~ over\ ([0-9]+)\ frames\;\ the\ window\ showed\ ([0-9]+)\ changes,\ the\ last\ ([0-9]+)\ frames\ in ]] || fail "$line"
      frames=${BASH_REMATCH[1]} changes=${BASH_REMATCH[2]} last=${BASH_REMATCH[3]}
      (( frames >= 64 && changes <= 63 && changes >= 32 )) || fail "$line"
      (( last == frames - 1 || last == frames )) || fail "$line"
      echo "$line"
    done < <(grep '^fade:' "$work/out")
    ;;

  keys)
    start_probe show
    xdotool windowfocus --sync "$window"
    # Each non-ASCII letter on its own: xdotool maps it onto a spare key for
    # the moment, and the client must see the new mapping first.
    keys_seen() { (( $(grep -c '^key' "$work/out") >= $1 )); }
    xdotool type --delay 50 "aZ 1"
    wait_for "the first four keys" keys_seen 4
    seen=4
    for glyph in é ß; do
      xdotool type --delay 100 "$glyph"
      seen=$((seen + 1))
      wait_for "$glyph to arrive" keys_seen "$seen"
    done
    xdotool key --delay 50 Up F1 F12 alt+x alt+1 ctrl+a BackSpace Return Escape Tab shift+Tab KP_Enter Delete Home
    # Code page 850: é is 82h, ß E1h. Extended keys: 0 and the scan code.
    expected="61 5a 20 31 82 e1 00 48 00 3b 00 86 00 2d 00 78 01 08 0d 1b 09 00 0f 0d 00 53 00 47"
    got=""
    all_keys() {
      got=$(grep '^key' "$work/out" | cut -d' ' -f2 | tr '\n' ' ' | sed 's/ $//')
      [[ $got == "$expected" ]]
    }
    wait_for "the keys (got: $got)" all_keys
    echo "keys arrived: $got"
    ;;

  close)
    [[ -n $wm_close ]] || { echo "SKIP: built without Xlib for the close request"; exit 77; }
    start_probe show
    "$wm_close" "$window"
    wait "$probe_pid"
    status=$?
    probe_pid=
    [[ $status == 130 ]] || fail "status $status after the close button, not 130"
    grep -qx closed "$work/out" || fail "the probe did not see the close request"
    # Ctrl-C typed into the window ends the program as in the terminal.
    start_probe show
    xdotool windowfocus --sync "$window"
    xdotool key ctrl+c
    wait "$probe_pid"
    status=$?
    probe_pid=
    [[ $status == 130 ]] || fail "status $status after Ctrl-C in the window, not 130"
    if grep -q '^key' "$work/out"; then fail "Ctrl-C reached the program as a key"; fi
    echo "the close button and Ctrl-C end the program with 130"
    ;;

  text)
    # The text screen as the renderer draws it, in whichever half of the
    # cursor's and the characters' blink the shot catches; both halves of
    # the cursor's in turn, as it blinks; then, after a key, the next frame.
    start_probe text --expect "$work"
    matched=
    matches() {
      shot || return 1
      local -a pictures=()
      local name
      for name in "$@"; do pictures+=("$work/text-$name.ppm"); done
      matched=$("$shot_check" "$work/shot.ppm" match "${pictures[@]}")
    }
    wait_for "the form's text screen (closest: $matched)" matches a-c1-t1 a-c1-t0 a-c0-t1 a-c0-t0
    echo "shown: ${matched##*/}"
    wait_for "the cursor shown (closest: $matched)" matches a-c1-t1 a-c1-t0
    wait_for "the cursor hidden (closest: $matched)" matches a-c0-t1 a-c0-t0
    wait_for "the word blinking off (closest: $matched)" matches a-c1-t0 a-c0-t0
    echo "the cursor and the word blink"
    xdotool windowfocus --sync "$window"
    xdotool type x
    probe_changed() { grep -qx changed "$work/out"; }
    wait_for "the probe to change the screen" probe_changed
    wait_for "the symbols of code page 437 (closest: $matched)" matches b-c1-t1 b-c0-t1
    echo "changed: ${matched##*/}"
    kill "$probe_pid"
    wait "$probe_pid"
    probe_pid=
    # A still screen is drawn again only when the blink changes it: at most
    # once in 8 frames, beside the first drawings while the window opens and
    # is exposed (a busy machine makes fewer).
    "$probe" text --seconds 2 >"$work/out" 2>&1 || fail "the still screen's probe failed"
    read -r seen drawn < <(sed -n 's/^frames seen \([0-9]*\), changed [0-9]*, drawn \([0-9]*\),.*$/\1 \2/p' "$work/out")
    [[ -n ${seen:-} ]] || fail "no counts"
    (( drawn >= 2 && drawn <= seen / 8 + 5 )) || fail "drawn $drawn times in $seen frames"
    echo "a still text screen: drawn $drawn times in $seen frames"
    # A still picture, the program waiting on every retrace: the display
    # thread sleeps until something is published that it has not shown, and
    # looks at no frame between (beside the first while the window opens and
    # is exposed).
    "$probe" wait --seconds 2 >"$work/out" 2>&1 || fail "the still picture's probe failed"
    read -r seen looked slept < <(sed -n 's/^frames seen \([0-9]*\), .*looked at \([0-9]*\), slept \([0-9]*\) times$/\1 \2 \3/p' "$work/out")
    [[ -n ${seen:-} ]] || fail "no counts: $(cat "$work/out")"
    (( seen >= 100 && looked <= 8 && slept <= 30 )) || fail "a still picture: $looked frames looked at, slept $slept times, in $seen frames"
    echo "a still picture: $looked frames looked at, slept $slept times, in $seen frames"
    ;;

  monitor)
    # The window as the whole monitor of a program that writes text memory
    # and reads keys: its text shows, its keys arrive, mode 19 shows in the
    # same window and mode 3 brings the text back, and q ends it.
    start_probe monitor --expect "$work"
    matched=
    matches() {
      shot || return 1
      matched=$("$shot_check" "$work/shot.ppm" match "$work"/text-a-c*-t*.ppm)
    }
    wait_for "the form's text screen (closest: $matched)" matches
    echo "shown: ${matched##*/}"
    xdotool windowfocus --sync "$window"
    xdotool type x
    key_read() { grep -qx 'key 78' "$work/out"; }
    wait_for "the program to read x" key_read
    # A character code page 850 lacks is told to the program in its place,
    # as the terminal tells it.
    xdotool type --delay 100 "€"
    xdotool type y
    told_in_place() { grep -A1 -x 'untypable' "$work/out" | grep -qx 'key 79'; }
    wait_for "the euro sign told as untypable, then y" told_in_place
    xdotool type g
    card_in_window() { shot && card_shown 0 0 640 480; }
    wait_for "the test card in the same window ($card_fault)" card_in_window
    xdotool type t
    wait_for "the form's text screen again (closest: $matched)" matches
    echo "mode 19 and back to text in the one window"
    xdotool type q
    wait "$probe_pid"
    status=$?
    probe_pid=
    [[ $status == 0 ]] || fail "status $status after q, not 0"
    echo "the program read its keys from the window and ended with 0"
    ;;

  *) fail "no such scenario" ;;
esac
exit 0
