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
for tool in apt-get dpkg-query Xvfb xdotool setsid; do
  command -v "$tool" >/dev/null && continue
  echo "FAIL: $tool is not installed"
  exit 1
done
sudo=()
[[ $(id -u) == 0 ]] || sudo=(sudo)

work=$(mktemp -d)
xvfb_pid=
endscreen_pid=
cleanup() {
  [[ -n $endscreen_pid ]] && kill "$endscreen_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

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
desktop=$(ls /usr/share/applications/*.desktop | xargs grep -l '^Exec=endscreen$' | head -1)
[[ -n $desktop ]] || fail "no menu entry runs endscreen"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
for n in $(seq 140 199); do [[ -e /tmp/.X$n-lock ]] || break; done
Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [[ -e /tmp/.X11-unix/X$n ]] && break; sleep 0.1; done
export DISPLAY=:$n
unset WAYLAND_DISPLAY
setsid $exec_line </dev/null >"$work/out" 2>"$work/err" &
endscreen_pid=$!
window=
for _ in $(seq 100); do
  window=$(xdotool search --name '^endscreen$' 2>/dev/null | head -1)
  [[ -n $window ]] && break
  sleep 0.1
done
if [[ -z $window ]]; then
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

((failures == 0)) && echo "ok: the package installs, runs and goes"
exit $((failures > 0))
