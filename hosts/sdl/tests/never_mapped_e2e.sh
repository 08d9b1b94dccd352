#!/bin/bash
# A window manager that never maps the window (x11-never-map), on a virtual X server:
#   never_mapped_e2e.sh ENDSCREEN NEVER-MAP
#   - SIGTERM while the window waits to be mapped ends the run at once with status 255;
#   - left alone, the run gives up with one line on standard error and status 1.
# Exits 77 (skipped) when a tool is missing, and fails instead when CI=true.
set -uo pipefail

endscreen=${1:-} never_map=${2:-}
# shellcheck source-path=SCRIPTDIR source=../../../tools/testlib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../../tools/testlib.sh"

require_tools Xvfb setsid
[[ -x $endscreen ]] || skip_or_fail "endscreen is not built"

make_work
start_xvfb 1024x768x24 || finish
"$never_map" "$work/wm.log" 2>"$work/wm.err" &
wm_pid=$!
on_exit 'kill "$wm_pid"'
wait_for_file "$work/wm.log" 30 || fail "the window manager stand-in did not start: $(cat "$work/wm.err")"
asked_to_map() { grep -q '^map request' "$work/wm.log"; }
output() { printf ' (stderr: %s)' "$(head -c 600 "$work/err")"; }

# ---- SIGTERM while the window waits for its window manager.
setsid "$endscreen" --window </dev/null >"$work/out" 2>"$work/err" &
pid=$!
if wait_until 60 asked_to_map; then
  kill -TERM "$pid"
  if wait_until 10 eval '! kill -0 "$pid" 2>/dev/null'; then
    wait "$pid"
    status=$?
    [[ $status == 255 ]] && pass "SIGTERM before the window is mapped: status 255" ||
      fail "SIGTERM before the window is mapped: status $status$(output)"
  else
    fail "SIGTERM before the window is mapped had no effect in 10 s$(output)"
    kill -KILL "$pid"
    wait "$pid"
  fi
else
  fail "endscreen never asked to map its window$(output)"
  kill -KILL "$pid"
  wait "$pid"
fi

# ---- Left alone: it gives up after its deadline (30 s) rather than waiting for ever.
: >"$work/wm.log"
setsid "$endscreen" --window </dev/null >"$work/out" 2>"$work/err" &
pid=$!
if wait_until 90 eval '! kill -0 "$pid" 2>/dev/null'; then
  wait "$pid"
  status=$?
  [[ $status == 1 && $(wc -l <"$work/err") == 1 ]] && grep -q 'never shown' "$work/err" &&
    pass "a window never mapped: one line and status 1" ||
    fail "a window never mapped: status $status$(output)"
else
  fail "a window never mapped: still waiting after 90 s$(output)"
  kill -KILL "$pid"
  wait "$pid"
fi

finish "all passed"
