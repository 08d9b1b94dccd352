#!/bin/bash
# The window host end to end, on a virtual X server (Xvfb) driven by xdotool:
#   window_e2e.sh ENDSCREEN PROBE HEADLESS CLOSE-WINDOW [CAPTURE]
# ENDSCREEN is the program, PROBE the same host recording what it presents, HEADLESS the
# headless runner (for the frames to expect), CLOSE-WINDOW the stand-in for a close button (may be
# empty), CAPTURE the capture tool (for the text screen to expect in the window; may be empty).
# Beside PROBE is libhold-wakeup.so, preloaded to force the X server's worst order at the end of
# a run. Every run is made twice, once for each way of presenting (ENDSCREEN_PRESENTATION).
# Exits 77 (skipped) when Xvfb, xdotool, script, ImageMagick or Python is missing, and fails
# instead when CI=true.
set -uo pipefail

endscreen=$1 probe=$2 headless=$3 close_window=${4:-} capture=${5:-}
hold_wakeup=$(dirname "$probe")/libhold-wakeup.so
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source-path=SCRIPTDIR source=../../../tools/testlib.sh
. "$here/../../../tools/testlib.sh"

require_tools Xvfb xdotool script setsid convert compare python3
[[ -n $close_window ]] || skip_or_fail "x11-close-window is not built (libx11-dev)"
[[ -f $hold_wakeup ]] || skip_or_fail "$hold_wakeup is not built (libx11-dev)"

make_work

# When its own input ends, script sends an end of file into the terminal, and the end screen takes
# what waits there as keys typed ahead: script's input here never ends.
mkfifo "$work/no-keys"
exec {no_keys}<>"$work/no-keys"

start_xvfb 1280x1024x24 || finish

# The window of the end screen, once it is open: up to 30 s, as a sanitizer build on a loaded
# machine opens its window slowly.
endscreen_window() { find_window endscreen 30; }
no_window_left() {
  for _ in $(seq 30); do
    [[ -z $(xdotool search --name '^endscreen$' 2>/dev/null) ]] && return 0
    sleep 0.1
  done
  return 1
}
press() {  # press KEYS in WINDOW
  xdotool windowfocus --sync "$1" 2>/dev/null
  xdotool key --clearmodifiers "$2"
}
# The program's output, for a failure's message.
output_of() {  # FILE...
  local file
  for file in "$@"; do
    [[ -s $file ]] && printf '\n  %s: %s' "${file##*/}" "$(head -c 600 "$file")"
  done
}

# The text screen the window shows with the credits: the raster's, from the capture tool.
text_expected=
if [[ -x $capture ]]; then
  if "$capture" --frames 1 --text-png "$work/text-expected.png" --quiet >/dev/null 2>&1 &&
    convert "$work/text-expected.png" -depth 8 "$work/text-expected.ppm"; then
    text_expected=$work/text-expected.ppm
  else
    fail "the capture tool made no text screen"
  fi
else
  skip_part "the capture tool is not built: the credits in the window are not compared"
fi
# Waits until WINDOW shows the expected text screen (up to 20 s); prints how many pixels of the
# last look differed. The cursor's two lines may be in either phase: 9x2 pixels may differ.
shows_credits() {  # WINDOW
  local geometry w h pw ph differing=none _
  for _ in $(seq 40); do
    geometry=$(xdotool getwindowgeometry "$1" 2>/dev/null | awk '/Geometry/ {print $2}')
    w=${geometry%x*} h=${geometry#*x}
    if [[ $w =~ ^[0-9]+$ && $h =~ ^[0-9]+$ ]] && (( w > 0 && h > 0 )); then
      if (( w * 3 >= h * 4 )); then ph=$h pw=$(((h * 4 + 1) / 3)); else pw=$w ph=$(((w * 3 + 2) / 4)); fi
      if import -window "$1" "$work/text.png" 2>/dev/null &&
        convert "$work/text.png" -depth 8 "$work/text-shown.ppm" 2>/dev/null; then
        differing=$(python3 "$here/text_shown.py" "$work/text-shown.ppm" "$text_expected" \
          $(((w - pw) / 2)) $(((h - ph) / 2)) "$pw" "$ph" 2>&1)
        [[ $differing =~ ^[0-9]+$ ]] && (( differing <= 18 )) && { echo "$differing"; return 0; }
      fi
    fi
    sleep 0.5
  done
  echo "$differing"
  return 1
}

for path in software accelerated; do
export ENDSCREEN_PRESENTATION=$path
rm -f "$work"/first.ppm* "$work"/status "$work"/typescript "$work"/stdout "$work"/stderr \
  "$work"/probe-output
  # ---- The first visible frame is the first one drawn, complete, in the stored colours, at 4:3.
  "$headless" --break 1 --force --frames-out "$work/expected" >/dev/null
  convert -size 256x1 -depth 8 "rgb:$work/expected/palette.bin" -evaluate multiply 4.047619 \
    "$work/clut.png"
  convert -size 320x200 -depth 8 "gray:$work/expected/0000000000.bin" "$work/clut.png" \
    -interpolate Integer -clut "$work/first-expected.png"
  "$probe" --first-visible "$work/first.ppm" >"$work/probe-output" 2>&1 &
  probe_pid=$!
  if wait_for_file "$work/first.ppm.txt" 10; then
    read -r frames < <(awk '/^frames/ {print $2}' "$work/first.ppm.txt")
    read -r lit < <(awk '/^lit-before/ {print $2}' "$work/first.ppm.txt")
    read -r x y w h < <(awk '/^picture/ {print $2, $3, $4, $5}' "$work/first.ppm.txt")
    read -r shown_path < <(awk '/^path/ {print $2}' "$work/first.ppm.txt")
    [[ $shown_path == "$ENDSCREEN_PRESENTATION" ]] || fail "$ENDSCREEN_PRESENTATION: drawn by the $shown_path path"
    [[ $frames == 1 ]] || fail "$ENDSCREEN_PRESENTATION: the first visible picture came after $frames frames, not 1"
    [[ $lit == 0 ]] || fail "$ENDSCREEN_PRESENTATION: the window showed something other than black before the first frame"
    (( w * 3 - h * 4 <= 3 && h * 4 - w * 3 <= 3 )) || fail "$ENDSCREEN_PRESENTATION: the picture is ${w}x${h}, not 4:3"
    convert "$work/first.ppm" -crop "${w}x${h}+$x+$y" +repage -sample '320x200!' "$work/first.png"
    differing=$(compare -metric AE -fuzz 3% "$work/first.png" "$work/first-expected.png" null: 2>&1)
    if [[ $differing =~ ^[0-9]+$ ]] && (( differing <= 64 )); then
      pass "$ENDSCREEN_PRESENTATION: first visible picture: frame 1, complete, stored colours, ${w}x${h}"
    else
      fail "$ENDSCREEN_PRESENTATION: the first visible picture differs from frame 1 in $differing pixels"
    fi
  else
    fail "$ENDSCREEN_PRESENTATION: the probe showed no picture$(output_of "$work/probe-output")"
  fi
  kill -TERM "$probe_pid" 2>/dev/null
  wait "$probe_pid"
  no_window_left || fail "$ENDSCREEN_PRESENTATION: the probe's window stayed open"

  # ---- A key: status 0, the credits on the terminal, nothing on redirected standard output.
  script -qefc "stty -g >'$work/before'; '$endscreen' >'$work/stdout' 2>'$work/stderr';
                echo \$? >'$work/status'; stty -g >'$work/after'" "$work/typescript" \
    <&"$no_keys" >/dev/null 2>&1 &
  script_pid=$!
  failures_before=$failures
  if id=$(endscreen_window); then
    sleep 0.5
    press "$id" Return
    wait_for_file "$work/status" 10
    status=$(cat "$work/status" 2>/dev/null)
    [[ $status == 0 ]] || fail "$ENDSCREEN_PRESENTATION: a key ended the run with status '$status', not 0$(output_of "$work/stderr")"
    [[ ! -s $work/stdout ]] || fail "$ENDSCREEN_PRESENTATION: standard output got: $(head -c 200 "$work/stdout")"
    grep -q 'internet sites:' "$work/typescript" || fail "$ENDSCREEN_PRESENTATION: no credits on the terminal"
    grep -q $'\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x95\x90\xe2\x95\x90\\[' "$work/typescript" ||
      fail "$ENDSCREEN_PRESENTATION: the banner's box lines are not on the terminal as UTF-8"
    # After the clear, the credits' nine lines, each ended by CR LF: the cursor in column 1 of
    # row 10.
    awk 'BEGIN { RS = "\033\\[2J" } END { printf "%s", $0 }' "$work/typescript" >"$work/credits"
    crlf=$(grep -c $'\r$' "$work/credits")
    # What follows the last line: nothing but script's own closing note.
    after=$(awk '/\r$/ { n = NR } { line[NR] = $0 } END {
      for (i = n + 1; i <= NR; i++) if (line[i] != "" && line[i] !~ /^Script done/) print line[i] }' \
      "$work/credits")
    [[ $crlf == 9 && -z $after ]] ||
      fail "$ENDSCREEN_PRESENTATION: the cursor is not left in column 1 of row 10 ($crlf lines, then '$after')"
    cmp -s "$work/before" "$work/after" || fail "$ENDSCREEN_PRESENTATION: the terminal's settings changed"
    no_window_left || fail "$ENDSCREEN_PRESENTATION: the window stayed open with the credits on the terminal"
    if [[ $failures == "$failures_before" ]]; then
      pass "$ENDSCREEN_PRESENTATION: key: status 0, credits on the terminal, standard output empty"
    else
      echo "  the program's output:$(output_of "$work/stderr" "$work/stdout")"
    fi
  else
    fail "$ENDSCREEN_PRESENTATION: no window opened$(output_of "$work/stderr" "$work/xvfb.log")"
    kill "$script_pid" 2>/dev/null  # the program may be running in script's terminal instead
  fi
  wait "$script_pid" 2>/dev/null

  # ---- A key typed in the terminal before the window opens: the run ends by itself.
  if result=$(python3 "$here/typed_ahead.py" "$endscreen" "$work"); then
    pass "$ENDSCREEN_PRESENTATION: ${result#ok: }"
  else
    fail "$ENDSCREEN_PRESENTATION: ${result#FAIL: }"
  fi
  no_window_left || fail "$ENDSCREEN_PRESENTATION: the window stayed open after the key typed ahead"

  # ---- SIGTERM, the close button, the window destroyed and the window manager's kill of the
  # connection (XKillClient): status 255, the terminal as it was. After the kill, one line that
  # names the display lost; otherwise nothing.
  run_and_end() {  # NAME HOW
    rm -f "$work/status" "$work/pid" "$work/before" "$work/after" "$work/output"
    script -qefc "stty -g >'$work/before'; '$endscreen' >'$work/output' 2>&1 & echo \$! >'$work/pid';
                  wait \$!; echo \$? >'$work/status'; stty -g >'$work/after'" /dev/null \
      <&"$no_keys" >/dev/null 2>&1 &
    local script_pid=$! id
    if ! id=$(endscreen_window); then
      fail "$ENDSCREEN_PRESENTATION: $1: no window opened$(output_of "$work/output" "$work/xvfb.log")"
      kill "$script_pid" 2>/dev/null
      wait "$script_pid" 2>/dev/null
      return
    fi
    sleep 0.5
    case $2 in
      sigterm) kill -TERM "$(cat "$work/pid")" ;;
      close) "$close_window" "$id" ;;
      destroy) xdotool windowclose "$id" ;;
      kill) xdotool windowkill "$id" ;;
      server) kill -TERM "$xvfb_pid" ;;
    esac
    wait_for_file "$work/status" 10
    local status expected_output=0
    status=$(cat "$work/status" 2>/dev/null)
    wait "$script_pid" 2>/dev/null
    [[ $2 == kill || $2 == server ]] && expected_output=1
    local lines
    lines=$(grep -c . "$work/output" 2>/dev/null)
    if [[ $status == 255 ]] && cmp -s "$work/before" "$work/after" && no_window_left &&
      [[ $lines == "$expected_output" ]] &&
      { [[ $expected_output == 0 ]] || grep -q "X display :$display_number.* lost" "$work/output"; }; then
      pass "$ENDSCREEN_PRESENTATION: $1: status 255, window gone, terminal settings unchanged$( ((lines)) && echo ", \"$(cat "$work/output")\"")"
    else
      fail "$ENDSCREEN_PRESENTATION: $1: status '$status', terminal settings $(cmp -s "$work/before" "$work/after" &&
        echo unchanged || echo changed), $lines lines of output, not $expected_output$(output_of "$work/output")"
    fi
  }
  run_and_end SIGTERM sigterm
  run_and_end "close button" close
  run_and_end "window destroyed from outside" destroy
  run_and_end "the window manager's kill" kill

  # ---- Ctrl+Pause in the display loop: Ctrl-Break, status 255.
  rm -f "$work/status"
  (setsid -w "$endscreen" >"$work/stdout" 2>&1; echo $? >"$work/status") &
  run_pid=$!
  if id=$(endscreen_window); then
    sleep 0.5
    pressed_at=$(date +%s%N)
    press "$id" ctrl+Pause
    # The "^C" drawn in the display loop stays in view for about a second: the run cannot end
    # sooner after the key than that, however busy the machine.
    wait_for_file "$work/status" 10
    ended_ms=$((($(date +%s%N) - pressed_at) / 1000000))
    status=$(cat "$work/status" 2>/dev/null)
    if [[ $status == 255 ]] && ((ended_ms >= 900)); then
      pass "$ENDSCREEN_PRESENTATION: Ctrl+Pause: status 255, the window kept ${ended_ms} ms"
    else
      fail "$ENDSCREEN_PRESENTATION: Ctrl+Pause gave status '$status' ${ended_ms} ms after the key$(output_of "$work/stdout")"
    fi
    no_window_left || fail "$ENDSCREEN_PRESENTATION: the window stayed after Ctrl+Pause"
  else
    fail "$ENDSCREEN_PRESENTATION: Ctrl+Pause: no window opened$(output_of "$work/stdout")"
  fi
  wait "$run_pid"

  # ---- No terminal: the window shows the credits until a key, then status 0. The key at the
  # credits wakes SDL's wait with a message to the window on SDL's second X connection; the
  # preloaded library holds it back until the window is destroyed, so that the server always
  # refuses it (BadWindow) and SDL reads the refusal as it closes: the status stays 0. A key that
  # comes while the host is drawing rather than waiting sends no message: the run is made again
  # (up to three times) until one was held back.
  no_terminal_run() {  # returns 0 with the message held back, 1 without, 2 on a failure
    rm -f "$work/status" "$work/held" "$work/pid"
    (HOLD_WAKEUP_NOTE=$work/held LD_PRELOAD=$hold_wakeup \
      ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 \
      setsid -w "$endscreen" >"$work/stdout" 2>&1 &
      echo $! >"$work/pid"
      wait $!
      echo $? >"$work/status") &
    local run_pid=$! id differing status result=2
    if id=$(endscreen_window); then
      sleep 0.5
      press "$id" Return
      if [[ -n $text_expected ]] && ! differing=$(shows_credits "$id"); then
        fail "$ENDSCREEN_PRESENTATION: with no terminal the window does not show the credits ($differing pixels differ)$(output_of "$work/stdout")"
      elif [[ -e $work/status ]] || [[ -z $(xdotool search --name '^endscreen$' 2>/dev/null) ]]; then
        fail "$ENDSCREEN_PRESENTATION: with no terminal the window did not stay with the credits$(output_of "$work/stdout")"
      else
        press "$id" space
        wait_for_file "$work/status" 10
        status=$(cat "$work/status" 2>/dev/null)
        if [[ $status == 0 ]]; then
          [[ -s $work/held ]] && result=0 || result=1
        else
          fail "$ENDSCREEN_PRESENTATION: no terminal: status '$status' after the key on the text screen$(output_of "$work/stdout")"
        fi
      fi
    else
      fail "$ENDSCREEN_PRESENTATION: no terminal: no window opened$(output_of "$work/stdout" "$work/xvfb.log")"
    fi
    # A run that failed may still be waiting for its key.
    ((result == 2)) && kill -TERM "$(cat "$work/pid")" 2>/dev/null
    wait "$run_pid"
    return "$result"
  }
  for attempt in 1 2 3; do
    no_terminal_run
    result=$?
    ((result == 1)) || break
  done
  if ((result == 0)); then
    pass "$ENDSCREEN_PRESENTATION: no terminal: the credits in the window until a key, status 0 with SDL's wake-up refused (run $attempt)"
  elif ((result == 1)); then
    fail "$ENDSCREEN_PRESENTATION: no terminal: status 0, but in three runs SDL's wake-up was never held back"
  fi
done

# ---- The X server ends under the window: status 255, one line naming the display, the
# terminal as it was. The server is started again for the next path and the checks after.
for path in software accelerated; do
  export ENDSCREEN_PRESENTATION=$path
  run_and_end "the X server killed" server
  start_xvfb 1280x1024x24 || finish
done
unset ENDSCREEN_PRESENTATION

# ---- No display and no terminal: one line on standard error, status 1.
env -u DISPLAY -u WAYLAND_DISPLAY setsid -w "$endscreen" >"$work/stdout" 2>"$work/stderr" </dev/null
status=$?
lines=$(wc -l <"$work/stderr")
if [[ $status == 1 && $lines == 1 && ! -s $work/stdout ]]; then
  pass "no display, no terminal: status 1, \"$(cat "$work/stderr")\""
else
  fail "no display, no terminal: status $status, $lines lines on standard error"
fi

# ---- A display that does not answer, and no terminal: the same, naming the display.
DISPLAY=:$((display_number + 1000)) setsid -w "$endscreen" >"$work/stdout" 2>"$work/stderr" </dev/null
status=$?
lines=$(wc -l <"$work/stderr")
if [[ $status == 1 && $lines == 1 ]] && grep -q "DISPLAY=:$((display_number + 1000))" "$work/stderr"; then
  pass "display not answering, no terminal: status 1, \"$(cat "$work/stderr")\""
else
  fail "display not answering, no terminal: status $status, $lines lines: $(head -c 300 "$work/stderr")"
fi

finish "all passed"
