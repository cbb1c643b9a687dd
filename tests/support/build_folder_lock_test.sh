#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Two runs of the scripts in one build folder take turns (hold_build_folder,
# scripts/common.sh): the second says that it waits, starts nothing while
# the first runs, and runs whole once the first has ended; a run in another
# folder does not wait. A process a run's step leaves running outside the
# step's group (setsid, or `timeout`'s group of its own) ends with the step,
# and holds nothing. Killing the process of a run (what
# `kill` of the script a user started sends) ends its step and lets the
# folder go: the next run starts, and nothing of the killed one's step runs
# beside it, not even a process of it that takes the signal and goes on (a
# test program that starts gdb for a stack dump). A run killed so that it
# cannot end its step (kill -9) leaves the step running, with what it left
# outside its group: the next run says so, naming the command that ends
# them, and waits until they have ended, and that command ends them. The
# runs are stand-ins of
# scripts/test whose step (ctest's place) records its process, leaves a
# process running if asked (in its group or outside it), and ends when told to.
#   build_folder_lock_test.sh <scripts folder>
set -euo pipefail
scripts="$1"
work="$(mktemp -d)"
# The runs end with the test, and what a run left sees its folder go.
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
# Only a hang waits this long, however busy the machine.
hung_after=240

# The stand-ins take the folders from the environment, so that a path of
# any letters (quotes, "$", blanks) reads as it is.
export LOCK_TEST_WORK="$work" LOCK_TEST_SCRIPTS="$scripts"
cat > "$work/run" <<'SCRIPT'
#!/usr/bin/env bash
set -euo pipefail
source "$LOCK_TEST_SCRIPTS/common.sh"
name="$1" folder="$2"
work="$LOCK_TEST_WORK"
hold_build_folder "$folder"
echo "$name started" >> "$work/log"
held bash "$work/step" "$name"
echo "$name ended" >> "$work/log"
SCRIPT
cat > "$work/step" <<'SCRIPT'
#!/usr/bin/env bash
set -euo pipefail
name="$1"
work="$LOCK_TEST_WORK"
echo "$$" > "$work/step-$name"
if [ -e "$work/linger-$name" ]; then
    # A process of the step's group that outlives a TERM, as a test program
    # would that takes it for a crash and starts gdb.
    bash -c 'trap "" TERM; echo "$$" > "$1/lingering-$0"
        until [ ! -d "$1" ]; do sleep 0.05; done' "$name" "$work" </dev/null >/dev/null 2>&1 &
fi
if [ -e "$work/leave-$name" ]; then
    # What a test may leave: a process that outlives the run.
    setsid bash -c 'echo "$$" > "$1/left-$0"
        until [ -e "$1/end-left" ] || [ ! -d "$1" ]; do sleep 0.05; done' "$name" "$work" \
        </dev/null >/dev/null 2>&1 &
fi
until [ -e "$work/end-$name" ] || [ ! -d "$work" ]; do sleep 0.05; done
SCRIPT
: > "$work/log"

# Waits until `file` holds `text`; fails naming both after $hung_after seconds.
wait_for() {
    if ! timeout "$hung_after" bash -c 'until grep -qxF -- "$2" "$1"; do sleep 0.05; done' _ "$1" "$2"; then
        echo "no \"$2\" in $1 after $hung_after s:" >&2
        cat "$1" >&2
        exit 1
    fi
}
# Whether the process `pid` runs (a zombie, which nobody may reap here, does not).
runs() {
    local line
    read -r line 2>/dev/null < "/proc/$1/stat" || return 1
    line=${line##*) }
    [ "${line%% *}" != Z ]
}
# Waits until `file` is there; fails naming it after $hung_after seconds.
wait_for_file() {
    if ! timeout "$hung_after" bash -c 'until [ -s "$1" ]; do sleep 0.05; done' _ "$1"; then
        echo "no $1 after $hung_after s" >&2
        exit 1
    fi
}

touch "$work/leave-first" "$work/linger-second" "$work/leave-third" "$work/linger-third"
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
# What the first run's step left running outside its group ended with it.
wait_for "$work/log" "second started"
wait_for_file "$work/left-first"
if runs "$(cat "$work/left-first")"; then
    echo "the process the first run's step left outside its group runs on after the run" >&2
    exit 1
fi

# The second run's process is killed while its step runs: the step ends
# with it, a process of the step that outlives the TERM too, and only then
# does a third run have the folder.
bash "$work/run" third "$work/build" 2> "$work/third.err" &
third=$!
wait_for "$work/third.err" "$work/build is in use by another run of the scripts: waiting for it to end"
wait_for_file "$work/step-second"
wait_for_file "$work/lingering-second"
kill "$second"
killed=0
wait "$second" || killed=$?
[ "$killed" -ne 0 ] || { echo "the killed run ended as if it had finished" >&2; exit 1; }
for process in step-second lingering-second; do
    if runs "$(cat "$work/$process")"; then
        echo "the killed run ended while its step's process ($process) runs on" >&2
        exit 1
    fi
done
wait_for "$work/log" "third started"

# The third run is killed so that it cannot end its step (kill -9): the step
# runs on, with the process it left outside its group, and a fourth run says
# so and waits until both have ended. The command it names ends them, also
# the step's process that outlives a TERM.
wait_for_file "$work/step-third"
wait_for_file "$work/left-third"
wait_for_file "$work/lingering-third"
kill -9 "$third"
{ wait "$third"; } 2>/dev/null || true
runs "$(cat "$work/step-third")" || { echo "the step of a run killed with -9 is gone at once" >&2; exit 1; }
bash "$work/run" fourth "$work/build" 2> "$work/fourth.err" &
fourth=$!
group=$(cat "$work/step-third")
left=$(cat "$work/left-third")
# What the step left outside its group is named by its process group (the
# process left made one of its own: setsid), which holds what that process
# starts as it goes.
wait_for "$work/fourth.err" "A step of a run that was killed still runs in $work/build (process group $group and\
 process groups $left): waiting for it to end (\`kill -KILL -- -$group -$left\` ends it)"
if grep -q "fourth started" "$work/log"; then
    echo "the fourth run started while the step of the run killed with -9 ran:" >&2
    cat "$work/log" >&2
    exit 1
fi
# The command the fourth run names, as the user would type it.
advice=$(sed -n 's/.*(`\(kill -KILL -- [-0-9 ]*\)` ends it)$/\1/p' "$work/fourth.err")
[ -n "$advice" ] || { echo "the fourth run names no command that ends the killed run's step:" >&2; cat "$work/fourth.err" >&2; exit 1; }
bash -c "$advice"
wait_for "$work/log" "fourth started"
for process in step-third left-third lingering-third; do
    if runs "$(cat "$work/$process")"; then
        echo "\`$advice\`, as the fourth run advised, left the killed run's $process running" >&2
        exit 1
    fi
done
touch "$work/end-fourth"
wait "$fourth"
touch "$work/end-left"

expected="first started
elsewhere started
elsewhere ended
first ended
second started
third started
fourth started
fourth ended"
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
echo "two runs in one build folder take turns, a killed run lets the next have it once nothing of its step runs," \
    "a run killed with -9 makes the next wait for its step; runs in other folders do not wait"
