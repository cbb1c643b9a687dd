#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the gray-balance curves MY2Ccurve.txt and C2MYcurve.txt.

Source: the G7 gray-balance triplets C/M/Y = 0/0/0, 3.1/2.2/2.2, 10.2/7.4/7.4,
25/19/19, 50/40/40, 75/66/66 and 100/100/100 (IDEAlliance ISO 12647-7 Digital
Control Strip 2008 aims; data/README.md). No published table between these
points exists here, so the curves are an interpolation (an approximation
between the triplets, exact at them):

  g = Fritsch-Carlson monotone cubic through the triplets (cyan % -> magenta %);
  C2MY: 25 points, x = cyan on the 0..255 scale at 255 k / 24 (k = 0..24),
        y = g(x / 2.55) * 2.55 (the equal magenta and yellow);
  MY2C: 25 points, x = magenta and yellow at 255 k / 24, y = the cyan that g
        maps to x, found by bisection (g inverted), so MY2C is the exact
        inverse of C2MY's curve and not a second, different interpolation.

Form (fixed by the curve loader): 25 lines of x, TAB, y, each ended by CR;
the loader reads lines 1 to 25 and gives 0 for any line without a number, so
the files carry no comment. Their provenance is this header, tools/README.md
and README.md. Numbers have 4 decimals.
"""

import refdata

POINTS = 25


def gray_balance():
    """Monotone interpolant cyan % -> magenta (= yellow) % through the triplets."""
    return refdata.MonotoneCubic([c for c, _ in refdata.G7_TRIPLETS],
                                 [m for _, m in refdata.G7_TRIPLETS])


def build(data_dir):
    del data_dir  # the triplets are published aims, kept in refdata
    g = gray_balance()
    c2my, my2c = [], []
    for k in range(POINTS):
        x = 255.0 * k / (POINTS - 1)
        c2my.append((x, g(x / 2.55) * 2.55))
        my2c.append((x, refdata.inverse(g, x / 2.55, 0.0, 100.0) * 2.55))

    def lines(points):
        return [refdata.fixed(x, 4) + "\t" + refdata.fixed(y, 4) for x, y in points]

    return {"C2MYcurve.txt": (lines(c2my), "\r"),
            "MY2Ccurve.txt": (lines(my2c), "\r")}


if __name__ == "__main__":
    refdata.generate([build], __doc__)
