#!/bin/bash
# Measures the window host: frame rate, 99th-percentile frame interval and CPU time over ten
# seconds of the display loop. Not a test: it prints figures.
#
#   hosts/sdl/measure_window.sh [BUILD-DIR]
#
# With DISPLAY unset it starts its own Xvfb (1280x1024, 24 bits). The figures come from
# endscreen-window-probe, the same window host with a record of every present.
set -euo pipefail

build=${1:-build}
probe=$build/hosts/sdl/endscreen-window-probe
[[ -x $probe ]] || { echo "measure_window: $probe not built" >&2; exit 1; }
seconds=10
work=$(mktemp -d)
xvfb_pid=
probe_pid=
cleanup() {
  [[ -n $probe_pid ]] && kill "$probe_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

if [[ -z ${DISPLAY:-} ]]; then
  command -v Xvfb >/dev/null || { echo "measure_window: no DISPLAY and no Xvfb" >&2; exit 1; }
  for n in $(seq 90 130); do [[ -e /tmp/.X$n-lock ]] || break; done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  export DISPLAY=:$n
  for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$n ]] && break; sleep 0.1; done
  echo "display: Xvfb :$n, 1280x1024x24"
else
  echo "display: $DISPLAY"
fi

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

"$probe" --presents "$work/presents" >/dev/null 2>"$work/stderr" &
probe_pid=$!
sleep 1  # past the start-up and the first frames
t0=$(date +%s.%N)
cpu0=$(cpu_ticks "$probe_pid")
[[ -n $xvfb_pid ]] && xcpu0=$(cpu_ticks "$xvfb_pid")
sleep "$seconds"
cpu1=$(cpu_ticks "$probe_pid")
[[ -n $xvfb_pid ]] && xcpu1=$(cpu_ticks "$xvfb_pid")
t1=$(date +%s.%N)
kill -TERM "$probe_pid"
status=0
wait "$probe_pid" || status=$?
probe_pid=
[[ $status == 255 ]] || { echo "measure_window: the probe ended with $status" >&2; cat "$work/stderr" >&2; exit 1; }

hz=$(getconf CLK_TCK)
# The presents of the display loop (kind 1), from the 70th on, over ten seconds of steady clock:
# the intervals between them in milliseconds, then the rate.
awk -v seconds="$seconds" '
  $3 == 1 { n++; if (n < 70) next; if (!start) start = $1
            if ($1 - start > seconds * 1e9) exit
            if (last) print ($1 - last) / 1e6 > "/dev/stdout"; last = $1; frames++ }
  END { printf "%.3f\n", (frames - 1) / ((last - start) / 1e9) > "/dev/stderr" }' \
  "$work/presents" 2>"$work/rate" | sort -n >"$work/intervals"
printf 'frame rate: %.2f frames per second\n' "$(cat "$work/rate")"
awk '{ d[NR] = $1 } END {
  p99 = int(NR * 0.99); if (p99 < NR * 0.99) p99++
  printf "frame interval: median %.2f ms, p99 %.2f ms, max %.2f ms (%d intervals)\n",
         d[int((NR + 1) / 2)], d[p99], d[NR], NR }' "$work/intervals"
awk -v a="$cpu0" -v b="$cpu1" -v t0="$t0" -v t1="$t1" -v hz="$hz" \
  'BEGIN { printf "CPU, endscreen: %.1f %% of a core\n", (b - a) / hz / (t1 - t0) * 100 }'
if [[ -n $xvfb_pid ]]; then
  awk -v a="$xcpu0" -v b="$xcpu1" -v t0="$t0" -v t1="$t1" -v hz="$hz" \
    'BEGIN { printf "CPU, the X server: %.1f %% of a core\n", (b - a) / hz / (t1 - t0) * 100 }'
fi
