#!/usr/bin/env python3
"""The terminal host behind a slow link: a pty whose reader takes N bytes every M milliseconds
and answers status requests as a terminal does once it has read up to them.

  slow_link.py PROGRAM COLUMNS ROWS CASE [--bytes N] [--every MS] [--delay MS] [--sshd] [--report]

With --sshd the pty is drained at once, as sshd drains it into its own buffers, and the bytes
reach the terminal at the link's rate, DELAY ms later (50 by default); the terminal's answers and
the keys take as long back. The host cannot see that link in the pty at all, only in the time its
questions take to be answered.

CASE is `key` (a key after the picture is up: the credits must arrive and the status be 0) or
`interrupt` (Ctrl-C: the process must end with status 255). Without --report the run is a test
with generous bounds on the time taken; with --report it prints the figures and asserts nothing.
"""
import argparse
import errno
import fcntl
import os
import pty
import signal
import struct
import sys
import termios
import time

QUESTION = b"\x1b[5n"
ANSWER = b"\x1b[0n"
ATTRIBUTES = b"\x1b[c"
ATTRIBUTES_ANSWER = b"\x1b[?62;22c"
CREDITS = b"Check the QUILBOR TEAM internet sites:"
FRAME = b"\x1b[?2026h"


def start(program, columns, rows):
    pid, master = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        env = dict(os.environ, TERM="xterm-256color", COLORTERM="truecolor")
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        os.execve(program, [program], env)
    fcntl.fcntl(master, fcntl.F_SETFL, fcntl.fcntl(master, fcntl.F_GETFL) | os.O_NONBLOCK)
    return pid, master


class SlowTerminal:
    """Reads the program's output at the link's pace; answers questions as it reaches them."""

    def __init__(self, master, chunk, every_ms):
        self.master = master
        self.chunk = chunk
        self.every = every_ms / 1000.0
        self.stream = bytearray()
        self.scanned = 0
        self.closed = False

    def step(self):
        time.sleep(self.every)
        try:
            data = os.read(self.master, self.chunk)
        except OSError as error:
            if error.errno in (errno.EAGAIN, errno.EWOULDBLOCK):
                return
            self.closed = True  # EIO: the program has ended
            return
        if not data:
            self.closed = True
            return
        self.stream += data
        self.answer()

    def answer(self):
        while True:
            question = self.stream.find(QUESTION, self.scanned)
            attributes = self.stream.find(ATTRIBUTES, self.scanned)
            if question < 0 and attributes < 0:
                self.scanned = max(self.scanned, len(self.stream) - len(QUESTION) + 1)
                return
            if attributes < 0 or 0 <= question < attributes:
                self.scanned = question + len(QUESTION)
                self.reply(ANSWER)
            else:
                self.scanned = attributes + len(ATTRIBUTES)
                self.reply(ATTRIBUTES_ANSWER)

    def reply(self, data):
        os.write(self.master, data)

    def type(self, data):
        os.write(self.master, data)

    def run_until(self, done, most_seconds):
        end = time.monotonic() + most_seconds
        while not done() and not self.closed and time.monotonic() < end:
            self.step()
        return done()


class SshLink(SlowTerminal):
    """sshd's side: the pty drained at once into an unbounded buffer; the link carries RATE bytes
    a second, each DELAY seconds on its way, in both directions."""

    def __init__(self, master, chunk, every_ms, delay_ms):
        super().__init__(master, chunk, every_ms)
        self.rate = chunk / (every_ms / 1000.0)
        self.delay = delay_ms / 1000.0
        self.buffered = bytearray()  # drained from the pty, not yet on the link
        self.in_flight = []  # (arrival, bytes) towards the terminal
        self.back = []  # (arrival, bytes) towards the pty
        self.sent_at = time.monotonic()

    def reply(self, data):
        self.back.append((time.monotonic() + self.delay, data))

    def type(self, data):
        self.reply(data)

    def step(self):
        time.sleep(0.001)
        now = time.monotonic()
        while True:
            try:
                data = os.read(self.master, 1 << 16)
            except OSError as error:
                if error.errno not in (errno.EAGAIN, errno.EWOULDBLOCK):
                    self.closed = not self.buffered and not self.in_flight
                break
            if not data:
                break
            self.buffered += data
        # What the link's rate lets through since the last step goes on its way.
        allowed = int((now - self.sent_at) * self.rate)
        if allowed > 0:
            self.sent_at += allowed / self.rate
            if self.buffered:
                self.in_flight.append((now + self.delay, bytes(self.buffered[:allowed])))
                del self.buffered[:allowed]
        if not self.buffered:
            self.sent_at = now
        while self.in_flight and self.in_flight[0][0] <= now:
            self.stream += self.in_flight.pop(0)[1]
            self.answer()
        while self.back and self.back[0][0] <= now:
            os.write(self.master, self.back.pop(0)[1])


def status_of(pid, most_seconds):
    end = time.monotonic() + most_seconds
    while time.monotonic() < end:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            return os.waitstatus_to_exitcode(status)
        time.sleep(0.01)
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("columns", type=int)
    parser.add_argument("rows", type=int)
    parser.add_argument("case", choices=["key", "interrupt"])
    parser.add_argument("--bytes", type=int, default=200)
    parser.add_argument("--every", type=float, default=10)
    parser.add_argument("--delay", type=float, default=50)
    parser.add_argument("--sshd", action="store_true")
    parser.add_argument("--report", action="store_true")
    args = parser.parse_args()

    pid, master = start(args.program, args.columns, args.rows)
    if args.sshd:
        terminal = SshLink(master, args.bytes, args.every, args.delay)
    else:
        terminal = SlowTerminal(master, args.bytes, args.every)
    # Two seconds of the picture over the slow link.
    warm_up = 2.0
    terminal.run_until(lambda: False, warm_up)
    frames_before = terminal.stream.count(FRAME)
    mark = len(terminal.stream)

    pressed = time.monotonic()
    terminal.type(b"x" if args.case == "key" else b"\x03")
    if args.case == "key":
        arrived = terminal.run_until(lambda: terminal.stream.find(CREDITS, mark) >= 0, 30)
    else:
        arrived = terminal.run_until(lambda: False, 30) or terminal.closed
    latency = time.monotonic() - pressed
    # Whatever is left is read at full speed, so the program can end.
    terminal.every, terminal.chunk, terminal.delay, terminal.rate = 0.001, 1 << 16, 0, 1e9
    terminal.run_until(lambda: False, 5)
    status = status_of(pid, 10)

    rate = args.bytes / (args.every / 1000.0) / 1024
    what = "key -> credits" if args.case == "key" else "Ctrl-C -> exit"
    model = f"sshd, {args.delay:.0f} ms each way" if args.sshd else "pty"
    print(f"{args.columns}x{args.rows} at {rate:.1f} KiB/s ({model}): {what} {latency:.2f} s, "
          f"status {status}, {frames_before} frames in the first {warm_up:.0f} s")
    if args.report:
        return 0

    faults = []
    want_status = 0 if args.case == "key" else 255
    if status != want_status:
        faults.append(f"status {status}, expected {want_status}")
    if not arrived:
        faults.append("the run did not get to its end")
    # The link carries some 19 KiB/s: at 70 frames a second the program would be seconds behind
    # after two seconds if it queued frames instead of dropping them.
    if frames_before >= 70:
        faults.append(f"{frames_before} frames sent in {warm_up:.0f} s: frames are not dropped")
    # Generous: a few frames' worth of the link, against the many seconds of a backlog.
    bound = 2.0 if args.columns * args.rows <= 80 * 25 else 5.0
    # Behind sshd a frame in flight is seconds of the link unless updates are capped to it.
    if args.sshd:
        bound = 1.0
    if latency > bound:
        faults.append(f"{what} took {latency:.2f} s (more than {bound} s)")
    if args.case == "key" and terminal.stream.find(ANSWER) >= 0:
        faults.append("an answer to a status request was echoed")
    for fault in faults:
        print("FAIL:", fault)
    if faults:
        print("--- the last bytes the program sent:")
        print(repr(bytes(terminal.stream[-600:])))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
