#!/bin/bash
# Measures the window host on its own virtual desktop: for each way of presenting and each window
# size, the frame rate, the frame intervals and the CPU time of the program over a few seconds of
# the display loop; then the CPU time while the window is minimised and while the credits are held
# in it. Not a test: it prints figures (a Markdown table).
#
#   hosts/sdl/measure_window.sh [BUILD-DIR] [SECONDS]
#
# It starts Xvfb (1920x1080, 24 bits) with the openbox window manager, so that minimising and
# fullscreen behave as on a desktop. The figures come from endscreen-window-probe, the window host
# with a record of every present. ENDSCREEN_PRESENTATION picks the path for each row; an
# ENDSCREEN_CRT in the environment (1 or soft) measures the monitor look.
set -euo pipefail

build=${1:-build}
seconds=${2:-6}
probe=$build/hosts/sdl/endscreen-window-probe
[[ -x $probe ]] || { echo "measure_window: $probe not built" >&2; exit 1; }
# shellcheck source-path=SCRIPTDIR source=../../tools/testlib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/testlib.sh"
if tool=$(first_missing Xvfb openbox xdotool setsid); then
  echo "measure_window: $tool is not installed" >&2
  exit 1
fi

make_work
start_xvfb 1920x1080x24 || exit 1
probe_pid=''
on_exit '[[ -n $probe_pid ]] && kill "$probe_pid"'
openbox >"$work/openbox.log" 2>&1 &
on_exit "kill $!"
sleep 1

hz=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
now_ns() { date +%s%N; }

start_probe() {  # PATH
  rm -f "$work/presents"
  ENDSCREEN_PRESENTATION=$1 setsid "$probe" --presents "$work/presents" >/dev/null \
    2>"$work/stderr" </dev/null &
  probe_pid=$!
  id=$(find_window endscreen) || { echo "measure_window: no window" >&2; cat "$work/stderr" >&2; exit 1; }
}

stop_probe() {
  kill -TERM "$probe_pid" 2>/dev/null || true
  wait "$probe_pid" 2>/dev/null || true
  probe_pid=
}

# Measures SECONDS from now: sets cpu (percent of a core) and the window [start, end) on the
# probe's steady clock, read back from the presents file by the monotonic time of the marks.
measure() {
  local c0 c1 t0 t1
  sync_mark_start=$(awk 'END {print $1}' "$work/presents" 2>/dev/null || echo 0)
  t0=$(now_ns)
  c0=$(cpu_ticks "$probe_pid")
  sleep "$seconds"
  c1=$(cpu_ticks "$probe_pid")
  t1=$(now_ns)
  cpu=$(awk -v a="$c0" -v b="$c1" -v t="$((t1 - t0))" -v hz="$hz" \
    'BEGIN { printf "%.1f", (b - a) / hz / (t / 1e9) * 100 }')
}

# Frame rate and intervals of the display-loop presents (kind 1) after START, over SECONDS.
frame_figures() {  # START
  awk -v start="$1" -v seconds="$seconds" '
    $3 == 1 && $1 > start {
      if (!first) first = $1
      if ($1 - first > seconds * 1e9) exit
      if (last) d[++n] = ($1 - last) / 1e6
      last = $1
    }
    END {
      if (n < 2) { print "- | - | - | -"; exit }
      for (i = 1; i <= n; i++) for (j = i; j > 1 && d[j - 1] > d[j]; j--) {
        t = d[j]; d[j] = d[j - 1]; d[j - 1] = t }
      p99 = int(n * 0.99); if (p99 < n * 0.99) p99++
      printf "%.2f | %.2f | %.2f | %.2f", n / ((last - first) / 1e9), d[int((n + 1) / 2)], d[p99], d[n]
    }' "$work/presents"
}

echo "ENDSCREEN_CRT=${ENDSCREEN_CRT:-} (the monitor look: empty for none)"
echo
echo "| Path | Window | fps | p50 ms | p99 ms | max ms | CPU % of a core |"
echo "|---|---|---|---|---|---|---|"
for path in software accelerated; do
  for size in 640x480 960x720 default fullscreen; do
    start_probe "$path"
    sleep 0.5
    case $size in
      default) ;;
      fullscreen)
        xdotool windowactivate --sync "$id" 2>/dev/null || true
        xdotool key --clearmodifiers alt+Return ;;
      *) xdotool windowsize --sync "$id" "${size%x*}" "${size#*x}" ;;
    esac
    sleep 1
    shown=$(xdotool getwindowgeometry "$id" | awk '/Geometry/ {print $2}')
    measure
    echo "| $path | $size ($shown) | $(frame_figures "$sync_mark_start") | $cpu |"
    stop_probe
  done

  # Minimised: frames go on (the first present after restoring shows how many), nothing is shown.
  start_probe "$path"
  sleep 1
  xdotool windowminimize --sync "$id" 2>/dev/null || xdotool windowminimize "$id"
  sleep 0.5
  before=$(awk '$3 == 1 {f = $2} END {print f + 0}' "$work/presents")
  presents_before=$(wc -l <"$work/presents")
  measure
  presents_during=$(($(wc -l <"$work/presents") - presents_before))
  minimised_cpu=$cpu
  xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowmap "$id"
  sleep 0.5
  after=$(awk '$3 == 1 {f = $2} END {print f + 0}' "$work/presents")
  echo "| $path | minimised | $presents_during presents, $((after - before)) frames drawn meanwhile | | | | $minimised_cpu |"

  # The credits held in the window (no terminal): the cursor blinks, nothing else moves.
  xdotool windowactivate --sync "$id" 2>/dev/null || true
  xdotool key --clearmodifiers Return
  sleep 1.5
  presents_before=$(wc -l <"$work/presents")
  measure
  presents_during=$(($(wc -l <"$work/presents") - presents_before))
  echo "| $path | credits held | $presents_during presents in $seconds s | | | | $cpu |"
  stop_probe
done
echo
echo "Machine: $(nproc) cores, $(uname -m), $(. /etc/os-release && echo "$PRETTY_NAME");" \
  "Xvfb 1920x1080x24 with openbox; $(glxinfo -B 2>/dev/null | awk -F': ' '/OpenGL renderer/ {print $2}')"
