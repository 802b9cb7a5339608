# Sourced by the end-to-end scripts that need an X display: a virtual one of
# their own, on a number the server picks. Needs wait_for.sh and fail.
#   start_xvfb [WxHxD]   starts it and exports DISPLAY; xvfb_pid is its pid
#   stop_xvfb            ends it (for the script's cleanup)

xvfb_pid=
start_xvfb() {
  local screen=${1:-1024x768x24} numbered
  numbered=$(mktemp)
  exec 3>"$numbered"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  xvfb_named() { [[ -s $numbered ]]; }
  wait_for "Xvfb to start" xvfb_named || { rm -f "$numbered"; return 1; }
  DISPLAY=":$(head -n 1 "$numbered")"
  export DISPLAY
  rm -f "$numbered"
}

stop_xvfb() {
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
  xvfb_pid=
}
