# Sourced by the end-to-end scripts that drive a program in tmux. Each script
# runs a tmux server of its own (no configuration read) on the socket named
# in tmux_socket; capture-pane output is read as UTF-8 whatever the locale.
#   tm ARGS...                 a tmux command on that server
#   tmux_stop                  ends the server (for the script's cleanup)
#   pane_text [TARGET]         the pane's text;  pane_has TEXT [TARGET]
#   pane_gone TEXT [TARGET]    the text is not on the pane
#   cursor_at [TARGET]         the cursor as column,row from 0

tmux_socket=${tmux_socket:-cf-test-$$-$RANDOM}

tm() { tmux -u -L "$tmux_socket" -f /dev/null "$@"; }
tmux_stop() { tm kill-server 2>/dev/null || true; }

pane_text() { tm capture-pane -p ${1:+-t "$1"}; }
pane_has() { pane_text "${2:-}" | grep -qF -- "$1"; }
pane_gone() { ! pane_has "$@"; }
cursor_at() { tm display-message -p ${1:+-t "$1"} '#{cursor_x},#{cursor_y}'; }

# Bytes still in flight on the pane's terminal: typed but not yet read by the
# program, or written by it but not yet taken by tmux.
pane_bytes_in_flight() {
  local tty
  tty=$(tm display -p ${1:+-t "$1"} '#{pane_tty}') || return 1
  perl -e '
    use Fcntl;
    sysopen(my $t, $ARGV[0], O_RDONLY | O_NOCTTY | O_NONBLOCK) or exit 1;
    my ($in, $out) = (pack("i", 0), pack("i", 0));
    ioctl($t, 0x541B, $in) && ioctl($t, 0x5411, $out) or exit 1;   # TIOCINQ, TIOCOUTQ
    print unpack("i", $in) + unpack("i", $out), "\n";' "$tty"
}

# Whether every process on the pane's terminal sleeps (none runs) and no byte
# is in flight.
pane_idle() {
  local tty
  tty=$(tm display -p ${1:+-t "$1"} '#{pane_tty}') || return 1
  [[ $(pane_bytes_in_flight "$@") == 0 ]] || return 1
  ! ps -o stat= -t "${tty#/dev/}" | grep -q '^[RD]'
}

# The program has taken what was typed and drawn what it had to: the pane is
# idle, and stays so with the same screen over a tenth of a second (tmux
# passes on keys and resizes from its own loop, a moment after the command).
pane_settled() {
  local before
  pane_idle "$@" || return 1
  before=$(pane_text "$@")
  for _ in 1 2; do
    sleep 0.05
    pane_idle "$@" && [[ $(pane_text "$@") == "$before" ]] || return 1
  done
}
