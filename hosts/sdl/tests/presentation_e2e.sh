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
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source-path=SCRIPTDIR source=../../../tools/testlib.sh
. "$here/../../../tools/testlib.sh"

require_tools Xvfb openbox xmessage xdotool xprop setsid convert compare import python3
[[ -x $capture ]] || skip_or_fail "$capture is not built"

make_work
start_xvfb 1600x1200x24 || finish
wm_pid='' probe_pid=''
on_exit '[[ -n $probe_pid ]] && kill "$probe_pid"'

# Starts the probe on PATH and waits (up to 30 s, for a loaded machine) until its window has
# presented a frame of the display; sets id.
start_probe() {  # PATH
  rm -f "$work/presents" "$work/output"
  ENDSCREEN_PRESENTATION=$1 setsid "$probe" --presents "$work/presents" >"$work/output" 2>&1 \
    </dev/null &
  probe_pid=$!
  id=$(find_window endscreen 30) && wait_for_present '$3 == 1' 30
}
stop_probe() {
  kill -TERM "$probe_pid" 2>/dev/null
  wait "$probe_pid" 2>/dev/null
  probe_pid=
}
# The fields of the last present: steady-ns frames kind path width height x y w h.
last_present() { tail -1 "$work/presents" 2>/dev/null; }
# Waits until the last present matches the awk CONDITION, up to SECONDS (10 unless given).
wait_for_present() {  # CONDITION [SECONDS]
  local _
  for _ in $(seq $((${2:-10} * 10))); do
    last_present | awk "$1 { found = 1 } END { exit !found }" && return 0
    sleep 0.1
  done
  return 1
}
# The probe's output, for a failure's message.
output() { [[ -s $work/output ]] && printf '\n  the probe said: %s' "$(head -c 600 "$work/output")"; }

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
  start_probe "$path" || { fail "$path: no window$(output)"; stop_probe; continue; }
  # The icon: 64x64 pixels of the built-in picture (the packaged icons' maker), not a blank square.
  xprop -id "$id" -notype -f _NET_WM_ICON 32c '=$0+\n' _NET_WM_ICON 2>/dev/null |
    sed 's/^[^=]*=//' | tr -d ' ' | tr ',' '\n' >"$work/icon"
  icon="$(sed -n 1p "$work/icon") $(sed -n 2p "$work/icon")"
  icon_colours=$(tail -n +3 "$work/icon" | sort -u | wc -l)
  if [[ $icon == "64 64" ]] && (( icon_colours > 20 )); then
    pass "$path: the window's icon is 64x64 with $icon_colours colours"
  else
    fail "$path: the window's icon is '$icon' with $icon_colours colours"
  fi
  for size in 641x479 1001x750 777x1003 1283x721; do
    w=${size%x*} h=${size#*x}
    xdotool windowsize --sync "$id" "$w" "$h" 2>/dev/null
    wait_for_present "\$5 == $w && \$6 == $h"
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
      fail "$path, ${size}:$problems$(output)"
    fi
  done
  stop_probe
done

# ---- Minimised (with a window manager to minimise it): frames go on, nothing is presented.
start_openbox || finish
# Prints how many presents the file holds once two looks 0.3 s apart agree (up to 10 s).
settled_presents() {
  local count previous=-1 _
  for _ in $(seq 33); do
    count=$(wc -l <"$work/presents")
    [[ $count == "$previous" ]] && break
    previous=$count
    sleep 0.3
  done
  echo "$count"
}
for path in software accelerated; do
  start_probe "$path" || { fail "$path: no window under openbox$(output)"; stop_probe; continue; }
  # Managed: openbox has put the window in a frame of its own.
  for _ in $(seq 100); do
    xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | grep -q = && break
    sleep 0.1
  done
  xdotool windowminimize --sync "$id" 2>/dev/null
  # Minimised once the presents stop; then a second in which none may come while frames go on.
  presents_before=$(settled_presents)
  read -r time_before frames_before _ < <(awk '$3 == 1 {line = $0} END {print line}' "$work/presents")
  sleep 1
  presents_during=$(($(wc -l <"$work/presents") - presents_before))
  xdotool windowactivate --sync "$id" 2>/dev/null
  for _ in $(seq 100); do
    read -r time_after frames_after _ < <(awk -v n="$presents_before" \
      'NR > n && $3 == 1 {print; exit}' "$work/presents")
    [[ -n $frames_after ]] && break
    sleep 0.1
  done
  drawn=$((${frames_after:-0} - ${frames_before:-0}))
  # The frames drawn between the last present before and the first after, at 70 a second; a
  # loaded machine may lose a few ticks, never gain any.
  elapsed_ms=$(((${time_after:-0} - ${time_before:-0}) / 1000000))
  if [[ $presents_during == 0 && -n $frames_after ]] && ((elapsed_ms >= 1000)) &&
    ((drawn * 1000 <= elapsed_ms * 72 && drawn * 1000 >= elapsed_ms * 50)); then
    pass "$path, minimised: no presents; $drawn frames drawn in $elapsed_ms ms, shown again on restore"
  else
    fail "$path, minimised: $presents_during presents; $drawn frames in $elapsed_ms ms by the first one after restore$(output)"
  fi
  stop_probe
done
kill "$wm_pid" 2>/dev/null
wait "$wm_pid" 2>/dev/null
wm_pid=

# ---- The credits held in the window: the text screen as the raster draws it.
convert "$work/text-expected.png" -depth 8 "$work/text-expected.ppm"
for path in software accelerated; do
  start_probe "$path" || { fail "$path: no window for the credits$(output)"; stop_probe; continue; }
  xdotool windowsize --sync "$id" 1440 1080 2>/dev/null
  wait_for_present '$5 == 1440 && $6 == 1080'
  xdotool windowfocus --sync "$id" 2>/dev/null
  xdotool key --clearmodifiers Return
  # The text screen, once the credits are all written: up to 20 s. The cursor's two lines may be
  # in either phase: 9x2 pixels may differ.
  differing='' kind=''
  if wait_for_present '$3 == 2' 20; then
    for _ in $(seq 40); do
      read -r _ _ kind _ _ _ px py pw ph < <(last_present)
      if import -window "$id" "$work/text.png" 2>/dev/null &&
        convert "$work/text.png" -depth 8 "$work/text-shown.ppm" 2>/dev/null; then
        differing=$(python3 "$here/text_shown.py" "$work/text-shown.ppm" "$work/text-expected.ppm" \
          "$px" "$py" "$pw" "$ph" 2>&1)
        [[ $differing =~ ^[0-9]+$ ]] && ((differing <= 18)) && break
      fi
      sleep 0.5
    done
  fi
  if [[ $kind == 2 && $differing =~ ^[0-9]+$ ]] && (( differing <= 18 )); then
    pass "$path: the credits in the window are the raster's text screen"
  else
    fail "$path: the credits differ from the raster's text screen in '$differing' pixels (kind '$kind')$(output)"
  fi
  stop_probe
done

finish "all passed"
