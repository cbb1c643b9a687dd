#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A run of the scripts ended by TERM, INT or HUP leaves nothing, at each
# stage:
# - waiting for its build folder: the flock that waits for it ends with it;
# - while a step runs a command on a virtual display (xvfb_run.sh): the
#   wrapper's folder under /tmp and the X server's lock are gone, and no
#   process of the step runs;
# - while a step's processes take the TERM and go on: each gets exactly one
#   TERM (in the step's group and outside it), then KILL.
# And xvfb_run.sh itself, sent a second signal while it ends, still removes
# its folder. The runs are stand-ins of scripts/test (hold_build_folder and
# held, scripts/common.sh).
#   scripts_leave_nothing_test.sh <scripts folder> <xvfb_run.sh> <xvfb-run>
set -euo pipefail
scripts="$1" wrapper="$2" xvfb_run="$3"
work="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
# Only a hang waits this long, however busy the machine.
hung_after=240
export LEAVE_TEST_WORK="$work" LEAVE_TEST_SCRIPTS="$scripts" LEAVE_TEST_WRAPPER="$wrapper"
export TONVALE_SCRIPTS_KILL_AFTER=1

# A stand-in run: holds the folder, then runs its step (a script of the
# test's) as scripts/test runs ctest.
cat > "$work/run" <<'SCRIPT'
#!/usr/bin/env bash
set -euo pipefail
source "$LEAVE_TEST_SCRIPTS/common.sh"
hold_build_folder "$LEAVE_TEST_WORK/build"
echo "$$" > "$LEAVE_TEST_WORK/holder"
held "$@"
SCRIPT

# A step whose processes record each TERM they get and go on: one in the
# step's group, one outside it.
cat > "$work/count" <<'SCRIPT'
#!/usr/bin/env bash
where=${1:-inside}
trap 'echo TERM >> "$LEAVE_TEST_WORK/terms-$where"' TERM
[ "$where" != inside ] || setsid bash "$0" outside &
echo "$$" > "$LEAVE_TEST_WORK/pid-$where"
while :; do sleep 0.05; done
SCRIPT

fail() { echo "$*" >&2; exit 1; }
# Starts a run with the system's handling of the signals the test sends, as
# from a terminal: a command started in the background by a script (as CI
# starts scripts/test) ignores INT, and so would the runs.
start_run() {
    exec perl -e '$SIG{$_} = "DEFAULT" for qw(HUP INT QUIT TERM); exec @ARGV or die "$ARGV[0]: $!\n"' \
        bash "$work/run" "$@"
}
wait_for_file() {
    timeout "$hung_after" bash -c 'until [ -s "$1" ]; do sleep 0.05; done' _ "$1" ||
        fail "no $1 after $hung_after s"
}
# Whether the process runs (a zombie does not).
runs() {
    local line
    read -r line 2>/dev/null < "/proc/$1/stat" || return 1
    line=${line##*) }
    [ "${line%% *}" != Z ]
}
# Ends the run $1 with signal $2 and waits for it; it must not end as if
# it had finished.
end_run() {
    kill "-$2" "$1"
    local status=0
    wait "$1" || status=$?
    [ "$status" -ne 0 ] || fail "the run sent $2 ended as if it had finished"
}

for signal in TERM INT HUP; do
    # Waiting for the folder: a first run holds it, a second waits.
    rm -f "$work/holder" "$work/release"
    start_run bash -c 'until [ -e "$LEAVE_TEST_WORK/release" ]; do sleep 0.05; done' \
        2> "$work/first.err" &
    first=$!
    wait_for_file "$work/holder"
    start_run true 2> "$work/second.err" &
    second=$!
    timeout "$hung_after" bash -c 'until grep -q "waiting for it to end" "$1"; do sleep 0.05; done' _ \
        "$work/second.err" || fail "the second run does not say that it waits"
    waiter= since=$SECONDS
    until [ -n "$waiter" ]; do
        waiter=$(ps -o pid=,comm= --ppid "$second" | awk '$2 == "flock" { print $1 }')
        [ -n "$waiter" ] || [ $((SECONDS - since)) -lt "$hung_after" ] || fail "the waiting run starts no flock"
        [ -n "$waiter" ] || sleep 0.05
    done
    end_run "$second" "$signal"
    ! runs "$waiter" || fail "a run sent $signal while it waited for its folder left its flock running"
    touch "$work/release"
    wait "$first"

    # On a virtual display: the command records where xvfb-run's authority
    # file and the display's lock are, then waits.
    rm -f "$work/holder" "$work/display" "$work/release"
    start_run bash "$wrapper" "$xvfb_run" bash -c \
        'echo "$XAUTHORITY ${DISPLAY#:} $$" > "$LEAVE_TEST_WORK/display.part"
        mv "$LEAVE_TEST_WORK/display.part" "$LEAVE_TEST_WORK/display"
        until [ -e "$LEAVE_TEST_WORK/release" ]; do sleep 0.05; done' 2> "$work/display.err" &
    run=$!
    wait_for_file "$work/display"
    read -r authority number command < "$work/display"
    own=${authority%/xvfb-run.*}
    [[ "$own" == /tmp/tonvale2-xvfb.* ]] && [ -d "$own" ] ||
        fail "the command's authority file $authority is not in the wrapper's folder"
    # The X server's lock holds its process id (another server may take
    # the display's number once it is free).
    server=$(tr -dc 0-9 < "/tmp/.X$number-lock")
    end_run "$run" "$signal"
    [ ! -e "$own" ] || fail "a run sent $signal during a command on a virtual display left $(find "$own")"
    [ "$(tr -dc 0-9 < "/tmp/.X$number-lock" 2>/dev/null)" != "$server" ] ||
        fail "a run sent $signal left the virtual display's lock /tmp/.X$number-lock"
    ! runs "$server" || fail "a run sent $signal left the virtual display's X server running"
    ! runs "$command" || fail "a run sent $signal left the command on the virtual display running"
    cat "$work/display.err" >&2

    # Processes that take the TERM and go on, in the step's group and
    # outside it (setsid): one TERM each, then KILL.
    rm -f "$work/holder" "$work/terms-"*
    start_run bash "$work/count" 2> "$work/count.err" &
    run=$!
    wait_for_file "$work/pid-inside"
    wait_for_file "$work/pid-outside"
    end_run "$run" "$signal"
    for where in inside outside; do
        ! runs "$(cat "$work/pid-$where")" || fail "a step's process $where its group runs on after the run"
        [ "$(cat "$work/terms-$where" 2>/dev/null)" = TERM ] ||
            fail "a step's process $where its group got $(grep -c TERM "$work/terms-$where" 2>/dev/null) TERMs, not one"
    done
    rm -f "$work/pid-"*
done

# xvfb_run.sh sent a second TERM while xvfb-run ends (a stand-in that takes
# a while over it): it still removes its folder.
cat > "$work/slow-xvfb-run" <<'SCRIPT'
#!/usr/bin/env bash
trap 'echo got > "$LEAVE_TEST_WORK/slow-got"
    until [ -e "$LEAVE_TEST_WORK/slow-release" ]; do sleep 0.05; done; exit 143' TERM
echo "$TMPDIR" > "$LEAVE_TEST_WORK/slow-own"
while :; do sleep 0.05; done
SCRIPT
chmod +x "$work/slow-xvfb-run"
bash "$wrapper" "$work/slow-xvfb-run" true &
wrapped=$!
wait_for_file "$work/slow-own"
kill -TERM "$wrapped"
wait_for_file "$work/slow-got"
kill -TERM "$wrapped"
touch "$work/slow-release"
wait "$wrapped" || true
own=$(cat "$work/slow-own")
[ ! -e "$own" ] || fail "xvfb_run.sh sent a second TERM while it ended left its folder $own"

echo "runs ended by TERM, INT and HUP while waiting for their folder, on a virtual display and with" \
    "processes that outlive a TERM leave nothing; each process gets one TERM; the wrapper survives a second"
