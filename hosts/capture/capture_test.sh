#!/usr/bin/env bash
# The capture command end to end, as a user recording the run would use it: the videos decoded
# back and compared with the frames they came from, the options it refuses, and what it does
# when the disk is full.
# capture_test.sh <endscreen-capture>
set -u
capture=$(readlink -f "$1")
# shellcheck source-path=SCRIPTDIR source=../../tools/testlib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/testlib.sh"
make_work
expect_timeout=60

# Bad options: one line, status 2, nothing written.
args=()
while IFS= read -r line; do
  [[ -z $line || $line == \#* ]] && continue
  eval "args=($line)"
  expect_status 2 "$capture" "${args[@]}"
  [[ $(wc -l <"$work/err") == 1 ]] || fail "$line: the message is not one line: $(cat "$work/err")"
  [[ -z $(ls "$work") || $(ls "$work") == out$'\n'err || $(ls "$work") == err$'\n'out ]] ||
    fail "$line: it wrote $(ls "$work")"
done <<CASES
--gif "$work/a.gif" --gif "$work/b.gif"
--gif ''
--video ''
--video "$work/a.avi"
--video "$work/a.webm" --video "$work/b.webm"
--png-frames '' --frames 1
--text-png ''
--gif "$work/a.gif" --scale 0
--gif "$work/a.gif" --scale ' 2'
--gif "$work/a.gif" --scale 2 --scale 3
--gif "$work/a.gif" --aspect --aspect
--gif "$work/a.gif" --gif-tick 1
--gif "$work/a.gif" --text-seconds +1
--png-frames "$work/p" --frames 0
--png-frames "$work/p" --frames 161
--png-frames "$work/p" --frames 3-1
--gif "$work/a.gif" --bogus
--gif "$work/no/such/a.gif"
--video "$work/no/such/a.mp4"
--gif "$work"
--video "$work/a.mp4" --pixel-format yuv422p
--video "$work/a.mp4" --crf 52
--video "$work/a.webm" --crf 64
--video "$work/a.mp4" --crf -1
--gif "$work/a.gif" --crf 20
--gif "$work/a.gif" --quiet=yes
--gif "$work/a.gif" -- stray
--gif "$work/a.gif" --crt --crt
--gif "$work/a.gif" --crt-soft
CASES
expect_status 0 "$capture" --help
grep -q -- '--pixel-format FORMAT' "$work/out" && grep -q '^Exit status:' "$work/out" &&
  [[ ! -s $work/err ]] || fail "--help: $(cat "$work/out" "$work/err")"
expect_status 0 "$capture" --version
grep -qx 'endscreen-capture [0-9.]*' "$work/out" || fail "--version: $(cat "$work/out")"

# Names that lead elsewhere, names that clash, the longest names, and signals. Nothing but what
# the capture owns may be left: no temporary under any name, no link or device replaced.
mkdir -p "$work/h/other" && cd "$work/h" || exit 1
no_temporary() {
  [[ -z $(find "$work/h" -name '.endscreen-*') ]] || fail "$1: a temporary is left: $(find "$work/h" -name '.endscreen-*')"
}
is_gif() { [[ $(head -c 6 "$1") == GIF89a ]]; }
ln -s other/target.gif link.gif
expect_status 0 "$capture" --quiet --key 1:1C0D --gif link.gif
[[ -L link.gif ]] && is_gif other/target.gif || fail "--gif link: the target was not written: $(cat "$work/err")"
"$capture" --quiet --key 1:1C0D --gif /dev/stdout >stdout.gif 2>"$work/err"
[[ $? == 0 && -L /dev/stdout ]] && is_gif stdout.gif || fail "--gif /dev/stdout: $(cat "$work/err")"
# The video through a link, and the text PNG to a descriptor the shell opened, appended to.
ln -s other/target.mp4 link.mp4
expect_status 0 "$capture" --quiet --key 1:1C0D --video link.mp4
[[ -L link.mp4 && $(head -c 8 other/target.mp4 | tail -c 4) == ftyp ]] ||
  fail "--video link: the target was not written: $(cat "$work/err")"
echo before >fd.png
"$capture" --quiet --key 1:1C0D --text-png /proc/self/fd/3 3>>fd.png 2>"$work/err"
[[ $? == 0 && $(head -1 fd.png) == before && $(tail -n +2 fd.png | head -c 4 | tail -c 3) == PNG ]] ||
  fail "--text-png /proc/self/fd/3 (appending): $(cat "$work/err")"
long=$(printf 'n%.0s' $(seq 251))
expect_status 0 "$capture" --quiet --key 1:1C0D --gif "$long.gif" --text-png "${long}.png"
is_gif "$long.gif" && [[ -s $long.png ]] || fail "names of 255 bytes: $(cat "$work/err")"
no_temporary "names that lead elsewhere"
rm -rf ./*
ln -s a.gif b.mp4
ln -s png/frame-00001.png frame-link.png
while IFS= read -r line; do
  eval "args=($line)"
  expect_status 2 "$capture" --quiet --key 1:1C0D "${args[@]}"
  [[ $(wc -l <"$work/err") == 1 ]] || fail "$line: not one line: $(cat "$work/err")"
  # shellcheck disable=SC2012 # the test's own folder, names it chose
  [[ $(ls -A) == b.mp4$'\n'frame-link.png ]] || fail "$line: it wrote $(ls -A | tr '\n' ' ')"
done <<'CASES'
--gif o.png --text-png o.png
--gif ./o.png --text-png "$PWD/o.png"
--gif a.gif --video b.mp4
--png-frames png --text-png png/frame-00001.png
--png-frames png --gif frame-link.png
CASES
rm -rf ./*
# A signal during a capture ends it with 128 + its number and one line; every file it was
# writing is gone, the frames it had finished stay.
for signal in INT:130 TERM:143 HUP:129; do
  expect_signal_status "${signal%:*}" "${signal#*:}" "$work/h/png/frame-00002.png" \
    "$capture" --quiet --key 20000:1C0D --gif run.gif --video run.mp4 --text-png text.png \
    --png-frames png
  [[ $(wc -l <"$work/err") == 1 ]] && grep -q "SIG${signal%:*}" "$work/err" ||
    fail "SIG${signal%:*}: not one line naming it: $(cat "$work/err")"
  # shellcheck disable=SC2012 # the test's own folder, names it chose
  [[ $(ls -A) == png ]] || fail "SIG${signal%:*}: left $(ls -A | tr '\n' ' ')"
  no_temporary "SIG${signal%:*}"
  rm -rf png
done
cd "$work" || exit 1

# The monitor look through the command: at scale 4 (800 rows, two a scanline) the even rows are
# the plain picture's and the odd ones the same darkened to 0.4; at scale 2 (400 rows) the look
# leaves the picture as it is.
expect_status 0 "$capture" --quiet --scale 4 --png-frames "$work/plain4" --frames 60
expect_status 0 "$capture" --quiet --scale 4 --crt --png-frames "$work/crt4" --frames 60
expect_status 0 "$capture" --quiet --scale 2 --png-frames "$work/plain2" --frames 60
expect_status 0 "$capture" --quiet --scale 2 --crt --png-frames "$work/crt2" --frames 60
python3 - "$work" <<'PY' || fail "--crt: the PNG frames are not the plain ones with darkened gaps"
import subprocess, sys
work = sys.argv[1]
def rgb(path):
    return subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                          check=True).stdout
plain, crt = rgb(f"{work}/plain4/frame-00060.png"), rgb(f"{work}/crt4/frame-00060.png")
row = 1280 * 3
if len(plain) != row * 800 or len(crt) != len(plain):
    sys.exit(f"sizes {len(plain)} and {len(crt)}")
for y in range(800):
    a, b = plain[y * row:(y + 1) * row], crt[y * row:(y + 1) * row]
    want = a if y % 2 == 0 else bytes(round(c * 0.4) for c in a)
    if b != want:
        sys.exit(f"row {y} differs")
if rgb(f"{work}/plain2/frame-00060.png") != rgb(f"{work}/crt2/frame-00060.png"):
    sys.exit("at scale 2 the look changed the picture")
PY

# The videos, decoded back: every shown frame and the text screen's 70 frames a second, at
# exactly 70/1, at the chosen size and chroma, and each frame within a small error of the frame it
# came from (the PNG of the same frame). A key at frame 30: 30 + 20 closing frames, then 1 s of
# text. The MP4 says its length in its header and starts at 0. Every file, written again with the
# same options, is the same byte for byte.
if first_missing ffprobe ffmpeg >/dev/null; then
  skip_part "ffprobe and ffmpeg (Debian: ffmpeg) are missing: the videos are not checked"
else
  short_run=(--quiet --key 30:1C0D --scale 2 --aspect --text-seconds 1)
  expect_status 0 "$capture" "${short_run[@]}" --png-frames "$work/png" --frames 1,25,50 \
    --gif "$work/run.gif" --text-png "$work/text.png"
  for format in yuv420p yuv444p; do
    for video in run.webm run.mp4; do
      expect_status 0 "$capture" "${short_run[@]}" --pixel-format $format --video "$work/$format-$video"
    done
  done
  # With the soft monitor look, at 4:3 and scale 2 (480 rows: no gaps), against its own PNGs.
  expect_status 0 "$capture" "${short_run[@]}" --crt-soft --png-frames "$work/crt-png" \
    --frames 1,25,50 --video "$work/yuv420p-crt.webm"
  for video in {yuv420p,yuv444p}-run.{webm,mp4} yuv420p-crt.webm; do
    png=png
    [[ $video == *crt* ]] && png=crt-png
    facts=$(ffprobe -v error -count_frames -select_streams v:0 -of default=noprint_wrappers=1 \
      -show_entries stream=width,height,r_frame_rate,avg_frame_rate,nb_read_frames,pix_fmt,start_time \
      "$work/$video")
    for want in width=640 height=480 r_frame_rate=70/1 avg_frame_rate=70/1 nb_read_frames=120 \
      "pix_fmt=${video%%-*}"; do
      grep -qx "$want" <<<"$facts" || fail "$video: not $want: $(tr '\n' ' ' <<<"$facts")"
    done
    [[ $video == *.webm ]] || grep -qx 'start_time=0.000000' <<<"$facts" ||
      fail "$video does not start at 0: $(tr '\n' ' ' <<<"$facts")"
    for k in 1 25 50; do
      python3 - "$work/$video" "$((k - 1))" "$work/$png/frame-$(printf %05d $k).png" <<'PY' ||
import subprocess, sys
video, index, png = sys.argv[1], int(sys.argv[2]), sys.argv[3]
def rgb(args):
    return subprocess.run(["ffmpeg", "-v", "error"] + args +
                          ["-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                          capture_output=True, check=True).stdout
decoded = rgb(["-i", video, "-vf", f"select=eq(n\\,{index})", "-fps_mode", "passthrough",
               "-frames:v", "1"])
source = rgb(["-i", png])
if len(decoded) != len(source):
    sys.exit(f"frame {index}: {len(decoded)} bytes decoded, {len(source)} in the source")
pixels = len(source) // 3
diffs = [sum(abs(decoded[i] - source[i]) for i in range(c, len(source), 3)) / pixels
         for c in range(3)]
if max(diffs) > 2:
    sys.exit(f"frame {index}: mean differences per channel {diffs}, above 2")
PY
        fail "$video: frame $k is not the frame it came from"
    done
  done
  # The MP4's header: the movie's duration (in its time scale) is the 120 frames' 120/70 s.
  python3 - "$work/yuv420p-run.mp4" <<'PY' || fail "the MP4's header does not hold its duration"
import struct, sys
data = open(sys.argv[1], "rb").read()
at = 0
while at < len(data):
    size, kind = struct.unpack(">I4s", data[at:at + 8])
    if kind == b"moov":
        mvhd = data.index(b"mvhd", at)
        scale, duration = struct.unpack(">II", data[mvhd + 16:mvhd + 24])
        sys.exit(0 if abs(duration / scale - 120 / 70) < 0.002 else
                 f"mvhd says {duration}/{scale} s")
    at += size
sys.exit("no moov box")
PY
  # The same options, the same bytes: every kind of file written again and compared.
  expect_status 0 "$capture" "${short_run[@]}" --png-frames "$work/png-again" --frames 1,25,50 \
    --gif "$work/again.gif" --text-png "$work/again.png"
  for format in yuv420p yuv444p; do
    for video in run.webm run.mp4; do
      expect_status 0 "$capture" "${short_run[@]}" --pixel-format $format --video "$work/again-$video"
      cmp -s "$work/$format-$video" "$work/again-$video" || fail "$format $video differs from run to run"
    done
  done
  cmp -s "$work/run.gif" "$work/again.gif" || fail "the GIF differs from run to run"
  cmp -s "$work/text.png" "$work/again.png" || fail "the text PNG differs from run to run"
  diff -r "$work/png" "$work/png-again" >/dev/null || fail "the PNG frames differ from run to run"
fi

# A full disk: status 2, one line naming the file and the reason, and no file left behind.
if mount_small_disk 300k; then
  for output in "--gif $small/run.gif" "--video $small/run.webm" "--video $small/run.mp4" \
    "--png-frames $small/png" "--text-png $small/text.png"; do
    [[ $output == *text.png* ]] && head -c 1000000 /dev/zero >"$small/filler" 2>/dev/null
    expect_status 2 "$capture" --quiet --key 150:1C0D --scale 2 "${output%% *}" "${output#* }"
    [[ $(wc -l <"$work/err") == 1 ]] || fail "$output: not one line: $(cat "$work/err")"
    grep -q "$small/.*No space left on device" "$work/err" || fail "$output: $(cat "$work/err")"
    left=$(find "$small" -name '*.gif' -o -name '*.webm' -o -name '*.mp4' -o -name '*.tmp' \
      -o -name 'text.png' -o -name '.endscreen-*')
    [[ -z $left ]] || fail "$output: left $left"
    rm -rf "${small:?}"/*
  done
else
  skip_part "cannot mount a small tmpfs: the full-disk checks are left out"
fi

finish "all capture checks passed"
