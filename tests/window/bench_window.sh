#!/usr/bin/env bash
# Benchmarks of the VGA window under Xvfb (figures printed, nothing checked):
#  - processor time of the window's process over 10 s while the program waits
#    on the retrace with a still picture (wait), while it fills the whole
#    picture after every retrace (fill), and while it shows a still text
#    screen with a blinking cursor and word (text), at the given window size;
#  - beside them, in the same run, DOSBox on the same two programs, where a
#    script that measures it is given (DOSBOX_PEER or --peer), with its
#    default window;
#  - with --terminal, the terminal's own picture of a still scene (half
#    blocks, and sixel and kitty forced) in a tmux pane of 80x25 and 200x60,
#    the program waiting for a key: processor time of its process;
#  - the length in real time of a 64-step fade, against 64 / 70.086 s.
# Usage: bench_window.sh <window_probe> [--peer SCRIPT] [--size WxH]... [--terminal <picture_probe>]
set -u

probe=$1
shift
peer=${DOSBOX_PEER:-}
terminal_probe=
sizes=()
while [[ $# -gt 0 ]]; do
  case $1 in
    --peer) peer=$2; shift 2 ;;
    --size) sizes+=("$2"); shift 2 ;;
    --terminal) terminal_probe=$2; shift 2 ;;
    *) echo "usage: bench_window.sh <window_probe> [--peer SCRIPT] [--size WxH]... [--terminal <picture_probe>]" >&2; exit 2 ;;
  esac
done
[[ ${#sizes[@]} -gt 0 ]] || sizes=(640x400 640x480)

tools=(Xvfb xdpyinfo)
[[ -n $terminal_probe ]] && tools+=(tmux)
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { echo "bench_window: $tool is not installed" >&2; exit 1; }
done

work=$(mktemp -d)
fail() { echo "bench_window: $*" >&2; exit 1; }
# shellcheck source=../support/wait_for.sh
source "${BASH_SOURCE[0]%/*}/../support/wait_for.sh"
# shellcheck source=../support/xvfb.sh
source "${BASH_SOURCE[0]%/*}/../support/xvfb.sh"
# shellcheck source=../support/tmux.sh
source "${BASH_SOURCE[0]%/*}/../support/tmux.sh"
cleanup() {
  [[ -n $terminal_probe ]] && tmux_stop
  stop_xvfb
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb
hz=$(getconf CLK_TCK)

# Processor time of a process over 10 s, after 4 s to settle, as a share of
# one core; and of that, the program's own thread (the rest is the display
# thread and SDL's). In nanoseconds from schedstat where the kernel keeps it,
# else in clock ticks.
busy_ns() {
  local pid=$1 task=${2:-} sum=0 t
  if [[ -r /proc/$pid/schedstat ]]; then
    for t in /proc/"$pid"/task/${task:-*}/schedstat; do sum=$((sum + $(cut -d' ' -f1 "$t" 2>/dev/null || echo 0))); done
  else
    t=/proc/$pid/stat
    [[ -n $task ]] && t=/proc/$pid/task/$task/stat
    sum=$(awk -v hz="$hz" '{print int(($14 + $15) * 1e9 / hz)}' "$t")
  fi
  echo "$sum"
}
cpu_of() {
  local pid=$1 t1 t2 m1 m2
  sleep 4
  t1=$(busy_ns "$pid")
  m1=$(busy_ns "$pid" "$pid")
  sleep 10
  t2=$(busy_ns "$pid")
  m2=$(busy_ns "$pid" "$pid")
  awk -v d=$((t2 - t1)) -v m=$((m2 - m1)) \
    'BEGIN { printf "%.2f%% (program thread %.2f%%)", d / 1e9 * 10, m / 1e9 * 10 }'
}

echo "window: $(uname -m), $(nproc) processors, Xvfb 1024x768x24 on $DISPLAY"
for size in "${sizes[@]}"; do
  for program in wait fill text; do
    "$probe" "$program" --size "$size" >"$work/out" 2>&1 &
    pid=$!
    figure=$(cpu_of "$pid")
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    renderer=$(sed -n 's/^ready renderer=//p' "$work/out")
    printf 'window %-4s %-8s %s of a core, drawn to the %s\n' "$program" "$size" "$figure" "${renderer:-?}"
  done
done

if [[ -n $terminal_probe ]]; then
  for size in 80x25 200x60; do
    for picture in blocks sixel kitty; do
      tmux_stop
      tm new-session -d -x "${size%x*}" -y "${size#*x}" \
        "exec env CF_PICTURE=$picture TERM=tmux-256color LANG=C.UTF-8 $terminal_probe $work/notes"
      probe_up() { pid=$(tm display -p '#{pane_pid}' 2>/dev/null) && [[ -n $pid && -r /proc/$pid/stat ]]; }
      wait_for "the terminal's probe" probe_up
      figure=$(cpu_of "$pid")
      printf 'terminal %-6s %-8s still picture: %s of a core\n' "$picture" "$size" "${figure%% (*}"
    done
  done
  tmux_stop
fi

if [[ -n $peer ]]; then
  for program in WAIT FILL; do
    # DOSBox now and then ends before it is measured: once more, then.
    for _ in 1 2; do
      figure=$(sh "$peer" "$program" "$DISPLAY" 2>/dev/null) && [[ $figure == dosbox* ]] && break
    done
    echo "peer: ${figure:-DOSBox could not be measured}"
  done
else
  echo "peer: none given (DOSBOX_PEER or --peer)"
fi

"$probe" fade --times 10 >"$work/out" 2>&1
awk -v goal="$(awk 'BEGIN { printf "%.4f", 64 / 70.086 * 1000 }')" '
  /^fade:/ { ms = $2; n++; sum += ms; if (n == 1 || ms < lo) lo = ms; if (n == 1 || ms > hi) hi = ms }
  END {
    if (n == 0) { print "fade: no figures"; exit 1 }
    mean = sum / n
    printf "fade of 64 steps, %d runs: mean %.3f ms (%.3f to %.3f), goal %s ms, off by %+.3f%%\n",
           n, mean, lo, hi, goal, (mean - goal) * 100 / goal
  }' "$work/out"
grep '^fade:' "$work/out" | sed -n 's/.*the window showed \([0-9]*\) changes.*/\1/p' | sort | uniq -c |
  awk '{ printf "fade frames the window showed: %s fades with %s of 63\n", $1, $2 }'
