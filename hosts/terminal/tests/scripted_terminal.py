#!/usr/bin/env python3
"""The terminal host on a pty whose other side is a scripted terminal: one that answers only some
of the host's questions, in the forms real terminals use.

  scripted_terminal.py PROGRAM CASE

CASE:
  attributes-only   answers the device attributes, never a status report: frames go out all the
                    same, and a key ends the run
  silent            answers nothing: a key still ends the run, with status 0 and the credits
  escape            answers everything, and a lone ESC ends the run while the answers flow
  keyboard          has the progressive keyboard protocol: the host turns its unambiguous mode on
                    while the picture runs and off again, and Esc as CSI 27 u ends the run
  keeps-24-bit      TERM=xterm-256color without COLORTERM, and DECRQSS reads the 24-bit colour
                    back: the picture in 24-bit colour
  palette-only      COLORTERM=truecolor, and DECRQSS reads a palette colour back: no 24-bit codes
  modes             bracketed paste and alternate scroll are turned on and off while the picture
                    runs, and put back as the terminal said they were found
Every case wants status 0 and the credits.
"""
import os
import pty
import re
import select
import signal
import struct
import sys
import termios
import time
import fcntl

CREDITS = b"Check the QUILBOR TEAM internet sites:"
FRAME = b"\x1b[?2026h"
PROBE_COLOUR = b"\x1b[38;2;1;2;3m"
QUESTIONS = {
    b"\x1b[5n": "status",
    b"\x1b[c": "attributes",
    b"\x1b[?u": "keyboard",
    b"\x1bP$qm\x1b\\": "sgr",
    b"\x1b[?2004$p": "mode 2004",
    b"\x1b[?1007$p": "mode 1007",
}


def start(program, term, colorterm):
    pid, master = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        env = dict(os.environ, TERM=term)
        env.pop("COLORTERM", None)
        if colorterm:
            env["COLORTERM"] = colorterm
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        os.execve(program, [program], env)
    return pid, master


class Terminal:
    def __init__(self, master, answers):
        self.master = master
        self.answers = answers  # question name -> bytes answered, or None
        self.stream = bytearray()
        self.scanned = 0
        self.closed = False
        self.asked = []

    def pump(self, seconds):
        end = time.monotonic() + seconds
        while not self.closed:
            left = end - time.monotonic()
            if left <= 0:
                return
            ready, _, _ = select.select([self.master], [], [], min(left, 0.01))
            if not ready:
                continue
            try:
                data = os.read(self.master, 1 << 16)
            except OSError:
                self.closed = True
                return
            if not data:
                self.closed = True
                return
            self.stream += data
            self.answer()

    def answer(self):
        while True:
            found = [(self.stream.find(q, self.scanned), q) for q in QUESTIONS]
            found = [(at, q) for at, q in found if at >= 0]
            if not found:
                self.scanned = max(self.scanned, len(self.stream) - 16)
                return
            at, question = min(found)
            self.scanned = at + len(question)
            name = QUESTIONS[question]
            self.asked.append(name)
            reply = self.answers.get(name)
            if reply:
                os.write(self.master, reply)

    def until(self, done, seconds):
        end = time.monotonic() + seconds
        while not done() and not self.closed and time.monotonic() < end:
            self.pump(0.02)
        return done()


def status_of(pid, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            return os.waitstatus_to_exitcode(status)
        time.sleep(0.01)
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    return None


XTERM = {
    "status": b"\x1b[0n",
    "attributes": b"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
    "sgr": b"\x1bP1$r0;38:2::1:2:3m\x1b\\",
    "mode 2004": b"\x1b[?2004;2$y",
    "mode 1007": b"\x1b[?1007;2$y",
}


def main():
    program, case = sys.argv[1], sys.argv[2]
    term, colorterm, answers, key = "xterm-256color", "truecolor", dict(XTERM), b"x"
    if case == "attributes-only":
        answers = {"attributes": b"\x1b[?6c"}
    elif case == "silent":
        answers = {}
    elif case == "escape":
        key = b"\x1b"
    elif case == "keyboard":
        answers["keyboard"] = b"\x1b[?0u"
        key = b"\x1b[27u"
    elif case == "keeps-24-bit":
        colorterm = None
    elif case == "palette-only":
        answers["sgr"] = b"\x1bP1$r0;38;5;16m\x1b\\"
    elif case == "modes":
        answers["mode 2004"] = b"\x1b[?2004;1$y"
        answers["mode 1007"] = b"\x1b[?1007;1$y"
    else:
        print("unknown case", case)
        return 2

    pid, master = start(program, term, colorterm)
    terminal = Terminal(master, answers)
    # From the start-up questions to the first frame (a terminal that does not answer status
    # reports must not keep the picture waiting).
    terminal.until(lambda: b"\x1b[c" in terminal.stream, 20)
    asked = time.monotonic()
    terminal.until(lambda: FRAME in terminal.stream, 0.5 if case == "silent" else 20)
    first_frame = time.monotonic() - asked
    faults = []
    # The picture is up: frames have come (with nothing answered, only the first).
    # A silent terminal gets its key while the host still waits for the first answer.
    if case == "silent":
        if not terminal.until(lambda: b"\x1b[c" in terminal.stream, 20):
            faults.append("the start-up questions were not asked")
    elif not terminal.until(lambda: terminal.stream.count(FRAME) >= 5, 20):
        faults.append(f"{terminal.stream.count(FRAME)} frames came, not 5")
    mark = len(terminal.stream)
    if case == "keyboard":
        if not terminal.until(lambda: b"\x1b[>1u" in terminal.stream, 10):
            faults.append("the unambiguous keyboard mode was not turned on")
    pressed = time.monotonic()
    os.write(master, key)
    if not terminal.until(lambda: terminal.stream.find(CREDITS, mark) >= 0, 20):
        faults.append("the credits did not come")
    credits = time.monotonic() - pressed
    terminal.until(lambda: False, 10)  # to the end
    status = status_of(pid, 10)
    ended = time.monotonic() - pressed
    if status != 0:
        faults.append(f"status {status}, expected 0")
    stream = bytes(terminal.stream)
    picture = stream[stream.find(FRAME):]
    if case == "attributes-only" and "status" in terminal.asked[terminal.asked.index("attributes"):][1:]:
        faults.append("status reports asked again after the attributes came first")
    if case == "keyboard":
        on, off = stream.rfind(b"\x1b[>1u"), stream.rfind(b"\x1b[<u")
        if not 0 <= on < off or off > stream.find(CREDITS):
            faults.append("the keyboard mode was not turned off before the credits")
    if case in ("keeps-24-bit",):
        if not re.search(rb"\x1b\[[0-9;]*[34]8;2;", picture.replace(PROBE_COLOUR, b"")):
            faults.append("no 24-bit colour codes in the picture")
    if case == "palette-only":
        if re.search(rb"\x1b\[[0-9;]*[34]8;2;", picture.replace(PROBE_COLOUR, b"")):
            faults.append("24-bit colour codes to a terminal that reads back a palette colour")
    if case in ("modes", "escape"):
        start_modes = stream.find(b"\x1b[?2004h\x1b[?1007l")
        if start_modes < 0 or start_modes > stream.find(FRAME):
            faults.append("bracketed paste and alternate scroll not set before the picture")
        put_back = b"\x1b[?2004h\x1b[?1007h" if case == "modes" else b"\x1b[?2004l\x1b[?1007l"
        if stream.rfind(put_back) < start_modes:
            faults.append(f"the modes were not put back as found ({put_back!r})")
    for fault in faults:
        print("FAIL:", fault)
    if faults:
        print("--- the last bytes the program sent:")
        print(repr(stream[-600:]))
        print("--- the questions it asked:", " ".join(terminal.asked[:12]))
        return 1
    first = f"{first_frame * 1000:.0f} ms" if FRAME in stream[:mark] else "none yet"
    print(f"ok ({case}): status {status}, first frame {first} after the questions, "
          f"key -> credits {credits:.2f} s, key -> end {ended:.2f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
