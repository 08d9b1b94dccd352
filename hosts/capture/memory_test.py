#!/usr/bin/env python3
"""A short and a long run of the headless runner, of a GIF capture and of a video capture each
peak at the same memory: nothing is kept per frame.

    memory_test.py <endscreen-headless> <endscreen-capture> <folder for the files>

Each run is a child process; its peak resident set is the kernel's rusage for that child. The
runs go side by side, so the test takes as long as its slowest pair.
"""

import os
import subprocess
import sys

ALLOWED_KIB = 2048  # what a long run may take beyond a short one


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
    children = {}
    with open(os.devnull, "wb") as null:
        for label, (short, long, command) in pairs.items():
            for frames in (short, long):
                child = subprocess.Popen(command(frames), stdout=null, stderr=subprocess.PIPE)
                children[child.pid] = (label, frames, child)
        peaks = {}
        while children:
            pid, status, usage = os.wait4(-1, 0)
            if pid not in children:
                continue
            label, frames, child = children.pop(pid)
            errors = child.stderr.read().decode(errors="replace").strip()
            child.stderr.close()
            if os.waitstatus_to_exitcode(status) != 0:
                sys.exit(f"{label} of {frames} frames ended with status "
                         f"{os.waitstatus_to_exitcode(status)}: {errors}")
            peaks[(label, frames)] = usage.ru_maxrss

    failed = False
    for label, (short, long, _) in pairs.items():
        grown = peaks[(label, long)] - peaks[(label, short)]
        print(f"{label}: {short} frames peak {peaks[(label, short)]} KiB, {long} frames "
              f"{peaks[(label, long)]} KiB")
        if grown > ALLOWED_KIB:
            print(f"FAIL: the {label} of {long} frames takes {grown} KiB more than {short} frames")
            failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
