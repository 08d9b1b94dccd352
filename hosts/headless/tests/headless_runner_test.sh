#!/usr/bin/env bash
# The headless runner end to end: what it refuses, what it writes, what it does when a write
# fails, and what it passes through.
set -u
runner=$1
# shellcheck source-path=SCRIPTDIR source=../../../tools/testlib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../../tools/testlib.sh"
make_work
expect_timeout=10

# Bad inputs are refused with one line and status 2, before anything runs. Each case is a line
# of arguments, split as the shell splits them ('' is an empty argument).
head -c 63999 /dev/zero >"$work/short.bin"
head -c 64001 /dev/zero >"$work/long.bin"
: >"$work/empty.bin"
printf '\x40' | cat <(head -c 767 /dev/zero) - >"$work/bright.pal"
mkfifo "$work/fifo"
args=()
while IFS= read -r line; do
  [[ -z $line || $line == \#* ]] && continue
  eval "args=($line)"
  expect_status 2 "$runner" "${args[@]}"
  [[ $(wc -l <"$work/err") == 1 ]] || fail "$line: the message is not one line: $(cat "$work/err")"
  [[ ! -e "$work/never" ]] || { fail "$line: something ran"; rm -rf "$work/never"; }
done <<CASES
# files that are not a picture or a palette
--picture "$work/short.bin" --frames-out "$work/never"
--picture "$work/long.bin" --frames-out "$work/never"
--picture "$work/empty.bin" --frames-out "$work/never"
--picture "$work/missing" --frames-out "$work/never"
--picture "$work" --frames-out "$work/never"
--picture "$work/fifo" --frames-out "$work/never"
--palette /dev/zero --frames-out "$work/never"
--palette "$work/bright.pal" --frames-out "$work/never"
# numbers: plain decimal frames and bytes, hex words and attributes, within range
--key 5 --frames-out "$work/never"
--key x:1C0D --frames-out "$work/never"
--key ' 5:1C0D' --frames-out "$work/never"
--key +5:1C0D --frames-out "$work/never"
--key 5:+1C0D --frames-out "$work/never"
--key 0x5:1C0D --frames-out "$work/never"
--key 5:10000 --frames-out "$work/never"
--key 5:0x --frames-out "$work/never"
--key 4294967296:1C0D --frames-out "$work/never"
--break 4294967296 --frames-out "$work/never"
--interrupt '' --frames-out "$work/never"
--heap -1 --frames-out "$work/never"
--heap ' 1' --frames-out "$work/never"
--heap 1e3 --frames-out "$work/never"
--attribute 1FF --frames-out "$work/never"
--attribute '1E ' --frames-out "$work/never"
# empty paths, unknown options, repeated ones, a missing value
--frames-out ''
--text-out '' --frames-out "$work/never"
--picture '' --frames-out "$work/never"
--bogus
--bogus 1 --frames-out "$work/never"
stray --frames-out "$work/never"
--heap 1 --heap 2 --frames-out "$work/never"
--attribute 1E --attribute 1F --frames-out "$work/never"
--text-out "$work/a" --text-out "$work/b" --frames-out "$work/never"
--frames-out "$work/never" --frames-out "$work/never2"
--break
# outputs that cannot be written
--frames-out "$work/short.bin"
--frames-out "$work/no/such/folder"
--text-out "$work/no/such/file" --frames-out "$work/never"
--text-out "$work" --frames-out "$work/never"
CASES
{ [[ $(grep -c . <<<"$("$runner" --bogus 2>&1)") == 1 ]] &&
  "$runner" --bogus 2>&1 | grep -q "unknown option --bogus"; } || fail "--bogus alone does not say unknown option"

# Numbers written as they should be are taken: hex with or without 0x, in either case.
expect_status 0 "$runner" --key 3:0x1c0d --attribute 0x1E --heap 600000
expect_status 0 "$runner" --key 3:1C0D --key 4:3920 --break 900 --interrupt 901

# A bare run ends after 140 frames and 20 closing ones, and writes every frame.
expect_status 0 "$runner" --frames-out "$work/frames" --text-out "$work/text.txt"
[[ $(find "$work/frames" -name '[0-9][0-9][0-9][0-9][0-9].bin' | wc -l) == 160 ]] || fail "not 160 frames"
[[ -e "$work/frames/00159.bin" && ! -e "$work/frames/00160.bin" ]] || fail "frames misnumbered"
for f in 00000.bin final.bin; do
  [[ $(stat -c %s "$work/frames/$f") == 64000 ]] || fail "$f is not 64,000 bytes"
done
[[ $(stat -c %s "$work/frames/palette.bin") == 768 ]] || fail "palette.bin is not 768 bytes"
[[ -z $(find "$work" -name '*.tmp') ]] || fail "a .tmp file is left after a good run"
[[ ! -s "$work/out" ]] || fail "standard output is not empty"
grep -q '^ Check the QUILBOR TEAM internet sites: *$' "$work/text.txt" || fail "no credits"
grep -qx 'cursor 10 1' "$work/text.txt" || fail "cursor not in column 1 of row 10"
head -1 "$work/text.txt" | grep -q '^───══\[code/gfx .97 by KELVRA\]══───' || fail "banner not UTF-8"

# Heap shortage: the report on standard output, status 203, wherever standard output goes.
expect_status 203 "$runner" --heap 100000
[[ $(cat "$work/out") == $'Runtime error 203 at 0000:0052.\r' ]] || fail "report: $(cat -A "$work/out")"
timeout 10 "$runner" --heap 100000 >/dev/full 2>/dev/null
[[ $? == 203 ]] || fail "standard output on /dev/full changed the program's status"

# Ctrl-Break in the display loop and the interrupt give 255; keys still queued are listed, at
# most the 15 the keyboard's buffer holds.
expect_status 255 "$runner" --break 9
expect_status 255 "$runner" --interrupt 3
expect_status 0 "$runner" --key 2:1C0D --key 22:3920 --text-out "$work/queued.txt"
grep -qx 'queued 3920' "$work/queued.txt" || fail "queued keystroke not listed"
keys=(--key 2:1C0D)
for k in $(seq 16); do keys+=(--key "22:$(printf '%04X' $((0x1E61 + k)))"); done
expect_status 0 "$runner" "${keys[@]}" --text-out "$work/full.txt"
expected="queued$(for k in $(seq 15); do printf ' %04X' $((0x1E61 + k)); done)"
grep -qx "$expected" "$work/full.txt" || fail "a full buffer: $(grep queued "$work/full.txt")"

# A write that fails ends the run with one line naming the file and status 2, and leaves no
# file that looks complete: on a full disk, and on /dev/full.
expect_status 2 "$runner" --text-out /dev/full
grep -q '/dev/full: No space left on device' "$work/err" || fail "/dev/full: $(cat "$work/err")"
[[ -c /dev/full ]] || fail "/dev/full is no longer a device"
if mount_small_disk 300k; then
  expect_status 2 "$runner" --frames-out "$small/frames"
  [[ $(wc -l <"$work/err") == 1 ]] || fail "full disk: not one line: $(cat "$work/err")"
  grep -q "$small/frames/.*No space left on device" "$work/err" || fail "full disk: $(cat "$work/err")"
  [[ -z $(find "$small" -name '*.tmp') ]] || fail "full disk: a .tmp file is left"
  [[ ! -e "$small/frames/palette.bin" && ! -e "$small/frames/final.bin" ]] ||
    fail "full disk: the run's last files were written"
  for f in "$small"/frames/*.bin; do
    [[ $(stat -c %s "$f") == 64000 ]] || fail "full disk: $f is cut short"
  done
  rm -rf "$small/frames"
  head -c 400000 /dev/zero >"$small/filler" 2>/dev/null
  expect_status 2 "$runner" --text-out "$small/text.txt"
  [[ ! -e "$small/text.txt" && ! -e "$small/text.txt.tmp" ]] || fail "full disk: text file left"
else
  skip_part "cannot mount a small tmpfs: the full-disk checks are left out"
fi

finish "all runner checks passed"
