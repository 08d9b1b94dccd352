#!/bin/bash
# What the window shows, on both ways of presenting, on a virtual X server (Xvfb):
#   presentation_e2e.sh PROBE CAPTURE
# PROBE is the window host recording its presents (endscreen-window-probe), CAPTURE the capture
# tool, whose final text screen is the one to expect in the window. For each path forced through
# ENDSCREEN_PRESENTATION:
#   - at odd window sizes the picture is 4:3, centred, and sharp: every pixel of the window is one
#     of the frame's palette colours or the border's black;
#   - minimised, frames go on at 70 Hz and nothing is presented; restored, a picture comes at once;
#   - the credits held in the window are the text screen as the shared raster draws it.
# Exits 77 (skipped) when a tool is missing, and fails instead when CI=true.
set -uo pipefail

probe=$1 capture=$2
# shellcheck source-path=SCRIPTDIR source=../../../tools/testlib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../../tools/testlib.sh"

require_tools Xvfb openbox xdotool xprop setsid convert compare import
[[ -x $capture ]] || skip_or_fail "$capture is not built"

make_work
start_xvfb 1600x1200x24 || finish
wm_pid='' probe_pid=''
on_exit '[[ -n $wm_pid ]] && kill "$wm_pid"'
on_exit '[[ -n $probe_pid ]] && kill "$probe_pid"'

start_probe() {  # PATH
  rm -f "$work/presents"
  ENDSCREEN_PRESENTATION=$1 setsid "$probe" --presents "$work/presents" >/dev/null \
    2>"$work/stderr" </dev/null &
  probe_pid=$!
  id=$(find_window endscreen)
}
stop_probe() {
  kill -TERM "$probe_pid" 2>/dev/null
  wait "$probe_pid" 2>/dev/null
  probe_pid=
}
# The fields of the last present: steady-ns frames kind path width height x y w h.
last_present() { tail -1 "$work/presents"; }

# The colours a frame may show: the program's palette in 8 bits, and black.
"$capture" --png-frames "$work/frames" --frames 1 --text-png "$work/text-expected.png" --quiet \
  >/dev/null 2>&1 || fail "the capture tool failed"
convert "$work/frames/frame-00001.png" -unique-colors -depth 8 txt:- 2>/dev/null |
  awk 'NR > 1 {print $3}' | sort -u >"$work/palette-colours"
echo "#000000" >>"$work/palette-colours"
sort -u -o "$work/palette-colours" "$work/palette-colours"
[[ $(wc -l <"$work/palette-colours") -gt 16 ]] || fail "no palette colours from the first frame"

# Colours of IMAGE that are not in the palette: how many distinct ones.
foreign_colours() {
  convert "$1" -unique-colors -depth 8 txt:- 2>/dev/null | awk 'NR > 1 {print $3}' | sort -u |
    comm -23 - "$work/palette-colours" | wc -l
}

for path in software accelerated; do
  # ---- Odd sizes: 4:3, centred, sharp.
  start_probe "$path" || { fail "$path: no window"; continue; }
  sleep 0.5
  # The icon: 50x50 pixels of the built-in picture, not a blank square.
  xprop -id "$id" -notype -f _NET_WM_ICON 32c '=$0+\n' _NET_WM_ICON 2>/dev/null |
    sed 's/^[^=]*=//' | tr -d ' ' | tr ',' '\n' >"$work/icon"
  icon="$(sed -n 1p "$work/icon") $(sed -n 2p "$work/icon")"
  icon_colours=$(tail -n +3 "$work/icon" | sort -u | wc -l)
  if [[ $icon == "50 50" ]] && (( icon_colours > 20 )); then
    pass "$path: the window's icon is 50x50 with $icon_colours colours"
  else
    fail "$path: the window's icon is '$icon' with $icon_colours colours"
  fi
  for size in 641x479 1001x750 777x1003 1283x721; do
    w=${size%x*} h=${size#*x}
    xdotool windowsize --sync "$id" "$w" "$h" 2>/dev/null
    sleep 0.4
    read -r _ _ kind shown_path dw dh px py pw ph < <(last_present)
    problems=
    [[ $shown_path == "$path" ]] || problems+=" drawn by the $shown_path path;"
    [[ $dw == "$w" && $dh == "$h" ]] || problems+=" drawable ${dw}x${dh};"
    (( pw * 3 - ph * 4 <= 3 && ph * 4 - pw * 3 <= 3 )) || problems+=" picture ${pw}x${ph} not 4:3;"
    (( pw == w || ph == h )) || problems+=" picture ${pw}x${ph} does not fill the window either way;"
    (( px == (w - pw) / 2 && py == (h - ph) / 2 )) || problems+=" picture at $px,$py, not centred;"
    import -window "$id" "$work/shot.png" 2>/dev/null
    foreign=$(foreign_colours "$work/shot.png")
    [[ $foreign == 0 ]] || problems+=" $foreign colours not in the palette (blurred);"
    if [[ -z $problems ]]; then
      pass "$path, ${size}: ${pw}x${ph} at $px,$py, every pixel a palette colour"
    else
      fail "$path, ${size}:$problems"
    fi
  done
  stop_probe
done

# ---- Minimised (with a window manager to minimise it): frames go on, nothing is presented.
openbox >"$work/openbox.log" 2>&1 &
wm_pid=$!
sleep 1
for path in software accelerated; do
  start_probe "$path" || { fail "$path: no window under openbox"; continue; }
  sleep 1
  xdotool windowminimize --sync "$id" 2>/dev/null
  sleep 0.3
  frames_before=$(awk '$3 == 1 {f = $2} END {print f + 0}' "$work/presents")
  presents_before=$(wc -l <"$work/presents")
  sleep 1
  presents_during=$(($(wc -l <"$work/presents") - presents_before))
  xdotool windowactivate --sync "$id" 2>/dev/null
  sleep 0.3
  read -r _ frames_after _ < <(awk -v n="$presents_before" 'NR > n && $3 == 1 {print; exit}' \
    "$work/presents")
  drawn=$((${frames_after:-0} - frames_before))
  if [[ $presents_during == 0 ]] && (( drawn >= 80 && drawn <= 130 )); then
    pass "$path, minimised: no presents; $drawn frames drawn in 1.3 s, shown again on restore"
  else
    fail "$path, minimised: $presents_during presents; $drawn frames by the first one after restore"
  fi
  stop_probe
done
kill "$wm_pid" 2>/dev/null
wait "$wm_pid" 2>/dev/null
wm_pid=

# ---- The credits held in the window: the text screen as the raster draws it.
convert "$work/text-expected.png" -depth 8 "$work/text-expected.ppm"
for path in software accelerated; do
  start_probe "$path" || { fail "$path: no window for the credits"; continue; }
  sleep 0.5
  xdotool windowsize --sync "$id" 1440 1080 2>/dev/null
  sleep 0.3
  xdotool windowfocus --sync "$id" 2>/dev/null
  xdotool key --clearmodifiers Return
  sleep 1.5
  read -r _ _ kind _ _ _ px py pw ph < <(last_present)
  import -window "$id" "$work/text.png" 2>/dev/null
  convert "$work/text.png" -crop "${pw}x${ph}+$px+$py" +repage -sample '720x400!' -depth 8 \
    "$work/text-shown.ppm"
  # The cursor's two lines may be in either phase: 9x2 pixels may differ.
  differing=$(compare -metric AE "$work/text-shown.ppm" "$work/text-expected.ppm" null: 2>&1)
  if [[ $kind == 2 && $differing =~ ^[0-9]+$ ]] && (( differing <= 18 )); then
    pass "$path: the credits in the window are the raster's text screen"
  else
    fail "$path: the credits differ from the raster's text screen in $differing pixels (kind $kind)"
    cp "$work/text-shown.ppm" "/tmp/endscreen-credits-$path.ppm" 2>/dev/null
  fi
  stop_probe
done

finish "all passed"
