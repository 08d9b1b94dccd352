#!/bin/bash
# The Debian package on a machine of its own: installs it with apt, runs the commands from PATH
# (the credits of endscreen-headless; endscreen as the menu entry starts it, in a window on a
# virtual X server, ended with keys), then removes it again.
#   apt_install_test.sh PACKAGE.deb
# It changes the machine, so it runs only where that is wanted: on CI (CI=true, a throwaway
# machine) or with ENDSCREEN_APT_TEST=1.
set -uo pipefail

deb=$(realpath "$1")
if [[ ${CI:-} != true && ${ENDSCREEN_APT_TEST:-} != 1 ]]; then
  echo "SKIP: installs a package system-wide; set ENDSCREEN_APT_TEST=1 to run it here"
  exit 77
fi
# shellcheck source-path=SCRIPTDIR source=../../tools/testlib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/testlib.sh"
# Wanted here, so nothing is skipped: a missing tool is a failure.
if tool=$(first_missing apt-get dpkg-query Xvfb xdotool setsid); then
  echo "FAIL: $tool is not installed"
  exit 1
fi
sudo=()
[[ $(id -u) == 0 ]] || sudo=(sudo)

make_work

DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; echo "FAIL: apt-get install $deb"; exit 1; }
dpkg-query -W -f='${Status}' endscreen | grep -q 'install ok installed' ||
  fail "the package is not installed"

# From PATH, as a user would.
[[ $(command -v endscreen-headless) == /usr/bin/endscreen-headless ]] ||
  fail "endscreen-headless on PATH is $(command -v endscreen-headless)"
endscreen-headless --key 1:1C0D --text-out "$work/text.txt"
status=$?
[[ $status == 0 ]] || fail "endscreen-headless --key 1:1C0D gives status $status"
grep -q "Check the QUILBOR TEAM internet sites:" "$work/text.txt" ||
  fail "endscreen-headless shows no credits: $(head -5 "$work/text.txt")"
man -w endscreen >/dev/null 2>&1 || fail "man endscreen finds no page"

# The menu entry's command, with no terminal, in a window on a virtual X server: the first key
# ends the wobble, the credits stay in the window, the second key ends the run with status 0.
desktop=$(grep -l '^Exec=endscreen$' /usr/share/applications/*.desktop | head -1)
[[ -n $desktop ]] || fail "no menu entry runs endscreen"
read -ra exec_line < <(sed -n 's/^Exec=//p' "$desktop")
# A server that does not start is counted; the run goes on, so the package is removed again.
start_xvfb 1280x1024x24
setsid "${exec_line[@]}" </dev/null >"$work/out" 2>"$work/err" &
endscreen_pid=$!
on_exit '[[ -n $endscreen_pid ]] && kill "$endscreen_pid"'
if ! window=$(find_window endscreen); then
  fail "endscreen opened no window: $(cat "$work/err")"
else
  sleep 0.5
  xdotool windowfocus --sync "$window" 2>/dev/null
  xdotool key --clearmodifiers Return
  sleep 1.5
  kill -0 "$endscreen_pid" 2>/dev/null || fail "the window closed before showing the credits"
  xdotool windowfocus --sync "$window" 2>/dev/null
  xdotool key --clearmodifiers Return
  for _ in $(seq 100); do kill -0 "$endscreen_pid" 2>/dev/null || break; sleep 0.1; done
fi
if kill -0 "$endscreen_pid" 2>/dev/null; then
  fail "endscreen is still running after two keys"
  kill -KILL "$endscreen_pid"
fi
wait "$endscreen_pid"
status=$?
endscreen_pid=
[[ $status == 0 ]] || fail "endscreen from the menu entry gives status $status: $(cat "$work/err")"

DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get remove -y -qq endscreen >"$work/apt.log" 2>&1 ||
  fail "apt-get remove endscreen: $(cat "$work/apt.log")"
[[ ! -e /usr/bin/endscreen && ! -e /usr/share/man/man6/endscreen.6.gz ]] ||
  fail "files are left after apt-get remove"

finish "ok: the package installs, runs and goes"
