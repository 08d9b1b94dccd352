#!/usr/bin/env python3
"""Checks that ENDSCRN.EXE's start-up decodes as 8086 code up to its processor check, so that an
8086, 8088 or 286 reaches the line that says what the program needs instead of an invalid opcode.

From _start to dos_check_286 (the 8086 test and both refusals) every instruction must be one an
8086 has; from there to dos_processor_checked (the protection and 286 tests) the same, plus SMSW.
Nothing before dos_processor_checked may carry an operand- or address-size prefix (66h, 67h), an
FS or GS override (64h, 65h) or any other 0Fh opcode.

Then the decoded start-up is run on models of the processors it tells apart, which differ in
what POPF can change in FLAGS bits 12-15 and in what SMSW shows: an 8086 must get the processor
line and its status without reaching SMSW, a 286 the same line and status, a 386 in virtual 8086
mode the virtual 8086 line and its status whatever its monitor lets POPF change, and a 386 in
real mode must reach dos_processor_checked saying nothing. Exits 77 when objdump or
nm is missing (1 under CI=true, where every tool must be there)."""
import argparse
import os
import re
import struct
import subprocess
import sys

from dos_testing import missing

PROCESSOR_LINE = "ENDSCRN requires an 80386 or later processor.\r\n"
V86_LINE = ("ENDSCRN needs a 386 in real mode; a memory manager has put it in virtual 8086 mode."
            "\r\n")
STATUS_PROCESSOR, STATUS_V86 = 2, 3
# A processor model: the FLAGS bits 12-15 that POPF cannot change and the value they hold, and
# SMSW's protection-enable bit (None: no SMSW, an 8086 has none).
MODELS = [
    # name, fixed mask, fixed value, protection enabled, expected line, expected status
    ("8086", 0xF000, 0xF000, None, PROCESSOR_LINE, STATUS_PROCESSOR),
    ("286 in real mode", 0xF000, 0x0000, False, PROCESSOR_LINE, STATUS_PROCESSOR),
    ("386 in real mode", 0x8000, 0x0000, False, None, None),
    ("386 in virtual 8086 mode, IOPL 3", 0xB000, 0x3000, True, V86_LINE, STATUS_V86),
    ("386 in virtual 8086 mode, flags shown as a 286's", 0xF000, 0x0000, True, V86_LINE,
     STATUS_V86),
]

SEGMENT_PREFIXES = {0x26, 0x2E, 0x36, 0x3E}
REPEAT_PREFIXES = {0xF0, 0xF2, 0xF3}
# First bytes that are prefixes of the 386 or opcodes the 8086 does not have (186 and later:
# PUSHA, POPA, BOUND, ARPL, PUSH immediate, IMUL immediate, INS, OUTS, shifts by an immediate,
# ENTER, LEAVE).
NOT_8086 = {0x0F, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B,
            0x6C, 0x6D, 0x6E, 0x6F, 0xC0, 0xC1, 0xC8, 0xC9}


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


def elf_bytes(elf, address, count):
    # The bytes at a load address, from the ELF's section headers.
    with open(elf, "rb") as f:
        data = f.read()
    shoff, = struct.unpack_from("<I", data, 0x20)
    shentsize, shnum = struct.unpack_from("<HH", data, 0x2E)
    for k in range(shnum):
        _, kind, _, addr, offset, size = struct.unpack_from("<6I", data, shoff + k * shentsize)
        if kind == 1 and addr <= address < addr + size:  # PROGBITS
            start = offset + address - addr
            return data[start:start + min(count, addr + size - address)]
    raise KeyError("no section holds %04x" % address)


REGISTERS16 = ("ax", "bx", "cx", "dx", "si", "di", "bp", "sp")


class Machine:
    """Just enough of a real-mode processor for the start-up's checks."""

    def __init__(self, model, elf):
        _, self.fixed_mask, self.fixed_value, self.protected, _, _ = model
        self.elf = elf
        self.r = {name: 0 for name in REGISTERS16 + ("cs", "ds", "es", "ss")}
        self.flags = self.shown(0x0202)
        self.found_flags = self.flags
        self.zero = False
        self.stack = []
        self.output = ""
        self.status = None

    def shown(self, value):
        return (value & ~self.fixed_mask) | self.fixed_value

    def get(self, operand):
        if operand.startswith("$"):
            return int(operand[1:], 16 if operand[1:].startswith("0x") else 10) & 0xFFFF
        name = operand.lstrip("%")
        if name in self.r:
            return self.r[name]
        if name in ("al", "ah"):
            return (self.r["ax"] >> (8 if name == "ah" else 0)) & 0xFF
        raise ValueError(operand)

    def put(self, operand, value):
        name = operand.lstrip("%")
        if ":" in name:
            return  # a store to memory: nothing the checks read
        if name in ("al", "ah"):
            shift = 8 if name == "ah" else 0
            self.r["ax"] = (self.r["ax"] & ~(0xFF << shift)) | ((value & 0xFF) << shift)
        else:
            self.r[name] = value & 0xFFFF

    def step(self, text):
        """Runs one instruction; returns a jump target or None."""
        parts = text.split(None, 1)
        op, args = parts[0], (parts[1].split(",") if len(parts) > 1 else [])
        if op == "mov":
            self.put(args[1], self.get(args[0]))
        elif op == "pushf":
            self.stack.append(self.flags)
        elif op == "popf":
            self.flags = self.shown(self.stack.pop())
        elif op == "push":
            self.stack.append(self.get(args[0]))
        elif op == "pop":
            self.put(args[0], self.stack.pop())
        elif op in ("and", "or", "cmp", "test"):
            a, b = self.get(args[0]), self.get(args[1])
            result = {"and": b & a, "or": b | a, "cmp": (b - a) & 0xFFFF, "test": b & a}[op]
            self.zero = result == 0
            if op in ("and", "or"):
                self.put(args[1], result)
        elif op in ("je", "jz", "jne", "jnz", "jmp"):
            taken = op == "jmp" or (op in ("je", "jz")) == self.zero
            return int(args[0].split()[0], 16) if taken else None
        elif op == "smsw":
            if self.protected is None:
                raise ValueError("SMSW reached on a processor without it")
            self.put(args[0], 0xFFF0 | (1 if self.protected else 0))
        elif op == "int" and args == ["$0x21"]:
            function = self.r["ax"] >> 8
            if function == 0x09:
                text = elf_bytes(self.elf, self.r["dx"], 200).split(b"$")[0]
                self.output += text.decode("ascii")
            elif function == 0x4C:
                self.status = self.r["ax"] & 0xFF
            else:
                raise ValueError("DOS function %02Xh" % function)
        else:
            raise ValueError("an instruction the model does not know")
        return None


def run_model(model, listing, elf, passed_at):
    machine = Machine(model, elf)
    by_address = {address: (k, text) for k, (address, _, text) in enumerate(listing)}
    k = 0
    for _ in range(1000):
        address, _, text = listing[k]
        try:
            target = machine.step(text)
        except (ValueError, IndexError) as problem:
            return "%04x: %s: %s" % (address, text, problem)
        if machine.status is not None:
            break
        if target is None:
            k += 1
        elif target == passed_at:
            k = len(listing)
        elif target in by_address:
            k = by_address[target][0]
        else:
            return "%04x: jumps out of the start-up's checks, to %04x" % (address, target)
        if k >= len(listing):
            break
    name, _, _, _, line, status = model
    if line is None:
        if machine.status is not None or machine.output:
            return "ended with %r and status %r" % (machine.output, machine.status)
    elif (machine.output, machine.status) != (line, status):
        return "said %r and ended with %r, not %r and %d" % (machine.output, machine.status,
                                                             line, status)
    return None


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
    listing = instructions(args.objdump, args.elf, marks[0], marks[2])
    for model in MODELS:
        problem = run_model(model, listing, args.elf, marks[2])
        if problem:
            problems.append("%s: %s" % (model[0], problem))
    for problem in problems:
        print("FAILED: " + problem)
    if problems:
        return 1
    print("passed: %d bytes of start-up before the 386 is confirmed, 8086 code and one SMSW; "
          "%d processor models told apart" % (marks[2] - marks[0], len(MODELS)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
