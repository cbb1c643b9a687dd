#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the reference tone curves GRAColCMYcurve.txt and GRAColKcurve.txt.

APPROXIMATION. The G7 neutral print density formula is not available from a
public source here (data/README.md), so these curves are derived from measured
reference points instead:

  Source: data/gracol2006_reference_gray_ramps.txt, the GRACoL 2006 (CGATS
  TR 006) reference gray ramps: CIE Y of the 21-step black-only ramp of
  GRACoL2006_Coated1 (0, 2, 3, 5, 7, 10, 15, ..., 95, 98, 100 % K) and of the
  G7 CMY gray-balance points (0, 3.1, 10.2, 25, 50, 75, 100 % cyan); paper
  Y = 87.618.

  Method: at each point the paper-relative neutral density ND = -log10(Y /
  Y_paper) is taken; ND is interpolated over the tone value (black %, or
  cyan % of the gray) with the Fritsch-Carlson monotone cubic, so the curve
  passes exactly through every reference point and never reverses; line n
  (n = 1..256) holds the relative luminance 10^-ND at tone (n - 1) / 2.55 %.
  Between the reference points the shape is the interpolation's, not G7's.

Form (fixed by the curve loader): 256 lines of relative luminance (1 at the
paper), each ended by LF, 6 decimals. The loader reads lines 1 to 256 as
numbers, so the files carry no comment; their provenance is this header,
tools/README.md and README.md.
"""

import math
import os

import refdata


def density_curves(data_dir):
    """{"K": f, "CMY": f}: tone % -> paper-relative neutral density."""
    rows = refdata.read_table(os.path.join(data_dir, "gracol2006_reference_gray_ramps.txt"))
    ramps = {"K": [], "CMY": []}
    for r in rows:
        ramps[r[0]].append((float(r[1]), float(r[6])))
    paper = ramps["K"][0][1]
    if ramps["K"][0][0] != 0.0 or ramps["CMY"][0] != (0.0, paper):
        raise ValueError("both ramps must start at the same paper")
    return {kind: refdata.MonotoneCubic([t for t, _ in pts],
                                        [-math.log10(y / paper) for _, y in pts])
            for kind, pts in ramps.items()}


def build(data_dir):
    out = {}
    for kind, nd in density_curves(data_dir).items():
        lines = [refdata.fixed(10.0 ** -nd(i / 2.55), 6) for i in range(256)]
        out["GRACol%scurve.txt" % kind] = (lines, "\n")
    return out


if __name__ == "__main__":
    refdata.generate([build], __doc__)
