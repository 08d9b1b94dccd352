#!/bin/bash
# The README's side-by-side picture of the monitor look: the same part of the first frame, plain on
# the left and with --crt on the right, both as endscreen-capture draws them at 1280x960
# (--scale 4 --aspect, 2.4 rows a scanline), shown at one screen pixel per picture pixel.
#   readme_crt.sh CAPTURE OUT.png           makes the picture (the readme-crt build target)
#   readme_crt.sh --check CAPTURE FILE.png  makes it again and fails unless FILE.png shows the
#                                           same pixels (the capture.readme_crt test)
# Needs ImageMagick's convert and compare; exits 77 (skipped) without them, and fails under CI.
set -uo pipefail

check=false
if [[ ${1:-} == --check ]]; then
  check=true
  shift
fi
capture=$1 target=$2
# shellcheck source-path=SCRIPTDIR source=../../tools/testlib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/testlib.sh"
require_tools convert compare
make_work

# The part with the most detail: the lettering in the middle of the picture.
crop=400x300+230+480
for look in plain crt; do
  options=()
  [[ $look == crt ]] && options=(--crt)
  "$capture" --quiet --scale 4 --aspect "${options[@]}" --png-frames "$work/$look" --frames 1 \
    2>"$work/err" || fail "endscreen-capture ${options[*]} failed: $(cat "$work/err")"
done
[[ -s $work/plain/frame-00001.png && -s $work/crt/frame-00001.png ]] || finish
# A narrow black band between the two halves; no metadata, so the file is the same every time.
convert "$work/plain/frame-00001.png" -crop "$crop" +repage -size 8x300 xc:black \
  \( "$work/crt/frame-00001.png" -crop "$crop" +repage \) +append -strip \
  -define png:exclude-chunks=date,time "$work/side-by-side.png" || fail "convert failed"

if ! $check; then
  cp "$work/side-by-side.png" "$target" || fail "cannot write $target"
  finish "wrote $target"
fi
differing=$(compare -metric AE "$work/side-by-side.png" "$target" null: 2>&1)
if [[ $differing == 0 ]]; then
  pass "$target is what endscreen-capture makes"
else
  fail "$target differs from what endscreen-capture makes ($differing pixels, or: no such" \
    "picture): make it again with cmake --build build --target readme-crt"
fi
finish
