#!/usr/bin/python3
"""Writes uncompressed test cabinets whose entry names the test chooses.

make-test-cabinets.py OUTDIR

  parent.cab      "..\\evil.txt"
  grandparent.cab "inner.txt", "..\\..\\evil2.txt"
  slashes.cab     "sub/../../evil3.txt"
  absolute.cab    "\\evil4.txt"
  drive.cab       "C:evil5.txt"
  dots.cab        ".. \\evil6.txt"
  plain.cab       "dots..txt", "a.b.c.txt"
  garbage.cab     bytes that are no cabinet
  truncated.cab   plain.cab cut inside its file table
"""
import os
import struct
import sys


def checksum(data, seed=0):
    """The CFDATA checksum: little-endian words xored, the tail bytes high first."""
    words = len(data) // 4
    for i in range(words):
        seed ^= struct.unpack_from("<I", data, 4 * i)[0]
    tail = 0
    for byte in data[4 * words:]:
        tail = (tail << 8) | byte
    return seed ^ tail


def cabinet(entries):
    """CFHEADER, one CFFOLDER, the CFFILE records and one stored CFDATA block."""
    names = [name.encode("latin-1") + b"\0" for name, _ in entries]
    files_offset = 36 + 8
    data_offset = files_offset + sum(16 + len(n) for n in names)
    data = b"".join(body for _, body in entries)
    total = data_offset + 8 + len(data)
    out = b"MSCF" + struct.pack("<IIIIIBBHHHHH", 0, total, 0, files_offset, 0, 3, 1, 1, len(entries), 0, 0, 0)
    out += struct.pack("<IHH", data_offset, 1, 0)  # one block, no compression
    offset = 0
    for name, (_, body) in zip(names, entries):
        # 1 Jan 2020 12:00, archive attribute
        out += struct.pack("<IIHHHH", len(body), offset, 0, (40 << 9) | (1 << 5) | 1, 12 << 11, 0x20) + name
        offset += len(body)
    sizes = struct.pack("<HH", len(data), len(data))
    out += struct.pack("<I", checksum(sizes, checksum(data))) + sizes + data
    return out


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    cabinets = {
        "parent.cab": [("..\\evil.txt", b"evil\n")],
        "grandparent.cab": [("inner.txt", b"inner\n"), ("..\\..\\evil2.txt", b"evil2\n")],
        "slashes.cab": [("sub/../../evil3.txt", b"evil3\n")],
        "absolute.cab": [("\\evil4.txt", b"evil4\n")],
        "drive.cab": [("C:evil5.txt", b"evil5\n")],
        "dots.cab": [(".. \\evil6.txt", b"evil6\n")],
        "plain.cab": [("dots..txt", b"dots\n"), ("a.b.c.txt", b"abc\n")],
    }
    for name, entries in cabinets.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(cabinet(entries))
    with open(os.path.join(folder, "garbage.cab"), "wb") as f:
        f.write(b"this is no cabinet at all, only text\n" * 4)
    with open(os.path.join(folder, "truncated.cab"), "wb") as f:
        f.write(cabinet(cabinets["plain.cab"])[:36 + 8 + 16 + 3])


main()
