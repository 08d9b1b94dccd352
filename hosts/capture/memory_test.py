#!/usr/bin/env python3
"""A short and a long run of the headless runner, of a GIF capture and of a video capture each
peak at the same memory: nothing is kept per frame.

    memory_test.py <endscreen-headless> <endscreen-capture> <folder for the files>

Each run is a child process; its peak resident set is the kernel's rusage for that child, as GNU
time reports it (Python's own child would start at the size of the Python that forked it, and
hide a small run's growth). The runs go side by side, so the test takes as long as its slowest
pair.
"""

import os
import subprocess
import sys

# What a long run may take beyond a short one. Keeping one 64,000-byte frame per frame would
# show as 32 MB in the captures here, and the runner's old record of every host call as 3.5 MB.
# The video encoder's threads take a little more or less from run to run, by up to 2 MB when the
# runs go side by side.
ALLOWED_KIB = {"runner": 2048, "GIF capture": 2048, "MP4 capture": 4096}


def main():
    runner, capture, folder = sys.argv[1:4]
    os.makedirs(folder, exist_ok=True)

    def key(frames):
        return ["--key", f"{frames}:1C0D"]

    pairs = {
        "runner": (1000, 60000, lambda n: [runner] + key(n)),
        "GIF capture": (300, 1300, lambda n: [capture, "--quiet", "--gif",
                                              os.path.join(folder, f"{n}.gif")] + key(n)),
        "MP4 capture": (300, 800, lambda n: [capture, "--quiet", "--video",
                                             os.path.join(folder, f"{n}.mp4")] + key(n)),
    }
    children = []
    with open(os.devnull, "wb") as null:
        for label, (short, long, command) in pairs.items():
            for frames in (short, long):
                peak_file = os.path.join(folder, f"{label.replace(' ', '-')}-{frames}.peak")
                child = subprocess.Popen(["/usr/bin/time", "-o", peak_file, "-f", "%M"] +
                                         command(frames), stdout=null, stderr=subprocess.PIPE)
                children.append((label, frames, peak_file, child))
        peaks = {}
        for label, frames, peak_file, child in children:
            errors = child.communicate()[1].decode(errors="replace").strip()
            if child.returncode != 0:
                sys.exit(f"{label} of {frames} frames ended with status {child.returncode}: "
                         f"{errors}")
            with open(peak_file) as peak:
                peaks[(label, frames)] = int(peak.read().split()[-1])

    failed = False
    for label, (short, long, _) in pairs.items():
        grown = peaks[(label, long)] - peaks[(label, short)]
        print(f"{label}: {short} frames peak {peaks[(label, short)]} KiB, {long} frames "
              f"{peaks[(label, long)]} KiB")
        if grown > ALLOWED_KIB[label]:
            print(f"FAIL: the {label} of {long} frames takes {grown} KiB more than {short} frames")
            failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
