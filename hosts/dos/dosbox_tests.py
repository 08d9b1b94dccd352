#!/usr/bin/env python3
"""Runs ENDSCRN.EXE in DOSBox (no window, no sound, fixed cycles) and checks what it did against
the headless host run with the same keystrokes: every dumped frame byte for byte, the colour
registers, the exit status, the text screen after the exit and what went to standard output.

TESTKEYS.COM, resident during the run, types the keys and dumps the frames; DUMPTEXT.COM saves the
text screen once the program has ended. Exits 77 when a tool the runs need is missing."""
import argparse
import os
import shutil
import struct
import subprocess
import sys

SKIP = 77
CYCLES = 30000
KIND = {"key": 1, "break": 2, "interrupt": 3}
PICTURE_PARAGRAPHS = (64000 + 15) // 16


class Failure(Exception):
    pass


def parse_args():
    p = argparse.ArgumentParser()
    for name in ("exe", "testkeys", "dumptext", "dosbox", "headless", "palette", "work"):
        p.add_argument("--" + name, required=True)
    p.add_argument("--group")
    p.add_argument("--figures", action="store_true")
    return p.parse_args()


def status_batch():
    # ERRORLEVEL N is true for every status >= N; the statuses the runs can end with are told
    # apart exactly, any other is "other". Nothing may write to the screen before DUMPTEXT.
    return "\r\n".join([
        "@echo off", "TESTKEYS", "ENDSCRN > OUT.TXT",
        "if errorlevel 255 goto s255", "if errorlevel 204 goto other",
        "if errorlevel 203 goto s203", "if errorlevel 1 goto other",
        "echo 0> STATUS.TXT", "goto done",
        ":s255", "echo 255> STATUS.TXT", "goto done",
        ":s203", "echo 203> STATUS.TXT", "goto done",
        ":other", "echo -1> STATUS.TXT",
        ":done", "DUMPTEXT"]) + "\r\n"


def run_dos(args, name, events, dump=(0, 0), leave_free=0, cycles=CYCLES):
    folder = os.path.join(args.work, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    shutil.copy(args.exe, os.path.join(folder, "ENDSCRN.EXE"))
    shutil.copy(args.testkeys, os.path.join(folder, "TESTKEYS.COM"))
    shutil.copy(args.dumptext, os.path.join(folder, "DUMPTEXT.COM"))
    config = struct.pack("<4H", dump[0], dump[1], leave_free, len(events))
    for kind, frames, word in events:
        config += struct.pack("<3H", frames, KIND[kind], word)
    with open(os.path.join(folder, "TESTKEYS.CFG"), "wb") as f:
        f.write(config)
    with open(os.path.join(folder, "RUN.BAT"), "w", newline="") as f:
        f.write(status_batch())
    conf = os.path.join(folder, "dosbox.conf")
    with open(conf, "w") as f:
        f.write("[sdl]\nfullscreen=false\n[render]\nframeskip=0\n"
                "[cpu]\ncore=normal\ncputype=386\ncycles=fixed %d\n"
                "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n"
                "[dos]\nems=false\nxms=false\n"
                "[autoexec]\nmount c \"%s\"\nc:\ncall RUN.BAT\nexit\n" % (cycles, folder))
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    try:
        subprocess.run([args.dosbox, "-conf", conf, "-noconsole"], env=env, cwd=folder,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=240)
    except subprocess.TimeoutExpired:
        raise Failure("%s: DOSBox did not finish" % name)
    files = {n.upper(): os.path.join(folder, n) for n in os.listdir(folder)}
    if "STATUS.TXT" not in files:
        raise Failure("%s: the batch file recorded no status" % name)
    result = {"folder": folder, "files": files}
    result["status"] = int(read(files["STATUS.TXT"]).decode().strip())
    result["stdout"] = read(files["OUT.TXT"]) if "OUT.TXT" in files else None
    return result


def run_headless(args, name, events, heap=None):
    folder = os.path.join(args.work, name + "-headless")
    shutil.rmtree(folder, ignore_errors=True)
    command = [args.headless, "--frames-out", folder, "--text-out", folder + ".txt"]
    for kind, frames, word in events:
        command += ["--key", "%d:%04X" % (frames, word)] if kind == "key" else \
                   ["--" + kind, str(frames)]
    if heap is not None:
        command += ["--heap", str(heap)]
    done = subprocess.run(command, stdout=subprocess.PIPE)
    frames = sorted(n for n in os.listdir(folder) if n[:5].isdigit())
    return {"status": done.returncode, "stdout": done.stdout, "folder": folder,
            "frames": [os.path.join(folder, n) for n in frames], "text": folder + ".txt"}


def read(path):
    with open(path, "rb") as f:
        return f.read()


def expect(condition, message):
    if not condition:
        raise Failure(message)


def check_frames(args, name, events, key_frames):
    # Key tests 1 .. key_frames - 2 come before any event: the frame on screen at test c is the
    # host's frame c. The last closing frame is on screen when the program sets mode 3.
    last_test = key_frames - 2
    dos = run_dos(args, name, events, dump=(1, last_test))
    host = run_headless(args, name, events)
    expect(dos["status"] == host["status"] == 0,
           "%s: statuses %d (DOS) and %d (host)" % (name, dos["status"], host["status"]))
    palette = read(args.palette)
    for c in range(1, last_test + 1):
        stem = "%05d" % c
        expect(stem + ".BIN" in dos["files"], "%s: no dump at key test %d" % (name, c))
        expect(read(dos["files"][stem + ".BIN"]) == read(host["frames"][c]),
               "%s: frame %d differs from the host's" % (name, c))
        expect(read(dos["files"][stem + ".PAL"]) == palette,
               "%s: colour registers at frame %d differ from the picture's" % (name, c))
    expect(len(host["frames"]) == key_frames + 20,
           "%s: the host drew %d frames" % (name, len(host["frames"])))
    expect(read(dos["files"]["FINAL.BIN"]) == read(host["frames"][-1]),
           "%s: the last closing frame differs from the host's" % name)
    expect(read(dos["files"]["FINAL.PAL"]) == palette, "%s: closing colours differ" % name)
    tests = struct.unpack("<I", read(dos["files"]["KEYTESTS.BIN"])[:4])[0]
    # One test per frame up to the key, then the keyboard flush: one test per key and one more.
    expect(tests == key_frames - 1 + 2,
           "%s: %d key tests, not one per frame and the flush's" % (name, tests))
    return dos, host


def text_from_report(path):
    lines = read(path).decode("utf-8").split("\n")
    cells = bytearray()
    attributes = lines[27:52]
    for row in range(25):
        chars = lines[row].encode("cp437")
        for column in range(80):
            cells += bytes([chars[column], int(attributes[row][2 * column:2 * column + 2], 16)])
    row, column = (int(v) - 1 for v in lines[25].split()[1:3])
    return bytes(cells), (row, column)


def group_frames(args):
    check_frames(args, "enter", [("key", 12, 0x1C0D)], 12)
    # An extended key (ASCII 0) is taken as two codes; the frames are the same rule.
    check_frames(args, "cursor-up", [("key", 7, 0x4800)], 7)


def group_credits(args):
    dos, host = check_frames(args, "credits", [("key", 5, 0x3920)], 5)
    dumped = read(dos["files"]["TEXT.BIN"])
    cells, cursor = text_from_report(host["text"])
    for row in range(25):
        got, want = dumped[row * 160:(row + 1) * 160], cells[row * 160:(row + 1) * 160]
        expect(got == want, "credits: text row %d differs: %r, not %r" % (row, got, want))
    expect(tuple(dumped[4000:4002]) == cursor,
           "credits: cursor at %r, not %r" % (tuple(dumped[4000:4002]), cursor))
    expect(dos["stdout"] == b"" and host["stdout"] == b"", "credits: unexpected output")


def exe_paragraphs(path):
    # The load module, the minimum allocation past it (uninitialised data and stack), the PSP.
    header = read(path)[:32]
    last, pages, _, header_paragraphs, minimum = struct.unpack("<5H", header[2:12])
    size = pages * 512 - (512 - last if last else 0) - header_paragraphs * 16
    return (size + 15) // 16 + minimum + 0x10


def group_statuses(args):
    # Ctrl-Break and the operating system's interrupt end the run with 255 and no report.
    for name, events in (("break", [("break", 6, 0)]), ("interrupt", [("interrupt", 6, 0)])):
        dos = run_dos(args, name, events)
        host = run_headless(args, name, events)
        expect(dos["status"] == host["status"] == 255,
               "%s: statuses %d (DOS) and %d (host)" % (name, dos["status"], host["status"]))
        expect(dos["stdout"] == host["stdout"] == b"",
               "%s: output %r (DOS), %r (host)" % (name, dos["stdout"], host["stdout"]))
    # Too little DOS memory for the picture copy, the target buffer or the source buffer: 203,
    # with the report on the redirected standard output. Room for the image, its environment
    # and a little spare, then room for 0, 1 or 2 buffers.
    image = exe_paragraphs(args.exe)
    for blocks in (0, 1, 2):
        leave = image + 0x60 + 0x400 + blocks * (PICTURE_PARAGRAPHS + 1)
        name = "memory-%d" % blocks
        dos = run_dos(args, name, [("key", 10, 0x1C0D)], leave_free=leave)
        host = run_headless(args, name, [("key", 10, 0x1C0D)], heap=blocks * 64000)
        expect(dos["status"] == host["status"] == 203,
               "%s: statuses %d (DOS) and %d (host)" % (name, dos["status"], host["status"]))
        expect(dos["stdout"] == host["stdout"] and dos["stdout"].startswith(b"Runtime error 203"),
               "%s: report %r (DOS), %r (host)" % (name, dos["stdout"], host["stdout"]))


def figures(args):
    frames = 1000
    dos = run_dos(args, "figures", [("key", frames, 0x1C0D)], cycles=CYCLES)
    tests, first, last = struct.unpack("<III", read(dos["files"]["KEYTESTS.BIN"]))
    seconds = (last - first) / 18.2065
    shown = frames - 2  # frames drawn between the first key test and the key's
    print("ENDSCRN.EXE: %d bytes" % os.path.getsize(args.exe))
    print("DOSBox, cputype=386, core=normal, cycles=fixed %d: %d frames in %.2f s: %.1f fps"
          % (CYCLES, shown, seconds, shown / seconds if seconds else 0.0))


def main():
    args = parse_args()
    for tool in ("exe", "testkeys", "dumptext", "dosbox", "headless"):
        path = getattr(args, tool)
        if not path or not os.path.exists(path):
            print("skipped: %s not available (%s)" % (tool, path))
            return SKIP
    os.makedirs(args.work, exist_ok=True)
    try:
        if args.figures:
            figures(args)
        else:
            {"Frames": group_frames, "Statuses": group_statuses,
             "Credits": group_credits}[args.group](args)
    except Failure as failure:
        print("FAILED: %s" % failure)
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
