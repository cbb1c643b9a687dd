#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the built-in colour standards as JSON colour sets.

  GRACoL1plus_JSON.txt  "Commercial (GRACoL2006 coated1)"
      from data/GRACoL2006_Coated1.txt (IDEAlliance 2006, CGATS TR 006): the
      1617 IT8.7/4 patches in file order; CMYK as published, XYZ = the
      published XYZ / 100 (decimal shift, no rounding). Measured data, not an
      approximation.
  FOGRA51_JSON.txt      "FOGRA51 (PSO Coated v3)"
      from data/FOGRA51.txt (Fogra 2015, ISO 12647-2:2013 premium coated): the
      1617 patches in file order; CMYK as published. The file gives only
      CIELAB, so XYZ is computed from it with the program's D50 white
      (0.9642944, 1, 0.8251038), the white with which the program turns XYZ
      back into L*a*b*; 7 decimals (L*a*b* comes back within 0.001).

  SWOP3plus_JSON.txt    "SWOP (2006 Coated 3)"
  SWOP5plus_JSON.txt    "SWOP (2006 Coated 5)"
      from data/SWOP2006_Coated3_fromICC.txt and SWOP2006_Coated5_fromICC.txt:
      the 1617 IT8.7/4 patches in file order, CMYK as listed, XYZ = the
      listed XYZ / 100, as for GRACoL. These two sets are DERIVED, not
      measured: no public copy of the SWOP 2006 characterization data was
      found, so each data file holds the IT8.7/4 device values computed
      through the registered ICC profile of its condition (the data file's
      header gives the profile, its hash and the method; the same method
      reproduces the real GRACoL 2006 data to dE76 median 0.04).

Form: one JSON document, {"about": ..., "LDobject": {"LdID": "<prefix>:<id>",
"relatedLDobjects": {"CSeCL:<id>": {"header": {"fields": {"field1": {"fieldUID":
...}, ...}}, "rows": [{"field1": {"fieldValue": ...}, ...}, ...]}}}}, columns
LDobjectName, C_sampleID, C_deviceSpace, C_deviceValues (blank-separated
percentages) and C_CIEXYZvalues (blank-separated X Y Z, white Y = 1). The
reader ignores members it does not know, so "about" carries the provenance.
One row per line keeps the file diffable.
"""

import decimal
import json
import os

import refdata

COLUMNS = ["LDobjectName", "C_sampleID", "C_deviceSpace", "C_deviceValues", "C_CIEXYZvalues"]


def shift_percent(text):
    """"32.909" -> "0.32909": a published 0..100 value on the 0..1 scale, exactly."""
    value = decimal.Decimal(text).scaleb(-2)
    out = format(value, "f")
    if "." in out:
        out = out.rstrip("0").rstrip(".")
    return out or "0"


def it874_rows(data_dir, file_name):
    """Rows of an IT8.7/4 data file with SampleID, SAMPLE_NAME, CMYK and XYZ (0..100)."""
    _, rows = refdata.read_cgats(os.path.join(data_dir, file_name))
    return [(r["SAMPLE_NAME"], r["SampleID"],
             [r[f] for f in ("CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K")],
             [shift_percent(r[f]) for f in ("XYZ_X", "XYZ_Y", "XYZ_Z")])
            for r in rows]


def gracol_rows(data_dir):
    return it874_rows(data_dir, "GRACoL2006_Coated1.txt")


def fogra51_rows(data_dir):
    _, rows = refdata.read_cgats(os.path.join(data_dir, "FOGRA51.txt"))
    out = []
    for r in rows:
        xyz = refdata.lab_to_xyz(float(r["LAB_L"]), float(r["LAB_A"]), float(r["LAB_B"]))
        out.append((r["SAMPLE_ID"], r["SAMPLE_ID"],
                    [r[f] for f in ("CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K")],
                    [refdata.fixed(v, 7) for v in xyz]))
    return out


def color_set(record_id, about, rows):
    """The JSON text, one patch row per line."""
    fields = {"field%d" % (i + 1): {"fieldUID": uid} for i, uid in enumerate(COLUMNS)}
    head = [
        "{",
        '"about": ' + json.dumps(about, ensure_ascii=False) + ",",
        '"LDobject": {',
        '"LdID": ' + json.dumps("LDobject:" + record_id) + ",",
        '"relatedLDobjects": {',
        json.dumps("CSeCL:" + record_id) + ": {",
        '"header": ' + json.dumps({"fields": fields}) + ",",
        '"rows": [',
    ]
    body = []
    for n, (name, sample_id, cmyk, xyz) in enumerate(rows):
        values = [name, sample_id, "CMYK", " ".join(cmyk), " ".join(xyz)]
        row = {"field%d" % (i + 1): {"fieldValue": v} for i, v in enumerate(values)}
        body.append(json.dumps(row) + ("," if n + 1 < len(rows) else ""))
    return head + body + ["]", "}", "}", "}", "}"]


def build(data_dir):
    gracol = color_set("GRACoL2006_Coated1", {
        "content": "Commercial (GRACoL2006 coated1): GRACoL 2006 Coated #1 characterization data, "
                   "1617 IT8.7/4 patches, CMYK and CIE XYZ (D50, 2 degree, 0/45, white backing; white Y = 1)",
        "source": "IDEAlliance, GRACoL2006_Coated1 (CGATS TR 006), created 08/28/06; data/GRACoL2006_Coated1.txt",
        "derivation": "CMYK as published; XYZ = published XYZ / 100. Measured data, not an approximation.",
        "generator": "tools/make_color_sets.py; do not edit by hand",
    }, gracol_rows(data_dir))
    fogra = color_set("FOGRA51", {
        "content": "FOGRA51 (PSO Coated v3): characterization data for ISO 12647-2:2013 offset printing on "
                   "premium coated paper, 1617 IT8.7/4 (ISO 12642-2) patches, CMYK and CIE XYZ (D50, 2 degree, "
                   "45/0, M1, white backing; white Y = 1)",
        "source": "Fogra, FOGRA51, created May 2015; data/FOGRA51.txt",
        "derivation": "CMYK as published; the source gives CIELAB only, so XYZ is computed from it with the "
                      "D50 white 0.9642944 1 0.8251038 and rounded to 7 decimals (CIELAB recovered within 0.001).",
        "generator": "tools/make_color_sets.py; do not edit by hand",
    }, fogra51_rows(data_dir))
    swop = {}
    for number, name in ((3, "SWOP3plus_JSON.txt"), (5, "SWOP5plus_JSON.txt")):
        source = "SWOP2006_Coated%d_fromICC.txt" % number
        swop[name] = color_set("SWOP2006_Coated%d" % number, {
            "content": "SWOP (2006 Coated %d): SWOP 2006 Coated #%d (CGATS TR 00%d condition), 1617 IT8.7/4 "
                       "patches, CMYK and CIE XYZ (D50, 2 degree; white Y = 1)" % (number, number, number),
            "source": "data/%s: the IT8.7/4 device values of GRACoL2006_Coated1 computed through the registered "
                      "ICC profile SWOP2006_Coated%dv2.icc (IDEAlliance / X-Rite); the data file's header gives "
                      "the profile's hash and the method" % (source, number),
            "derivation": "DERIVED, NOT MEASURED: no public copy of the SWOP 2006 characterization data was found. "
                          "CMYK as listed; XYZ = listed XYZ / 100. The same method reproduces the real GRACoL 2006 "
                          "data to dE76 median 0.04.",
            "generator": "tools/make_color_sets.py; do not edit by hand",
        }, it874_rows(data_dir, source))
    out = {"GRACoL1plus_JSON.txt": (gracol, "\n"), "FOGRA51_JSON.txt": (fogra, "\n")}
    out.update({name: (lines, "\n") for name, lines in swop.items()})
    return out


if __name__ == "__main__":
    refdata.generate([build], __doc__)
