#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command on a virtual display of its own (xvfb-run -a), from any
# build folder. xvfb-run keeps its authority file in a folder it makes in the
# temporary folder and hands that path to the X server unquoted, so a
# temporary folder whose path holds a space (a test run's is in the build
# folder) leaves the server without one and the command without a display.
# xvfb-run is given a short temporary folder of this script's own under
# /tmp, removed when it ends however it ends (a trapped signal too), and the
# command gets the temporary folder it was given back. A signal is passed
# on to xvfb-run once; further signals while it ends are let pass, so that
# nothing ends this script before it has removed its folder (xvfb-run, a
# dash script, leaves its own folder in it when a signal ends it).
#   xvfb_run.sh <xvfb-run> <command> [arguments...]
set -euo pipefail
tool=$1
shift
own= child=
ended() {
    trap '' HUP INT TERM
    [ -z "$child" ] || kill "-$1" "$child" 2>/dev/null || true
    [ -z "$child" ] || wait "$child" 2>/dev/null || true
    [ -z "$own" ] || rm -rf "$own"
    exit "$2"
}
trap 'ended HUP 129' HUP
trap 'ended INT 130' INT
trap 'ended TERM 143' TERM
own=$(mktemp -d /tmp/tonvale2-xvfb.XXXXXX)
given=(env -u TMPDIR)
[ -z "${TMPDIR+set}" ] || given=(env "TMPDIR=$TMPDIR")
TMPDIR="$own" "$tool" -a "${given[@]}" "$@" &
child=$!
status=0
wait "$child" || status=$?
trap '' HUP INT TERM
rm -rf "$own"
exit "$status"
