#!/bin/bash
# The window host on Wayland, under weston:
#   wayland_e2e.sh ENDSCREEN PROBE [CAPTURE]
# ENDSCREEN is the program, PROBE the same host recording what it presents, CAPTURE the capture
# tool, whose pictures with the monitor look are the shared unit's.
#   - A headless weston has no seat: the host never starts SDL on it (SDL would crash). With
#     DISPLAY set the window opens on X (here an Xvfb stands in for XWayland); with a terminal
#     the terminal host runs; with neither, one line and status 1.
#   - weston on X (its x11 backend, whose seat is the X server's keyboard): the window is
#     Wayland's; on each path (the software one in buffers of the host's own, the accelerated one
#     through SDL's renderer) its first frame is shown, a key brings the credits (into the window:
#     there is no terminal), another key ends the run with 0; SIGTERM ends it with 255.
#   - The monitor look on Wayland's software path (weston on X at 1600x1200, the first window
#     1280x960): for ENDSCREEN_CRT=1 and =soft the first frame is the capture tool's with the
#     same look at that size, pixel for pixel.
# weston gets a private XDG_RUNTIME_DIR and a socket name of its own. Exits 77 (skipped) when
# weston, Xvfb, xdotool or script is missing, and fails instead when CI=true.
set -uo pipefail

endscreen=$1 probe=$2 capture=${3:-}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source-path=SCRIPTDIR source=../../../tools/testlib.sh
. "$here/../../../tools/testlib.sh"

require_tools weston Xvfb xdotool script setsid compare
[[ -x $endscreen ]] || skip_or_fail "the endscreen launcher is not built"

make_work
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
weston_pid='' run_pid=''
on_exit '[[ -n $weston_pid ]] && kill "$weston_pid"'
on_exit '[[ -n $run_pid ]] && kill "$run_pid"'

# Starts weston with OPTIONS on a socket of its own and waits (up to 30 s) until it takes
# connections; sets weston_pid and socket.
start_weston() {  # OPTIONS...
  socket=endscreen-$$-$RANDOM
  weston --socket="$socket" --idle-time=0 "$@" >"$work/weston.log" 2>&1 &
  weston_pid=$!
  local _
  for _ in $(seq 300); do
    [[ -S $XDG_RUNTIME_DIR/$socket ]] && return 0
    kill -0 "$weston_pid" 2>/dev/null || break
    sleep 0.1
  done
  fail "weston $* did not start: $(tail -c 600 "$work/weston.log")"
  return 1
}
stop_weston() {
  kill "$weston_pid" 2>/dev/null
  wait "$weston_pid" 2>/dev/null
  weston_pid=
}
output() {  # FILE: the program's output, for a failure's message
  [[ -s $1 ]] && printf '\n  the program said: %s' "$(head -c 600 "$1")"
}
wait_for() {  # CONDITION (a command) [SECONDS, 20 unless given]
  local _
  for _ in $(seq $((${2:-20} * 10))); do
    eval "$1" && return 0
    sleep 0.1
  done
  return 1
}

start_xvfb 1280x1024x24 || finish
x_display=$DISPLAY

# ---- weston on X, with a seat: the window is Wayland's. First, while the X server's keyboard
# focus is still its own (PointerRoot, to weston's window under the pointer): a window of SDL's on
# X leaves the focus to none when it closes.
# The fields of the last present: steady-ns frames kind path width height x y w h.
last_kind() { tail -1 "$work/presents" 2>/dev/null | awk '{print $3}'; }
start_probe() {  # PATH
  rm -f "$work/presents"
  ENDSCREEN_PRESENTATION=$1 WAYLAND_DISPLAY=$socket env -u DISPLAY setsid "$probe" \
    --presents "$work/presents" </dev/null >"$work/out" 2>&1 &
  run_pid=$!
  wait_for '[[ $(last_kind) == 1 ]]' 30
}
press() {  # KEY: into weston's window on the X server, which hands it to the focused surface
  DISPLAY=$x_display xdotool key --clearmodifiers "$1"
}
if start_weston --backend=x11-backend.so --width=1024 --height=768; then
  for path in software accelerated; do
    if start_probe "$path"; then
      read -r shown_path size < <(tail -1 "$work/presents" | awk '{print $4, $5 "x" $6}')
      if [[ $shown_path == "$path" ]]; then
        pass "weston on X, $path: the first frame shown on Wayland, $size"
      else
        fail "weston on X, $path: drawn by the $shown_path path"
      fi
      # The surface has the keyboard once weston has activated it, a moment after its first
      # frame: Return again every 2 s until the credits come (a Return at the credits ends the
      # run as the space would).
      for _ in $(seq 10); do
        press Return
        wait_for '[[ $(last_kind) == 2 ]] || ! kill -0 "$run_pid" 2>/dev/null' 2 && break
      done
      if awk '$3 == 2 { found = 1 } END { exit !found }' "$work/presents"; then
        kill -0 "$run_pid" 2>/dev/null && press space
        wait_for '! kill -0 "$run_pid" 2>/dev/null'
        kill "$run_pid" 2>/dev/null
        wait "$run_pid"
        status=$?
        if [[ $status == 0 ]]; then
          pass "weston on X, $path: a key, the credits in the window, a key: status 0"
        else
          fail "weston on X, $path: status $status after the credits$(output "$work/out")"
        fi
      else
        fail "weston on X, $path: no credits after a key$(output "$work/out")"
        kill "$run_pid" 2>/dev/null
        wait "$run_pid"
      fi
    else
      fail "weston on X, $path: no frame shown$(output "$work/out")"
      kill "$run_pid" 2>/dev/null
      wait "$run_pid"
    fi
    run_pid=
    if start_probe "$path"; then
      kill -TERM "$run_pid"
      wait "$run_pid"
      status=$?
      if [[ $status == 255 ]]; then
        pass "weston on X, $path: SIGTERM: status 255"
      else
        fail "weston on X, $path: SIGTERM gave status $status$(output "$work/out")"
      fi
    else
      fail "weston on X, $path: no frame shown for SIGTERM$(output "$work/out")"
      kill "$run_pid" 2>/dev/null
      wait "$run_pid"
    fi
    run_pid=
  done
  stop_weston
fi

# ---- The monitor look in the host's own Wayland buffers, against the shared unit's picture.
if [[ ! -x $capture ]]; then
  skip_part "the monitor look on Wayland: the capture tool is not built"
elif start_weston --backend=x11-backend.so --width=1600 --height=1200; then
  for look in 1 soft; do
    option=--crt
    [[ $look == soft ]] && option=--crt-soft
    what="weston on X, software, ENDSCREEN_CRT=$look"
    rm -rf "$work/expected" "$work/first.ppm" "$work/first.ppm.txt"
    if ! "$capture" --quiet "$option" --scale 4 --aspect --png-frames "$work/expected" \
      --frames 1 >/dev/null 2>&1; then
      fail "$what: the capture tool failed"
      continue
    fi
    ENDSCREEN_CRT=$look ENDSCREEN_PRESENTATION=software WAYLAND_DISPLAY=$socket env -u DISPLAY \
      setsid "$probe" --first-visible "$work/first.ppm" </dev/null >"$work/out" 2>&1 &
    run_pid=$!
    if wait_for '[[ -s $work/first.ppm.txt ]] || ! kill -0 "$run_pid" 2>/dev/null' 30 &&
      [[ -s $work/first.ppm.txt ]]; then
      differing=$(compare -metric AE "$work/first.ppm" "$work/expected/frame-00001.png" null: 2>&1)
      if [[ $differing == 0 ]] && grep -qx "size 1280 960" "$work/first.ppm.txt" &&
        grep -qx "path software" "$work/first.ppm.txt"; then
        pass "$what: the first frame is the unit's picture at 1280x960"
      else
        fail "$what: the first frame differs from the unit's in $differing pixels" \
          "($(tr '\n' ' ' <"$work/first.ppm.txt"))$(output "$work/out")"
      fi
    else
      fail "$what: no first frame$(output "$work/out")"
    fi
    kill -TERM "$run_pid" 2>/dev/null
    wait "$run_pid" 2>/dev/null
    run_pid=
  done
  stop_weston
fi

# ---- A headless weston: a compositor with no seat.
if start_weston --backend=headless-backend.so; then
  # Neither X nor a terminal: one line naming what the compositor lacks, status 1.
  WAYLAND_DISPLAY=$socket env -u DISPLAY setsid -w "$endscreen" </dev/null >"$work/out" 2>&1
  status=$?
  if [[ $status == 1 && $(wc -l <"$work/out") == 1 ]] && grep -q "WAYLAND_DISPLAY=$socket has no seat" "$work/out"; then
    pass "headless weston, no X, no terminal: status 1, \"$(cat "$work/out")\""
  else
    fail "headless weston, no X, no terminal: status $status$(output "$work/out")"
  fi

  # With DISPLAY: the window on X.
  WAYLAND_DISPLAY=$socket DISPLAY=$x_display setsid -w "$endscreen" </dev/null >"$work/out" 2>&1 &
  run_pid=$!
  if id=$(find_window endscreen 30); then
    kill -TERM "$run_pid"
    wait "$run_pid"
    status=$?
    run_pid=
    if [[ $status == 255 ]]; then
      pass "headless weston, DISPLAY set: the window opened on X; SIGTERM: 255"
    else
      fail "headless weston, DISPLAY set: SIGTERM gave status $status$(output "$work/out")"
    fi
  else
    fail "headless weston, DISPLAY set: no window on X$(output "$work/out")"
    kill "$run_pid" 2>/dev/null
    wait "$run_pid"
    run_pid=
  fi

  # With a terminal and no X: the terminal host draws in it.
  mkfifo "$work/no-keys"
  exec {no_keys}<>"$work/no-keys"
  rm -f "$work/status" "$work/pid"
  WAYLAND_DISPLAY=$socket script -qefc "stty rows 50 cols 160; env -u DISPLAY '$endscreen' \
    2>'$work/err' & echo \$! >'$work/pid'; wait \$!; echo \$? >'$work/status'" "$work/typescript" \
    <&"$no_keys" >/dev/null 2>&1 &
  script_pid=$!
  # The picture as half blocks (U+2580) in the terminal: the terminal host runs.
  if wait_for "grep -q $'\\xe2\\x96\\x80' '$work/typescript' 2>/dev/null" 30; then
    kill -TERM "$(cat "$work/pid")"
    wait_for "[[ -s '$work/status' ]]"
    status=$(cat "$work/status" 2>/dev/null)
    if [[ $status == 255 ]]; then
      pass "headless weston, a terminal: the terminal host; SIGTERM: 255"
    else
      fail "headless weston, a terminal: SIGTERM gave status '$status'$(output "$work/err")"
    fi
  else
    fail "headless weston, a terminal: nothing drawn in the terminal$(output "$work/err")"
  fi
  kill "$script_pid" 2>/dev/null
  wait "$script_pid" 2>/dev/null
  kill -0 "$weston_pid" 2>/dev/null || fail "weston ended meanwhile: $(tail -c 600 "$work/weston.log")"
  stop_weston
fi

finish "all passed"
