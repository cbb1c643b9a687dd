#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The whole program on a virtual display: a session from the warm press's
# P2P25 print, seven verification prints of that press dropped on the
# verification pane at once (their G7 results listed), then a virtual press
# run of the run's curves on the press's IT8.7/4 print by the Lab method,
# whose file the program's reader then opens as an eighth verification
# sample. Pictures of the window are left in the build folder.
# Usage (under xvfb-run -a): verify_program.sh <tonvale2> <samples dir> <build dir>
set -euo pipefail
program="$1"
samples="$2"
out="$3"

source "$(dirname "$0")/../../support/program_home.sh"

# Seven prints in one drop: the three sheets and copies of them under names
# of their own. The automation waits until the pane has read them all.
sheets="$samples/P2P25_highTVI_warmgray_sheet1.txt|$samples/P2P25_highTVI_warmgray_sheet2.txt|$samples/P2P25_highTVI_warmgray_sheet3.txt"
for n in 4 5 6 7; do
    cp "$samples/P2P25_highTVI_warmgray_sheet$(( (n - 1) % 3 + 1 )).txt" "$work/print$n.txt"
    sheets+="|$work/print$n.txt"
done
virtual="$work/IT8.7-4_virtual_press_run.txt"

script="pane:4;drop:$sheets;key:29;verifydump:$work/verify.txt;screenshot:$out/verify_program_g7.png"
script+=";vpr:$samples/IT8.7-4_highTVI_warmgray.txt||$virtual|Lab;screenshot:$out/verify_program_vpr.png"
script+=";pane:4;drop:$virtual;verifydump:$work/verify_all.txt;screenshot:$out/verify_program_virtual.png"
# Saved first, so that quitting asks nothing.
script+=";menu:FileSaveAs;menu:FileQuit"

TONVALE2_AUTOMATION_SAVE_AS="$work/verify.sess2" TONVALE2_AUTOMATION="$script" \
    timeout --foreground "$hung_after" "$program" "$samples/P2P25_highTVI_warmgray.txt"

fail() { echo "$1"; for f in "$work"/verify*.txt; do [ -f "$f" ] && { echo "--- $f"; cat "$f"; }; done; exit 1; }

test -s "$work/verify.txt" || fail "the verification pane wrote no results"
[ "$(grep -c '^sample ' "$work/verify.txt")" = 7 ] || fail "seven samples were expected"
grep -q '^sample print7.txt' "$work/verify.txt" || fail "the last print dropped should be listed"
[ "$(grep -c 'Curve Shape' "$work/verify.txt")" = 7 ] || fail "each sample should have its G7 curve shape results"
[ "$(grep -c 'Gray Balance' "$work/verify.txt")" = 7 ] || fail "each sample should have its G7 gray balance results"

test -s "$virtual" || fail "the virtual press run wrote no file"
grep -q '^NUMBER_OF_SETS[[:space:]]*1617' "$virtual" || fail "the virtual press run file should hold 1617 patches"
# The reader opened the file: it is the eighth sample, with G7 results of its own.
[ "$(grep -c '^sample ' "$work/verify_all.txt")" = 8 ] || fail "the virtual press run file was not read as a sample"
[ "$(grep '^sample ' "$work/verify_all.txt" | tail -n 1)" = "sample IT8.7-4_virtual_press_run.txt" ] ||
    fail "the eighth sample should be the virtual print"
[ "$(grep -c 'Gray Balance' "$work/verify_all.txt")" = 8 ] || fail "the virtual print should have G7 results"

for shot in verify_program_g7 verify_program_vpr verify_program_virtual; do
    test -s "$out/$shot.png" || fail "no picture $shot.png"
done
cat "$work/verify_all.txt"
echo "seven verification prints judged; the virtual press run file read back"
