#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Two runs of the scripts in one build folder take turns (hold_build_folder,
# scripts/common.sh): the second says that it waits, starts nothing while
# the first runs, and runs whole once the first has ended; a run in another
# folder does not wait. The runs are stand-ins of scripts/test that record
# when they start and end, and end when told to.
#   build_folder_lock_test.sh <scripts folder>
set -euo pipefail
scripts="$1"
work="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
# Only a hang waits this long, however busy the machine.
hung_after=240

cat > "$work/run" <<SCRIPT
#!/usr/bin/env bash
set -euo pipefail
source "$scripts/common.sh"
name="\$1" folder="\$2"
hold_build_folder "\$folder" "\${BASH_SOURCE[0]}" "\$@"
echo "\$name started" >> "$work/log"
until [ -e "$work/end-\$name" ]; do sleep 0.05; done
echo "\$name ended" >> "$work/log"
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
wait_for "$work/log" "second started"
touch "$work/end-second"
wait "$second"

expected="first started
elsewhere started
elsewhere ended
first ended
second started
second ended"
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
echo "two runs in one build folder take turns; runs in other folders do not wait"
