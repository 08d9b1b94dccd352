#!/bin/bash
# The window host end to end, on a virtual X server (Xvfb) driven by xdotool:
#   window_e2e.sh ENDSCREEN PROBE HEADLESS CLOSE-WINDOW
# ENDSCREEN is the program, PROBE the same host recording what it presents, HEADLESS the
# headless runner (for the frames to expect), CLOSE-WINDOW the stand-in for a close button (may be
# empty). Every run is made twice, once for each way of presenting (ENDSCREEN_PRESENTATION).
# Exits 77 (skipped) when Xvfb, xdotool, script, ImageMagick or Python is missing, and fails
# instead when CI=true.
set -uo pipefail

endscreen=$1 probe=$2 headless=$3 close_window=${4:-}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source-path=SCRIPTDIR source=../../../tools/testlib.sh
. "$here/../../../tools/testlib.sh"

require_tools Xvfb xdotool script setsid convert compare python3
[[ -n $close_window ]] || skip_or_fail "x11-close-window is not built (libx11-dev)"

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
wait_for_file() {  # FILE [tenths of a second]
  for _ in $(seq "${2:-100}"); do [[ -s $1 ]] && return 0; sleep 0.1; done
  return 1
}

for path in software accelerated; do
export ENDSCREEN_PRESENTATION=$path
rm -f "$work"/first.ppm* "$work"/status "$work"/typescript "$work"/stdout "$work"/stderr
  # ---- The first visible frame is the first one drawn, complete, in the stored colours, at 4:3.
  "$headless" --break 1 --force --frames-out "$work/expected" >/dev/null
  convert -size 256x1 -depth 8 "rgb:$work/expected/palette.bin" -evaluate multiply 4.047619 \
    "$work/clut.png"
  convert -size 320x200 -depth 8 "gray:$work/expected/0000000000.bin" "$work/clut.png" \
    -interpolate Integer -clut "$work/first-expected.png"
  "$probe" --first-visible "$work/first.ppm" >/dev/null 2>&1 &
  probe_pid=$!
  if wait_for_file "$work/first.ppm.txt"; then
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
    fail "$ENDSCREEN_PRESENTATION: the probe showed no picture"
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
    wait_for_file "$work/status" 100
    status=$(cat "$work/status" 2>/dev/null)
    [[ $status == 0 ]] || fail "$ENDSCREEN_PRESENTATION: a key ended the run with status '$status', not 0"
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
    [[ $failures == "$failures_before" ]] && pass "$ENDSCREEN_PRESENTATION: key: status 0, credits on the terminal, standard output empty"
  else
    fail "$ENDSCREEN_PRESENTATION: no window opened"
  fi
  wait "$script_pid" 2>/dev/null

  # ---- A key typed in the terminal before the window opens: the run ends by itself.
  if result=$(python3 "$here/typed_ahead.py" "$endscreen" "$work"); then
    pass "$ENDSCREEN_PRESENTATION: ${result#ok: }"
  else
    fail "$ENDSCREEN_PRESENTATION: ${result#FAIL: }"
  fi
  no_window_left || fail "$ENDSCREEN_PRESENTATION: the window stayed open after the key typed ahead"

  # ---- SIGTERM and the close button: status 255, the terminal as it was.
  run_and_end() {  # NAME HOW
    rm -f "$work/status" "$work/pid" "$work/before" "$work/after"
    script -qefc "stty -g >'$work/before'; '$endscreen' >/dev/null 2>&1 & echo \$! >'$work/pid';
                  wait \$!; echo \$? >'$work/status'; stty -g >'$work/after'" /dev/null \
      <&"$no_keys" >/dev/null 2>&1 &
    local script_pid=$! id
    if ! id=$(endscreen_window); then
      fail "$ENDSCREEN_PRESENTATION: $1: no window opened"
      return
    fi
    sleep 0.5
    case $2 in
      sigterm) kill -TERM "$(cat "$work/pid")" ;;
      close) "$close_window" "$id" ;;
      destroy) xdotool windowclose "$id" ;;
    esac
    wait_for_file "$work/status" 100
    local status
    status=$(cat "$work/status" 2>/dev/null)
    wait "$script_pid" 2>/dev/null
    if [[ $status == 255 ]] && cmp -s "$work/before" "$work/after" && no_window_left; then
      pass "$ENDSCREEN_PRESENTATION: $1: status 255, window gone, terminal settings unchanged"
    else
      fail "$ENDSCREEN_PRESENTATION: $1: status '$status', terminal settings $(cmp -s "$work/before" "$work/after" &&
        echo unchanged || echo changed)"
    fi
  }
  run_and_end SIGTERM sigterm
  run_and_end "close button" close
  run_and_end "window destroyed from outside" destroy

  # ---- Ctrl+Pause in the display loop: Ctrl-Break, status 255.
  rm -f "$work/status"
  (setsid -w "$endscreen" >"$work/stdout" 2>&1; echo $? >"$work/status") &
  run_pid=$!
  if id=$(endscreen_window); then
    sleep 0.5
    press "$id" ctrl+Pause
    # The "^C" drawn in the display loop stays in view for about a second.
    sleep 0.5
    [[ -n $(xdotool search --name '^endscreen$' 2>/dev/null) && ! -e $work/status ]] ||
      fail "$ENDSCREEN_PRESENTATION: the window was gone half a second after Ctrl+Pause"
    wait_for_file "$work/status" 100
    status=$(cat "$work/status" 2>/dev/null)
    [[ $status == 255 ]] && pass "$ENDSCREEN_PRESENTATION: Ctrl+Pause: status 255" || fail "$ENDSCREEN_PRESENTATION: Ctrl+Pause gave status '$status'"
    no_window_left || fail "$ENDSCREEN_PRESENTATION: the window stayed after Ctrl+Pause"
  else
    fail "$ENDSCREEN_PRESENTATION: Ctrl+Pause: no window opened"
  fi
  wait "$run_pid"

  # ---- No terminal: the window shows the credits until a key, then status 0.
  rm -f "$work/status"
  (setsid -w "$endscreen" >"$work/stdout" 2>&1; echo $? >"$work/status") &
  run_pid=$!
  if id=$(endscreen_window); then
    sleep 0.5
    press "$id" Return
    sleep 1.5
    if [[ -e $work/status ]] || [[ -z $(xdotool search --name '^endscreen$' 2>/dev/null) ]]; then
      fail "$ENDSCREEN_PRESENTATION: with no terminal the window did not stay with the credits"
    else
      import -window "$id" "$work/text.png" 2>/dev/null
      press "$id" space
      wait_for_file "$work/status" 100
      status=$(cat "$work/status" 2>/dev/null)
      [[ $status == 0 ]] && pass "$ENDSCREEN_PRESENTATION: no terminal: credits in the window until a key, status 0" ||
        fail "$ENDSCREEN_PRESENTATION: no terminal: status '$status' after the key on the text screen"
    fi
  else
    fail "$ENDSCREEN_PRESENTATION: no terminal: no window opened"
  fi
  wait "$run_pid"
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
