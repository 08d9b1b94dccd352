#!/usr/bin/env python3
"""Peak memory and time of headless runs and captures of different lengths, and the sizes of the
README run's files.

    python3 hosts/capture/measure.py BUILD_DIR [--long N] [--runner-long N] [--skip-video]
                                             [--only TEXT]

Each run is a child process; its peak resident set comes from the kernel's rusage for that child
(through GNU time), its time from the wall clock. A run of N frames is the wobble until Enter after N frames,
then the 20 closing frames and the credits.
"""

import argparse
import os
import platform
import shutil
import subprocess
import sys
import tempfile
import time

# The peaks a video capture of any length stays within, in MB (10^6 bytes): its encoder holds a
# frame or two, with no look-ahead.
AIMS_MB = {"mp4": 64, "webm": 90}


def run(command):
    """Runs command, returns (peak RSS in MiB, seconds).

    The peak comes from GNU time, which takes it from the kernel's rusage of its child: measured
    from Python's own child, it would start at the size of the Python process that forked it.
    """
    with tempfile.NamedTemporaryFile("r") as peak:
        start = time.monotonic()
        with open(os.devnull, "wb") as null:
            done = subprocess.run(["/usr/bin/time", "-o", peak.name, "-f", "%M"] + command,
                                  stdout=null, stderr=subprocess.PIPE)
        seconds = time.monotonic() - start
        if done.returncode != 0:
            sys.exit(f"{' '.join(command)} ended with {done.returncode}: "
                     f"{done.stderr.decode(errors='replace').strip()}")
        return int(peak.read().split()[-1]) / 1024.0, seconds


def has_video(capture):
    out = subprocess.run([capture, "--help"], capture_output=True, text=True)
    return "--video" in out.stdout + out.stderr


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--long", type=int, default=20000, help="frames in the long runs")
    parser.add_argument("--runner-long", type=int, default=1000000,
                        help="frames in the long headless run with no output")
    parser.add_argument("--skip-video", action="store_true")
    parser.add_argument("--only", default="", help="only the runs whose label holds this text")
    args = parser.parse_args()
    runner = os.path.join(args.build, "endscreen-headless")
    capture = os.path.join(args.build, "hosts", "capture", "endscreen-capture")
    work = tempfile.mkdtemp(prefix="endscreen-measure-")
    video = has_video(capture) and not args.skip_video

    def key(n):
        return ["--key", f"{n}:1C0D"]

    cases = []  # (label, frames, command-maker)
    for n in (1000, args.runner_long):
        cases.append(("runner, no output", n, lambda n=n: [runner] + key(n)))
    for n in (1000, args.long // 4):
        cases.append(("runner --frames-out", n,
                      lambda n=n: [runner] + key(n) + ["--frames-out", os.path.join(work, "f")]))
    for n in (1000, args.long):
        cases.append(("capture GIF 2x 4:3", n, lambda n=n: [
            capture, "--quiet"] + key(n) + ["--gif", os.path.join(work, "a.gif"), "--scale", "2",
                                            "--aspect"]))
    for n in (1000, args.long // 4):
        cases.append(("capture PNG every frame", n, lambda n=n: [
            capture, "--quiet"] + key(n) + ["--png-frames", os.path.join(work, "p")]))
    if video:
        for ext in ("webm", "mp4"):
            for n in (1000, args.long):
                cases.append((f"capture {ext} 2x 4:3", n, lambda n=n, ext=ext: [
                    capture, "--quiet"] + key(n) + ["--video", os.path.join(work, "v." + ext),
                                                    "--scale", "2", "--aspect"]))

    print(f"machine: {platform.machine()}, {os.cpu_count()} cores, {platform.platform()}")
    print(f"{'run':28} {'frames':>9} {'peak MiB':>9} {'s/1000 frames':>14}  aim")
    over = []
    for label, n, make in cases:
        if args.only not in label:
            continue
        shown = n + 20
        rss, seconds = run(make())
        aim = next((mb for ext, mb in AIMS_MB.items() if f" {ext} " in label), None)
        verdict = ""
        if aim is not None:
            within = rss * 1024 * 1024 <= aim * 1e6
            verdict = f"<= {aim} MB: {'yes' if within else 'NO'}"
            if not within:
                over.append(f"{label}, {shown} frames: {rss:.1f} MiB")
        print(f"{label:28} {shown:>9} {rss:>9.1f} {seconds * 1000 / shown:>14.3f}  {verdict}",
              flush=True)
        for leftover in ("f", "p"):
            shutil.rmtree(os.path.join(work, leftover), ignore_errors=True)

    print("README run (default run, --scale 2 --aspect --text-seconds 4):")
    readme = [capture, "--quiet", "--scale", "2", "--aspect", "--text-seconds", "4"]
    outputs = [("GIF", ["--gif", os.path.join(work, "readme.gif")], "readme.gif")]
    if video:
        outputs += [("WebM", ["--video", os.path.join(work, "readme.webm")], "readme.webm"),
                    ("MP4", ["--video", os.path.join(work, "readme.mp4")], "readme.mp4")]
    for label, extra, name in outputs:
        _, seconds = run(readme + extra)
        size = os.path.getsize(os.path.join(work, name))
        print(f"  {label:5} {size:>10,} bytes  {seconds:.2f} s")
    shutil.rmtree(work, ignore_errors=True)
    if over:
        sys.exit("above the aim: " + "; ".join(over))


if __name__ == "__main__":
    main()
