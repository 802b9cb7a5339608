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
