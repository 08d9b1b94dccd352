#!/bin/bash
# Screenshots of the picture in real terminal emulators under Xvfb, for the docs: each emulator
# (xterm with an Xft font, st, mlterm) runs the terminal host at 100x37 with 24-bit colour; a
# part of the window is cut out and enlarged four times, so that a seam between cells would show.
#
#   hosts/terminal/tools/screenshots.sh BUILD_DIR OUT_DIR
set -u
build=$1
out=$2
# shellcheck source-path=SCRIPTDIR source=../../../tools/testlib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../../tools/testlib.sh"
require_tools Xvfb xdotool import convert
make_work
start_xvfb 1280x1024x24 || finish
mkdir -p "$out"
program=$(cd "$build" && pwd)/hosts/terminal/endscreen-terminal
printf 'env -u DISPLAY TERM=xterm-256color COLORTERM=truecolor "%s"\n' "$program" > "$work/run.sh"
for emulator in xterm stterm mlterm; do
  command -v "$emulator" > /dev/null || { echo "no $emulator"; continue; }
  title="endscreen-shot-$emulator-$$"
  case $emulator in
    xterm) xterm -fa 'DejaVu Sans Mono' -fs 11 -geometry 100x37 -title "$title" \
      -e bash "$work/run.sh" & ;;
    stterm) stterm -f 'DejaVu Sans Mono:size=11' -g 100x37 -t "$title" -e bash "$work/run.sh" & ;;
    mlterm) mlterm --fontsize=14 -g 100x37 --title "$title" -e bash "$work/run.sh" & ;;
  esac
  emulator_pid=$!
  window=$(find_window "$title" 20) || { echo "no $emulator window"; kill "$emulator_pid"; continue; }
  # The picture is up once the window shows many colours; a moment later it has more in it.
  for _ in $(seq 100); do
    colours=$(import -window "$window" png:- 2> /dev/null | identify -format '%k' - 2> /dev/null)
    [[ ${colours:-0} -ge 64 ]] && break
    sleep 0.1
  done
  sleep 1
  import -window "$window" "$work/$emulator.png"
  convert "$work/$emulator.png" -gravity center -crop 240x160+0+0 +repage -filter point \
    -resize 400% "$out/terminal-$emulator.png"
  echo "$out/terminal-$emulator.png"
  kill "$emulator_pid"
done
finish
