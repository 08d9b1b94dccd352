#!/bin/bash
# The launcher's choice when no host can take the end screen, an interrupt that arrives while it
# is still looking for a display (an X server that accepts the connection and never answers), and
# one that arrives as the program starts:
#   launcher_test.sh ENDSCREEN
# Exits 77 (skipped) when setsid or python3 is missing, 1 on CI.
set -uo pipefail

endscreen=$1
# shellcheck source-path=SCRIPTDIR source=../../tools/testlib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/testlib.sh"
require_tools setsid python3 readelf

make_work

# Neither a display nor a terminal: one line on standard error, status 1.
setsid -w env -i PATH="$PATH" "$endscreen" </dev/null >"$work/out" 2>"$work/err"
status=$?
[[ $status == 1 ]] || fail "with no display and no terminal the status is $status, not 1"
grep -q '^endscreen: nowhere to show the end screen: ' "$work/err" ||
  fail "no message saying where it looked: $(cat "$work/err")"
[[ ! -s $work/out ]] || fail "standard output got: $(cat "$work/out")"

# The options: --help and --version on standard output with status 0, anything else one line and
# status 2, and --window or --terminal where that host cannot run one line and status 1.
expect_status 0 "$endscreen" --help
grep -q -- '--fullscreen' "$work/out" && grep -q -- '--crt-soft' "$work/out" && grep -q '^Exit status:' "$work/out" && [[ ! -s $work/err ]] ||
  fail "--help: $(cat "$work/out" "$work/err")"
expect_status 0 "$endscreen" --version
grep -qx 'endscreen [0-9.]*' "$work/out" || fail "--version: $(cat "$work/out")"
while IFS='|' read -r status args; do
  # shellcheck disable=SC2086
  setsid -w env -i PATH="$PATH" "$endscreen" $args </dev/null >"$work/out" 2>"$work/err"
  got=$?
  [[ $got == "$status" && $(wc -l <"$work/err") == 1 && ! -s $work/out ]] ||
    fail "endscreen $args: status $got, not $status: $(cat "$work/out" "$work/err")"
done <<'CASES'
2|--bogus
2|--window --terminal
2|--fullscreen=yes
2|stray
2|--crt=soft
2|--crt-soft=1
1|--window
1|--terminal
1|--window --crt
1|--crt-soft --terminal
1|--fullscreen
CASES
grep -q '^endscreen: nowhere to show the end screen: ' "$work/err" || fail "--fullscreen alone: $(cat "$work/err")"

# A terminal that cannot draw (TERM=dumb) is named as such, not as no terminal at all.
python3 - "$endscreen" << 'PY' || failures=$((failures + 1))
import os, pty, sys
pid, master = pty.fork()
if pid == 0:
    os.execve(sys.argv[1], [sys.argv[1]], {"PATH": os.environ["PATH"], "TERM": "dumb"})
said = b""
while True:
    try:
        chunk = os.read(master, 4096)
    except OSError:
        break
    if not chunk:
        break
    said += chunk
_, status = os.waitpid(pid, 0)
code = os.waitstatus_to_exitcode(status)
if code != 1 or b"this terminal cannot draw the end screen" not in said:
    print(f"FAIL: with TERM=dumb the status is {code} and the message {said!r}")
    sys.exit(1)
PY

# With a display: --terminal does not take the window (no terminal here: status 1), and
# --fullscreen opens the window on the whole screen (a window manager to ask).
if tool=$(first_missing Xvfb openbox xmessage xdotool xprop); then
  skip_part "$tool is missing: --terminal and --fullscreen with a display are not checked"
elif start_xvfb 1024x768x24; then
  setsid -w "$endscreen" --terminal </dev/null >"$work/out" 2>"$work/err"
  status=$?
  [[ $status == 1 ]] && grep -q -- '--terminal: cannot draw in the terminal' "$work/err" ||
    fail "--terminal with a display and no terminal: status $status: $(cat "$work/err")"
  # Once openbox manages windows: a window mapped while it starts may never be mapped at all.
  start_openbox
  setsid "$endscreen" --fullscreen </dev/null >"$work/out" 2>"$work/err" &
  pid=$!
  state=
  if id=$(find_window endscreen 60); then
    deadline=$((SECONDS + 60))
    while ((SECONDS < deadline)); do
      state=$(xprop -id "$id" _NET_WM_STATE 2>/dev/null; xdotool getwindowgeometry "$id" 2>/dev/null)
      [[ $state == *_NET_WM_STATE_FULLSCREEN* && $state == *1024x768* ]] && break
      sleep 0.1
    done
  else
    # What the program is doing, for a window that never comes.
    state="no window within 60 s; $(grep -h '^State' /proc/"$pid"/status 2>/dev/null)"
    state+="; $(for t in /proc/"$pid"/task/*; do printf '%s:%s ' "$(cat "$t"/comm)" "$(cat "$t"/wchan)"; done 2>/dev/null)"
  fi
  [[ $state == *_NET_WM_STATE_FULLSCREEN* && $state == *1024x768* ]] ||
    fail "--fullscreen: the window is not on the whole screen: $state $(cat "$work/out" "$work/err")"
  kill -TERM "$pid"
  deadline=$((SECONDS + 30))
  while kill -0 "$pid" 2>/dev/null && ((SECONDS < deadline)); do sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null
  wait "$pid"
  status=$?
  [[ $status == 255 ]] || fail "--fullscreen: SIGTERM gives status $status: $(cat "$work/out" "$work/err")"
  unset DISPLAY
fi

# A display that never answers: the launcher waits in the display's handshake.
mkdir -p /tmp/.X11-unix
for n in $(seq 300 399); do [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] || break; done
socket=/tmp/.X11-unix/X$n
python3 - "$socket" "$work/ready" <<'PY' &
import os, signal, socket, sys, time
# The test ends this server with SIGTERM: the socket goes with it, or the next run finds it taken.
signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(sys.argv[1])
server.listen(16)
open(sys.argv[2], "w").close()
try:
    while True:
        time.sleep(60)
finally:
    os.unlink(sys.argv[1])
PY
on_exit "kill $!"
deadline=$((SECONDS + 60))
until [[ -e $work/ready ]] || ((SECONDS >= deadline)); do sleep 0.05; done
[[ -e $work/ready ]] || { echo "FAIL: the silent display did not start within 60 s"; exit 1; }

for signal in INT TERM HUP; do
  setsid env -i PATH="$PATH" DISPLAY="unix:$n" "$endscreen" </dev/null >/dev/null 2>&1 &
  pid=$!
  sleep 0.5
  if ! kill -0 "$pid" 2>/dev/null; then
    fail "SIG$signal: the launcher did not wait for the silent display"
    continue
  fi
  kill -s "$signal" "$pid"
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    fail "SIG$signal while looking for a display: still running 5 s later"
    kill -KILL "$pid"
  fi
  wait "$pid"
  status=$?
  [[ $status == 255 ]] || fail "SIG$signal while looking for a display gives status $status, not 255"
done

# A signal in the first milliseconds, while the libraries load: the same status. posix_spawn
# returns once the program is exec'd; the signals take their default actions there, as from a
# shell (Python ignores SIGPIPE, and an ignored signal stays ignored across exec). Only the
# statically linked launcher blocks them that early: a sanitizer build links it dynamically.
if readelf -l "$endscreen" | grep -q INTERP; then
  echo "a dynamically linked launcher (a sanitizer build): its first milliseconds go unchecked"
else
python3 - "$endscreen" "unix:$n" << 'PY' || failures=$((failures + 1))
import os, signal, sys, time
program, display = sys.argv[1], sys.argv[2]
env = {"PATH": os.environ["PATH"], "DISPLAY": display}
names = ("SIGINT", "SIGTERM", "SIGHUP", "SIGQUIT", "SIGPIPE")
faults = 0
for name in names:
    for delay_ms in (2, 4, 6, 8):
        pid = os.posix_spawn(program, [program], env, setsid=True,
                             setsigdef=[getattr(signal, n) for n in names])
        time.sleep(delay_ms / 1000)
        os.kill(pid, getattr(signal, name))
        code = None
        for _ in range(500):
            done, status = os.waitpid(pid, os.WNOHANG)
            if done:
                code = os.waitstatus_to_exitcode(status)
                break
            time.sleep(0.01)
        if code is None:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
        if code != 255:
            print(f"FAIL: {name} {delay_ms} ms after the start gives status {code}, not 255")
            faults += 1
            break
sys.exit(1 if faults else 0)
PY
fi

finish "ok: launcher"
