#!/bin/bash
# Figures of the terminal host (a measurement, not a test):
#  1. bytes per frame of the changed cells against a full truecolor repaint of the same frames;
#  2. the frames per second and bytes per frame that reach a 160x50 tmux pane in a live run.
#
#   hosts/terminal/tools/measure.sh BUILD_DIR [SECONDS]      (default 10 seconds)
set -eu
build=$1
seconds=${2:-10}
program=$build/hosts/terminal/endscreen-terminal
frame_bytes=$build/hosts/terminal/terminal-frame-bytes
command -v tmux > /dev/null || { echo "tmux is not installed"; exit 1; }

echo "== encoded frames (headless run, 160x50 terminal)"
"$frame_bytes" 160 50 700

echo
echo "== live run in a 160x50 tmux pane, ${seconds} s"
work=$(mktemp -d)
socket="endscreen-measure-$$"
tmux_() { tmux -L "$socket" -f /dev/null "$@"; }
trap 'tmux_ kill-server 2> /dev/null; rm -rf "$work"' EXIT
cat > "$work/pane.sh" << PANE
env -u DISPLAY COLORTERM=truecolor "$program"
echo \$? > "$work/status"
exec sleep 60
PANE
tmux_ new-session -d -x 160 -y 50 "bash $work/pane.sh"
sleep 1  # past the start and the first full paint
tmux_ pipe-pane -o -t 0 "cat > $work/stream"
start=$(date +%s.%N)
sleep "$seconds"
tmux_ pipe-pane -t 0
end=$(date +%s.%N)
tmux_ send-keys -t 0 x
frames=$(grep -a -o -F $'\e[?2026h' "$work/stream" | wc -l)
bytes=$(stat -c %s "$work/stream")
awk -v f="$frames" -v b="$bytes" -v s="$start" -v e="$end" 'BEGIN {
  t = e - s
  printf "frames reaching the pane: %d in %.2f s = %.1f frames/s\n", f, t, f / t
  printf "bytes per frame sent:     %.0f\n", (f > 0 ? b / f : 0)
  printf "throughput:               %.0f KiB/s\n", b / t / 1024
}'
