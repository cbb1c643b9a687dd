#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The curve exports on a virtual display, as a user would: open a sample,
# choose the P2P point set on the Create Curves tab, export Photoshop curves
# and an ICC device link through the export dialog, save the session, quit,
# reopen it and export again: the same control points and curves, and the
# same files. Pictures of the Create Curves tab are left in the build folder.
# Usage (under xvfb-run -a): export_walk.sh <tonvale2> <sample file> <build dir>
set -euo pipefail
program="$1"
sample="$2"
out="$3"

source "$(dirname "$0")/../../support/program_home.sh"
mkdir -p "$work/first" "$work/second" "$work/saved"

saved="$work/saved/export walk.sess2"
exports="click:RadioExportPScurve;click:buttonExport;dismiss;click:RadioExportLink;click:buttonExport;dismiss"

TONVALE2_AUTOMATION_SAVE_AS="$saved" TONVALE2_AUTOMATION_EXPORT_DIR="$work/first" \
TONVALE2_AUTOMATION="pane:3;tab:Create Curves;choose:PopupOutputCurves=#0;$exports;dump:$work/first.txt;screenshot:$out/export_walk_create_curves.png;menu:FileSaveAs;menu:FileQuit" \
    timeout --foreground "$hung_after" "$program" "$sample"

test -s "$saved" || { echo "the session was not saved to $saved"; exit 1; }
for f in "untitled curves.acv" "untitled link.icc"; do
    test -s "$work/first/$f" || { echo "no \"$f\" was exported"; ls -la "$work/first"; exit 1; }
done
# The P2P set: 0, 2, 4, 6, 8, 10, every 5 up to 95, 98 and 100 %.
grep -q '^  points 0: 0.000 5.100 10.200 15.300 20.400 25.500 38.250 ' "$work/first.txt" ||
    { echo "the P2P point set was not chosen:"; cat "$work/first.txt"; exit 1; }
test "$(grep '^  points 0:' "$work/first.txt" | wc -w)" -eq $((25 + 2)) ||
    { echo "the P2P point set does not have 25 points"; cat "$work/first.txt"; exit 1; }

TONVALE2_AUTOMATION_EXPORT_DIR="$work/second" \
TONVALE2_AUTOMATION="pane:3;tab:Create Curves;$exports;dump:$work/second.txt;screenshot:$out/export_walk_reopened.png;menu:FileQuit" \
    timeout --foreground "$hung_after" "$program" "$saved"

if ! diff -u "$work/first.txt" "$work/second.txt"; then
    echo "the reopened session differs from the saved one"
    exit 1
fi
cmp "$work/first/untitled curves.acv" "$work/second/untitled curves.acv" ||
    { echo "the Photoshop curves differ after reopening"; exit 1; }
# A profile carries the time it was made (header bytes 24 to 35): all else
# is the same.
first_link="$work/first/untitled link.icc"
second_link="$work/second/untitled link.icc"
cmp -n 24 "$first_link" "$second_link" && cmp -i 36 "$first_link" "$second_link" ||
    { echo "the device link differs after reopening"; exit 1; }
test -s "$out/export_walk_create_curves.png"
test -s "$out/export_walk_reopened.png"
echo "same points, curves and exported files after reopening"
