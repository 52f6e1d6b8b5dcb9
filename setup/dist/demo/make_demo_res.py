#!/usr/bin/env python3
"""Writes Demo.res: a 32-bit resource file with one RCDATA resource DEMOTITLE, the demo's title
line. Run once when the title changes; the result is kept in the repository."""
import struct
import sys

TITLE = b"Tellwick Demo 1.02 - prints trace texts into the Tellwick window"


def name_field(name):
    if isinstance(name, int):
        return struct.pack("<HH", 0xFFFF, name)
    return name.encode("utf-16-le") + b"\0\0"


def resource(rtype, name, data, flags=0x0030, language=0x0409):
    header = name_field(rtype) + name_field(name)
    header += b"\0" * (-len(header) % 4)
    header += struct.pack("<IHHII", 0, flags, language, 0, 0)
    header_size = 8 + len(header)
    body = data + b"\0" * (-len(data) % 4)
    return struct.pack("<II", len(data), header_size) + header + body


RT_RCDATA = 10
out = resource(0, 0, b"", flags=0, language=0) + resource(RT_RCDATA, "DEMOTITLE", TITLE)
with open(sys.argv[1] if len(sys.argv) > 1 else "Demo.res", "wb") as f:
    f.write(out)
