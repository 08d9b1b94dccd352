#!/bin/bash
# The Debian packages on a machine of its own, each installed with apt and removed again:
# endscreen (run as the menu entry starts it, in a window on a virtual X server, ended with keys),
# then endscreen-tools beside it (endscreen-headless shows the credits, endscreen-capture writes a
# GIF, both from PATH); endscreen-tools is removed first, and endscreen still runs without it.
#   apt_install_test.sh ENDSCREEN.deb ENDSCREEN-TOOLS.deb
# It changes the machine, so it runs only where that is wanted: on CI (CI=true, a throwaway
# machine) or with ENDSCREEN_APT_TEST=1.
set -uo pipefail

deb=$(realpath "$1") tools_deb=$(realpath "$2")
if [[ ${CI:-} != true && ${ENDSCREEN_APT_TEST:-} != 1 ]]; then
  echo "SKIP: installs a package system-wide; set ENDSCREEN_APT_TEST=1 to run it here"
  exit 77
fi
# shellcheck source-path=SCRIPTDIR source=../../tools/testlib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/testlib.sh"
# Wanted here, so nothing is skipped: a missing tool is a failure.
if tool=$(first_missing apt-get dpkg-query Xvfb xdotool setsid import convert); then
  echo "FAIL: $tool is not installed"
  exit 1
fi
sudo=()
[[ $(id -u) == 0 ]] || sudo=(sudo)

make_work
# Another installation on the machine may hold dpkg's lock for a while.
apt_get() {  # ARGUMENTS...
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 -y -qq "$@" \
    >"$work/apt.log" 2>&1
}
installed() {  # PACKAGE
  [[ $(dpkg-query -W -f='${Status}' "$1" 2>/dev/null) == 'install ok installed' ]]
}

tools_before=
installed endscreen-tools && tools_before=1
apt_get install "$deb" || { cat "$work/apt.log"; echo "FAIL: apt-get install $deb"; exit 1; }
installed endscreen || fail "endscreen is not installed"
[[ -z $tools_before ]] && installed endscreen-tools && fail "endscreen-tools came with endscreen"
man -w endscreen >/dev/null 2>&1 || fail "man endscreen finds no page"
version=$(dpkg-query -W -f='${Version}' endscreen)
[[ $(endscreen --version 2>&1) == "endscreen $version" ]] ||
  fail "endscreen --version says '$(endscreen --version 2>&1)', not 'endscreen $version'"

# The menu entry's command, with no terminal, in a window on a virtual X server: the first key
# ends the wobble, the credits stay in the window, the second key ends the run with status 0.
desktop=$(grep -l '^Exec=endscreen$' /usr/share/applications/*.desktop 2>/dev/null | head -1)
[[ -n $desktop ]] || fail "no menu entry runs endscreen"
read -ra exec_line < <(sed -n 's/^Exec=//p' "$desktop")
# A server that does not start is counted; the run goes on, so the packages are removed again.
start_xvfb 1280x1024x24
setsid "${exec_line[@]}" </dev/null >"$work/out" 2>"$work/err" &
endscreen_pid=$!
# shellcheck disable=SC2016  # evaluated when the script ends
on_exit '[[ -n $endscreen_pid ]] && kill "$endscreen_pid"'
# What the window shows, told by its number of colours: the wobbling picture has many, the text
# screen of the credits 16 at most (and more than the one of a blank window). Waits up to 20 s.
window_shows() {  # WINDOW picture|credits
  local colours _
  for _ in $(seq 40); do
    colours=$(import -window "$1" "$work/shot.png" 2>/dev/null &&
              convert "$work/shot.png" -format %k info: 2>/dev/null)
    if [[ $colours =~ ^[0-9]+$ ]]; then
      [[ $2 == picture ]] && ((colours > 16)) && return 0
      [[ $2 == credits ]] && ((colours > 1 && colours <= 16)) && return 0
    fi
    kill -0 "$endscreen_pid" 2>/dev/null || return 1
    sleep 0.5
  done
  return 1
}
press() {  # WINDOW KEY
  xdotool windowfocus --sync "$1" 2>/dev/null
  xdotool key --clearmodifiers "$2"
}
if ! window=$(find_window endscreen); then
  fail "endscreen opened no window: $(cat "$work/err")"
elif ! window_shows "$window" picture; then
  fail "the window showed no picture: $(cat "$work/err")"
else
  press "$window" Return
  if ! window_shows "$window" credits; then
    fail "the window did not stay with the credits: $(cat "$work/err")"
  else
    press "$window" Return
    for _ in $(seq 100); do kill -0 "$endscreen_pid" 2>/dev/null || break; sleep 0.1; done
  fi
fi
if kill -0 "$endscreen_pid" 2>/dev/null; then
  fail "endscreen is still running after two keys"
  kill -KILL "$endscreen_pid"
fi
wait "$endscreen_pid"
status=$?
endscreen_pid=
[[ $status == 0 ]] || fail "endscreen from the menu entry gives status $status: $(cat "$work/err")"

# The tools beside it, from PATH as a user would run them.
if apt_get install "$tools_deb"; then
  installed endscreen-tools || fail "endscreen-tools is not installed"
  [[ $(command -v endscreen-headless) == /usr/bin/endscreen-headless ]] ||
    fail "endscreen-headless on PATH is $(command -v endscreen-headless)"
  endscreen-headless --key 1:1C0D --text-out "$work/text.txt"
  status=$?
  [[ $status == 0 ]] || fail "endscreen-headless --key 1:1C0D gives status $status"
  grep -q "Check the QUILBOR TEAM internet sites:" "$work/text.txt" ||
    fail "endscreen-headless shows no credits: $(head -5 "$work/text.txt")"
  endscreen-capture --quiet --key 1:1C0D --gif "$work/run.gif" >"$work/capture.log" 2>&1 ||
    fail "endscreen-capture --gif fails: $(cat "$work/capture.log")"
  head -c 6 "$work/run.gif" 2>/dev/null | grep -q '^GIF89a' || fail "endscreen-capture wrote no GIF"
  for page in endscreen-headless endscreen-capture; do
    man -w "$page" >/dev/null 2>&1 || fail "man $page finds no page"
  done

  apt_get remove endscreen-tools || fail "apt-get remove endscreen-tools: $(cat "$work/apt.log")"
  [[ ! -e /usr/bin/endscreen-headless && ! -e /usr/bin/endscreen-capture ]] ||
    fail "the tools are left after apt-get remove endscreen-tools"
  installed endscreen || fail "removing endscreen-tools took endscreen with it"
  [[ $(endscreen --version 2>&1) == "endscreen $version" ]] ||
    fail "endscreen does not run without endscreen-tools: $(endscreen --version 2>&1)"
else
  fail "apt-get install $tools_deb: $(cat "$work/apt.log")"
fi

apt_get remove endscreen || fail "apt-get remove endscreen: $(cat "$work/apt.log")"
[[ ! -e /usr/bin/endscreen && ! -e /usr/share/man/man1/endscreen.1.gz ]] ||
  fail "files are left after apt-get remove endscreen"

finish "ok: both packages install, run and go"
