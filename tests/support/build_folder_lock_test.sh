#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Two runs of the scripts in one build folder take turns (hold_build_folder,
# scripts/common.sh): the second says that it waits, starts nothing while
# the first runs, and runs whole once the first has ended; a run in another
# folder does not wait. A process a run's step leaves running does not hold
# the folder. Killing the process of a run (what `kill` of the script a user
# started sends) ends its step and lets the folder go: the next run starts,
# and nothing of the killed one runs beside it. The runs are stand-ins of
# scripts/test whose step (ctest's place) records its process, leaves a
# process running if asked, and ends when told to.
#   build_folder_lock_test.sh <scripts folder>
set -euo pipefail
scripts="$1"
work="$(mktemp -d)"
# The runs end with the test, and what a run left sees its folder go.
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
# Only a hang waits this long, however busy the machine.
hung_after=240

cat > "$work/run" <<SCRIPT
#!/usr/bin/env bash
set -euo pipefail
source "$scripts/common.sh"
name="\$1" folder="\$2"
hold_build_folder "\$folder"
echo "\$name started" >> "$work/log"
held bash "$work/step" "\$name"
echo "\$name ended" >> "$work/log"
SCRIPT
cat > "$work/step" <<SCRIPT
#!/usr/bin/env bash
set -euo pipefail
name="\$1"
echo "\$\$" > "$work/step-\$name"
if [ -e "$work/leave-\$name" ]; then
    # What a test may leave: a process that outlives the run.
    setsid bash -c 'echo "\$\$" > "$work/left-\$0"
        until [ -e "$work/end-left" ] || [ ! -d "$work" ]; do sleep 0.05; done' "\$name" \
        </dev/null >/dev/null 2>&1 &
fi
until [ -e "$work/end-\$name" ] || [ ! -d "$work" ]; do sleep 0.05; done
SCRIPT
: > "$work/log"

# Waits until `file` holds `text`; fails naming both after $hung_after seconds.
wait_for() {
    if ! timeout "$hung_after" bash -c "until grep -qx -- '$2' '$1'; do sleep 0.05; done"; then
        echo "no \"$2\" in $1 after $hung_after s:" >&2
        cat "$1" >&2
        exit 1
    fi
}
# Waits until `file` is there; fails naming it after $hung_after seconds.
wait_for_file() {
    if ! timeout "$hung_after" bash -c "until [ -s '$1' ]; do sleep 0.05; done"; then
        echo "no $1 after $hung_after s" >&2
        exit 1
    fi
}

touch "$work/leave-first"
bash "$work/run" first "$work/build" 2> "$work/first.err" &
first=$!
wait_for "$work/log" "first started"
bash "$work/run" second "$work/build" 2> "$work/second.err" &
second=$!
bash "$work/run" elsewhere "$work/other-build" 2> "$work/elsewhere.err" &
elsewhere=$!
wait_for "$work/second.err" "$work/build is in use by another run of the scripts: waiting for it to end"
# The other folder's run starts while the first holds its own.
wait_for "$work/log" "elsewhere started"
touch "$work/end-elsewhere"
wait "$elsewhere"
if grep -q "second started" "$work/log"; then
    echo "the second run started while the first held the build folder:" >&2
    cat "$work/log" >&2
    exit 1
fi
touch "$work/end-first"
wait "$first"
# What the first run's step left running holds nothing.
wait_for "$work/log" "second started"
wait_for_file "$work/left-first"
kill -0 "$(cat "$work/left-first")" || { echo "the process the first run left is gone" >&2; exit 1; }

# The second run's process is killed while its step runs: the step ends
# with it, and a third run then has the folder.
bash "$work/run" third "$work/build" 2> "$work/third.err" &
third=$!
wait_for "$work/third.err" "$work/build is in use by another run of the scripts: waiting for it to end"
wait_for_file "$work/step-second"
kill "$second"
killed=0
wait "$second" || killed=$?
[ "$killed" -ne 0 ] || { echo "the killed run ended as if it had finished" >&2; exit 1; }
wait_for "$work/log" "third started"
if kill -0 "$(cat "$work/step-second")" 2>/dev/null; then
    echo "the killed run's step runs on beside the next run" >&2
    exit 1
fi
touch "$work/end-third"
wait "$third"
touch "$work/end-left"

expected="first started
elsewhere started
elsewhere ended
first ended
second started
third started
third ended"
if [ "$(cat "$work/log")" != "$expected" ]; then
    echo "the runs did not take turns:" >&2
    cat "$work/log" >&2
    exit 1
fi
if [ -s "$work/first.err" ] || [ -s "$work/elsewhere.err" ]; then
    echo "a run that had its folder to itself said it waited:" >&2
    cat "$work/first.err" "$work/elsewhere.err" >&2
    exit 1
fi
echo "two runs in one build folder take turns, and a killed run lets the next have it; runs in other folders" \
    "do not wait"
