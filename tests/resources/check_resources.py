#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks the checked-in resources against the public reference data.

Reads every resource the way the program's loaders do (line ends, line
counts, CGATS field names, JSON paths) and compares it with the published
values in data/. Nothing here imports tools/: the expectations come from the
data files, closed forms and the CIE tables, not from the generators.
"""

import decimal
import json
import math
import os
import re
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RES = os.path.join(ROOT, "resources")
DATA = os.path.join(ROOT, "data")

G7_TRIPLETS = [(3.1, 2.2), (10.2, 7.4), (25.0, 19.0), (50.0, 40.0), (75.0, 66.0)]
SLICE_ROWS = {"G1": 9, "G2": 6, "G3": 8, "G4": 5, "G5": 7, "G6": 10, "G7": 11}


def resource_bytes(name):
    with open(os.path.join(RES, name), "rb") as f:
        return f.read()


def leading_number(text):
    m = re.match(r"\s*[-+]?(\d+\.?\d*|\.\d+)", text)
    return float(m.group(0)) if m else 0.0


def curve_points(name, count, eol):
    """Control points as the curve loader builds them: lines 1..count split at eol."""
    raw = resource_bytes(name).decode("ascii")
    lines = raw.split(eol)
    lines += [""] * (count - len(lines))
    return raw, lines[:count], lines[count:]


def lookup(points, x):
    """Piecewise-linear lookup with flat ends, as the curve class does."""
    if x <= points[0][0]:
        return points[0][1]
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        if x <= x1:
            return y0 + (y1 - y0) * (x - x0) / (x1 - x0)
    return points[-1][1]


def lstar(y):
    """CIE 1976 L* of a luminance factor (white = 1)."""
    return 116.0 * y ** (1.0 / 3.0) - 16.0 if y > (6.0 / 29.0) ** 3 else 24389.0 / 27.0 * y


def xyz_from_lab(L, a, b, white):
    fy = (L + 16.0) / 116.0
    f = [fy + a / 500.0, fy, fy - b / 200.0]
    return [w * (t ** 3 if t > 6.0 / 29.0 else 3.0 * (6.0 / 29.0) ** 2 * (t - 4.0 / 29.0))
            for w, t in zip(white, f)]


def lab_from_xyz(xyz, white):
    f = [t ** (1.0 / 3.0) if t > (6.0 / 29.0) ** 3 else t / (3.0 * (6.0 / 29.0) ** 2) + 4.0 / 29.0
         for t in (v / w for v, w in zip(xyz, white))]
    return 116.0 * f[1] - 16.0, 500.0 * (f[0] - f[1]), 200.0 * (f[1] - f[2])


def cgats_rows(path):
    """(field names, rows as lists of texts) of a CGATS file, LF or CRLF."""
    with open(path, encoding="latin-1", newline="") as f:
        lines = [l.rstrip("\r\n") for l in f]
    start = next(i for i, l in enumerate(lines) if l.upper().startswith("BEGIN_DATA_FORMAT"))
    fields = lines[start + 1].split()
    begin = next(i for i, l in enumerate(lines) if i > start and l.upper().startswith("BEGIN_DATA")
                 and not l.upper().startswith("BEGIN_DATA_FORMAT"))
    rows = []
    for l in lines[begin + 1:]:
        if l.upper().startswith("END_DATA"):
            break
        if l.strip() and not l.startswith("#"):
            rows.append(l.split())
    return lines, fields, rows


def cmyk_of(fields, row):
    return tuple(float(row[fields.index(f)]) for f in ("CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K"))


class GrayBalanceCurves(unittest.TestCase):
    """MY2C / C2MY: 25 CR-ended lines of x TAB y on the 0..255 scale."""

    def load(self, name):
        raw, lines, rest = curve_points(name, 25, "\r")
        self.assertNotIn("\n", raw)
        self.assertTrue(raw.endswith("\r"))
        self.assertEqual(rest, [""], "nothing after line 25")
        points = []
        for line in lines:
            fields = line.split("\t")
            self.assertEqual(len(fields), 2, line)
            points.append((leading_number(fields[0]), leading_number(fields[1])))
        return points

    def test_both_curves_run_from_paper_to_solid_and_rise_strictly(self):
        for name in ("MY2Ccurve.txt", "C2MYcurve.txt"):
            with self.subTest(name):
                points = self.load(name)
                self.assertEqual(points[0], (0.0, 0.0))
                self.assertEqual(points[-1], (255.0, 255.0))
                for (x0, y0), (x1, y1) in zip(points, points[1:]):
                    self.assertGreater(x1, x0)
                    self.assertGreater(y1, y0)

    def test_curves_pass_through_the_g7_triplets(self):
        my2c, c2my = self.load("MY2Ccurve.txt"), self.load("C2MYcurve.txt")
        for c, m in G7_TRIPLETS:
            with self.subTest(cyan=c):
                self.assertAlmostEqual(lookup(my2c, m * 2.55) / 2.55, c, delta=0.15)
                self.assertAlmostEqual(lookup(c2my, c * 2.55) / 2.55, m, delta=0.15)

    def test_the_two_curves_are_inverses(self):
        my2c, c2my = self.load("MY2Ccurve.txt"), self.load("C2MYcurve.txt")
        for x in range(0, 256, 5):
            self.assertAlmostEqual(lookup(my2c, lookup(c2my, x)), x, delta=0.3)


class ReferenceToneCurves(unittest.TestCase):
    """GRAColCMY / GRAColK: 256 LF-ended lines of relative Y, 1 at the paper."""

    @classmethod
    def setUpClass(cls):
        cls.ramps = {"K": [], "CMY": []}
        with open(os.path.join(DATA, "gracol2006_reference_gray_ramps.txt")) as f:
            for line in f:
                p = line.split()
                if p and not p[0].startswith("#"):
                    cls.ramps[p[0]].append((float(p[1]), float(p[6])))
        cls.paper_y = cls.ramps["K"][0][1]

    def load(self, kind):
        raw, lines, rest = curve_points("GRACol%scurve.txt" % kind, 256, "\n")
        self.assertNotIn("\r", raw)
        self.assertEqual(rest, [""], "nothing after line 256")
        for line in lines:
            self.assertRegex(line, r"^\d+\.\d+$")
        return [(float(i), float(v)) for i, v in enumerate(lines)]

    def test_curves_start_at_the_paper_and_fall_strictly(self):
        for kind in ("K", "CMY"):
            with self.subTest(kind):
                points = self.load(kind)
                self.assertEqual(points[0][1], 1.0)
                for (_, y0), (_, y1) in zip(points, points[1:]):
                    self.assertLess(y1, y0)
                self.assertGreater(points[-1][1], 0.0)

    def test_curves_pass_through_the_gracol_gray_points_within_a_tenth_of_l_star(self):
        for kind in ("K", "CMY"):
            points = self.load(kind)
            for tone, y in self.ramps[kind]:
                with self.subTest(kind=kind, tone=tone):
                    measured = lstar(y / 100.0)
                    curve = lstar(lookup(points, tone * 2.55) * self.paper_y / 100.0)
                    self.assertAlmostEqual(curve, measured, delta=0.1)


class IsoTviCurves(unittest.TestCase):
    """ISO_A ... ISO_F: 256 LF-ended lines of TVI in percent."""

    def load(self, letter):
        raw, lines, rest = curve_points("ISO_%s.txt" % letter, 256, "\n")
        self.assertNotIn("\r", raw)
        self.assertEqual(rest, [""], "nothing after line 256")
        for line in lines:
            self.assertRegex(line, r"^\d+\.\d+$")
        return [(float(i), float(v)) for i, v in enumerate(lines)]

    @staticmethod
    def fogra51_mean_tvi_at_50():
        """Mean Murray-Davies TVI of FOGRA51's C, M, Y 50 % patches.

        Measures per ink as the program's own TVI uses them: X - 0.55 Z
        (cyan), Y (magenta), Z (yellow), from the file's L*a*b* with the ICC
        D50 white; TVI is a ratio, so the white's scale does not matter."""
        white = (0.9642, 1.0, 0.8249)
        measures = [lambda v: v[0] - 0.55 * v[2], lambda v: v[1], lambda v: v[2]]
        _, fields, rows = cgats_rows(os.path.join(DATA, "FOGRA51.txt"))
        lab = {}
        for r in rows:
            lab.setdefault(cmyk_of(fields, r), [float(r[fields.index(f)]) for f in ("LAB_L", "LAB_A", "LAB_B")])
        tvis = []
        for ink in range(3):
            def patch(value):
                cmyk = [0.0] * 4
                cmyk[ink] = value
                return measures[ink](xyz_from_lab(*lab[tuple(cmyk)], white))
            paper, tint, solid = (patch(v) for v in (0.0, 50.0, 100.0))
            tvis.append(100.0 * (paper - tint) / (paper - solid) - 50.0)
        return sum(tvis) / 3.0

    def test_curve_a_at_50_percent_is_fogra51s_measured_mean_tvi(self):
        a = self.load("A")
        self.assertAlmostEqual(lookup(a, 127.5), self.fogra51_mean_tvi_at_50(), delta=0.5)

    def test_every_curve_is_zero_at_paper_and_solid_and_never_negative(self):
        for letter in "ABCDEF":
            with self.subTest(letter):
                points = self.load(letter)
                self.assertEqual(points[0][1], 0.0)
                self.assertEqual(points[-1][1], 0.0)
                self.assertTrue(all(y >= 0.0 for _, y in points))

    def test_letters_step_three_points_at_50_percent_and_keep_curve_a_shape(self):
        a = self.load("A")
        a50 = lookup(a, 127.5)
        for k, letter in enumerate("BCDEF", start=1):
            with self.subTest(letter):
                curve = self.load(letter)
                self.assertAlmostEqual(lookup(curve, 127.5), a50 + 3.0 * k, delta=0.01)
                ratio = (a50 + 3.0 * k) / a50
                for (_, ya), (_, y) in zip(a, curve):
                    self.assertAlmostEqual(y, ya * ratio, delta=2e-4 * ratio + 1e-4)


class Illuminants(unittest.TestCase):

    def test_rows_hold_the_cie_tables_under_their_names(self):
        lines, fields, rows = cgats_rows(os.path.join(RES, "kTXTIlluminantCurves.txt"))
        name_line = next(lines[i + 1] for i, l in enumerate(lines) if l.startswith("BEGIN_DATA_FORMAT"))
        self.assertEqual(name_line.count("nm"), 41, "band count as the reader counts it")
        self.assertEqual(fields[2], "nm380")
        names = [r[1] for r in rows]
        self.assertEqual(names, ["A", "C", "D50", "D55", "D65", "D75", "E"] + ["F%d" % i for i in range(1, 13)])
        with open(os.path.join(DATA, "cie_illuminants_spd_10nm.txt")) as f:
            table = [l.split() for l in f if l.strip() and not l.startswith("#")]
        for i, r in enumerate(rows):
            self.assertEqual(r[2:], [t[i + 1] for t in table], names[i])

    def test_white_points_under_the_2_degree_observer(self):
        # CIE 15:2004 Table T.3 (2 degree): D65 0.9504 / 1.0888, A 1.0985 / 0.3558. Plain
        # 10-nm sums come within 7e-4 of these 1-nm white points; a shifted column misses by far more.
        _, _, rows = cgats_rows(os.path.join(RES, "kTXTIlluminantCurves.txt"))
        with open(os.path.join(DATA, "cie1931_2deg_cmf_10nm.txt")) as f:
            cmf = [[float(v) for v in l.split()[1:]] for l in f if l.strip() and not l.startswith("#")]
        spd = {r[1]: [float(v) for v in r[2:]] for r in rows}
        for name, x, z, tol in (("D65", 0.9504, 1.0888, 1e-3), ("A", 1.0985, 0.3558, 1e-3)):
            with self.subTest(name):
                s = spd[name]
                X, Y, Z = (sum(p * c[k] for p, c in zip(s, cmf)) for k in range(3))
                self.assertAlmostEqual(X / Y, x, delta=tol)
                self.assertAlmostEqual(Z / Y, z, delta=tol)


class ColorSets(unittest.TestCase):
    """JSON colour sets read along the reader's path, XYZ on the 0..1 scale."""

    def read(self, name):
        doc = json.loads(resource_bytes(name).decode("utf-8"))
        ld = doc["LDobject"]
        record = ld["LdID"].split(":")[1] if ":" in ld["LdID"] else ""
        cl = ld["relatedLDobjects"]["CSeCL:" + record]
        fields = cl["header"]["fields"]
        uid = {fields["field%d" % k]["fieldUID"].lower(): "field%d" % k for k in range(1, len(fields) + 1)}
        out = []
        for row in cl["rows"]:
            get = lambda column: str(row[uid[column.lower()]]["fieldValue"])
            out.append({"name": get("LDobjectName"), "id": get("C_sampleID"), "space": get("C_deviceSpace"),
                        "cmyk": get("C_deviceValues").split(" "), "xyz": get("C_CIEXYZvalues").split(" ")})
        return out

    def test_every_set_holds_1617_cmyk_patches_with_xyz_on_the_unit_scale(self):
        for name in ("GRACoL1plus_JSON.txt", "SWOP3plus_JSON.txt", "SWOP5plus_JSON.txt", "FOGRA51_JSON.txt"):
            with self.subTest(name):
                rows = self.read(name)
                self.assertEqual(len(rows), 1617)
                self.assertEqual(rows[0]["space"], "CMYK")
                for r in rows:
                    self.assertEqual(len(r["cmyk"]), 4)
                    self.assertTrue(all(0.0 <= float(v) <= 100.0 for v in r["cmyk"]))
                    self.assertEqual(len(r["xyz"]), 3)
                    self.assertTrue(all(0.0 < float(v) <= 1.0 for v in r["xyz"]), r)
                paper = next(r for r in rows if [float(v) for v in r["cmyk"]] == [0.0] * 4)
                self.assertGreater(float(paper["xyz"][1]), 0.7)  # SWOP 5 paper: L* 90

    def test_gracol_and_swop_sets_are_their_data_files_with_xyz_over_100(self):
        for name, source in (("GRACoL1plus_JSON.txt", "GRACoL2006_Coated1.txt"),
                             ("SWOP3plus_JSON.txt", "SWOP2006_Coated3_fromICC.txt"),
                             ("SWOP5plus_JSON.txt", "SWOP2006_Coated5_fromICC.txt")):
            with self.subTest(name):
                _, fields, data = cgats_rows(os.path.join(DATA, source))
                rows = self.read(name)
                self.assertEqual(len(rows), len(data))
                for r, d in zip(rows, data):
                    self.assertEqual((r["id"], r["name"]), (d[0], d[1]))
                    self.assertEqual([float(v) for v in r["cmyk"]], list(cmyk_of(fields, d)))
                    published = [decimal.Decimal(d[fields.index(f)]) for f in ("XYZ_X", "XYZ_Y", "XYZ_Z")]
                    self.assertEqual([decimal.Decimal(v) * 100 for v in r["xyz"]], published)

    def test_swop_sets_say_they_are_derived_not_measured(self):
        for name in ("SWOP3plus_JSON.txt", "SWOP5plus_JSON.txt"):
            about = json.loads(resource_bytes(name).decode("utf-8"))["about"]
            self.assertIn("DERIVED, NOT MEASURED", about["derivation"])

    def test_fogra51_set_gives_back_the_published_lab(self):
        white = (0.9642944, 1.0, 0.8251038)  # the white the program turns XYZ into L*a*b* with
        _, fields, data = cgats_rows(os.path.join(DATA, "FOGRA51.txt"))
        for r, d in zip(self.read("FOGRA51_JSON.txt"), data):
            self.assertEqual([float(v) for v in r["cmyk"]], list(cmyk_of(fields, d)))
            lab = lab_from_xyz([float(v) for v in r["xyz"]], white)
            published = [float(d[fields.index(f)]) for f in ("LAB_L", "LAB_A", "LAB_B")]
            for got, want in zip(lab, published):
                self.assertAlmostEqual(got, want, delta=0.001, msg=d[0])


class TargetDefinitions(unittest.TestCase):

    @staticmethod
    def code(cmyk):
        return "".join("%02X" % int(math.floor(v * 2.55 + 0.5)) for v in list(cmyk) + [0, 0])

    def load(self, name):
        _, fields, rows = cgats_rows(os.path.join(RES, name))
        return [cmyk_of(fields, r) for r in rows]

    def test_patch_counts_and_it874_device_values(self):
        self.assertEqual(len(self.load("targ_P2P25.txt")), 300)
        self.assertEqual(len(self.load("targ_P2P23.txt")), 275)
        it8 = self.load("targ_IT874.txt")
        _, fields, gracol = cgats_rows(os.path.join(DATA, "GRACoL2006_Coated1.txt"))
        self.assertEqual(it8, [cmyk_of(fields, r) for r in gracol])
        self.assertEqual(len(it8), 1617)

    def test_p2p51_is_the_public_layout_in_its_order(self):
        _, fields, rows = cgats_rows(os.path.join(DATA, "P2P51_layout.txt"))
        t = self.load("targ_P2P51.txt")
        self.assertEqual(t, [cmyk_of(fields, r) for r in rows])
        self.assertEqual(len(t), 300)
        # In rows of 25, as the program reads a P2P target: the marker, the
        # cyan tints rising to the solid, the black ramp in row 3.
        self.assertEqual(self.code(t[0]), "FFFFFF000000")
        self.assertEqual([p[0] for p in t[1:13]], sorted({p[0] for p in t[1:13]}))
        self.assertEqual(t[12], (100.0, 0.0, 0.0, 0.0))
        self.assertEqual([p[3] for p in t[75:100]], sorted({p[3] for p in t[75:100]}))

    def test_275_patch_layout_is_the_300_patch_layout_without_its_last_row(self):
        self.assertEqual(self.load("targ_P2P23.txt"), self.load("targ_P2P25.txt")[:275])

    def test_p2p_rows_hold_the_marker_paper_ramps_and_overprints(self):
        t = self.load("targ_P2P25.txt")
        cell = lambda r, c: t[25 * r + c]
        self.assertEqual(self.code(t[0]), "FFFFFF000000")
        self.assertEqual(self.code(cell(1, 0)), "000000000000")
        for ink, (pair_row, pair) in enumerate(((0, (1, 2)), (1, (0, 2)), (2, (0, 1)))):
            singles = [cell(ink, c) for c in range(1, 13)]
            pairs = [cell(pair_row, c) for c in range(13, 25)]
            with self.subTest(ink=ink):
                self.assertTrue(all(v == 0.0 for p in singles for i, v in enumerate(p) if i != ink))
                self.assertEqual(singles[-1][ink], 100.0)
                self.assertEqual([p[ink] for p in singles], sorted({p[ink] for p in singles}))
                self.assertTrue(all(p[pair[0]] == p[pair[1]] > 0.0 for p in pairs))
                self.assertTrue(all(v == 0.0 for p in pairs for i, v in enumerate(p) if i not in pair))
                self.assertEqual(pairs[-1][pair[0]], 100.0)
        black = [cell(3, c) for c in range(25)]
        self.assertTrue(all(p[:3] == (0.0, 0.0, 0.0) for p in black))
        self.assertEqual([p[3] for p in black], sorted({p[3] for p in black}))
        self.assertEqual((black[0][3], black[-1][3]), (0.0, 100.0))

    def test_gray_ramp_follows_the_gray_balance_curve(self):
        t = self.load("targ_P2P25.txt")
        gray = t[100:125]
        self.assertEqual(gray[0], (0.0, 0.0, 0.0, 0.0))
        self.assertEqual(gray[-1], (100.0, 100.0, 100.0, 0.0))
        self.assertEqual([p[0] for p in gray], sorted({p[0] for p in gray}))
        self.assertTrue(all(p[1] == p[2] and p[3] == 0.0 for p in gray))
        for c, m in G7_TRIPLETS[2:]:
            self.assertIn((c, m, m, 0.0), gray)
        # Each step is neutral for the shared MY2C curve by the rule used on other lists.
        _, lines, _ = curve_points("MY2Ccurve.txt", 25, "\r")
        my2c = [(leading_number(l.split("\t")[0]), leading_number(l.split("\t")[1])) for l in lines]
        for c, m, _, _ in gray[1:]:
            self.assertEqual(math.floor(lookup(my2c, 2.55 * m) / 2.55 * 2 + 0.5), math.floor(c * 2 + 0.5), (c, m))

    def test_slices_sit_in_their_rows_around_a_gray_ramp_step(self):
        for name, rows in (("targ_P2P25.txt", 12), ("targ_P2P23.txt", 11)):
            t = self.load(name)
            gray = t[100:125]
            levels = []
            for group, row in sorted(SLICE_ROWS.items()):
                if row >= rows:
                    continue
                with self.subTest(target=name, slice=group):
                    s = t[25 * row: 25 * row + 25]
                    level = s[24][0]
                    self.assertTrue(all(p[0] == level and p[3] == 0.0 for p in s))
                    centre = s[12]
                    self.assertIn(centre, gray)
                    step = s[13][1] - centre[1]
                    self.assertGreater(step, 0.0)
                    for k, p in enumerate(s):
                        self.assertAlmostEqual(p[1], centre[1] + (k % 5 - 2) * step, places=6)
                        self.assertAlmostEqual(p[2], centre[2] + (k // 5 - 2) * step, places=6)
                        self.assertTrue(0.0 <= min(p) and max(p) <= 100.0)
                    levels.append(level)
            self.assertEqual(len(levels), rows - 5)
            self.assertEqual(levels, sorted(set(levels)), "G1 ... lightest to darkest")


if __name__ == "__main__":
    unittest.main()
