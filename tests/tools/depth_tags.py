#!/usr/bin/env python3
"""Prints the sample-depth tags of a PNG or TIFF file, read with the standard
library alone (not with the program's writer): "sBIT 12" for a PNG file's
sBIT chunk, "MaxSampleValue 4095" for the TIFF tag 281 of its first image;
"none" when the file has no such tag. Exits 1 on a file it cannot read."""
import struct
import sys


def png_tags(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    at, found = 8, []
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"sBIT":
            found.append("sBIT " + ",".join(str(b) for b in body))
        if kind == b"IDAT" and not found:
            found.append("none")  # sBIT must come before the image data
        if kind == b"IEND":
            break
        at += 12 + length
    return found or ["none"]


def tiff_tags(data):
    order = {b"II": "<", b"MM": ">"}.get(data[:2])
    if order is None or struct.unpack(order + "H", data[2:4])[0] != 42:
        return None
    ifd = struct.unpack(order + "I", data[4:8])[0]
    (count,) = struct.unpack(order + "H", data[ifd:ifd + 2])
    tags = []
    for i in range(count):
        tag, kind, n, value = struct.unpack(order + "HHI4s", data[ifd + 2 + 12 * i:ifd + 14 + 12 * i])
        tags.append(tag)
        if tag == 281 and kind == 3 and n == 1:
            return ["MaxSampleValue %d" % struct.unpack(order + "H", value[:2])[0]]
    if tags != sorted(tags):
        return None
    return ["none"]


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    found = png_tags(data) or tiff_tags(data)
    if found is None:
        return 1
    print(" ".join(found))
    return 0


sys.exit(main())
