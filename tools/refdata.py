# SPDX-License-Identifier: GPL-3.0-or-later
"""Helpers shared by the resource generators in tools/.

Reading the public reference tables in data/, the monotone interpolation the
curve resources are built with, CIELAB to XYZ, and deterministic writing
(fixed number formats, explicit line ends, bytes written as they are).
Standard library only.
"""

import argparse
import math
import os

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The white of every L*a*b* <-> XYZ conversion in the program (D50, Y = 1).
PROGRAM_WHITE = (0.9642944, 1.0, 0.8251038)

# G7 gray-balance triplets, cyan / magenta (= yellow) in percent (IDEAlliance
# 2008 control strip aims; data/README.md), paper and three-colour solid added.
G7_TRIPLETS = [(0.0, 0.0), (3.1, 2.2), (10.2, 7.4), (25.0, 19.0),
               (50.0, 40.0), (75.0, 66.0), (100.0, 100.0)]


def arguments(description):
    """--data and --out options common to every generator."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--data", default=os.path.join(REPO, "data"),
                        help="folder of the reference data (default: data/)")
    parser.add_argument("--out", default=os.path.join(REPO, "resources"),
                        help="folder the resources are written to (default: resources/)")
    return parser.parse_args()


# ---------------------------------------------------------------- reading data

def read_table(path):
    """Rows of a '#'-commented, whitespace-separated table, as lists of texts."""
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                rows.append(line.split())
    return rows


def read_cgats(path):
    """(field names, rows) of a CGATS data block; rows map field -> text.

    Accepts LF and CRLF line ends and the trailing tabs some published files
    carry. Only what lies between BEGIN_DATA_FORMAT/BEGIN_DATA and their END
    lines is read."""
    with open(path, encoding="latin-1", newline="") as f:
        lines = [l.rstrip("\r\n") for l in f]
    fields = None
    rows = []
    i = 0
    while i < len(lines):
        key = lines[i].strip()
        if key.startswith("BEGIN_DATA_FORMAT"):
            fields = lines[i + 1].split()
            i += 2
            continue
        if key.startswith("BEGIN_DATA"):
            i += 1
            while not lines[i].strip().startswith("END_DATA"):
                parts = lines[i].split()
                if parts:
                    if len(parts) != len(fields):
                        raise ValueError("%s: row %r has %d fields, expected %d"
                                         % (path, lines[i], len(parts), len(fields)))
                    rows.append(dict(zip(fields, parts)))
                i += 1
            break
        i += 1
    if fields is None or not rows:
        raise ValueError("%s: no CGATS data block" % path)
    return fields, rows


# ----------------------------------------------------------------- numerics

class MonotoneCubic:
    """Fritsch-Carlson monotone piecewise cubic Hermite interpolant.

    F. N. Fritsch and R. E. Carlson, "Monotone Piecewise Cubic Interpolation",
    SIAM J. Numer. Anal. 17(2), 238-246 (1980). Tangents start as the mean of
    the two adjacent secants (0 where the secants differ in sign, the one-sided
    secant at the ends) and are then limited so that alpha^2 + beta^2 <= 9 on
    every interval, which keeps each segment monotone where the data are. The
    curve passes exactly through the nodes."""

    def __init__(self, xs, ys):
        if len(xs) != len(ys) or len(xs) < 2:
            raise ValueError("need at least two nodes")
        if any(b <= a for a, b in zip(xs, xs[1:])):
            raise ValueError("node x values must increase strictly")
        self.xs = [float(x) for x in xs]
        self.ys = [float(y) for y in ys]
        n = len(xs)
        d = [(self.ys[k + 1] - self.ys[k]) / (self.xs[k + 1] - self.xs[k]) for k in range(n - 1)]
        m = [0.0] * n
        m[0] = d[0]
        m[-1] = d[-1]
        for k in range(1, n - 1):
            m[k] = 0.0 if d[k - 1] * d[k] <= 0.0 else (d[k - 1] + d[k]) / 2.0
        for k in range(n - 1):
            if d[k] == 0.0:
                m[k] = m[k + 1] = 0.0
                continue
            a = m[k] / d[k]
            b = m[k + 1] / d[k]
            s = a * a + b * b
            if s > 9.0:
                t = 3.0 / math.sqrt(s)
                m[k] = t * a * d[k]
                m[k + 1] = t * b * d[k]
        self.m = m

    def __call__(self, x):
        xs, ys, m = self.xs, self.ys, self.m
        if x <= xs[0]:
            return ys[0]
        if x >= xs[-1]:
            return ys[-1]
        k = 0
        while xs[k + 1] < x:
            k += 1
        h = xs[k + 1] - xs[k]
        t = (x - xs[k]) / h
        t2 = t * t
        t3 = t2 * t
        return ((2 * t3 - 3 * t2 + 1) * ys[k] + (t3 - 2 * t2 + t) * h * m[k]
                + (-2 * t3 + 3 * t2) * ys[k + 1] + (t3 - t2) * h * m[k + 1])


def inverse(f, y, lo, hi, iterations=200):
    """x in [lo, hi] with f(x) = y, for an increasing f (bisection)."""
    for _ in range(iterations):
        mid = (lo + hi) / 2.0
        if f(mid) < y:
            lo = mid
        else:
            hi = mid
    return (lo + hi) / 2.0


def lab_to_xyz(L, a, b, white=PROGRAM_WHITE):
    """CIE 1976 L*a*b* -> XYZ (CIE 15:2004, section 8.2.1, inverse form)."""
    eps = 216.0 / 24389.0
    kappa = 24389.0 / 27.0
    fy = (L + 16.0) / 116.0
    fx = fy + a / 500.0
    fz = fy - b / 200.0

    def finv(f):
        f3 = f * f * f
        return f3 if f3 > eps else (116.0 * f - 16.0) / kappa

    yr = fy * fy * fy if L > kappa * eps else L / kappa
    return (white[0] * finv(fx), white[1] * yr, white[2] * finv(fz))


def murray_davies(paper, tint, solid):
    """Tone value in percent by Murray-Davies, 100 (Rp - Rt) / (Rp - Rs).

    The reflectance form of 100 (1 - 10^-(Dt-Dp)) / (1 - 10^-(Ds-Dp)),
    D = -log10 R; it also serves colorimetric measures that are not
    reflectances (X - 0.55 Z of a cyan solid is below 0, so it has no density)."""
    return 100.0 * (paper - tint) / (paper - solid)


# ----------------------------------------------------------------- writing

def fixed(value, decimals):
    """value with a fixed number of decimals, never "-0.000"."""
    text = "%.*f" % (decimals, value)
    if text.startswith("-") and float(text) == 0.0:
        text = text[1:]
    return text


def percent(value):
    """A device value in percent: "100", "3.6" (one decimal at most)."""
    text = fixed(value, 1)
    return text[:-2] if text.endswith(".0") else text


def write(out_dir, name, lines, eol="\n"):
    """Writes the lines, each ended by eol, as UTF-8 bytes; returns the path."""
    os.makedirs(out_dir, exist_ok=True)
    path = os.path.join(out_dir, name)
    data = "".join(line + eol for line in lines).encode("utf-8")
    with open(path, "wb") as f:
        f.write(data)
    return path


def generate(builds, description):
    """Command line of a generator: writes what each build function gives
    (name -> (lines, eol)) for the --data folder into the --out folder and
    prints each path."""
    args = arguments(description.splitlines()[0])
    for build in builds:
        for name, (lines, eol) in build(args.data).items():
            print(write(args.out, name, lines, eol))
