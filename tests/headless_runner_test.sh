#!/usr/bin/env bash
# The headless runner end to end: what it refuses, what it writes, and what it passes through.
set -u
runner=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

expect_status() {  # expected, then the command
  local expected=$1
  shift
  "$@" >"$work/out" 2>"$work/err"
  local got=$?
  [[ $got == "$expected" ]] || fail "$* gave status $got, not $expected: $(cat "$work/err")"
}

# Files of the wrong size or range are refused with one line and status 2, before anything runs.
head -c 63999 /dev/zero >"$work/short.bin"
printf '\x40' | cat <(head -c 767 /dev/zero) - >"$work/bright.pal"
for args in "--picture $work/short.bin" "--palette $work/bright.pal" "--picture $work/missing" \
            "--key 5" "--key x:1C0D" "--heap -1" "--attribute 1FF" "--bogus 1" "--break"; do
  expect_status 2 "$runner" $args --frames-out "$work/never"
  [[ $(wc -l <"$work/err") == 1 ]] || fail "$args: the message is not one line"
  [[ ! -e "$work/never" ]] || fail "$args: something ran"
done

# A bare run ends after 140 frames and 20 closing ones, and writes every frame.
expect_status 0 "$runner" --frames-out "$work/frames" --text-out "$work/text.txt"
[[ $(ls "$work/frames" | grep -c '^[0-9]\{5\}\.bin$') == 160 ]] || fail "not 160 frames"
[[ -e "$work/frames/00159.bin" && ! -e "$work/frames/00160.bin" ]] || fail "frames misnumbered"
for f in 00000.bin final.bin; do
  [[ $(stat -c %s "$work/frames/$f") == 64000 ]] || fail "$f is not 64,000 bytes"
done
[[ $(stat -c %s "$work/frames/palette.bin") == 768 ]] || fail "palette.bin is not 768 bytes"
[[ ! -s "$work/out" ]] || fail "standard output is not empty"
grep -q '^ Check the QUILBOR TEAM internet sites: *$' "$work/text.txt" || fail "no credits"
grep -qx 'cursor 10 1' "$work/text.txt" || fail "cursor not in column 1 of row 10"
head -1 "$work/text.txt" | grep -q '^───══\[code/gfx .97 by KELVRA\]══───' || fail "banner not UTF-8"

# Heap shortage: the report on standard output, status 203.
expect_status 203 "$runner" --heap 100000
[[ $(cat "$work/out") == $'Runtime error 203 at 0000:0052.\r' ]] || fail "report: $(cat -A "$work/out")"

# Ctrl-Break in the display loop and the interrupt give 255; a key still queued is listed.
expect_status 255 "$runner" --break 9
expect_status 255 "$runner" --interrupt 3
expect_status 0 "$runner" --key 2:1C0D --key 22:3920 --text-out "$work/queued.txt"
grep -qx 'queued 3920' "$work/queued.txt" || fail "queued keystroke not listed"

[[ $failures == 0 ]] && echo "all runner checks passed"
exit $((failures > 0))
