#!/usr/bin/env bash
# The capture command end to end, as a user recording the run would use it: the videos decoded
# back and compared with the frames they came from, the options it refuses, and what it does
# when the disk is full.
# capture_test.sh <endscreen-capture>
set -u
capture=$1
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
--gif "$work/a.gif" --crt --crt
--gif "$work/a.gif" --crt-soft
CASES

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
# exactly 70/1, at the chosen size, and each frame within a small error of the frame it came
# from (the PNG of the same frame). A key at frame 30: 30 + 20 closing frames, then 1 s of text.
if first_missing ffprobe ffmpeg >/dev/null; then
  skip_part "ffprobe and ffmpeg (Debian: ffmpeg) are missing: the videos are not checked"
else
  expect_status 0 "$capture" --quiet --key 30:1C0D --scale 2 --aspect --text-seconds 1 \
    --png-frames "$work/png" --frames 1,25,50 --video "$work/run.webm"
  expect_status 0 "$capture" --quiet --key 30:1C0D --scale 2 --aspect --text-seconds 1 \
    --video "$work/run.mp4"
  # With the soft monitor look, at 4:3 and scale 2 (480 rows: no gaps), against its own PNGs.
  expect_status 0 "$capture" --quiet --key 30:1C0D --scale 2 --aspect --text-seconds 1 \
    --crt-soft --png-frames "$work/crt-png" --frames 1,25,50 --video "$work/crt.webm"
  for video in run.webm run.mp4 crt.webm; do
    png=png
    [[ $video == crt.webm ]] && png=crt-png
    facts=$(ffprobe -v error -count_frames -select_streams v:0 -of default=noprint_wrappers=1 \
      -show_entries stream=codec_name,width,height,r_frame_rate,avg_frame_rate,nb_read_frames,pix_fmt \
      "$work/$video")
    for want in width=640 height=480 r_frame_rate=70/1 avg_frame_rate=70/1 nb_read_frames=120 \
      pix_fmt=yuv444p; do
      grep -qx "$want" <<<"$facts" || fail "$video: not $want: $(tr '\n' ' ' <<<"$facts")"
    done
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
      -o -name 'text.png')
    [[ -z $left ]] || fail "$output: left $left"
    rm -rf "${small:?}"/*
  done
else
  skip_part "cannot mount a small tmpfs: the full-disk checks are left out"
fi

finish "all capture checks passed"
