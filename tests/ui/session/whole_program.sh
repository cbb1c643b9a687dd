#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The whole program on a virtual display: open a measurement file, save the
# session through the save dialog, quit, open the saved session, and compare
# the run list and curves of both starts. Pictures of both windows are left
# in the build folder.
# Usage (under xvfb-run -a): whole_program.sh <tonvale2> <sample file> <build dir>
set -euo pipefail
program="$1"
sample="$2"
out="$3"

source "$(dirname "$0")/../../support/program_home.sh"

saved="$work/saved/warmgray.sess2"
mkdir -p "$(dirname "$saved")"

TONVALE2_AUTOMATION_SAVE_AS="$saved" \
TONVALE2_AUTOMATION="dump:$work/first.txt;menu:FileSaveAs;screenshot:$out/whole_program_first_start.png;menu:FileQuit" \
    timeout --foreground "$hung_after" "$program" "$sample"

test -s "$saved" || { echo "the session was not saved to $saved"; exit 1; }

TONVALE2_AUTOMATION="dump:$work/second.txt;screenshot:$out/whole_program_reopened.png;menu:FileQuit" \
    timeout --foreground "$hung_after" "$program" "$saved"

test -s "$work/first.txt" || { echo "no dump of the first start"; exit 1; }
grep -q '^run ' "$work/first.txt" || { echo "the first start listed no run"; exit 1; }
if grep -q ': none' "$work/first.txt"; then
    echo "the sample gave no curves:"; cat "$work/first.txt"; exit 1
fi
if ! diff -u "$work/first.txt" "$work/second.txt"; then
    echo "the reopened session differs from the saved one"
    exit 1
fi
test -s "$out/whole_program_first_start.png"
test -s "$out/whole_program_reopened.png"
echo "same runs and curves after reopening"
