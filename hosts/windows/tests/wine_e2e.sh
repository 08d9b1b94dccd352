#!/bin/bash
# endscreen.exe under Wine on a virtual X server (Xvfb), driven by xdotool and seen through
# screenshots (import):
#   wine_e2e.sh GROUP EXE PROBE HEADLESS CAPTURE CLOSE-WINDOW
# EXE is endscreen.exe, PROBE endscreen-probe.exe (the same program recording what it draws and
# holding its first picture still), HEADLESS the headless runner (the frames to expect), CAPTURE
# the capture tool (the text screen to expect), CLOSE-WINDOW the stand-in for a close button.
#   picture:  the first visible frame is frame 1, complete, in the stored colours, at 4:3; odd
#             window sizes stay 4:3 and sharp; Alt+Enter fills the screen and gives the window back;
#             keys typed give the PC keyboard table's words
#   endings:  a key, the credits in the window, a second key: status 0; the close button: 255;
#             Ctrl+Pause: 255; memory short: 203 and the report; frames at 70 Hz; minimised,
#             nothing drawn while the frames go on
#   console:  started from a terminal (a console under Wine): the credits reach it, status 0, the
#             window gone; Ctrl+C in it: 255
# Exits 77 (skipped) when a tool is missing, and fails instead when CI=true.
#
# What it costs: each run makes a Wine prefix of its own in its scratch folder (a shared one would
# let runs side by side meet in one wineserver and see each other's windows), and setting up a
# fresh prefix takes Wine 6 to 15 s before anything runs. The wineserver is then kept for the run,
# so that each later start of the .exe takes about a second. The groups are separate tests, each
# paying for its prefix once, so that ctest runs them side by side.
set -uo pipefail

group=$1 exe=$2 probe=$3 headless=$4 capture=${5:-} close_window=${6:-}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source-path=SCRIPTDIR source=../../../tools/testlib.sh
. "$here/../../../tools/testlib.sh"

require_tools Xvfb xdotool import convert identify python3 script setsid wine wineserver wineboot
[[ -f $exe && -f $probe ]] || skip_or_fail "$exe is not built (g++-mingw-w64-x86-64 is missing)"

make_work
cd "$work" || exit 1
# A wide screen, so that the fullscreen picture has borders.
start_xvfb 1680x1050x24 || finish

# ---- Wine, in a prefix of this run's own.
export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
wineserver -p
on_exit 'wineserver -k'
if ! timeout 300 wineboot -i >"$work/wineboot.log" 2>&1; then
  fail "Wine did not set up its prefix: $(tail -c 500 "$work/wineboot.log")"
  finish
fi

check="python3 $here/window_picture.py"
run_pid=
on_exit '[[ -n $run_pid ]] && kill "$run_pid"'

# Polls COMMAND every tenth of a second until it succeeds, for up to TENTHS.
wait_for() {  # TENTHS COMMAND...
  local tenths=$1 _
  shift
  for _ in $(seq "$tenths"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
no_window_left() { [[ -z $(xdotool search --name '^endscreen$' 2>/dev/null) ]]; }
# The window's client area into $work/shot.rgb; its size in shot_width and shot_height.
shoot() {  # ID
  import -window "$1" "$work/shot.png" 2>/dev/null || return 1
  read -r shot_width shot_height < <(identify -format '%w %h\n' "$work/shot.png" 2>/dev/null)
  convert "$work/shot.png" -depth 8 "rgb:$work/shot.rgb" 2>/dev/null
}
press() {  # ID KEYS
  xdotool windowfocus --sync "$1" 2>/dev/null
  xdotool key --clearmodifiers "$2"
}
# Starts WHAT (the .exe and its arguments) under Wine with no console, its status into
# $work/status once it ends; the window's id in $id.
start() {  # WHAT...
  rm -f "$work/status" "$work/stdout" "$work/stderr"
  (setsid wine "$@" </dev/null >"$work/stdout" 2>"$work/stderr"; echo $? >"$work/status") &
  run_pid=$!
  id=$(find_window endscreen 60)
}
status_is() { [[ -s $work/status && $(cat "$work/status") == "$1" ]]; }
ended_with() {  # STATUS WHAT
  if wait_for 300 test -s "$work/status" && status_is "$1"; then
    pass "$2: status $1"
  else
    fail "$2: status '$(cat "$work/status" 2>/dev/null)', not $1: $(head -c 500 "$work/stderr")"
  fi
  wait "$run_pid" 2>/dev/null
  run_pid=
  wait_for 50 no_window_left || fail "$2: the window stayed open"
}

# A break after the first frame: its status is the break's.
"$headless" --break 1 --frames-out "$work/expected" >/dev/null
[[ $? == 255 && -s $work/expected/0000000000.bin ]] || fail "the headless runner gave no frames"
palette=$work/expected/palette.bin first_frame=$work/expected/0000000000.bin

case $group in
  picture)
    # ---- The first picture with a drawn frame in it, held still by the probe.
    start "$probe" --presents "Z:$work/presents" --keys "Z:$work/keys" --hold-first 240 ||
      { fail "the probe opened no window: $(head -c 500 "$work/stderr")"; finish; }
    wait_for 600 grep -q '^holding' "$work/presents" || fail "the probe never showed a frame"
    # Frames written, what was shown: before the first frame only the mode set's cleared frame
    # (index 0, black in the default colours) or black, then frame 1: the probe's record says so,
    # and the screenshot shows it.
    read -r frames kind _ < <(awk '$2 == 1 && $1 != 0 {print; exit}' "$work/presents")
    [[ $frames == 1 && $kind == 1 ]] ||
      fail "the first picture with a frame held $frames frames (kind $kind), not frame 1"
    first_matches() { shoot "$id" && read -r differing _ < <($check frame "$palette" \
      "$first_frame" "$work/shot.rgb" "$shot_width" "$shot_height") && [[ $differing == 0 ]]; }
    if wait_for 100 first_matches; then
      pass "the first visible picture is frame 1, complete, in the stored colours (${shot_width}x$shot_height)"
    else
      fail "the first visible picture differs from frame 1 in $differing of 64000 pixels"
    fi

    # ---- Odd sizes: the picture fills the window one way, is centred, 4:3 and sharp.
    sharp_at() {  # W H
      shoot "$id" && [[ $shot_width == "$1" && $shot_height == "$2" ]] || return 1
      read -r foreign _ < <($check sharp "$palette" "$work/shot.rgb" "$shot_width" "$shot_height")
      read -r differing px py pw ph < <($check frame "$palette" "$first_frame" "$work/shot.rgb" \
        "$shot_width" "$shot_height")
      [[ $foreign == 0 && $differing == 0 ]]
    }
    xdotool windowmove --sync "$id" 0 0 2>/dev/null
    for size in 641x479 1001x750 777x1003 1283x721; do
      w=${size%x*} h=${size#*x}
      xdotool windowsize --sync "$id" "$w" "$h" 2>/dev/null
      if wait_for 100 sharp_at "$w" "$h"; then
        pass "$size: the picture ${pw}x$ph at $px,$py, every pixel a palette colour, frame 1 whole"
      else
        fail "$size: window ${shot_width}x$shot_height, $foreign pixels not palette colours, $differing differ from frame 1"
      fi
    done

    # ---- Alt+Enter: the whole screen, and back.
    xdotool windowsize --sync "$id" 960 720 2>/dev/null
    wait_for 100 sharp_at 960 720 || fail "the window did not take 960x720"
    press "$id" alt+Return
    if wait_for 100 sharp_at 1680 1050; then
      pass "Alt+Enter: the window fills the 1680x1050 screen, the picture ${pw}x$ph at $px,$py, sharp"
    else
      fail "Alt+Enter: the window is ${shot_width}x$shot_height, not the screen's 1680x1050"
    fi
    press "$id" alt+Return
    if wait_for 100 sharp_at 960 720; then
      pass "Alt+Enter again: the window is back at 960x720"
    else
      fail "Alt+Enter again: the window is ${shot_width}x$shot_height, not 960x720"
    fi

    # ---- Keys as Wine's key messages bring them (make code, E0 bit, the character typed): the
    # words of the PC keyboard table. The two Alt+Enter above made none.
    keys=(a:1E61 shift+a:1E41 ctrl+a:1E01 alt+a:1E00 shift+1:0221 bracketright:1B5D Up:4800
      ctrl+Up:8D00 Home:4700 Delete:5300 KP_Enter:1C0D KP_Divide:352F F1:3B00 shift+Tab:0F00
      alt+F12:8C00)
    expected=
    for key in "${keys[@]}"; do
      press "$id" "${key%%:*}"
      expected+="${key#*:} "
    done
    all_typed() { (($(wc -l <"$work/keys") >= ${#keys[@]})); }
    wait_for 100 all_typed
    typed=$(tr '\n' ' ' <"$work/keys")
    if [[ $typed == "$expected" ]]; then
      pass "${#keys[@]} keys typed through Wine gave the table's words"
    else
      fail "keys typed through Wine gave '$typed', not '$expected'"
    fi
    ;;

  endings)
    # ---- A key: the credits in the window, as the shared raster draws them; a second key: 0.
    if [[ -x $capture ]]; then
      "$capture" --frames 1 --text-png "$work/text.png" --quiet >/dev/null 2>&1 ||
        fail "the capture tool failed"
      convert "$work/text.png" -depth 8 "rgb:$work/text.rgb"
    else
      skip_part "the capture tool is not built: the credits in the window are not compared"
    fi
    start "$exe" || { fail "no window opened: $(head -c 500 "$work/stderr")"; finish; }
    press "$id" Return
    # The cursor's two scan lines may be in either phase: 9x2 pixels may differ.
    credits_shown() { shoot "$id" && read -r differing _ < <($check text "$work/text.rgb" \
      "$work/shot.rgb" "$shot_width" "$shot_height") && ((differing <= 18)); }
    if [[ ! -s $work/text.rgb ]]; then
      sleep 1  # nothing to compare with: the second key comes after the credits as a user's would
    elif wait_for 100 credits_shown; then
      pass "a key: the credits in the window are the raster's text screen"
    else
      fail "a key: the window differs from the credits' text screen in $differing pixels"
    fi
    status_is 0 && fail "the run ended before the second key"
    press "$id" space
    ended_with 0 "a key, the credits, a second key"
    [[ ! -s $work/stdout ]] || fail "standard output got: $(head -c 200 "$work/stdout")"

    # ---- The close button: the operating system's interrupt.
    if [[ -x $close_window ]]; then
      start "$exe" || fail "no window opened for the close button"
      "$close_window" "$id"
      ended_with 255 "the close button"
    else
      skip_part "x11-close-window is not built: the close button is not tried"
    fi

    # ---- Ctrl+Pause: Ctrl-Break.
    start "$exe" || fail "no window opened for Ctrl+Pause"
    press "$id" ctrl+Pause
    ended_with 255 "Ctrl+Pause"

    # ---- Memory short: room for the picture's copy alone. The report goes to standard output,
    # the status is 203; with no standard output and no console, the report is a message box.
    rm -f "$work/status"
    (setsid wine "$probe" --heap 64000 </dev/null >"$work/stdout" 2>"$work/stderr"
      echo $? >"$work/status") &
    run_pid=$!
    ended_with 203 "memory for the picture's copy alone"
    [[ $(cat "$work/stdout") == $'Runtime error 203 at 0000:0052.\r' ]] ||
      fail "memory short: standard output got '$(head -c 200 "$work/stdout" | cat -v)'"
    rm -f "$work/status"
    (setsid wine "$probe" --heap 0 </dev/null >&- 2>"$work/stderr"; echo $? >"$work/status") &
    run_pid=$!
    if id=$(find_window endscreen 60); then
      press "$id" Return
      ended_with 203 "no memory at all, the report in a message box"
    else
      fail "no memory at all, no standard output: no message box"
    fi

    # ---- 70 Hz: each frame shown at its tick, never sooner; minimised (under a window manager),
    # the frames go on and nothing is drawn; restored, the picture comes back at once.
    require_wm=$(first_missing openbox xmessage xprop) &&
      skip_part "$require_wm is not installed: no minimising"
    start "$probe" --presents "Z:$work/paced" || fail "the probe opened no window"
    # Frames written and when, over the last second and a half of pictures of the display.
    span() { awk '$2 == 1 && $1 > 1 {if (!t0) {f0 = $1; t0 = $9} f = $1; t = $9}
      END {if (t > t0) printf "%d %d\n", f - f0, (t - t0) / 1000000; else print 0, 0}' "$work/paced"; }
    long_enough() { read -r frames ms < <(span) && ((ms >= 1500)); }
    wait_for 300 long_enough
    if ((ms > 0 && frames * 1000 <= ms * 71 && frames * 1000 >= ms * 20)); then
      pass "70 Hz: $frames frames shown in $ms ms"
    else
      fail "$frames frames shown in $ms ms, not at 70 Hz"
    fi
    # openbox takes in the windows already open as it starts, before any mapped later: once it
    # has framed a throwaway window, the probe's is managed and can be minimised.
    if [[ -z $require_wm ]] && start_openbox; then
      minimised() {
        xdotool windowminimize --sync "$id" 2>/dev/null
        # Nothing drawn for a second.
        local lines
        lines=$(wc -l <"$work/paced")
        sleep 1
        [[ $(wc -l <"$work/paced") == "$lines" ]]
      }
      if wait_for 50 minimised; then
        read -r before < <(tail -1 "$work/paced" | cut -d' ' -f1)
        lines=$(wc -l <"$work/paced")
        sleep 1
        xdotool windowactivate --sync "$id" 2>/dev/null
        restored() { [[ $(wc -l <"$work/paced") -gt $lines ]]; }
        if wait_for 100 restored; then
          read -r after < <(sed -n "$((lines + 1))p" "$work/paced" | cut -d' ' -f1)
          # At least a second of frames (at a fifth of 70 Hz, as above) while nothing was drawn.
          if ((after - before >= 14)); then
            pass "minimised: nothing drawn, $((after - before)) frames went on; restored, drawn again"
          else
            fail "minimised: only $((after - before)) frames went on while nothing was drawn"
          fi
        else
          fail "restored: nothing was drawn again"
        fi
      else
        fail "minimised: the window went on being drawn"
      fi
    fi
    press "$id" ctrl+Pause
    ended_with 255 "Ctrl+Pause in the probe"
    ;;

  console)
    # ---- Started from a terminal: Wine gives the program the terminal as its console.
    mkfifo "$work/keys"
    exec {keys}<>"$work/keys"
    from_terminal() {
      rm -f "$work/status" "$work/typescript"
      # Standard error stays on the terminal: with neither output on it, Wine gives the program a
      # console that reaches no terminal.
      script -qefc "wine '$exe' >'$work/stdout'; echo \$? >'$work/status'" \
        "$work/typescript" <&"$keys" >/dev/null 2>&1 &
      run_pid=$!
      id=$(find_window endscreen 60)
    }
    from_terminal || { fail "no window opened from the terminal"; finish; }
    press "$id" Return
    ended_with 0 "a key, started from a terminal"
    if grep -q 'internet sites:' "$work/typescript" &&
      grep -q $'\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x95\x90\xe2\x95\x90\\[' "$work/typescript"; then
      pass "the credits reached the terminal, the banner's lines as box drawing"
    else
      fail "the credits are not on the terminal: $(tail -c 600 "$work/typescript" | cat -v)"
    fi
    [[ ! -s $work/stdout ]] || fail "standard output got: $(head -c 200 "$work/stdout")"

    # ---- Ctrl+C typed in the terminal: the operating system's interrupt.
    from_terminal || fail "no window opened from the terminal for Ctrl+C"
    printf '\003' >&"$keys"
    ended_with 255 "Ctrl+C in the terminal"
    ;;

  *)
    fail "no group $group"
    ;;
esac

finish "all passed"
