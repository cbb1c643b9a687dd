#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Pixel probes of a screenshot: does each listed graph show drawn curves?

Usage: probe_graphs.py <screenshot.png> <geometry file> [minimum pixels]

The geometry file has one line per graph shown, "name x y width height" in
the screenshot's pixels (the program's automation writes it). A graph shows
curves when enough of its pixels are close to one of the pure curve colours
the run pane draws with; backdrops, grids and axes are grey, black or washed
out and do not count. Prints one line per graph; exits 1 when a graph has
too few such pixels or the file lists none.
"""
import struct
import sys
import zlib

CURVE_COLOURS = [
    (255, 0, 0), (0, 255, 0), (0, 0, 255),          # averaged, ideal, selected; a*b* ramps
    (0, 255, 255), (255, 0, 255), (255, 255, 0),    # C, M, Y
    (0, 225, 225), (242, 8, 132), (0, 0, 212),      # cyan ramp, gray balance a* and b*
]


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG file")
    pos = 8
    idat = b""
    width = height = 0
    colour_type = bit_depth = 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, bit_depth, colour_type = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    if bit_depth != 8 or colour_type not in (2, 6):
        raise SystemExit(f"{path}: expected 8-bit RGB or RGBA, got depth {bit_depth} type {colour_type}")
    channels = 4 if colour_type == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * channels
    rows = []
    previous = bytearray(stride)
    i = 0
    for _ in range(height):
        kind = raw[i]
        line = bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = previous[x]
            c = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + b) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[x] = (line[x] + pred) & 0xFF
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


def curve_pixels(image, x0, y0, w, h):
    width, height, channels, rows = image
    count = 0
    for y in range(max(0, y0), min(height, y0 + h)):
        row = rows[y]
        for x in range(max(0, x0), min(width, x0 + w)):
            r, g, b = row[x * channels], row[x * channels + 1], row[x * channels + 2]
            for cr, cg, cb in CURVE_COLOURS:
                if abs(r - cr) + abs(g - cg) + abs(b - cb) < 60:
                    count += 1
                    break
    return count


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    minimum = int(sys.argv[3]) if len(sys.argv) > 3 else 40
    image = read_png(sys.argv[1])
    failed = False
    graphs = 0
    with open(sys.argv[2]) as f:
        for line in f:
            parts = line.split()
            if len(parts) != 5:
                continue
            name, x, y, w, h = parts[0], *map(int, parts[1:])
            graphs += 1
            n = curve_pixels(image, x, y, w, h)
            ok = n >= minimum
            failed |= not ok
            print(f"{'ok  ' if ok else 'FAIL'} {name}: {n} curve pixels in {w}x{h} at {x},{y}")
    if graphs == 0:
        print("no graph listed")
        failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
