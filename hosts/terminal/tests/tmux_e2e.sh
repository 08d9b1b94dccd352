#!/bin/bash
# One whole run of the terminal host in a detached tmux pane, driven with send-keys and signals
# and read back with capture-pane. Exit 77 (skipped) when tmux is not installed.
#
#   tmux_e2e.sh CASE ENDSCREEN PANE_CHECK
#
# CASE: picture, key-ends, interrupt, terminate, hangup, break-display, break-closing, crash,
# resize. Every case checks that `stty -g` and the screen (normal, not alternate) are as they were.
set -u
case_name=$1
program=$2
pane_check=$3

command -v tmux > /dev/null || { echo "tmux is not installed: skipped"; exit 77; }

work=$(mktemp -d)
socket="endscreen-e2e-$$"
tmux_() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() { tmux_ kill-server 2> /dev/null; rm -rf "$work"; }
trap cleanup EXIT

fail() { echo "FAIL ($case_name): $*"; exit 1; }

# The pane's script: the settings before, the run, its status, the settings after. The program runs
# in the pane's foreground, as it would from a shell; its pid is written for the signals.
cat > "$work/pane.sh" << EOF
stty -g > "$work/before"
env -u DISPLAY -u WAYLAND_DISPLAY COLORTERM=truecolor \
  sh -c 'echo \$\$ > "$work/pid"; exec "$program"' > "$work/stdout"
echo \$? > "$work/status"
stty -g > "$work/after"
exec sleep 60
EOF

wait_for() {  # wait_for FILE SECONDS
  local tries=$(( $2 * 20 ))
  while [ ! -s "$1" ] && [ "$tries" -gt 0 ]; do sleep 0.05; tries=$((tries - 1)); done
  [ -s "$1" ]
}

columns=160
rows=50
tmux_ new-session -d -x "$columns" -y "$rows" "bash $work/pane.sh" || fail "tmux did not start"
wait_for "$work/pid" 10 || fail "the program did not start"
pid=$(cat "$work/pid")
sleep 1  # the picture is up and wobbling

capture() { tmux_ capture-pane -p -e -N > "$1"; }
pane_state() { tmux_ display -p "$1"; }

case "$case_name" in
  picture)
    [ "$(pane_state '#{alternate_on}')" = 1 ] || fail "not on the alternate screen"
    [ "$(pane_state '#{cursor_flag}')" = 0 ] || fail "the cursor is shown"
    capture "$work/pane"
    "$pane_check" picture "$work/pane" "$columns" "$rows" || fail "the picture is not right"
    tmux_ send-keys -t 0 x
    want_status=0
    ;;
  key-ends)
    tmux_ send-keys -t 0 x
    want_status=0
    ;;
  interrupt)
    tmux_ send-keys -t 0 C-c
    want_status=255
    ;;
  terminate)
    kill -TERM "$pid"
    want_status=255
    ;;
  hangup)
    kill -HUP "$pid"
    want_status=255
    ;;
  break-display)
    tmux_ send-keys -t 0 'C-\'
    want_status=255
    ;;
  break-closing)
    # The key ends the loop; Ctrl-\ follows while the 20 closing frames (0.29 s) are drawn.
    tmux_ send-keys -t 0 x
    sleep 0.1
    tmux_ send-keys -t 0 'C-\'
    want_status=255
    ;;
  crash)
    kill -SEGV "$pid"
    want_status=$((128 + 11))
    ;;
  resize)
    columns=80
    rows=24
    tmux_ resize-window -x "$columns" -y "$rows"
    sleep 0.5
    capture "$work/pane"
    "$pane_check" picture "$work/pane" "$columns" "$rows" || fail "the picture was not re-fitted"
    tmux_ send-keys -t 0 x
    want_status=0
    ;;
  *)
    fail "unknown case"
    ;;
esac

wait_for "$work/after" 10 || fail "the program did not end"
status=$(cat "$work/status")
[ "$status" = "$want_status" ] || fail "exit status $status, expected $want_status"
cmp -s "$work/before" "$work/after" ||
  fail "terminal settings changed: $(cat "$work/before") -> $(cat "$work/after")"
[ "$(pane_state '#{alternate_on}')" = 0 ] || fail "left on the alternate screen"
[ "$(pane_state '#{cursor_flag}')" = 1 ] || fail "the cursor is left hidden"

if [ "$want_status" = 0 ]; then
  capture "$work/pane"
  "$pane_check" credits "$work/pane" || { cat "$work/pane"; fail "the credits are not right"; }
  cursor=$(pane_state '#{cursor_x},#{cursor_y}')
  [ "$cursor" = "0,9" ] || fail "the cursor is at $cursor, not in column 1 of row 10"
  [ ! -s "$work/stdout" ] || fail "standard output received: $(cat "$work/stdout")"
fi
echo "ok ($case_name): status $status, terminal settings unchanged"
