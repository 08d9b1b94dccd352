#!/bin/bash
# Figures of the terminal host (a measurement, not a test):
#  1. bytes per frame of the changed cells against full repaints of the same frames, by size;
#  2. frames per second, bytes per frame and the process's CPU in a live run in a tmux pane of
#     80x25, 160x50 and 200x60;
#  3. behind a slow link (a reader taking 200 bytes every 10 ms, about 19 KiB/s): the time from a
#     key to the credits and from Ctrl-C to the end, at 80x25 and 200x60; the same behind a relay
#     that drains the pty at once as sshd does, 50 ms each way (aims: key -> credits 0.3 s at
#     80x25 and 0.5 s at 200x60, Ctrl-C -> end 0.5 s);
#  4. against scripted terminals: Esc -> credits while the answers flow (aim 0.35 s), the first
#     frame of a terminal that answers the attributes but not status reports (aim 50 ms), and a
#     key -> the end with a terminal that answers nothing (aim 0.3 s).
#
#   hosts/terminal/tools/measure.sh BUILD_DIR [SECONDS]      (default 5 seconds per live run)
#
# BUILD_DIR may be a build of an older version: whatever it has of the figures is printed.
set -eu
build=$1
seconds=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)
program=$build/hosts/terminal/endscreen-terminal
frame_bytes=$build/hosts/terminal/terminal-frame-bytes
command -v tmux > /dev/null || { echo "tmux is not installed"; exit 1; }
ticks=$(getconf CLK_TCK)

for size in 80x25 160x50 200x60; do
  echo "== encoded frames, ${size} (headless run)"
  "$frame_bytes" "${size%x*}" "${size#*x}" 700
  echo
done

work=$(mktemp -d)
socket="endscreen-measure-$$"
tmux_() { tmux -L "$socket" -f /dev/null "$@"; }
trap 'tmux_ kill-server 2> /dev/null; rm -rf "$work"' EXIT

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

for size in 80x25 160x50 200x60; do
  columns=${size%x*}
  rows=${size#*x}
  rm -f "$work/pid" "$work/stream"
  cat > "$work/pane.sh" << PANE
env -u DISPLAY -u WAYLAND_DISPLAY TERM=xterm-256color COLORTERM=truecolor \
  sh -c 'echo \$\$ > "$work/pid"; exec "$program"'
exec sleep 60
PANE
  tmux_ kill-server 2> /dev/null || true
  socket="endscreen-measure-$$-$size"  # a server of its own: the last one may still be going
  tmux_ new-session -d -x "$columns" -y "$rows" "bash $work/pane.sh"
  sleep 1  # past the start and the first full paint
  pid=$(cat "$work/pid")
  tmux_ pipe-pane -o -t 0 "cat > $work/stream"
  start=$(date +%s.%N)
  cpu_start=$(cpu_ticks "$pid")
  sleep "$seconds"
  cpu_end=$(cpu_ticks "$pid")
  tmux_ pipe-pane -t 0
  end=$(date +%s.%N)
  tmux_ send-keys -t 0 x
  frames=$(grep -a -o -F $'\e[?2026h' "$work/stream" | wc -l)
  bytes=$(stat -c %s "$work/stream")
  echo "== live run in a ${size} tmux pane, truecolor, ${seconds} s"
  awk -v f="$frames" -v b="$bytes" -v s="$start" -v e="$end" -v c=$((cpu_end - cpu_start)) \
      -v hz="$ticks" 'BEGIN {
    t = e - s
    printf "frames reaching the pane: %d in %.2f s = %.1f frames/s\n", f, t, f / t
    printf "bytes per frame sent:     %.0f\n", (f > 0 ? b / f : 0)
    printf "CPU of the process:       %.1f %% of a core\n", 100 * c / hz / t
  }'
  echo
done

echo "== behind a link of about 19 KiB/s"
for size in "80 25" "200 60"; do
  for case in key interrupt; do
    python3 "$here/../tests/slow_link.py" "$program" "${size% *}" "${size#* }" "$case" --report
  done
done
echo "== behind sshd's side of a link of about 19 KiB/s, 50 ms each way"
for size in "80 25" "200 60"; do
  for case in key interrupt; do
    python3 "$here/../tests/slow_link.py" "$program" "${size% *}" "${size#* }" "$case" --sshd --report
  done
done
echo "== against scripted terminals, 80x25"
for case in escape attributes-only silent; do
  python3 "$here/../tests/scripted_terminal.py" "$program" $case
done
