#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Regenerates every data resource of resources/ from data/ (runs each make_*.py)."""

import make_color_sets
import make_gray_balance_curves
import make_illuminants
import make_iso_tvi_curves
import make_reference_tone_curves
import make_targets
import refdata

GENERATORS = [make_illuminants, make_gray_balance_curves, make_reference_tone_curves,
              make_iso_tvi_curves, make_color_sets, make_targets]


if __name__ == "__main__":
    refdata.generate([g.build for g in GENERATORS], __doc__)
