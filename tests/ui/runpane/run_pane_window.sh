#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The calibration run pane in the whole program on a virtual display: open a
# measurement file, drop two more sheets on the measurement list, and look at
# each tab. The run must hold three included sets, and every tab with graphs
# must show drawn curves (pixel probes of its screenshot). The screenshots
# stay in the build folder.
# Usage (under xvfb-run -a): run_pane_window.sh <tonvale2> <samples dir> <build dir>
set -euo pipefail
program="$1"
samples="$2"
out="$3"
here="$(cd "$(dirname "$0")" && pwd)"

source "$(dirname "$0")/../../support/program_home.sh"

sheet="$samples/P2P25_highTVI_warmgray_sheet"
tabs=(measurements analyze create_curves run_notes)
script="pane:3;listdrop:${sheet}2.txt|${sheet}3.txt;dump:$work/dump.txt"
for i in 0 1 2 3; do
    [ "$i" -gt 0 ] && script="$script;key:29"
    script="$script;geometry:$work/${tabs[$i]}.txt;screenshot:$out/runpane_${tabs[$i]}.png"
done
script="$script;menu:FileSaveAs;menu:FileQuit"

TONVALE2_AUTOMATION_SAVE_AS="$work/three sheets.sess2" TONVALE2_AUTOMATION="$script" \
    timeout --foreground "$hung_after" "$program" "${sheet}1.txt"

test -s "$work/dump.txt" || { echo "no dump of the session"; exit 1; }
grep -q '^run .* sets 3 included 3 ' "$work/dump.txt" || { echo "expected three included sets:"; cat "$work/dump.txt"; exit 1; }
for tab in measurements analyze create_curves; do
    test -s "$out/runpane_$tab.png" || { echo "no screenshot of $tab"; exit 1; }
    echo "tab $tab:"
    python3 "$here/probe_graphs.py" "$out/runpane_$tab.png" "$work/$tab.txt"
done
test -s "$out/runpane_run_notes.png" || { echo "no screenshot of the run notes"; exit 1; }
echo "three sets included; every graph tab shows its curves"
