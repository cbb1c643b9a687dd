#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws the two pictures of the printed reports into resources/reports/.

- Tonvale2_text.png: the program's mark, three translucent process-colour
  discs (cyan, magenta, yellow) whose common centre multiplies to a neutral
  gray, on a transparent ground. 4x4 supersampled for smooth edges.
- trans50.png: a small tile of white at 50 % opacity, which the report's
  style sheet lays over every second table row.

Plain Python (zlib) only, so it runs anywhere: python3 tools/draw_report_pictures.py
"""

import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "resources", "reports")


def png(path, width, height, rows):
    """Writes 8-bit RGBA rows (bytes of width * 4) as a PNG file."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9))
    data += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def mark(size=192, samples=4):
    # Disc centres on a circle around the middle; colours as filters (the
    # light each one lets through), so overlaps multiply like inks.
    r = size * 0.26
    spread = size * 0.16
    c = size / 2.0
    discs = []
    for k, colour in enumerate([(0.0, 0.68, 0.94), (0.93, 0.0, 0.55), (1.0, 0.94, 0.0)]):
        angle = math.radians(-90 + 120 * k)
        discs.append((c + spread * math.cos(angle), c + 0.04 * size + spread * math.sin(angle), colour))
    rows = []
    n = samples * samples
    for y in range(size):
        row = []
        for x in range(size):
            acc = [0.0, 0.0, 0.0]
            cover = 0
            for sy in range(samples):
                for sx in range(samples):
                    px = x + (sx + 0.5) / samples
                    py = y + (sy + 0.5) / samples
                    light = [1.0, 1.0, 1.0]
                    inside = False
                    for dx, dy, colour in discs:
                        if (px - dx) ** 2 + (py - dy) ** 2 <= r * r:
                            inside = True
                            # an ink at 85 % strength
                            for i in range(3):
                                light[i] *= 1.0 - 0.85 * (1.0 - colour[i])
                    if inside:
                        cover += 1
                        for i in range(3):
                            acc[i] += light[i]
            if cover:
                rgb = [round(255 * a / cover) for a in acc]
                row += rgb + [round(255 * cover / n)]
            else:
                row += [255, 255, 255, 0]
        rows.append(row)
    return rows


def main():
    os.makedirs(OUT, exist_ok=True)
    png(os.path.join(OUT, "Tonvale2_text.png"), 192, 192, mark())
    png(os.path.join(OUT, "trans50.png"), 8, 8, [[255, 255, 255, 128] * 8 for _ in range(8)])


if __name__ == "__main__":
    main()
