#!/bin/bash
# One whole run of the terminal host in a real xterm under Xvfb, driven with xdotool:
#
#   xterm_e2e.sh CASE ENDSCREEN
#
# CASE: escape-ends (a lone Esc ends the wobble while xterm answers the status reports: status 0,
# the credits on the screen) or interrupt (Ctrl-C: status 255, the shell's screen). Either way the
# terminal's settings come back, nothing is left for the shell to read (no answer, no key), and
# bracketed paste and alternate scroll are as they were found (xterm is started with alternate
# scroll on, which the host turns off while the picture runs). Skipped (77) without xterm, Xvfb,
# xdotool or ImageMagick; on CI that fails.
set -u
case_name=$1
program=$2
# shellcheck source-path=SCRIPTDIR source=../../../tools/testlib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../../tools/testlib.sh"
require_tools xterm Xvfb xdotool import identify
make_work
start_xvfb 1024x768x24 || finish

# The shell side of the run, inside xterm: the settings before, the program, its status, the
# settings after, then what the shell would find: bytes left in the input queue, the two modes,
# and the screen as xterm prints it (media copy, to printerCommand).
cat > "$work/inner.sh" << EOF
tty > "$work/tty"
stty -g > "$work/before"
env -u DISPLAY -u WAYLAND_DISPLAY TERM=xterm-256color COLORTERM= \
  sh -c 'echo \$\$ > "$work/pid"; exec "$program"' > "$work/stdout" 2> "$work/stderr"
echo \$? > "$work/status"
stty -g > "$work/after"
stty -icanon -echo min 0 time 5
dd bs=1 count=4096 of="$work/leftover" 2> /dev/null
printf '\033[?2004\$p\033[?1007\$p\033[5n'
dd bs=1 count=64 of="$work/modes" 2> /dev/null
stty "\$(cat "$work/before")"
printf '\033[i'
touch "$work/done"
exec sleep 60
EOF

title="endscreen-xterm-$$"
xterm -geometry 100x40 -title "$title" \
  -xrm 'XTerm*alternateScroll: true' -xrm 'XTerm*allowSendEvents: true' \
  -xrm "XTerm*printerCommand: cat > $work/screen" -xrm 'XTerm*printAttributes: 0' \
  -e bash "$work/inner.sh" > "$work/xterm.log" 2>&1 &
# shellcheck disable=SC2034  # read by the command run at the end
xterm_pid=$!
on_exit 'kill "$xterm_pid"'

# A failure shows what there is to see.
report() {
  fail "$1"
  echo "--- the program's standard error and output:"
  cat "$work/stderr" "$work/stdout" 2> /dev/null
  echo "--- its status: $(cat "$work/status" 2> /dev/null)"
  echo "--- the screen xterm printed:"
  sed '/^$/d' "$work/screen" 2> /dev/null
  echo "--- left for the shell: $(cat -v "$work/leftover" 2> /dev/null)"
  finish
}

window=$(find_window "$title" 20) || report "no xterm window"
wait_until 20 test -s "$work/pid" || report "the program did not start"
# The picture is up: the window shows many colours (the shell's screen has two).
colours() { import -window "$window" png:- 2> /dev/null | identify -format '%k' - 2> /dev/null; }
wait_until 20 eval '[ "$(colours)" -ge 32 ] 2> /dev/null' || report "no picture in the window"

xdotool windowfocus --sync "$window" 2> /dev/null || true
case "$case_name" in
  escape-ends)
    xdotool key --window "$window" Escape
    want_status=0
    ;;
  interrupt)
    xdotool key --window "$window" ctrl+c
    want_status=255
    ;;
  *)
    report "unknown case"
    ;;
esac

wait_until 20 test -e "$work/done" || report "the run did not end"
wait_until 10 test -s "$work/screen" || report "xterm printed no screen"
status=$(cat "$work/status")
[[ $status == "$want_status" ]] || report "status $status, expected $want_status"
cmp -s "$work/before" "$work/after" || report "the terminal's settings changed"
[[ ! -s $work/leftover ]] || report "left for the shell: $(cat -v "$work/leftover")"
grep -q $'\e\\[?2004;2\\$y' "$work/modes" || report "bracketed paste not put back: $(cat -v "$work/modes")"
grep -q $'\e\\[?1007;1\\$y' "$work/modes" || report "alternate scroll not put back: $(cat -v "$work/modes")"
if [[ $want_status == 0 ]]; then
  grep -q 'Check the QUILBOR TEAM internet sites:' "$work/screen" || report "no credits on the screen"
  ! grep -q $'\xE2\x96\x80' "$work/screen" || report "the picture is left on the screen"
fi
pass "$case_name in xterm: status $status, nothing left for the shell, the modes put back"
finish
