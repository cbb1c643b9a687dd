#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The operator's walk through the whole program on a virtual display (run
# under xvfb-run): each phase is one start of the program with the walk
# inside it (tonvale2_walk). The screenshots stay in <build dir>/walk.
# Usage: walk.sh <tonvale2_walk> <samples dir> <build dir> <good|bad>
set -euo pipefail
walk="$1"
samples="$2"
build="$3"
which="$4"

source "$(dirname "$0")/../../../support/program_home.sh"
mkdir -p "$work/files"
export TONVALE_WALK_WORK="$work/files" TONVALE_WALK_SAMPLES="$samples" TONVALE_WALK_SHOTS="$build/walk"
mkdir -p "$TONVALE_WALK_SHOTS"

sheet1="$samples/P2P25_highTVI_warmgray_sheet1.txt"
if [ "$which" = bad ]; then
    "$walk" bad "$sheet1"
    # Started with nothing but a damaged session file.
    head -c 700 "$samples/P2P25_highTVI_warmgray.txt" > "$work/files/damaged.sess2"
    "$walk" damaged "$work/files/damaged.sess2"
    echo "the bad-input walk is complete"
    exit 0
fi

"$walk" first "$sheet1"
saved="$work/files/warmgray.sess2"
test -s "$saved" || { echo "the first start left no session file"; exit 1; }
before="$(sha256sum "$saved")"
"$walk" second "$saved"
# The second start changed nothing it was not asked to save.
[ "$(sha256sum "$saved")" = "$before" ] || { echo "the second start changed the saved session"; exit 1; }
for shot in walk_01_opened walk_02_three_sheets walk_06_saved walk_07_reopened walk_12_preferences; do
    test -s "$TONVALE_WALK_SHOTS/$shot.png" || { echo "no screenshot $shot"; exit 1; }
done
echo "the walk is complete"
