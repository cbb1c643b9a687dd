#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the TVI curves ISO_A.txt ... ISO_F.txt.

APPROXIMATIONS. The tables of ISO 12647-2's tone value increase curves A-F
are not public (data/README.md); these six files are this program's own
approximations, derived in the open as follows.

  Source: data/FOGRA51.txt, Fogra's characterization data for ISO
  12647-2:2013 premium coated paper, whose header states "tone value increase
  curves A (CMYK)" (condition 2013-A). Its cyan, magenta and yellow single-ink
  ramps (0, 2, 3, 5, 7, 10, 15, 20, 25, 30, 40, 50, 55, 60, 70, 75, 80, 85,
  90, 95, 98, 100 %) are used; repeated patches are averaged.

  Curve A: the tone value of every ramp step by Murray-Davies in its
  reflectance form, 100 (R_paper - R_tint) / (R_paper - R_solid). The data
  hold only CIELAB, so R is colorimetric, the same measure the program uses
  for a measured press's TVI: X - 0.55 Z for cyan (below 0 at the solid, so
  no density form), Y for magenta, Z for yellow, with X, Y, Z from L*a*b*
  (D50 white 0.9642944, 1, 0.8251038). Each ink's tone value is interpolated
  over the nominal value with the Fritsch-Carlson monotone cubic; its TVI is
  tone value - nominal value; curve A is the mean TVI of the three inks.

  Curves B-F: A's normalised shape TVI_A(t) / TVI_A(50 %), scaled so that each
  letter lies 3 percentage points above the previous one at 50 %:
  TVI_L(t) = TVI_A(t) (TVI_A(50) + 3 k) / TVI_A(50), k = 1 (B) ... 5 (F).

Form (fixed by the curve loader): 256 lines of TVI in percent at input tone
(n - 1) / 2.55 %, each ended by LF, 4 decimals. The loader reads lines 1 to
256 as numbers, so the files carry no comment; their provenance is this
header, tools/README.md and README.md.
"""

import os

import refdata

LETTERS = "ABCDEF"
STEP_AT_50 = 3.0

# Reflectance-like quantity per ink (channel index 0 cyan, 1 magenta, 2 yellow).
MEASURE = [lambda xyz: xyz[0] - 0.55 * xyz[2],
           lambda xyz: xyz[1],
           lambda xyz: xyz[2]]


def fogra51_ramps(data_dir):
    """[{nominal %: mean XYZ}] for cyan, magenta and yellow."""
    _, rows = refdata.read_cgats(os.path.join(data_dir, "FOGRA51.txt"))
    ramps = [{}, {}, {}]
    for r in rows:
        cmyk = [float(r[f]) for f in ("CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K")]
        xyz = refdata.lab_to_xyz(float(r["LAB_L"]), float(r["LAB_A"]), float(r["LAB_B"]))
        for ink in range(3):
            if all(v == 0.0 for i, v in enumerate(cmyk) if i != ink):
                ramps[ink].setdefault(cmyk[ink], []).append(xyz)
    return [{t: tuple(sum(c) / len(xyzs) for c in zip(*xyzs)) for t, xyzs in ramp.items()}
            for ramp in ramps]


def tone_value_curves(data_dir):
    """Per ink, a monotone interpolant nominal % -> tone value %."""
    curves = []
    for ink, ramp in enumerate(fogra51_ramps(data_dir)):
        measure = MEASURE[ink]
        steps = sorted(ramp)
        if steps[0] != 0.0 or steps[-1] != 100.0:
            raise ValueError("ramp needs paper and solid")
        paper, solid = measure(ramp[0.0]), measure(ramp[100.0])
        tv = [refdata.murray_davies(paper, measure(ramp[t]), solid) for t in steps]
        curves.append(refdata.MonotoneCubic(steps, tv))
    return curves


def curve_a(data_dir):
    """Tone % -> mean TVI % of the three inks."""
    curves = tone_value_curves(data_dir)
    return lambda t: sum(c(t) - t for c in curves) / len(curves)


def build(data_dir):
    a = curve_a(data_dir)
    a50 = a(50.0)
    tvi_a = [a(i / 2.55) for i in range(256)]
    out = {}
    for k, letter in enumerate(LETTERS):
        scale = (a50 + STEP_AT_50 * k) / a50
        out["ISO_%s.txt" % letter] = ([refdata.fixed(v * scale, 4) for v in tvi_a], "\n")
    return out


if __name__ == "__main__":
    refdata.generate([build], __doc__)
