#!/bin/bash
# Figures of endscreen.exe under Wine on Xvfb, printed: the .exe's size, how long a fresh Wine
# prefix takes to set up, how long the window takes to open, and the CPU time of the program's
# process per second of the display loop at several window sizes. A rough guide only: Wine's GDI
# draws into an X server in software, as no Windows does.
#   measure_wine.sh EXE [SECONDS per size, 5 unless given]
set -uo pipefail
exe=$1 seconds=${2:-5}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source-path=SCRIPTDIR source=../../../tools/testlib.sh
. "$here/../../../tools/testlib.sh"
require_tools Xvfb xdotool wine wineserver wineboot
make_work
cd "$work" || exit 1
start_xvfb 1920x1080x24 || exit 1
export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
echo "endscreen.exe: $(stat -c %s "$exe") bytes"
started=$(date +%s%N)
wineserver -p
on_exit 'wineserver -k'
wineboot -i >/dev/null 2>&1
echo "a fresh Wine prefix: $((($(date +%s%N) - started) / 1000000)) ms"

started=$(date +%s%N)
setsid wine "$exe" </dev/null >/dev/null 2>&1 &
on_exit "kill $!"
id=$(find_window endscreen 60) || { echo "no window"; exit 1; }
echo "the window open: $((($(date +%s%N) - started) / 1000000)) ms after the start"
pid=$(pgrep -f 'endscreen\.exe' | while read -r p; do
  [[ $(tr '\0' ' ' <"/proc/$p/cmdline") == *"$exe"* ]] && [[ $(cat "/proc/$p/comm") == endscreen.exe ]] && echo "$p"
done | head -1)
[[ -n $pid ]] || { echo "the program's process is not found"; exit 1; }
ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
for size in 640x480 960x720 1440x1080 fullscreen; do
  if [[ $size == fullscreen ]]; then
    xdotool windowfocus --sync "$id" 2>/dev/null
    xdotool key --clearmodifiers alt+Return
  else
    xdotool windowsize --sync "$id" "${size%x*}" "${size#*x}" 2>/dev/null
  fi
  sleep 1
  before=$(cpu)
  sleep "$seconds"
  after=$(cpu)
  echo "$size: $(((after - before) * 1000 / ticks / seconds)) ms of CPU per second"
done
