#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes src/color/CieTables.inc, the compiled-in CIE tables of the curve class.

Sources (all under data/):
  cie1931_2deg_cmf_10nm_4dp.txt      CIE 1931 2-degree colour-matching functions, 4 decimals
  cie1964_10deg_cmf_10nm_4dp.txt     CIE 1964 10-degree colour-matching functions, 4 decimals
  cie_illuminants_spd_10nm.txt       CIE illuminant D65 (rounded here to 1 decimal, halves up)
  cie1931_2deg_cmf_10nm.txt          full-precision y-bar for the visual density weighting
  robertson1968_isotemperature_lines.txt   Robertson's 31 isotemperature lines

Every table is checked before anything is written: 41 rows from 380 to 780 nm in
10 nm steps, the published column sums, and the values at the wavelengths where
the full-precision standard lies (nearly) halfway between two 4-decimal numbers.
A failed check stops the script with a message and writes nothing.

Usage: gen_cie_tables.py [--data DIR] [--output FILE]
Standard library only; the output is byte-for-byte reproducible.
"""

import argparse
import os
import sys
from decimal import Decimal, ROUND_HALF_UP

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
WAVELENGTHS = list(range(380, 790, 10))


def fail(message):
    sys.stderr.write("gen_cie_tables: " + message + "\n")
    sys.exit(1)


def read_rows(path):
    """Data rows of a reference file as lists of Decimal (comment lines skipped)."""
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            rows.append([Decimal(field) for field in line.split()])
    return rows


def columns_by_wavelength(path, count):
    rows = read_rows(path)
    if [int(r[0]) for r in rows] != WAVELENGTHS:
        fail(path + ": expected 41 rows from 380 to 780 nm in 10 nm steps")
    for r in rows:
        if len(r) < count + 1:
            fail(path + ": a row has fewer than %d value columns" % count)
    return [[r[1 + k] for r in rows] for k in range(count)]


def check_sum(name, values, expected):
    total = sum(values)
    if total != Decimal(expected):
        fail("%s: column sum %s, expected %s" % (name, total, expected))


def check_value(name, values, nm, expected):
    got = values[WAVELENGTHS.index(nm)]
    if got != Decimal(expected):
        fail("%s at %d nm: %s, expected %s" % (name, nm, got, expected))


def observer_tables(data):
    x2, y2, z2 = columns_by_wavelength(os.path.join(data, "cie1931_2deg_cmf_10nm_4dp.txt"), 3)
    x10, y10, z10 = columns_by_wavelength(os.path.join(data, "cie1964_10deg_cmf_10nm_4dp.txt"), 3)
    check_sum("2x", x2, "10.6836")
    check_sum("2y", y2, "10.6856")
    check_sum("2z", z2, "10.6770")
    check_sum("10x", x10, "11.6646")
    check_sum("10y", y10, "11.6644")
    check_sum("10z", z10, "11.6645")
    # The standard's values that lie (nearly) halfway between two 4-decimal numbers.
    for nm, v in ((550, "0.4334"), (620, "0.8544")):
        check_value("2x", x2, nm, v)
    check_value("2y", y2, 550, "0.9950")
    for nm, v in ((380, "0.0065"), (390, "0.0201"), (400, "0.0679"), (480, "0.8130"), (520, "0.0782"),
                  (550, "0.0087"), (580, "0.0017"), (630, "0.0000")):
        check_value("2z", z2, nm, v)
    for name, values, zeros in (("2z", z2, range(630, 790, 10)), ("2y", y2, (380, 770, 780)), ("2x", x2, (780,)),
                                ("10z", z10, range(560, 790, 10)), ("10y", y10, (380, 760, 770, 780)),
                                ("10x", x10, (780,))):
        for nm in zeros:
            check_value(name, values, nm, "0.0000")
    # The 4-decimal files must be the rounding of the full-precision ones where those are present.
    for full_name, rounded in (("cie1931_2deg_cmf_10nm.txt", (x2, y2, z2)),
                               ("cie1964_10deg_cmf_10nm.txt", (x10, y10, z10))):
        full_path = os.path.join(data, full_name)
        if not os.path.exists(full_path):
            continue
        for k, full in enumerate(columns_by_wavelength(full_path, 3)):
            for nm, a, b in zip(WAVELENGTHS, full, rounded[k]):
                if a.quantize(Decimal("0.0001"), rounding=ROUND_HALF_UP) != b:
                    fail("%s column %d at %d nm does not round to %s" % (full_name, k + 1, nm, b))
    return [("k2x", x2), ("k2y", y2), ("k2z", z2), ("k10x", x10), ("k10y", y10), ("k10z", z10)]


def d65_table(data):
    path = os.path.join(data, "cie_illuminants_spd_10nm.txt")
    header = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("# Format:") and "columns:" in line:
                header = line.split("columns:")[1].split()
    if not header or "D65" not in header:
        fail(path + ": no D65 column named in the format line")
    column = header.index("D65") - 1
    values = columns_by_wavelength(path, column + 1)[column]
    d65 = [v.quantize(Decimal("0.1"), rounding=ROUND_HALF_UP) for v in values]
    check_sum("D65", d65, "3574.7")
    check_value("D65", d65, 380, "50.0")
    check_value("D65", d65, 560, "100.0")
    check_value("D65", d65, 780, "63.4")
    return [("kD65", d65)]


def visual_density_table(data):
    """y-bar of the 1-nm CIE 1931 table at 340 ... 720 nm, linear (0 below 360 nm)."""
    _, ybar, _ = columns_by_wavelength(os.path.join(data, "cie1931_2deg_cmf_10nm.txt"), 3)
    # 360 and 370 nm lie below the 380 nm start of the reference file.
    values = [Decimal("0"), Decimal("0"), Decimal("0.000003917"), Decimal("0.00001239")]
    values += ybar[:WAVELENGTHS.index(720) + 1]
    if len(values) != 39:
        fail("visual density weighting: expected 39 values")
    for nm, expected in ((550, "0.9949501"), (720, "0.001047")):
        if values[(nm - 340) // 10] != Decimal(expected):
            fail("visual density weighting at %d nm is not %s" % (nm, expected))
    return [("kIsoVisual", values)]


def robertson_table(data):
    rows = read_rows(os.path.join(data, "robertson1968_isotemperature_lines.txt"))
    expected_mk = list(range(0, 101, 10)) + list(range(125, 601, 25))
    if [int(r[0]) for r in rows] != expected_mk:
        fail("robertson: expected the 31 reciprocal temperatures 0, 10, ..., 100, 125, ..., 600")
    checks = {0: ("0.18006", "0.26352", "-0.24341"), 100: ("0.19032", "0.29326", "-0.47888"),
              325: ("0.24792", "0.34655", "-2.4681"), 350: ("0.25591", "0.34951", "-2.9641"),
              600: ("0.33724", "0.36051", "-116.45")}
    for r in rows:
        if int(r[0]) in checks and tuple(str(v) for v in r[1:4]) != checks[int(r[0])]:
            fail("robertson: row %d differs from the published table" % int(r[0]))
    return rows


def fmt(value):
    text = format(value, "f")
    return text if "." in text else text + ".0"


def render(tables, robertson):
    out = []
    out.append("// SPDX-License-Identifier: GPL-3.0-or-later")
    out.append("// Generated by tools/gen_cie_tables.py from data/; do not edit by hand.")
    out.append("// Included by color/SpectralTables.cpp only, inside its own namespace.")
    out.append("")
    for name, values in tables:
        out.append("constexpr std::array<double, %d> %s = {" % (len(values), name))
        for i in range(0, len(values), 8):
            out.append("    " + ", ".join(fmt(v) for v in values[i:i + 8]) + ",")
        out.append("};")
        out.append("")
    out.append("// Robertson (1968): reciprocal megakelvin, u, v, slope t of the isotemperature line.")
    out.append("constexpr std::array<RobertsonLine, 31> kRobertsonLines = {{")
    for r in robertson:
        out.append("    {%s, %s, %s, %s}," % (fmt(r[0]), fmt(r[1]), fmt(r[2]), fmt(r[3])))
    out.append("}};")
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--data", default=os.path.join(ROOT, "data"))
    parser.add_argument("--output", default=os.path.join(ROOT, "src", "color", "CieTables.inc"))
    args = parser.parse_args()
    tables = observer_tables(args.data) + d65_table(args.data) + visual_density_table(args.data)
    text = render(tables, robertson_table(args.data))
    with open(args.output, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


if __name__ == "__main__":
    main()
