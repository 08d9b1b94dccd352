#!/usr/bin/env python3
"""Runs ENDSCRN.EXE in DOSBox (no window, no sound, fixed cycles) and checks what it did against
the headless host run with the same keystrokes: every dumped frame byte for byte, the colour
registers, the exit status, the text screen after the exit and what went to standard output.

TESTKEYS.COM, resident during the run, types the keys and dumps the frames; DUMPTEXT.COM saves the
text screen once the program has ended. Exits 77 when a tool the runs need is missing."""
import argparse
import os
import platform
import re
import struct
import sys

from dos_testing import (GRAPHICS_MODE, PICTURE_PARAGRAPHS, SETTINGS, TEXT_MODE, Failure,
                         exe_paragraphs, expect, in_parallel, missing, read, run_dos,
                         run_headless)

# Key tests at which frames are compared: both ends of the 128-frame cycle, its middle, a phase
# with no common factor with it, and a later pass round it.
FRAME_DUMPS = (1, 2, 37, 64, 127, 128, 129, 1000)
# Closing frames that still have content (the run tears the picture to index 0 by about 17).
CLOSING_CHECKED = (1, 5, 10, 15)


def parse_args():
    p = argparse.ArgumentParser()
    for name in ("exe", "testkeys", "dumptext", "dosbox", "headless", "palette", "work"):
        p.add_argument("--" + name, required=True)
    p.add_argument("--group")
    p.add_argument("--setting", default="normal", choices=sorted(SETTINGS))
    p.add_argument("--figures", action="store_true")
    p.add_argument("--docs", help="with --figures: the document whose figures table to rewrite")
    p.add_argument("--figures-exe", help="with --figures: FIGURES.EXE, which times each step")
    return p.parse_args()


def common_prefix(a, b):
    low, high = 0, min(len(a), len(b))
    while low < high:  # the longest prefix that matches, by halving
        middle = (low + high + 1) // 2
        if a[:middle] == b[:middle]:
            low = middle
        else:
            high = middle - 1
    return low


def check_closing(name, dos, host, key_frames, palette):
    # Snapshot k shows closing frame j when it equals the host's frame; the frame before the
    # first closing one may still be on screen when they start. A snapshot taken while a frame
    # was being copied in shows frame j's first bytes and frame j - 1's others: it is accepted as
    # torn but proves no frame. Anything else is a fault.
    shown = {j: read(host["frames"][key_frames - 1 + j]) for j in range(0, 21)}
    snapshots = sorted(n for n in dos["files"] if re.fullmatch(r"S\d{4}\.BIN", n))
    seen, torn = set(), 0
    for snapshot in snapshots:
        data = read(dos["files"][snapshot])
        expect(read(dos["files"][snapshot[:-4] + ".PAL"]) == palette,
               "%s: colour registers at closing snapshot %s differ" % (name, snapshot))
        matches = {j for j, frame in shown.items() if frame == data}
        if matches:
            seen |= matches
            continue
        split = [j for j in range(1, 21)
                 if data[common_prefix(data, shown[j]):] ==
                 shown[j - 1][common_prefix(data, shown[j]):]]
        expect(split, "%s: closing snapshot %s is none of the host's closing frames"
               % (name, snapshot))
        torn += 1
    print("%s: closing frames caught: %s; %d snapshots torn" % (name, sorted(seen), torn))
    missing = [j for j in CLOSING_CHECKED if j not in seen]
    expect(not missing, "%s: closing frames %r never caught (%d snapshots, %d torn)"
           % (name, missing, len(snapshots), torn))


def check_frames(args, name, events, key_frames, dumps, setting, host_events=None, status=0):
    # Key tests 1 .. key_frames - 2 come before any event: the frame on screen at test c is the
    # host's frame c. The last closing frame is on screen when the program sets mode 3.
    name = "%s-%s" % (setting, name)
    dos, host = in_parallel(
        lambda: run_dos(args, name, events, dumps=dumps, setting=setting, snapshots=True),
        lambda: run_headless(args, name, host_events or events))
    expect(dos["status"] == host["status"] == status,
           "%s: statuses %d (DOS) and %d (host)" % (name, dos["status"], host["status"]))
    palette = read(args.palette)
    expect(len(host["frames"]) == key_frames + 20,
           "%s: the host drew %d frames" % (name, len(host["frames"])))
    for c in dumps:
        stem = "%05d" % c
        expect(stem + ".BIN" in dos["files"], "%s: no dump at key test %d" % (name, c))
        expect(read(dos["files"][stem + ".BIN"]) == read(host["frames"][c]),
               "%s: frame %d differs from the host's" % (name, c))
        expect(read(dos["files"][stem + ".PAL"]) == palette,
               "%s: colour registers at frame %d differ from the picture's" % (name, c))
    check_closing(name, dos, host, key_frames, palette)
    expect(read(dos["files"]["FINAL.BIN"]) == read(host["frames"][-1]),
           "%s: the last closing frame differs from the host's" % name)
    expect(read(dos["files"]["FINAL.PAL"]) == palette, "%s: closing colours differ" % name)
    tests = struct.unpack("<I", read(dos["files"]["KEYTESTS.BIN"])[:4])[0]
    # One test per frame up to the key, then the keyboard flush: one test per keystroke (the
    # second code of an extended key is waiting without a test of the keyboard) and one more.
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
    last = max(FRAME_DUMPS)
    check_frames(args, "enter", [("key", last + 2, 0x1C0D)], last + 2, FRAME_DUMPS, args.setting)
    # An extended key (ASCII 0) is taken as two codes; the frames are the same rule.
    check_frames(args, "cursor-up", [("key", 7, 0x4800)], 7, (1, 5), args.setting)


def group_credits(args):
    # The credits after the closing run; and Ctrl-Break during the closing run, which waits for
    # the 20 frames and is acted on at the banner: "^C" on the next row, status 255.
    key = ("key", 5, 0x3920)
    cases = [("credits", [key], None, 0),
             ("closing-break", [key, ("closing-break", 1, 0)], [key, ("break", 12, 0)], 255)]
    for name, events, host_events, status in cases:
        dos, host = check_frames(args, name, events, 5, (3,), args.setting, host_events, status)
        dumped = read(dos["files"]["TEXT.BIN"])
        cells, cursor = text_from_report(host["text"])
        for row in range(25):
            got, want = dumped[row * 160:(row + 1) * 160], cells[row * 160:(row + 1) * 160]
            expect(got == want, "%s: text row %d differs: %r, not %r" % (name, row, got, want))
        expect(tuple(dumped[4000:4002]) == cursor,
               "%s: cursor at %r, not %r" % (name, tuple(dumped[4000:4002]), cursor))
        expect(dos["mode"] == TEXT_MODE, "%s: mode %02Xh after the run" % (name, dos["mode"]))
        expect(dos["stdout"] == b"" and host["stdout"] == b"", "%s: unexpected output" % name)
        if status == 255:
            expect(dumped[160:164] == b"^\x07C\x07" and dumped[320] == 0x20,
                   "%s: no \"^C\" alone on the row after the banner: %r"
                   % (name, dumped[160:330:2]))


def glyph_cells(screen, text, font, colour):
    # The BIOS teletype in the 256-colour mode draws a character's 8x8 glyph in the colour of BL
    # on index 0, from the top-left corner.
    cells = []
    for column, character in enumerate(text):
        for y in range(8):
            bits = font[ord(character) * 8 + y]
            want = bytes(colour if bits & (0x80 >> x) else 0 for x in range(8))
            at = y * 320 + column * 8
            cells.append((screen[at:at + 8], want))
    return cells


def outside_cells(screen, columns):
    # The frame without the top-left glyph cells of the first row.
    return b"".join(screen[y * 320 + (columns * 8 if y < 8 else 0):(y + 1) * 320]
                    for y in range(200))


def group_endings(args):
    # Ctrl-Break in the display loop ends it after the frame in progress: "^C" in the top-left
    # glyph cells of the graphics screen, drawn by the BIOS in the start-up attribute's colour
    # over the last frame, the mode still 13h, no closing run (mode 3 is never set) and no
    # credits. The operating system's interrupt ends the run with the same status but no "^C".
    # Too little DOS memory for the picture copy, the target buffer or the source buffer: 203,
    # with the report on the redirected standard output, in the mode the request was made in.
    image = exe_paragraphs(args.exe)

    def memory(blocks):
        # Room for the image, its environment and a little spare, then for 0, 1 or 2 buffers.
        return image + 0x60 + 0x400 + blocks * (PICTURE_PARAGRAPHS + 1)
    cases = [("break", [("break", 6, 0)], 0, None, 255, GRAPHICS_MODE),
             ("interrupt", [("interrupt", 6, 0)], 0, None, 255, GRAPHICS_MODE)]
    cases += [("memory-%d" % blocks, [("key", 10, 0x1C0D)], memory(blocks), blocks * 64000, 203,
               TEXT_MODE if blocks == 0 else GRAPHICS_MODE) for blocks in (0, 1, 2)]
    runs = in_parallel(*[
        (lambda c: lambda: (run_dos(args, c[0], c[1], leave_free=c[2]),
                            run_headless(args, c[0], c[1], heap=c[3])))(case)
        for case in cases])
    for (name, _, _, _, status, mode), (dos, host) in zip(cases, runs):
        expect(dos["status"] == host["status"] == status,
               "%s: statuses %d (DOS) and %d (host)" % (name, dos["status"], host["status"]))
        expect(dos["stdout"] == host["stdout"],
               "%s: output %r (DOS), %r (host)" % (name, dos["stdout"], host["stdout"]))
        expect(dos["stdout"].startswith(b"Runtime error 203") if status == 203
               else dos["stdout"] == b"", "%s: output %r" % (name, dos["stdout"]))
        expect(dos["mode"] == mode, "%s: mode %02Xh left, not %02Xh" % (name, dos["mode"], mode))
        expect("FINAL.BIN" not in dos["files"], "%s: the credits' text mode was set" % name)
        if status != 255:
            continue
        final = read(os.path.join(host["folder"], "final.bin"))
        if name == "break":
            font = read(dos["files"]["FONT.BIN"])
            colour = 0x07  # DOSBox's prompt leaves light grey on black at the cursor
            for k, (got, want) in enumerate(glyph_cells(dos["screen"], "^C", font, colour)):
                expect(got == want, "break: \"^C\" glyph row %d is %s, not %s"
                       % (k, got.hex(), want.hex()))
            expect(outside_cells(dos["screen"], 2) == outside_cells(final, 2),
                   "break: the frame around \"^C\" differs from the host's")
        else:
            expect(dos["screen"] == final, "%s: the screen differs from the host's" % name)


def figures(args):
    # The .EXE's size; the conventional memory a run needs: the PSP, the load module, the
    # uninitialised data and the stack, and the three 64,000-byte DOS blocks with their arena
    # headers (the environment's copy comes on top); the frame rate at two fixed paces by the
    # BIOS clock between the first key test and the last of the display loop.
    frames = 1000
    size = os.path.getsize(args.exe)
    image = exe_paragraphs(args.exe) * 16
    blocks = 3 * (PICTURE_PARAGRAPHS + 1) * 16
    rows = [("ENDSCRN.EXE", "%s bytes (the picture and palette are 64,768 of them)"
             % format(size, ",")),
            ("Conventional memory needed", "%s bytes: %s for the program (PSP, image, data, stack)"
             " and %s for the three frame buffers" % (format(image + blocks, ","),
                                                     format(image, ","), format(blocks, ",")))]
    # The interpreter at two fixed paces: DOSBox runs that many instructions (roughly: string
    # moves count one per unit moved) per emulated millisecond, so the frame rates give the
    # emulated cycles per frame, reproducibly on any host. From the two, what rises with the pace
    # is the frame's own cost; whatever the emulated machine spends on its timer each second
    # drops out.
    paces = (10000, 20000)
    runs = in_parallel(*[
        (lambda pace: lambda: run_dos(args, "figures-%d" % pace, [("key", frames, 0x1C0D)],
                                      setting="fixed-%d" % pace))(pace)
        for pace in paces])
    rates = []
    for pace, dos in zip(paces, runs):
        tests, first, last = struct.unpack("<III", read(dos["files"]["KEYTESTS.BIN"]))
        seconds = (last - first) / 18.2065
        shown = frames - 2  # frames drawn between the first key test and the key's
        rate = shown / seconds
        rates.append(rate)
        rows.append(("Frames per emulated second, DOSBox 0.74-3, `cputype=386`, `core=normal`, "
                     "`cycles=fixed %d`" % pace, "%.1f (%s cycles a frame at this pace alone)"
                     % (rate, format(round(pace * 1000 / rate), ","))))
    per_frame = (paces[1] - paces[0]) * 1000 / (rates[1] - rates[0])
    rows.append(("Cycles per frame, from the two paces", format(round(per_frame, -2), ",.0f")))
    rows.append(("Frames per second at 9,100 cycles a millisecond (a 386DX-33 class machine)",
                 "%.1f" % (9100 * 1000 / per_frame)))
    if args.figures_exe:
        rows += step_figures(args)
    rows.append(("Host of the measurement", "%s, %d processors, %s" % (
        platform.machine(), os.cpu_count() or 0, platform.platform(terse=True))))
    table = "| What | Figure |\n| --- | --- |\n" + "".join("| %s | %s |\n" % row for row in rows)
    print(table, end="")
    if args.docs:
        with open(args.docs) as f:
            text = f.read()
        begin, end = "<!-- figures: written by dos-figures -->\n", "<!-- end of figures -->"
        head, rest = text.split(begin, 1)
        with open(args.docs, "w") as f:
            f.write(head + begin + table + rest[rest.index(end):])


def step_figures(args):
    # FIGURES.EXE runs the frame and each of its steps a fixed number of times and prints the
    # BIOS clock ticks each took; at a fixed pace the ticks give cycles, and each step's cycles
    # its share of the frame's.
    pace = 20000
    dos = run_dos(args, "figures-steps", [], setting="fixed-%d" % pace, exe=args.figures_exe)
    expect(dos["status"] == 0 and dos["stdout"], "FIGURES.EXE: status %d" % dos["status"])
    cycles = {}
    for line in dos["stdout"].decode().split("\r\n"):
        if line:
            name, count, ticks = line.split()
            cycles[name] = int(ticks) / 18.2065 * pace * 1000 / int(count)
    frame = cycles["frame"]
    names = {"rows": "the row pass", "columns": "the column pass", "copy": "the copy to A000h"}
    return [("Cycles of %s (FIGURES.EXE, `cycles=fixed %d`)" % (names[step], pace),
             "%s, %.0f %% of the frame's %s" % (format(round(cycles[step], -2), ",.0f"),
                                                100 * cycles[step] / frame,
                                                format(round(frame, -2), ",.0f")))
            for step in ("rows", "columns", "copy")]


def main():
    args = parse_args()
    for tool in ("exe", "testkeys", "dumptext", "dosbox", "headless"):
        path = getattr(args, tool)
        if not path or not os.path.exists(path):
            return missing("%s not available (%s)" % (tool, path))
    os.makedirs(args.work, exist_ok=True)
    try:
        if args.figures:
            figures(args)
        else:
            {"frames": group_frames, "endings": group_endings,
             "credits": group_credits}[args.group](args)
    except Failure as failure:
        print("FAILED: %s" % failure)
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
