# Sourced by the end-to-end scripts; the script defines fail.

# Polls a condition every 50 ms for up to WAIT_FOR_SECONDS (10 unless set);
# when it never holds, calls fail and returns 1 (for a script whose fail only
# counts).
#   wait_for <what> <command...>
wait_for() {
  local what=$1
  shift
  local tries=$((${WAIT_FOR_SECONDS:-10} * 20))
  for _ in $(seq "$tries"); do
    "$@" && return 0
    sleep 0.05
  done
  fail "timed out waiting for: $what"
  return 1
}

# The same without a verdict: 0 once the condition holds, 1 when it never did.
#   holds_within <seconds> <command...>
holds_within() {
  local tries=$(($1 * 20))
  shift
  for _ in $(seq "$tries"); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}
