#!/bin/bash
# The launcher's choice when no host can take the end screen, and an interrupt that arrives while
# it is still looking for a display (an X server that accepts the connection and never answers):
#   launcher_test.sh ENDSCREEN
# Exits 77 (skipped) when setsid or python3 is missing, 1 on CI.
set -uo pipefail

endscreen=$1
for tool in setsid python3; do
  command -v "$tool" >/dev/null && continue
  # On CI every tool is installed (tools/packages.txt): a missing one is a failure there.
  [[ ${CI:-} == true ]] && { echo "FAIL: $tool is not installed"; exit 1; }
  echo "SKIP: $tool is not installed"
  exit 77
done

work=$(mktemp -d)
server_pid=
cleanup() {
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Neither a display nor a terminal: one line on standard error, status 1.
setsid -w env -i PATH="$PATH" "$endscreen" </dev/null >"$work/out" 2>"$work/err"
status=$?
[[ $status == 1 ]] || fail "with no display and no terminal the status is $status, not 1"
grep -q '^endscreen: nowhere to show the end screen: ' "$work/err" ||
  fail "no message saying where it looked: $(cat "$work/err")"
[[ ! -s $work/out ]] || fail "standard output got: $(cat "$work/out")"

# A display that never answers: the launcher waits in the display's handshake.
mkdir -p /tmp/.X11-unix
for n in $(seq 300 399); do [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] || break; done
socket=/tmp/.X11-unix/X$n
python3 - "$socket" "$work/ready" <<'PY' &
import os, socket, sys, time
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
server_pid=$!
for _ in $(seq 100); do [[ -e $work/ready ]] && break; sleep 0.05; done
[[ -e $work/ready ]] || { echo "FAIL: the silent display did not start"; exit 1; }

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

((failures == 0)) && echo "ok: launcher"
exit $((failures > 0))
