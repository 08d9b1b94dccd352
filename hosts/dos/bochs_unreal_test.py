#!/usr/bin/env python3
"""Boots UNREAL.BIN under Bochs, which enforces real-mode segment limits as a 386 does (DOSBox
does not), and checks the line it writes on the debug port: an access above 64 KiB through DS
faults before the DOS start-up's switch to unreal mode, and DS and ES reach above 64 KiB after it
and after a BIOS video mode set. Bochs runs with no window (its remote-frame-buffer display, not
waiting for a viewer) and no sound. Exits 77 when Bochs or its BIOS images are missing (1 under
CI=true, where every tool must be there)."""
import argparse
import os
import shutil
import subprocess
import sys

from dos_testing import missing

EXPECTED = "unreal: before=F after=R mode-set=R"
FLOPPY_BYTES = 1474560


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--boot", required=True)
    p.add_argument("--bochs", default="")
    p.add_argument("--bios", default="/usr/share/bochs/BIOS-bochs-latest")
    p.add_argument("--vgabios", default="/usr/share/vgabios/vgabios.bin")
    p.add_argument("--work", required=True)
    args = p.parse_args()
    for what, path in (("bochs", args.bochs), ("the Bochs BIOS", args.bios),
                       ("the VGA BIOS", args.vgabios)):
        if not path or not os.path.exists(path):
            return missing("%s not available (%r)" % (what, path))
    with open(args.boot, "rb") as f:
        boot = f.read()
    if len(boot) != 512 or boot[510:] != b"\x55\xAA":
        print("FAILED: %s is not a boot sector" % args.boot)
        return 1
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    with open(os.path.join(args.work, "floppy.img"), "wb") as f:
        f.write(boot + bytes(FLOPPY_BYTES - len(boot)))
    with open(os.path.join(args.work, "bochsrc"), "w") as f:
        f.write("megs: 32\n"
                "romimage: file=%s\n"
                "vgaromimage: file=%s\n"
                "floppya: 1_44=floppy.img, status=inserted\n"
                "boot: floppy\n"
                "display_library: rfb, options=\"timeout=0\"\n"
                "sound: waveoutdrv=dummy, waveindrv=dummy, midioutdrv=dummy\n"
                "speaker: enabled=0\n"
                "port_e9_hack: enabled=1\n"
                "clock: sync=none\n"
                "log: bochs.log\n" % (args.bios, args.vgabios))
    # Bochs may stop at its debugger's prompt before the first instruction: go on, then leave.
    with open(os.path.join(args.work, "commands"), "w") as f:
        f.write("c\nquit\n")
    try:
        done = subprocess.run([args.bochs, "-q", "-f", "bochsrc", "-rc", "commands"],
                              cwd=args.work, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=120)
    except subprocess.TimeoutExpired:
        print("FAILED: Bochs did not finish")
        return 1
    output = done.stdout.decode("latin-1")
    lines = [line.strip() for line in output.splitlines() if line.startswith("unreal:")]
    if lines != [EXPECTED]:
        print("FAILED: the boot sector said %r, not %r" % (lines, EXPECTED))
        print(output[-2000:])
        return 1
    print("passed: " + lines[0])
    return 0


if __name__ == "__main__":
    sys.exit(main())
