# Sourced by the end-to-end scripts; the script defines fail.

# Polls a condition for up to ten seconds.
#   wait_for <what> <command...>
wait_for() {
  local what=$1
  shift
  for _ in $(seq 200); do
    "$@" && return 0
    sleep 0.05
  done
  fail "timed out waiting for: $what"
}
