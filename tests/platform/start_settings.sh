#!/usr/bin/env bash
# The backend and display settings, through the probe: CF_BACKEND=headless
# reads the keys from standard input, CF_DISPLAY sets the equipment word, the
# terminal's own equipment word follows its colours, and a setting that is
# not known is refused.
#   start_settings.sh <termprobe>
set -u
probe=$1
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Runs the probe; sets out, err and status.
run() {
  local input=$1
  shift
  out=$(printf "$input" | env "$@" "$probe" 2>/tmp/start_settings_err.$$)
  status=$?
  err=$(cat /tmp/start_settings_err.$$)
  rm -f /tmp/start_settings_err.$$
}

run 'ab\0Hq' CF_BACKEND=headless
[[ $status -eq 0 && $out == "probe keys: 61 62 00 48 71" ]] || fail "headless keys: status $status, out '$out', err '$err'"

# Keys run out while the probe waits for one: a message, status 1, no hang.
run 'ab' CF_BACKEND=headless
[[ $status -eq 1 && $err == *"run out"* ]] || fail "keys run out: status $status, err '$err'"
run '' CF_BACKEND=headless
[[ $status -eq 1 ]] || fail "no keys at all: status $status"

for setting in "colour 2" "color 2" "mono 3" "none 0"; do
  read -r value bits <<<"$setting"
  out=$(CF_BACKEND=headless CF_DISPLAY="$value" "$probe" --equipment </dev/null)
  [[ $out == "equipment display $bits" ]] || fail "CF_DISPLAY=$value: '$out'"
done
out=$(CF_BACKEND=headless "$probe" --equipment </dev/null)
[[ $out == "equipment display 2" ]] || fail "headless default display: '$out'"

for setting in "CF_BACKEND=window" "CF_BACKEND=Terminal" "CF_DISPLAY=cga" "CF_DISPLAY=mono2"; do
  run 'q' CF_BACKEND=headless "$setting"
  [[ $status -eq 2 && -z $out && $err == *"${setting}"*"is not known"* ]] ||
    fail "$setting: status $status, out '$out', err '$err'"
done

# The terminal's own: colours give 80x25 colour, none monochrome.
if command -v script >/dev/null; then
  for setting in "xterm-256color 2" "vt100 3" "vt220 3"; do
    read -r type bits <<<"$setting"
    out=$(TERM=$type script -qec "$probe --equipment" /dev/null </dev/null | tr -d '\r')
    [[ $out == "equipment display $bits" ]] || fail "TERM=$type: '$out'"
  done
  out=$(TERM=vt100 CF_DISPLAY=colour script -qec "$probe --equipment" /dev/null </dev/null | tr -d '\r')
  [[ $out == "equipment display 2" ]] || fail "CF_DISPLAY over the terminal's: '$out'"
fi

[[ $failures -eq 0 ]] && echo PASS
exit $((failures > 0))
