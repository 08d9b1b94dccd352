#!/usr/bin/env python3
"""Checks that ENDSCRN.EXE's start-up decodes as 8086 code up to its processor check, so that an
8086, 8088 or 286 reaches the line that says what the program needs instead of an invalid opcode.

From _start to dos_check_286 (the 8086 test and both refusals) every instruction must be one an
8086 has; from there to dos_processor_checked (the protection and 286 tests) the same, plus SMSW.
Nothing before dos_processor_checked may carry an operand- or address-size prefix (66h, 67h), an
FS or GS override (64h, 65h) or any other 0Fh opcode. Exits 77 when objdump or nm is missing
(1 under CI=true, where every tool must be there)."""
import argparse
import os
import re
import subprocess
import sys

SEGMENT_PREFIXES = {0x26, 0x2E, 0x36, 0x3E}
REPEAT_PREFIXES = {0xF0, 0xF2, 0xF3}
# First bytes that are prefixes of the 386 or opcodes the 8086 does not have (186 and later:
# PUSHA, POPA, BOUND, ARPL, PUSH immediate, IMUL immediate, INS, OUTS, shifts by an immediate,
# ENTER, LEAVE).
NOT_8086 = {0x0F, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B,
            0x6C, 0x6D, 0x6E, 0x6F, 0xC0, 0xC1, 0xC8, 0xC9}


def missing(message):
    print("skipped: " + message)
    return 1 if os.environ.get("CI") == "true" else 77


def symbols(nm, elf):
    out = subprocess.run([nm, elf], stdout=subprocess.PIPE, check=True, text=True).stdout
    table = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3:
            table[parts[2]] = int(parts[0], 16)
    return table


def instructions(objdump, elf, start, stop):
    out = subprocess.run([objdump, "-d", "-m", "i8086", "--start-address=%d" % start,
                          "--stop-address=%d" % stop, elf],
                         stdout=subprocess.PIPE, check=True, text=True).stdout
    found = []
    for line in out.splitlines():
        m = re.match(r"\s*([0-9a-f]+):\t((?:[0-9a-f]{2} )+)\s*\t?(.*)", line)
        if m:
            found.append((int(m.group(1), 16), bytes.fromhex(m.group(2)), m.group(3).strip()))
    # objdump continues a long instruction's bytes on a line of their own: join them.
    joined = []
    for address, code, text in found:
        if joined and not text:
            joined[-1] = (joined[-1][0], joined[-1][1] + code, joined[-1][2])
        else:
            joined.append((address, code, text))
    return joined


def opcode(code):
    k = 0
    while k < len(code) and (code[k] in SEGMENT_PREFIXES or code[k] in REPEAT_PREFIXES):
        k += 1
    return code[k:]


def faults(listing, allow_smsw):
    for address, code, text in listing:
        rest = opcode(code)
        if "(bad)" in text or not rest:
            yield "%04x: %s does not decode" % (address, code.hex())
        elif allow_smsw and rest[0] == 0x0F and len(rest) > 2 and rest[1] == 0x01 and \
                (rest[2] >> 3) & 7 == 4:
            continue
        elif rest[0] in NOT_8086:
            yield "%04x: %s (%s) is not 8086 code" % (address, code.hex(), text)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--elf", required=True)
    p.add_argument("--objdump", default="")
    p.add_argument("--nm", default="")
    args = p.parse_args()
    for tool in (args.objdump, args.nm):
        if not tool or not os.path.exists(tool):
            return missing("objdump or nm not available (%r)" % tool)
    if not os.path.exists(args.elf):
        print("FAILED: %s was not built" % args.elf)
        return 1
    table = symbols(args.nm, args.elf)
    marks = [table.get(name) for name in ("_start", "dos_check_286", "dos_processor_checked")]
    if None in marks or not marks[0] < marks[1] < marks[2]:
        print("FAILED: the start-up's marks are missing or out of order: %r" % marks)
        return 1
    problems = []
    for start, stop, allow_smsw in ((marks[0], marks[1], False), (marks[1], marks[2], True)):
        listing = instructions(args.objdump, args.elf, start, stop)
        covered = sum(len(code) for _, code, _ in listing)
        if covered != stop - start:
            problems.append("%04x-%04x: %d of %d bytes decoded" % (start, stop, covered,
                                                                   stop - start))
        problems += list(faults(listing, allow_smsw))
    for problem in problems:
        print("FAILED: " + problem)
    if problems:
        return 1
    print("passed: %d bytes of 8086 code before the 386 is confirmed" % (marks[2] - marks[0]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
