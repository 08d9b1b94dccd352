#!/usr/bin/env bash
# Installs what is missing, builds, and runs the end screen: in a window when a display is
# reachable, else in the terminal; with no endscreen host built, the headless runner writes every
# frame and the final text screen to out/. Options (--terminal, --fullscreen, ...) go to endscreen.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
cmake --build "$root/build" -j "${JOBS:-2}"
if [[ -x "$root/build/app/endscreen" ]]; then
  exec "$root/build/app/endscreen" "$@"
fi
mkdir -p "$root/out"
"$root/build/endscreen-headless" --force --frames-out "$root/out/frames" --text-out "$root/out/text.txt"
echo "Frames in out/frames, the final text screen in out/text.txt"
