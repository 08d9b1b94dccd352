# shellcheck shell=bash
# Shared by the test and measurement scripts; sourced, never run:
#   . "$(dirname "${BASH_SOURCE[0]}")/<path to>/tools/testlib.sh"
# It sets no shell options, so a script keeps its own (some run with set -e).

# ---- Skipping, failing, finishing.

# The run cannot be made here: exit 77 (skipped), or 1 on CI, where every tool is installed
# (tools/packages.txt) and a skip would hide a broken machine.
skip_or_fail() {  # MESSAGE
  if [[ ${CI:-} == true ]]; then
    echo "FAIL: $1 (a skip is a failure on CI)"
    exit 1
  fi
  echo "SKIP: $1"
  exit 77
}

# Prints the first of TOOLS not on PATH; fails when all of them are there.
first_missing() {  # TOOLS...
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$tool"; return 0; }
  done
  return 1
}

# Skips the whole run (or fails on CI) when one of TOOLS is missing.
require_tools() {  # TOOLS...
  local tool
  if tool=$(first_missing "$@"); then
    skip_or_fail "$tool is not installed"
  fi
  return 0
}

failures=0
skipped=
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

# Part of the checks cannot be made here: a failure on CI, else said, and the run ends as
# skipped unless something else failed.
skip_part() {  # MESSAGE
  if [[ ${CI:-} == true ]]; then
    fail "$1"
  else
    echo "$1"
    skipped=1
  fi
}

# The run's status: 1 after a failure, 77 when checks were left out, else 0 with MESSAGE.
finish() {  # [MESSAGE]
  if ((failures > 0)); then
    echo "$failures failed"
    exit 1
  fi
  [[ -z $skipped ]] || exit 77
  echo "${1:-all passed}"
  exit 0
}

# ---- Waiting for what a check needs, never for a time.

# Runs COMMAND until it succeeds, every $wait_interval seconds (0.05 unless set); fails once
# SECONDS (whole seconds) have passed without. A loaded machine gets the same deadline in time,
# however few tries fit in it.
wait_until() {  # SECONDS COMMAND...
  local deadline=$((${EPOCHREALTIME//[.,]/} + $1 * 1000000))
  shift
  until "$@"; do
    ((${EPOCHREALTIME//[.,]/} < deadline)) || return 1
    sleep "${wait_interval:-0.05}"
  done
}

# Waits up to SECONDS for FILE to be there and not empty.
wait_for_file() {  # FILE SECONDS
  wait_until "$2" test -s "$1"
}

# ---- What is undone at the end, last registered first.

_testlib_on_exit=()
on_exit() {  # COMMAND, evaluated when the script ends
  _testlib_on_exit+=("$1")
}
_testlib_clean_up() {
  local i
  for ((i = ${#_testlib_on_exit[@]} - 1; i >= 0; i--)); do
    eval "${_testlib_on_exit[i]}" 2>/dev/null || true
  done
}
trap _testlib_clean_up EXIT

# A scratch folder in $work, removed at the end.
make_work() {
  work=$(mktemp -d)
  on_exit 'rm -rf "$work"'
}

# Runs the command with its output in $work/out and $work/err, within $expect_timeout seconds
# (10 unless set), and fails unless it ends with EXPECTED.
expect_status() {  # EXPECTED COMMAND...
  local expected=$1
  shift
  timeout "${expect_timeout:-10}" "$@" >"$work/out" 2>"$work/err"
  local got=$?
  [[ $got == "$expected" ]] || fail "$* gave status $got, not $expected: $(cat "$work/err")"
}

# Starts COMMAND with SIGINT, SIGTERM and SIGHUP at their defaults (a script's background job
# would otherwise ignore SIGINT), waits until a file matching PATTERN (a glob) is there, sends it
# SIGNAL and fails unless it ends with EXPECTED within $expect_timeout seconds (10 unless set).
# Its output is in $work/out and $work/err.
expect_signal_status() {  # SIGNAL EXPECTED PATTERN COMMAND...
  local signal=$1 expected=$2 pattern=$3 pid got _
  shift 3
  env --default-signal=INT,TERM,HUP "$@" >"$work/out" 2>"$work/err" &
  pid=$!
  for _ in $(seq $((${expect_timeout:-10} * 20))); do
    compgen -G "$pattern" >/dev/null && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if ! compgen -G "$pattern" >/dev/null; then
    kill -KILL "$pid" 2>/dev/null
    wait "$pid"
    fail "$*: $pattern never appeared: $(cat "$work/err")"
    return
  fi
  kill -s "$signal" "$pid"
  for _ in $(seq $((${expect_timeout:-10} * 20))); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -KILL "$pid" 2>/dev/null
  wait "$pid"
  got=$?
  [[ $got == "$expected" ]] || fail "SIG$signal to $* gave status $got, not $expected: $(cat "$work/err")"
}

# Mounts a tmpfs of SIZE on $small (in $work) to fill up; fails when that cannot be done here.
mount_small_disk() {  # SIZE
  small=$work/small
  mkdir -p "$small"
  mount -t tmpfs -o size="$1" tmpfs "$small" 2>/dev/null || return 1
  on_exit 'umount "$small"'
}

# ---- A virtual X server.

# Starts Xvfb with one screen of SCREEN (WIDTHxHEIGHTxDEPTH) and waits until it takes
# connections; exports DISPLAY and sets display_number. The server picks a free display itself
# (-displayfd), so tests running side by side never race for one. A server that does not come
# up within 30 s is a failure, counted, and the function fails.
start_xvfb() {  # [SCREEN]
  local screen=${1:-1280x1024x24} ready=$work/xvfb.display
  : >"$ready"
  # -noreset: with its last client gone the server would start over, and refuse or hold up the
  # connections that come meanwhile (the next program of a test, on a loaded machine).
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$ready" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  on_exit '[[ -n $xvfb_pid ]] && kill "$xvfb_pid"'
  # The number comes, ended by a newline, once the server takes connections.
  local _
  display_number=
  for _ in $(seq 300); do
    read -r display_number <"$ready" && break
    display_number=
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [[ ! $display_number =~ ^[0-9]+$ ]]; then
    fail "Xvfb did not start: $(head -c 500 "$work/xvfb.log")"
    return 1
  fi
  export DISPLAY=:$display_number
  unset WAYLAND_DISPLAY
}

# Prints the id of the window titled NAME once it is open and mapped (not a hidden one that a
# program opens for a moment), waiting up to SECONDS (10 unless given); fails when none opens.
find_window() {  # NAME [SECONDS]
  local id _
  for _ in $(seq $((${2:-10} * 10))); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
    [[ -n $id ]] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
