#!/bin/bash
# The terminal host under GNU screen, which passes COLORTERM=truecolor on from the terminal it runs
# in but cannot draw 24-bit colour: the picture must come in the colours screen's TERM has, and a
# key end the run with the credits. screen runs in a detached tmux pane and logs what the program
# writes. Skipped (77) without screen or tmux; on CI that fails.
#
#   screen_e2e.sh ENDSCREEN
set -u
program=$1
# shellcheck source-path=SCRIPTDIR source=../../../tools/testlib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../../tools/testlib.sh"
require_tools screen tmux
make_work
socket="endscreen-screen-$$"
tmux_() { tmux -L "$socket" -f /dev/null "$@"; }
on_exit 'tmux_ kill-server'

report() {
  fail "$1"
  echo "--- the pane:"
  tmux_ capture-pane -p 2> /dev/null | grep -v '^$' | tail -n 12
  echo "--- the program's status: $(cat "$work/status" 2> /dev/null)"
  echo "--- the last bytes it wrote:"
  tail -c 300 "$work/log" 2> /dev/null | cat -v
  echo
  finish
}

printf 'logfile flush 0\n' > "$work/screenrc"
cat > "$work/pane.sh" << PANE
env -u DISPLAY -u WAYLAND_DISPLAY -u STY TERM=xterm-256color COLORTERM=truecolor \
  screen -c "$work/screenrc" -L -Logfile "$work/log" -S "endscreen-$$" \
  sh -c '"$program"; echo \$? > "$work/status"'
exec sleep 60
PANE
tmux_ new-session -d -x 100 -y 40 "bash $work/pane.sh" || report "tmux did not start"
wait_until 20 eval '[ "$(grep -a -o $'"'"'\e\[?2026h'"'"' "$work/log" 2> /dev/null | wc -l)" -ge 5 ]' ||
  report "no picture came"
tmux_ send-keys -t 0 x
wait_until 20 test -s "$work/status" || report "the run did not end"
[[ $(cat "$work/status") == 0 ]] || report "status $(cat "$work/status"), expected 0"
grep -a -q 'Check the QUILBOR TEAM internet sites:' "$work/log" || report "no credits"
codes=$(grep -a -o -E $'\e\\[[0-9;]*m' "$work/log" | grep -a -v -x -F $'\e[38;2;1;2;3m')
! grep -a -q -E '[34]8;2;' <<< "$codes" || report "24-bit colour codes sent to GNU screen"
grep -a -q -E '[34]8;5;' <<< "$codes" || report "no 256-colour codes (screen's TERM has 256)"
pass "under GNU screen with COLORTERM=truecolor: 256 colours, status 0, the credits"
finish
