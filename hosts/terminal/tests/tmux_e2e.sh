#!/bin/bash
# One whole run of the terminal host in a detached tmux pane, driven with send-keys and signals
# and read back with capture-pane. Exit 77 (skipped) when tmux is not installed; on CI that fails.
#
#   tmux_e2e.sh CASE ENDSCREEN PANE_CHECK
#
# CASE: picture, key-ends, escape-ends, interrupt, terminate, hangup, break-display,
# break-closing, crash, resize, stop-continue, stop-fg, keys-for-shell, letter-ends,
# paste-is-no-key, credits-60x24, credits-40x12, small, colours-xterm, colours-256. Every case
# checks that `stty -g` and the screen (normal, not alternate) are as they were. Every wait is a
# poll with a deadline; a failure prints the pane, the program's output and the last bytes it
# sent.
set -u
case_name=$1
program=$2
pane_check=$3
# shellcheck source-path=SCRIPTDIR source=../../../tools/testlib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../../tools/testlib.sh"

require_tools tmux python3
make_work
socket="endscreen-e2e-$$"
tmux_() { tmux -L "$socket" -f /dev/null "$@"; }
on_exit 'tmux_ kill-server'

# Each check stands on the ones before it: the first failure ends the run, with what shows why.
stop() {
  fail "($case_name) $*"
  echo "--- the pane:"
  tmux_ capture-pane -p 2> /dev/null | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'
  echo "--- the program's standard output:"
  cat "$work/stdout" 2> /dev/null
  echo "--- its status: $(cat "$work/status" 2> /dev/null)"
  echo "--- the last bytes sent to the pane:"
  tail -c 400 "$work/stream" 2> /dev/null | cat -v | fold -w 100 | tail -n 5
  echo
  finish
}

columns=160
rows=50
term=xterm-256color
colorterm=truecolor
case "$case_name" in
  credits-60x24) columns=60 rows=24 ;;
  credits-40x12) columns=40 rows=12 ;;
  small) columns=24 rows=8 ;;
  colours-xterm) term=xterm colorterm= ;;
  colours-256) colorterm= ;;
esac

# The run: the settings before, the program, its status, the settings after. The program runs in
# the pane's foreground, as it would from a shell; its pid is written for the signals.
# A stop from outside needs the program in a job of its own, in the terminal's foreground, as a
# shell with job control runs it (a process group no shell controls is never stopped); job.py is
# that shell, minus everything else: its wait does not end when the job stops.
cat > "$work/job.py" << 'EOF'
import os, signal, sys
signal.signal(signal.SIGTTOU, signal.SIG_IGN)
pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    os.tcsetpgrp(0, os.getpgrp())
    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
    os.execvp(sys.argv[1], sys.argv[1:])
try:
    os.setpgid(pid, pid)
except PermissionError:
    pass  # the child has already set it itself and gone on to exec, as shells allow for
_, status = os.waitpid(pid, 0)
os.tcsetpgrp(0, os.getpgrp())
sys.exit(os.waitstatus_to_exitcode(status) & 255)
EOF
job=
[ "$case_name" = stop-continue ] && job="python3 $work/job.py"
cat > "$work/run.sh" << EOF
stty -g > "$work/before"
$job env -u DISPLAY -u WAYLAND_DISPLAY TERM=$term COLORTERM=$colorterm \
  sh -c 'echo \$\$ > "$work/pid"; exec "$program"' > "$work/stdout"
echo \$? > "$work/status"
stty -g > "$work/after"
EOF
# The pane: a line of the shell's own, the run, then what the shell reads from the terminal.
cat > "$work/pane.sh" << EOF
echo "endscreen-e2e: the shell's screen"
. "$work/run.sh"
IFS= read -r -t 10 line && echo "\$line" > "$work/read"
exec sleep 60
EOF

if [ "$case_name" = stop-fg ]; then
  # An interactive shell, which runs the program as a job of its own and takes it back with fg;
  # fg's status is the job's.
  tmux_ new-session -d -x "$columns" -y "$rows" "env PS1='$ ' bash --norc --noprofile -i" ||
    stop "tmux did not start"
  wait_until 10 eval 'tmux_ capture-pane -p | grep -q "^\$"' || stop "the shell gave no prompt"
  tmux_ send-keys -t 0 "stty -g > $work/before" Enter
  tmux_ send-keys -t 0 "env -u DISPLAY -u WAYLAND_DISPLAY TERM=$term COLORTERM=$colorterm \
sh -c 'echo \$\$ > $work/pid; exec $program' > $work/stdout" Enter
else
  tmux_ new-session -d -x "$columns" -y "$rows" "bash $work/pane.sh" || stop "tmux did not start"
fi
# Esc reaches the program at once, as a terminal sends it (tmux would hold it for its own
# escape-time first).
tmux_ set-option -s escape-time 0
tmux_ pipe-pane -o -t 0 "cat > $work/stream"
wait_for_file "$work/pid" 10 || stop "the program did not start"
pid=$(cat "$work/pid")

capture() { tmux_ capture-pane -p -e -N > "$1"; }
pane_state() { tmux_ display -p "$1"; }
pane_tty=$(pane_state '#{pane_tty}')
frames_sent() { grep -a -o $'\e\\[?2026h' "$work/stream" 2> /dev/null | wc -l; }
frames_at_least() { [ "$(frames_sent)" -ge "$1" ]; }  # frames_at_least COUNT
ended() { ! kill -0 "$pid" 2> /dev/null; }
# The picture is on the screen as it should be (or, too small for it, the hint).
picture_shown() {
  [ "$(pane_state '#{alternate_on}')" = 1 ] || return 1
  capture "$work/pane"
  if [ "$columns" -lt 32 ] || [ "$rows" -lt 12 ]; then
    grep -q 'needs 32x12' "$work/pane"
  elif [ "$colorterm" != truecolor ]; then
    # (The palette's colours are checked in 24-bit colour only.)
    grep -q -e $'\xE2\x96\x80' -e $'\xE2\x96\x84' "$work/pane"
  else
    "$pane_check" picture "$work/pane" "$columns" "$rows" > "$work/pane-check" 2>&1
  fi
}
# The picture is up and wobbling: shown, and frames going on after it.
until_wobbling() {
  wait_until 10 picture_shown ||
    stop "the picture did not come: $(cat "$work/pane-check" 2> /dev/null)"
  { [ "$columns" -lt 32 ] || [ "$rows" -lt 12 ]; } && return 0
  local shown
  shown=$(frames_sent)
  wait_until 10 frames_at_least $((shown + 3)) || stop "the picture does not move"
}
# The number of bytes in the terminal's input queue compares as asked (-eq 0, -ge 5).
input_queued() {  # OPERATOR COUNT
  local queued
  queued=$(python3 -c '
import fcntl, os, struct, sys, termios
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
print(struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0" * 4))[0])' "$pane_tty") &&
    test "$queued" "$1" "$2"
}
# The program has read everything typed so far (the terminal's input queue is empty), and sent
# a few frames since: what was typed did not end the run.
until_input_read() {
  wait_until 10 input_queued -eq 0 || stop "the program did not read its input"
  local shown
  shown=$(frames_sent)
  wait_until 10 eval 'frames_at_least $((shown + 2)) || ended' ||
    stop "no frames after the input was read"
}
until_wobbling
pane_is() { [ "$(pane_state "$1")" = "$2" ]; }  # pane_is FORMAT VALUE
until_state() { wait_until "$3" pane_is "$1" "$2"; }  # until_state FORMAT VALUE SECONDS
# After its last key the program gives the quit key back to the line discipline: the closing run
# has begun. The watcher, started before the key is sent, sees that within a millisecond or two
# and holds the program (SIGSTOP) at once, so that what the case does next happens while the
# closing run is still going on, however busy the machine. It exits 0 once the program is held,
# 1 when the program ended first or never got there.
cat > "$work/hold_when_closing.py" << 'EOF'
import os, signal, sys, termios, time
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
pid = int(sys.argv[2])
with open(sys.argv[3], "w") as ready:
    ready.write("watching\n")
deadline = time.monotonic() + 10
try:
    while time.monotonic() < deadline:
        if termios.tcgetattr(fd)[6][termios.VQUIT] == b"\x1c":
            os.kill(pid, signal.SIGSTOP)
            sys.exit(0)
        os.kill(pid, 0)
        time.sleep(0.001)
except ProcessLookupError:
    pass
sys.exit(1)
EOF
# Sends KEY, which ends the wobble, and holds the program as soon as its closing run has begun.
hold_when_closing() {  # KEY
  python3 "$work/hold_when_closing.py" "$pane_tty" "$pid" "$work/watching" &
  local watcher=$!
  wait_for_file "$work/watching" 10 || stop "the watcher did not start"
  tmux_ send-keys -t 0 "$1"
  wait "$watcher" || stop "the program was not held in its closing run (it had ended, or never began it)"
}
stopped() { [ "$(ps -o stat= -p "$pid" | cut -c1)" = T ]; }
# SIGQUIT waits for the process (shared pending set, bit 3 - 1).
quit_pending() {
  local pending
  pending=$(awk '/^ShdPnd:/ { print $2 }' "/proc/$pid/status" 2> /dev/null) || return 1
  [ -n "$pending" ] && (( (16#$pending >> 2) & 1 ))
}
# The stopped program has handed the terminal back: the normal screen, the cursor shown, the
# shell's settings.
check_handed_back() {
  wait_until 2 stopped || stop "the program did not stop"
  until_state '#{alternate_on}' 0 2 || stop "stopped, but on the alternate screen"
  [ "$(pane_state '#{cursor_flag}')" = 1 ] || stop "stopped, with the cursor hidden"
  # (An interactive shell has the terminal in its own line editor's settings by now.)
  [ "$case_name" = stop-fg ] || [ "$(stty -g -F "$pane_tty")" = "$(cat "$work/before")" ] ||
    stop "stopped, with the terminal's settings changed"
}
check_picture_back() {
  until_state '#{alternate_on}' 1 5 || stop "resumed, but not on the alternate screen"
  wait_until 10 picture_shown || stop "the picture is not back: $(cat "$work/pane-check")"
}

case "$case_name" in
  picture)
    [ "$(pane_state '#{alternate_on}')" = 1 ] || stop "not on the alternate screen"
    [ "$(pane_state '#{cursor_flag}')" = 0 ] || stop "the cursor is shown"
    capture "$work/pane"
    "$pane_check" picture "$work/pane" "$columns" "$rows" || stop "the picture is not right"
    tmux_ send-keys -t 0 x
    want_status=0
    ;;
  key-ends | credits-60x24 | credits-40x12 | colours-xterm | colours-256)
    tmux_ send-keys -t 0 x
    want_status=0
    ;;
  letter-ends)
    # A letter of a layout code page 437 lacks ends the picture like any key.
    tmux_ send-keys -t 0 -l $'\xd0\xb6'
    want_status=0
    ;;
  escape-ends)
    # A lone Esc, while the status reports' answers flow.
    tmux_ send-keys -t 0 Escape
    want_status=0
    ;;
  paste-is-no-key)
    # A paste is no key: the picture goes on until one is typed. tmux brackets a paste only for a
    # pane that turned bracketed paste on; the marks also come split over two writes.
    tmux_ set-buffer -b endscreen pasted
    tmux_ paste-buffer -p -b endscreen -t 0
    tmux_ send-keys -t 0 -l $'\e[200~paste'
    tmux_ send-keys -t 0 -l $'d\e[201~'
    until_input_read
    { kill -0 "$pid" 2> /dev/null && [ "$(pane_state '#{alternate_on}')" = 1 ]; } ||
      stop "a paste ended the picture"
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
    tmux_ send-keys -t 0 "C-\\"
    want_status=255
    ;;
  break-closing)
    # The key ends the loop; Ctrl-\ follows once the closing run has begun, typed while the
    # program is held there, so its signal waits for the program to go on.
    hold_when_closing x
    wait_until 2 stopped || stop "the program was not held"
    tmux_ send-keys -t 0 "C-\\"
    wait_until 5 quit_pending || stop "Ctrl-\\ did not reach the held program as SIGQUIT"
    kill -CONT "$pid"
    want_status=255
    ;;
  keys-for-shell)
    # Typed while the picture tears apart: the shell reads them after the program.
    # The program is held (SIGSTOP) from the moment the closing run has begun until they are
    # typed, so that they are typed while it runs, however busy the machine.
    hold_when_closing x
    wait_until 2 stopped || stop "the program had ended before the keys were typed"
    tmux_ send-keys -t 0 -l hello
    wait_until 5 input_queued -ge 5 || stop "the keys did not reach the terminal's input"
    stopped || stop "the program had ended before the keys were typed"
    kill -CONT "$pid"
    wait_for_file "$work/after" 10 || stop "the program did not end"
    tmux_ send-keys -t 0 Enter
    wait_for_file "$work/read" 5 || stop "the shell read nothing"
    [ "$(cat "$work/read")" = hello ] || stop "the shell read \"$(cat "$work/read")\", not hello"
    want_status=0
    ;;
  stop-continue)
    kill -TSTP "$pid"
    check_handed_back
    kill -CONT "$pid"
    check_picture_back
    tmux_ send-keys -t 0 x
    want_status=0
    ;;
  stop-fg)
    # As the shell's suspend key does it: the whole job.
    kill -TSTP -- "-$(ps -o pgid= -p "$pid" | tr -d ' ')"
    check_handed_back
    wait_until 5 eval 'tmux_ capture-pane -p | grep -q Stopped' ||
      stop "the shell did not say the job stopped"
    tmux_ send-keys -t 0 fg Enter
    check_picture_back
    tmux_ send-keys -t 0 x
    wait_until 10 ended || stop "the program did not end"
    tmux_ send-keys -t 0 "echo \$? > $work/status; stty -g > $work/after" Enter
    want_status=0
    ;;
  small)
    # The hint instead of the picture, one line in the middle, and a key still ends the run.
    capture "$work/pane"
    hint=$(grep -n 'needs 32x12' "$work/pane") || stop "no hint"
    [ "${hint%%:*}" = $((rows / 2 + 1)) ] || stop "the hint is not on the middle line: $hint"
    [ "$(grep -c '[^ ]' "$work/pane")" = 1 ] || stop "more than the hint on the screen"
    tmux_ send-keys -t 0 x
    want_status=0
    ;;
  crash)
    kill -SEGV "$pid"
    want_status=$((128 + 11))
    ;;
  resize)
    columns=80
    rows=24
    tmux_ resize-window -x "$columns" -y "$rows"
    wait_until 10 picture_shown || stop "the picture was not re-fitted: $(cat "$work/pane-check")"
    tmux_ send-keys -t 0 x
    want_status=0
    ;;
  *)
    stop "unknown case"
    ;;
esac

wait_for_file "$work/after" 10 || stop "the program did not end"
status=$(cat "$work/status")
[ "$status" = "$want_status" ] || stop "exit status $status, expected $want_status"
cmp -s "$work/before" "$work/after" ||
  stop "terminal settings changed: $(cat "$work/before") -> $(cat "$work/after")"
[ "$(pane_state '#{alternate_on}')" = 0 ] || stop "left on the alternate screen"
[ "$(pane_state '#{cursor_flag}')" = 1 ] || stop "the cursor is left hidden"

if [ "$want_status" = 0 ] && [ "$case_name" != stop-fg ]; then
  # The screen and what scrolled off it, wrapped lines joined: every character, in order.
  tmux_ capture-pane -p -e -N -J -S - > "$work/pane"
  "$pane_check" credits "$work/pane" || stop "the credits are not right"
  if [ "$columns" -ge 80 ] && [ "$rows" -ge 25 ] && [ "$case_name" != keys-for-shell ]; then
    cursor=$(pane_state '#{cursor_x},#{cursor_y}')
    [ "$cursor" = "0,9" ] || stop "the cursor is at $cursor, not in column 1 of row 10"
  fi
  [ ! -s "$work/stdout" ] || stop "standard output received: $(cat "$work/stdout")"
elif [ "$case_name" = break-closing ]; then
  # The break is seen at the first write of the credits, which DOS answers with ^C and the end.
  capture "$work/pane"
  { grep -q '\[code/gfx' <(head -n 1 "$work/pane") && [ "$(sed -n 2p "$work/pane")" = "^C" ]; } ||
    stop "the screen is not the credits' first line and ^C"
  ! grep -q -e $'\xE2\x96\x80' -e $'\xE2\x96\x84' -e $'\xE2\x96\x88' "$work/pane" ||
    stop "the picture is left on the screen"
elif [ "$want_status" != 0 ]; then
  # The shell's screen as it was, nothing of the picture on it.
  capture "$work/pane"
  [ "$(head -n 1 "$work/pane")" = "endscreen-e2e: the shell's screen" ] ||
    stop "the shell's screen is not back"
  ! grep -q -e $'\xE2\x96\x80' -e $'\xE2\x96\x84' -e $'\xE2\x96\x88' "$work/pane" ||
    stop "the picture is left on the screen"
fi

# The colour codes sent, one a line, but for the question whether the terminal keeps a 24-bit
# colour (one set, read back and reset before the picture).
colour_codes() {
  grep -a -o -E $'\x1b\\[[0-9;]*m' "$work/stream" | grep -a -v -x -F $'\x1b[38;2;1;2;3m'
}
case "$case_name" in
  colours-xterm)
    ! colour_codes | grep -a -q -E '[34]8;[25];' ||
      stop "256-colour or 24-bit codes sent to an 8-colour xterm"
    colour_codes | grep -a -q -E '[34][0-7]m' || stop "no colour codes sent"
    ;;
  colours-256)
    colour_codes | grep -a -q -E '[34]8;5;' || stop "no 256-colour codes sent"
    ! colour_codes | grep -a -q -E '[34]8;2;' || stop "24-bit codes sent"
    ;;
esac
finish "ok ($case_name): status $status, terminal settings unchanged"
