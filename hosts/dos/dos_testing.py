"""What the DOS tests and the figures share: ENDSCRN.EXE run under DOSBox (no window, no sound,
fixed cycles) with TESTKEYS.COM typing the keys and dumping the frames and DUMPTEXT.COM saving the
text screen, the headless host run with the same keystrokes, and how a test fails or is skipped."""
import concurrent.futures
import os
import shutil
import struct
import subprocess

SKIP = 77
KIND = {"key": 1, "break": 2, "interrupt": 3, "closing-break": 4}
PICTURE_PARAGRAPHS = (64000 + 15) // 16
GRAPHICS_MODE, TEXT_MODE = 0x13, 0x03
# The two CPU settings every frame check runs at: the interpreter at a fixed pace, and the
# recompiler as fast as the host goes. Each has the timer rate that catches every closing frame.
SETTINGS = {
    "normal": {"core": "normal", "cycles": "fixed 20000", "tick_divisor": 1193},  # 1 kHz
    "dynamic": {"core": "dynamic", "cycles": "max", "tick_divisor": 119},  # 10 kHz
}
# The paces the figures are measured at.
SETTINGS.update({"fixed-%d" % pace: {"core": "normal", "cycles": "fixed %d" % pace,
                                     "tick_divisor": 1193} for pace in (10000, 20000)})


class Failure(Exception):
    pass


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


def run_dos(args, name, events, dumps=(), leave_free=0, setting="normal", snapshots=False,
            exe=None):
    folder = os.path.join(args.work, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    shutil.copy(exe or args.exe, os.path.join(folder, "ENDSCRN.EXE"))
    shutil.copy(args.testkeys, os.path.join(folder, "TESTKEYS.COM"))
    shutil.copy(args.dumptext, os.path.join(folder, "DUMPTEXT.COM"))
    cpu = SETTINGS[setting]
    divisor = cpu["tick_divisor"] if snapshots else 0
    config = struct.pack("<4H", leave_free, len(events), len(dumps), divisor)
    for kind, frames, word in events:
        config += struct.pack("<3H", frames, KIND[kind], word)
    config += bytes(6 * (32 - len(events)))
    config += struct.pack("<%dH" % len(dumps), *dumps) + bytes(2 * (16 - len(dumps)))
    with open(os.path.join(folder, "TESTKEYS.CFG"), "wb") as f:
        f.write(config)
    with open(os.path.join(folder, "RUN.BAT"), "w", newline="") as f:
        f.write(status_batch())
    conf = os.path.join(folder, "dosbox.conf")
    with open(conf, "w") as f:
        f.write("[sdl]\nfullscreen=false\n[render]\nframeskip=0\n"
                "[cpu]\ncore=%s\ncputype=386\ncycles=%s\n"
                "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n"
                "[dos]\nems=false\nxms=false\n"
                "[autoexec]\nmount c \"%s\"\nc:\ncall RUN.BAT\nexit\n"
                % (cpu["core"], cpu["cycles"], folder))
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
    if "SCREEN.BIN" in files:
        screen = read(files["SCREEN.BIN"])
        result["mode"], result["screen"] = screen[0], screen[1:]
    return result


def in_parallel(*calls):
    # DOSBox runs at a fixed pace take real time, not processor time: run them side by side.
    with concurrent.futures.ThreadPoolExecutor(max_workers=len(calls)) as pool:
        return [f.result() for f in [pool.submit(call) for call in calls]]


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


def exe_paragraphs(path):
    # The load module, the minimum allocation past it (uninitialised data and stack), the PSP.
    header = read(path)[:32]
    last, pages, _, header_paragraphs, minimum = struct.unpack("<5H", header[2:12])
    size = pages * 512 - (512 - last if last else 0) - header_paragraphs * 16
    return (size + 15) // 16 + minimum + 0x10


def missing(message):
    print("skipped: " + message)
    # Under CI every tool is installed: a missing one is a fault, not a reason to skip.
    return 1 if os.environ.get("CI") == "true" else SKIP
