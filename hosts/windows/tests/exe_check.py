#!/usr/bin/env python3
"""endscreen.exe as it is shipped, and the zip it is shipped in.

  exe_check.py EXE [CROSS_BUILD_DIR VERSION]

The .exe: a 64-bit program of the graphical subsystem, no larger than 400 KB, that loads no DLL
but the system's (everything else is linked in), and carries its icon (several sizes), its version
and its manifest (per-monitor DPI awareness v2, the UTF-8 code page). With a cross build folder,
cpack -G ZIP is run there and the zip is checked: endscreen-VERSION-win64.zip holding the .exe,
ENDSCRN.EXE, a README.txt with CRLF line ends and the licence. Exits 77 when the .exe is not built.

The few fields of the PE format it needs (the header, the import table, the resource tree) are read
here by hand rather than with a PE library, so that it runs on whichever python3 the tests find:
Debian's python3-pefile serves the system's Python alone."""
import os
import struct
import subprocess
import sys
import tempfile
import zipfile

SIZE_AIM = 400 * 1024
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "winmm.dll", "msvcrt.dll"}
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24

failures = []


def check(condition, message):
    print(("ok: " if condition else "FAIL: ") + message)
    if not condition:
        failures.append(message)


class Pe:
    def __init__(self, data):
        self.data = data
        (pe_at,) = struct.unpack_from("<I", data, 0x3C)
        if data[pe_at:pe_at + 4] != b"PE\0\0":
            raise ValueError("not a PE file")
        self.machine, sections, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", data,
                                                                              pe_at + 4)
        optional = pe_at + 24
        self.magic, = struct.unpack_from("<H", data, optional)
        self.subsystem, = struct.unpack_from("<H", data, optional + 68)
        directories = optional + 112  # PE32+
        self.directories = [struct.unpack_from("<II", data, directories + 8 * i) for i in range(16)]
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            _, virtual_size, rva, raw_size, raw_at = struct.unpack_from("<8sIIII", data, table + 40 * i)
            self.sections.append((rva, max(virtual_size, raw_size), raw_at))

    def at(self, rva):
        for start, size, raw in self.sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError("RVA %x outside the sections" % rva)

    def string(self, rva):
        at = self.at(rva)
        return self.data[at:self.data.index(b"\0", at)].decode("ascii")

    def imports(self):
        rva, _ = self.directories[1]
        names, at = [], self.at(rva)
        while True:
            fields = struct.unpack_from("<IIIII", self.data, at)
            if fields == (0, 0, 0, 0, 0):
                return names
            names.append(self.string(fields[3]))
            at += 20

    def resource_entries(self, directory_offset):
        base = self.at(self.directories[2][0])
        named, ids = struct.unpack_from("<HH", self.data, base + directory_offset + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", self.data, base + directory_offset + 16 + 8 * i)
            yield name, target

    def resources(self):
        """{type: [(id, bytes)]}, the first language of each."""
        base = self.at(self.directories[2][0])
        found = {}
        for kind, names in self.resource_entries(0):
            for name, languages in self.resource_entries(names & 0x7FFFFFFF):
                _, leaf = next(self.resource_entries(languages & 0x7FFFFFFF))
                rva, size = struct.unpack_from("<II", self.data, base + leaf)
                at = self.at(rva)
                found.setdefault(kind, []).append((name, self.data[at:at + size]))
        return found


def check_exe(path):
    data = open(path, "rb").read()
    pe = Pe(data)
    check(pe.machine == 0x8664 and pe.magic == 0x20B, "a 64-bit program (x86-64, PE32+)")
    check(pe.subsystem == 2, "of the graphical subsystem: no console opens on a double-click")
    check(len(data) <= SIZE_AIM, "%d bytes, within the aim of %d" % (len(data), SIZE_AIM))
    dlls = {name.lower() for name in pe.imports()}
    check(dlls <= SYSTEM_DLLS, "loads only the system's DLLs: " + ", ".join(sorted(dlls)))
    resources = pe.resources()
    groups = resources.get(RT_GROUP_ICON, [])
    sizes = []
    if groups:
        group = groups[0][1]
        count, = struct.unpack_from("<H", group, 4)
        sizes = [group[6 + 14 * i] or 256 for i in range(count)]
    check(len(sizes) >= 3 and len(resources.get(RT_ICON, [])) == len(sizes),
          "an icon of %s pixels" % ", ".join(map(str, sizes)))
    version = b"".join(d for _, d in resources.get(RT_VERSION, []))
    check("FileVersion".encode("utf-16-le") in version and "endscreen".encode("utf-16-le") in version,
          "a version resource")
    manifest = b"".join(d for _, d in resources.get(RT_MANIFEST, []))
    check(b"PerMonitorV2" in manifest and b"<activeCodePage" in manifest and b"UTF-8" in manifest,
          "a manifest with per-monitor DPI awareness v2 and the UTF-8 code page")


def check_zip(build, version):
    with tempfile.TemporaryDirectory() as out:
        run = subprocess.run(["cpack", "-G", "ZIP", "-B", out], cwd=build, capture_output=True,
                             text=True)
        path = os.path.join(out, "endscreen-%s-win64.zip" % version)
        if run.returncode != 0 or not os.path.exists(path):
            check(False, "cpack -G ZIP made %s: %s" % (path, (run.stdout + run.stderr)[-800:]))
            return
        with zipfile.ZipFile(path) as archive:
            names = {name.split("/", 1)[-1]: name for name in archive.namelist()}
            wanted = ["endscreen.exe", "ENDSCRN.EXE", "README.txt", "LICENSE.txt"]
            check(all(n in names for n in wanted),
                  "%s holds %s" % (os.path.basename(path), ", ".join(sorted(names))))
            if "README.txt" in names:
                readme = archive.read(names["README.txt"])
                check(readme.count(b"\n") > 3 and readme.count(b"\n") == readme.count(b"\r\n"),
                      "README.txt ends its lines with CR LF")


def main():
    if not os.path.exists(sys.argv[1]):
        print("FAIL: %s is not built (g++-mingw-w64-x86-64 is missing)" % sys.argv[1])
        sys.exit(1 if os.environ.get("CI") == "true" else 77)
    check_exe(sys.argv[1])
    if len(sys.argv) > 3:
        check_zip(sys.argv[2], sys.argv[3])
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
