#!/bin/bash
# The monitor look in the window, on both ways of presenting, on a virtual X server (Xvfb):
#   crt_e2e.sh PROBE CAPTURE [ENDSCREEN]
# PROBE is the window host recording its presents (endscreen-window-probe), CAPTURE the capture
# tool, whose pictures with the same look at the same size are the shared unit's. For
# ENDSCREEN_CRT=1 and =soft, on each path forced through ENDSCREEN_PRESENTATION:
#   - the first frame shown, in the first window (1280x960 on a 1600x1200 screen, 2.4 rows a
#     scanline), is the capture tool's frame 1 with the look at 1280x960, pixel for pixel;
#   - the credits held in the window at 1440x1080, as the X server shows them, are the capture
#     tool's text screen with the look at that size, but for the blinking cursor's cell;
#   - with the scanlines alone, every pixel of the wobble is a palette colour, lit or in the gap.
# And ENDSCREEN_CRT=bogus is reported and ignored; endscreen --crt, with ENDSCREEN_CRT=0, shows the
# scanlines' gaps and nothing but palette colours lit or in the gap. Exits 77 (skipped) when a tool is missing, and
# fails instead when CI=true.
set -uo pipefail

probe=$1 capture=$2 endscreen=${3:-}
# shellcheck source-path=SCRIPTDIR source=../../../tools/testlib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../../tools/testlib.sh"

require_tools Xvfb xdotool setsid convert compare import
[[ -x $capture ]] || skip_or_fail "$capture is not built"

make_work
start_xvfb 1600x1200x24 || finish
probe_pid=
on_exit '[[ -n $probe_pid ]] && kill "$probe_pid"'

# Polls COMMAND... every 50 ms until it succeeds or SECONDS have passed.
wait_for() {  # SECONDS COMMAND...
  local deadline=$(($(date +%s%N) + $1 * 1000000000))
  shift
  until "$@"; do
    (($(date +%s%N) < deadline)) || return 1
    sleep 0.05
  done
}
last_present() { tail -1 "$work/presents" 2>/dev/null; }
drawable_is() {  # WIDTH HEIGHT
  local _ dw dh
  read -r _ _ _ _ dw dh _ < <(last_present)
  [[ ${dw:-} == "$1" && ${dh:-} == "$2" ]]
}
text_shown() {
  local _ kind
  read -r _ _ kind _ < <(last_present)
  [[ ${kind:-} == 2 ]]
}

stop_probe() {
  [[ -n $probe_pid ]] || return
  kill -TERM "$probe_pid" 2>/dev/null
  wait "$probe_pid" 2>/dev/null
  probe_pid=
}

# Starts the probe with ENDSCREEN_CRT=LOOK on PATH. Once in a while, on a loaded machine, SDL
# could not open the fresh Xvfb's display at the first try (the host then says the display does not
# answer); that is the display's start, not the look, and is tried once more.
start_probe() {  # LOOK PATH
  local _
  for _ in 1 2; do
    rm -f "$work/presents" "$work/first.ppm" "$work/first.ppm.txt"
    ENDSCREEN_CRT=$1 ENDSCREEN_PRESENTATION=$2 setsid "$probe" --presents "$work/presents" \
      --first-visible "$work/first.ppm" >/dev/null 2>"$work/stderr" </dev/null &
    probe_pid=$!
    wait_for 10 test -s "$work/presents" -o ! -d "/proc/$probe_pid" || return 1
    [[ -d /proc/$probe_pid ]] && return 0
    wait "$probe_pid" 2>/dev/null
    probe_pid=
    grep -q "does not answer" "$work/stderr" || return 1
    echo "note: $(cat "$work/stderr"); trying again"
  done
  return 1
}

# The palette's colours, lit and in the gap, and black: what the scanlines alone may show.
"$capture" --quiet --png-frames "$work/plain" --frames 1 >/dev/null 2>&1 ||
  fail "the capture tool failed"
convert "$work/plain/frame-00001.png" -unique-colors -depth 8 txt:- 2>/dev/null |
  awk 'NR > 1 {print $3}' | sort -u >"$work/lit-colours"
python3 - "$work/lit-colours" >"$work/allowed-colours" <<'PY'
import sys
for line in open(sys.argv[1]):
    c = line.strip().lstrip('#')
    rgb = [int(c[i:i + 2], 16) for i in (0, 2, 4)]
    print('#' + c.upper())
    print('#' + ''.join(f'{(v * 102 + 127) // 255:02X}' for v in rgb))
print('#000000')
PY
sort -u -o "$work/allowed-colours" "$work/allowed-colours"

# Whether the picture area of window $id, as the X server shows it, is the text screen with
# LOOK; the cursor's cell (9x16, 18x43 at 1440x1080) may be in either phase.
text_matches() {  # LOOK
  local px py pw ph
  read -r _ _ _ _ _ _ px py pw ph < <(last_present)
  import -window "$id" "$work/text.png" 2>/dev/null
  convert "$work/text.png" -crop "${pw}x${ph}+$px+$py" +repage -depth 8 "$work/text-shown.ppm"
  differing=$(compare -metric AE "$work/text-shown.ppm" "$work/text-$1.ppm" null: 2>&1)
  [[ $differing =~ ^[0-9]+$ ]] && ((differing <= 18 * 44))
}

for look in 1 soft; do
  option=--crt
  [[ $look == soft ]] && option=--crt-soft
  "$capture" --quiet "$option" --scale 4 --aspect --png-frames "$work/expected-$look" --frames 1 \
    >/dev/null 2>&1 || fail "the capture tool failed with $option"
  "$capture" --quiet "$option" --scale 2 --aspect --text-png "$work/text-$look.png" \
    >/dev/null 2>&1 || fail "the capture tool failed with $option --text-png"
  convert "$work/text-$look.png" -depth 8 "$work/text-$look.ppm"

  for path in software accelerated; do
    what="ENDSCREEN_CRT=$look, $path"
    if ! start_probe "$look" "$path" || ! id=$(find_window endscreen) ||
      ! wait_for 10 test -s "$work/first.ppm.txt"; then
      fail "$what: no window or no first frame: $(cat "$work/stderr")"
      stop_probe
      continue
    fi

    # ---- The first frame, read back from the presenter, against the unit's through the capture.
    differing=$(compare -metric AE "$work/first.ppm" "$work/expected-$look/frame-00001.png" null: 2>&1)
    if [[ $differing == 0 ]] && grep -qx "size 1280 960" "$work/first.ppm.txt"; then
      pass "$what: the first frame is the unit's picture at 1280x960"
    else
      fail "$what: the first frame differs from the unit's in $differing pixels" \
        "($(tr '\n' ' ' <"$work/first.ppm.txt"))"
    fi

    # ---- The wobble as the X server shows it: palette colours, lit or in the gap.
    if [[ $look == 1 ]]; then
      import -window "$id" "$work/shot.png" 2>/dev/null
      foreign=$(convert "$work/shot.png" -unique-colors -depth 8 txt:- 2>/dev/null |
        awk 'NR > 1 {print $3}' | sort -u | comm -23 - "$work/allowed-colours" | wc -l)
      if [[ $foreign == 0 ]]; then
        pass "$what: every pixel of the wobble is a palette colour, lit or in the gap"
      else
        fail "$what: $foreign colours of the wobble are neither lit nor gap colours"
      fi
    fi

    # ---- The credits held in the window at 1440x1080.
    xdotool windowsize --sync "$id" 1440 1080 2>/dev/null
    wait_for 10 drawable_is 1440 1080 || fail "$what: the window did not become 1440x1080"
    xdotool windowfocus --sync "$id" 2>/dev/null
    xdotool key --clearmodifiers Return
    if ! wait_for 10 text_shown; then
      fail "$what: no text screen after Enter: $(last_present)"
      stop_probe
      continue
    fi
    # The credits are written line by line: look until the screen is the expected one, or the
    # deadline passes.
    if wait_for 10 text_matches "$look"; then
      pass "$what: the credits in the window are the unit's text screen ($differing pixels of the cursor)"
    else
      fail "$what: the credits differ from the unit's text screen in $differing pixels"
      cp "$work/text-shown.ppm" "/tmp/endscreen-crt-credits-$look-$path-$$.ppm" 2>/dev/null
    fi
    [[ ! -s $work/stderr ]] || fail "$what: the window host said: $(cat "$work/stderr")"
    stop_probe
  done
done

# ---- A value it does not know: one line, and the plain picture (the accelerated path's nearest
# sampling at pixel centres is the capture tool's).
"$capture" --quiet --scale 4 --aspect --png-frames "$work/plain-1280" --frames 1 >/dev/null 2>&1 ||
  fail "the capture tool failed"
rm -f "$work/first.ppm" "$work/first.ppm.txt"
ENDSCREEN_CRT=bogus ENDSCREEN_PRESENTATION=accelerated setsid "$probe" \
  --first-visible "$work/first.ppm" >/dev/null 2>"$work/stderr" </dev/null &
probe_pid=$!
if wait_for 10 test -s "$work/first.ppm.txt" &&
  [[ $(compare -metric AE "$work/first.ppm" "$work/plain-1280/frame-00001.png" null: 2>&1) == 0 ]] &&
  grep -q "ENDSCREEN_CRT=bogus" "$work/stderr"; then
  pass "ENDSCREEN_CRT=bogus is reported and ignored"
else
  fail "ENDSCREEN_CRT=bogus: $(cat "$work/stderr")"
fi
stop_probe

# ---- The launcher's option, over the variable: the gaps' colours appear in its window, as the X
# server shows it, and nothing but the palette's colours lit or in the gap.
gap_colours_shown() {
  import -window "$id" "$work/option.png" 2>/dev/null || return 1
  convert "$work/option.png" -unique-colors -depth 8 txt:- 2>/dev/null | awk 'NR > 1 {print $3}' |
    sort -u >"$work/option-colours"
  foreign=$(comm -23 "$work/option-colours" "$work/allowed-colours" | wc -l)
  gaps=$(comm -13 "$work/lit-colours" "$work/option-colours" | comm -12 - "$work/allowed-colours" |
    grep -vcx '#000000')
  ((gaps > 20))
}
if [[ -x $endscreen ]]; then
  ENDSCREEN_CRT=0 ENDSCREEN_PRESENTATION=software setsid "$endscreen" --window --crt \
    >/dev/null 2>"$work/stderr" </dev/null &
  probe_pid=$!
  if ! id=$(find_window endscreen 30); then
    fail "endscreen --crt: no window: $(cat "$work/stderr")"
  elif wait_until 10 gap_colours_shown && [[ $foreign == 0 ]]; then
    pass "endscreen --crt over ENDSCREEN_CRT=0: $gaps gap colours, every pixel lit or in a gap"
  else
    fail "endscreen --crt: ${gaps:-no} gap colours, ${foreign:-?} foreign: $(cat "$work/stderr")"
  fi
  stop_probe
else
  skip_part "endscreen is not built: its --crt is not checked"
fi

finish "all passed"
