#!/usr/bin/env python3
"""A key typed in the terminal before the window opens ends the run by itself.

    typed_ahead.py ENDSCREEN WORK-DIR

Starts ENDSCREEN (on the display in DISPLAY) with a new pseudo-terminal as its controlling
terminal, after "x" has been typed there; no key is sent to the window. Passes when the run ends
with status 0, the credits are written to the terminal and `stty -g` reads the same before and
after. Prints one line and exits 0 or 1.
"""
import fcntl
import os
import select
import subprocess
import sys
import termios
import time

endscreen, work = sys.argv[1], sys.argv[2]
user, program = os.openpty()
# Typed before the program starts: a line not yet ended in the terminal's queue.
os.write(user, b"x")


def make_controlling_terminal():
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


files = {name: os.path.join(work, "typed-ahead-" + name) for name in ("before", "after", "status")}
for path in files.values():
    if os.path.exists(path):
        os.remove(path)
run = subprocess.Popen(
    ["sh", "-c", 'stty -g >"$1"; "$0" >/dev/null 2>&1; echo $? >"$3"; stty -g >"$2"', endscreen,
     files["before"], files["after"], files["status"]],
    stdin=program, stdout=program, stderr=program, start_new_session=True,
    preexec_fn=make_controlling_terminal)
os.close(program)

shown = b""
deadline = time.monotonic() + 15
while time.monotonic() < deadline:
    ready, _, _ = select.select([user], [], [], 0.1)
    if ready:
        try:
            shown += os.read(user, 65536)
        except OSError:  # the terminal's last process has gone
            break
    if run.poll() is not None:
        break
while select.select([user], [], [], 0.1)[0]:  # what the terminal still holds
    try:
        chunk = os.read(user, 65536)
    except OSError:
        break
    if not chunk:
        break
    shown += chunk
try:
    # The terminal's last descriptor closes as the shell exits, a moment before its status is ready.
    run.wait(timeout=max(1.0, deadline - time.monotonic()))
except subprocess.TimeoutExpired:
    run.kill()
    run.wait()
    print("FAIL: the key typed before the window opened did not end the run (15 s)")
    sys.exit(1)


def read(name):
    try:
        with open(files[name]) as f:
            return f.read().strip()
    except OSError:
        return None


status = read("status")
problems = []
if status != "0":
    problems.append(f"status '{status}', not 0")
if b"internet sites:" not in shown:
    problems.append("no credits on the terminal")
if read("before") is None or read("before") != read("after"):
    problems.append("the terminal's settings changed")
if problems:
    print("FAIL: typed before the window opened: " + "; ".join(problems))
    sys.exit(1)
print("ok: a key typed before the window opened: status 0, credits, terminal settings unchanged")
