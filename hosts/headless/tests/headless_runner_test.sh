#!/usr/bin/env bash
# The headless runner end to end: what it refuses, what it writes, what it does when a write
# fails, and what it passes through.
set -u
runner=$(readlink -f "$1")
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

# The command line by the GNU conventions: --help and --version on standard output with status
# 0, --opt=value as --opt value, unambiguous prefixes, -- ending the options, and every error
# one line `endscreen-headless: message; see 'endscreen-headless --help'`.
expect_status 0 "$runner" --help
[[ ! -s $work/err ]] && grep -q -- '--frames-out DIR' "$work/out" && grep -q '^Exit status:' "$work/out" &&
  grep -q '130, 143, 129' "$work/out" || fail "--help: $(cat "$work/out" "$work/err")"
expect_status 0 "$runner" --version
grep -qx 'endscreen-headless [0-9.]*' "$work/out" || fail "--version: $(cat "$work/out")"
expect_status 0 "$runner" --key=3:1C0D --heap=600000 --text-out="$work/eq.txt" --attr 1E --
grep -q '^queued' "$work/eq.txt" || fail "--opt=value, a prefix and -- were not taken"
while IFS='|' read -r args message; do
  eval "set -- $args"
  expect_status 2 "$runner" "$@"
  [[ $(cat "$work/err") == "endscreen-headless: $message; see 'endscreen-headless --help'" ]] ||
    fail "$args: $(cat "$work/err")"
done <<'CASES'
--bogus|unknown option --bogus
--heap=|--heap wants a number of bytes from 0 to 4294967295, not ''
--force=1|option --force takes no value
--key|option --key needs a value
-- --key 1:1C0D|unexpected argument '--key': it takes options only
--force --force|--force is given more than once
CASES

# Numbers written as they should be are taken: hex with or without 0x, in either case.
expect_status 0 "$runner" --key 3:0x1c0d --attribute 0x1E --heap 600000
expect_status 0 "$runner" --key 3:1C0D --key 4:3920 --break 900 --interrupt 901

# A bare run ends after 140 frames and 20 closing ones, and writes every frame, numbered in ten
# digits, and the colours they were written in from the first frame on.
frame_files() { find "$1" -maxdepth 1 -regextype posix-extended -regex '.*/[0-9]{10}\.bin' | wc -l; }
expect_status 0 "$runner" --frames-out "$work/frames" --text-out "$work/text.txt"
[[ $(frame_files "$work/frames") == 160 ]] || fail "not 160 frames"
[[ -e "$work/frames/0000000159.bin" && ! -e "$work/frames/0000000160.bin" ]] || fail "frames misnumbered"
for f in 0000000000.bin final.bin; do
  [[ $(stat -c %s "$work/frames/$f") == 64000 ]] || fail "$f is not 64,000 bytes"
done
[[ $(stat -c %s "$work/frames/palette.bin") == 768 ]] || fail "palette.bin is not 768 bytes"
colour_files=$(cd "$work/frames" && compgen -G 'palette-*')
[[ $colour_files == palette-0000000000.bin ]] || fail "the colours' files: $colour_files"
# The colours the frames were written in, not those the run ended with (the text mode's).
printf '\x01\x02\x03' | cat - <(head -c 765 /dev/zero) >"$work/dim.pal"
expect_status 0 "$runner" --key 2:1C0D --palette "$work/dim.pal" --frames-out "$work/dim"
cmp -s "$work/dim.pal" "$work/dim/palette-0000000000.bin" || fail "palette-0000000000.bin is not the run's palette"
cmp -s "$work/dim.pal" "$work/dim/palette.bin" && fail "palette.bin is not the palette the run ended with"
# A folder with an earlier run's frames is refused, and with --force emptied of them first.
expect_status 2 "$runner" --key 2:1C0D --frames-out "$work/frames"
[[ $(wc -l <"$work/err") == 1 && -e "$work/frames/0000000159.bin" ]] ||
  fail "an earlier run's frames: $(cat "$work/err")"
touch "$work/frames/notes.txt"
expect_status 0 "$runner" --key 2:1C0D --frames-out "$work/frames" --force
[[ $(frame_files "$work/frames") == 22 && -e "$work/frames/notes.txt" ]] ||
  fail "--force: $(find "$work/frames" -type f | wc -l) files left"
[[ -z $(find "$work" -name '.endscreen-*') ]] || fail "a temporary is left after a good run"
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
# Names that lead elsewhere, names that clash, the longest names, and signals: each a line of
# what is given, the status, and then what must hold. Nothing but what the runner owns may be
# left: no temporary under any name, no link or device replaced.
mkdir -p "$work/h/other" && cd "$work/h" || exit 1
long=$(printf 'n%.0s' $(seq 255))
no_temporary() {
  [[ -z $(find "$work/h" -name '.endscreen-*') ]] || fail "$1: a temporary is left: $(find "$work/h" -name '.endscreen-*')"
}
# A link: its target is written, the link stays a link.
ln -s other/target.txt link.txt
expect_status 0 "$runner" --key 1:1C0D --text-out link.txt
[[ -L link.txt && $(grep -c . other/target.txt) == 53 ]] || fail "--text-out link: the target was not written"
no_temporary "--text-out link"
# /dev/stdout and /proc/self/fd/N, the program's own descriptors, are written where they stand.
"$runner" --key 1:1C0D --text-out /dev/stdout >stdout.txt 2>"$work/err"
[[ $? == 0 && $(grep -c . stdout.txt) == 53 && -L /dev/stdout ]] ||
  fail "--text-out /dev/stdout: $(head -c 300 stdout.txt) $(cat "$work/err")"
echo before >fd.txt
"$runner" --key 1:1C0D --text-out /proc/self/fd/3 3>>fd.txt 2>"$work/err"
[[ $? == 0 && $(head -1 fd.txt) == before && $(grep -c . fd.txt) == 54 ]] ||
  fail "--text-out /proc/self/fd/3 (appending): $(cat "$work/err")"
# A FIFO with a reader is written in place.
mkfifo pipe
python3 - pipe ready from-pipe.txt <<'PY' &
import os, select, sys
# Opened without waiting for a writer; poll then waits for the data and the writer's close.
fifo = os.open(sys.argv[1], os.O_RDONLY | os.O_NONBLOCK)
open(sys.argv[2], "w").close()
with open(sys.argv[3], "wb") as out:
    while select.select([fifo], [], [], 30)[0] and (chunk := os.read(fifo, 65536)):
        out.write(chunk)
PY
reader=$!
for _ in $(seq 200); do [[ -e ready ]] && break; sleep 0.05; done
expect_status 0 "$runner" --key 1:1C0D --text-out pipe
wait "$reader"
[[ -p pipe && $(grep -c . from-pipe.txt) == 53 ]] || fail "--text-out FIFO: not written through"
no_temporary "--text-out FIFO"
# A FIFO nobody reads is an error before the run, not a wait for ever.
mkfifo lonely
expect_status 2 "$runner" --key 1:1C0D --text-out lonely
[[ $(wc -l <"$work/err") == 1 && -p lonely ]] || fail "--text-out FIFO with no reader: $(cat "$work/err")"
no_temporary "--text-out FIFO with no reader"
# The longest name the file system takes.
expect_status 0 "$runner" --key 1:1C0D --text-out "$long"
[[ -s $long ]] || fail "a name of 255 bytes was not written: $(cat "$work/err")"
no_temporary "a name of 255 bytes"
# Two outputs that name one file are refused before anything runs.
ln -s frames/final.bin final-link
for clash in "--text-out frames/final.bin --frames-out frames" \
  "--text-out ./frames/0000000000.bin --frames-out frames" "--text-out final-link --frames-out frames"; do
  # shellcheck disable=SC2086 # each case is a list of options, split on purpose
  expect_status 2 "$runner" $clash
  [[ $(wc -l <"$work/err") == 1 ]] || fail "$clash: not one line: $(cat "$work/err")"
  [[ ! -e frames ]] || { fail "$clash: it ran"; rm -rf frames; }
done
no_temporary "clashing outputs"
# A signal ends the run with 128 + its number, one line, and no temporary left.
for signal in INT:130 TERM:143 HUP:129; do
  expect_signal_status "${signal%:*}" "${signal#*:}" "$work/h/.endscreen-*" \
    "$runner" --key 100000000:1C0D --text-out sig.txt
  [[ $(wc -l <"$work/err") == 1 ]] && grep -q "SIG${signal%:*}" "$work/err" ||
    fail "SIG${signal%:*}: not one line naming it: $(cat "$work/err")"
  [[ ! -e sig.txt ]] || fail "SIG${signal%:*}: the unfinished text file is left"
  no_temporary "SIG${signal%:*}"
done
cd "$work" || exit 1

if mount_small_disk 300k; then
  expect_status 2 "$runner" --frames-out "$small/frames"
  [[ $(wc -l <"$work/err") == 1 ]] || fail "full disk: not one line: $(cat "$work/err")"
  grep -q "$small/frames/.*No space left on device" "$work/err" || fail "full disk: $(cat "$work/err")"
  [[ -z $(find "$small" -name '.endscreen-*') ]] || fail "full disk: a temporary is left"
  [[ ! -e "$small/frames/palette.bin" && ! -e "$small/frames/final.bin" ]] ||
    fail "full disk: the run's last files were written"
  for f in "$small"/frames/[0-9]*.bin; do
    [[ $(stat -c %s "$f") == 64000 ]] || fail "full disk: $f is cut short"
  done
  rm -rf "$small/frames"
  head -c 400000 /dev/zero >"$small/filler" 2>/dev/null
  expect_status 2 "$runner" --text-out "$small/text.txt"
  [[ ! -e "$small/text.txt" && -z $(find "$small" -mindepth 1 ! -name filler) ]] || fail "full disk: text file left"
else
  skip_part "cannot mount a small tmpfs: the full-disk checks are left out"
fi

finish "all runner checks passed"
