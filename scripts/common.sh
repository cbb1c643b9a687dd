# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the scripts: the project root and a configure+build helper.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Parallel jobs for the build and for ctest: all cores, unless TONVALE_JOBS
# says otherwise (a machine shared with other builds).
jobs="${TONVALE_JOBS:-$(nproc 2>/dev/null || echo 2)}"

# Installs what is missing (scripts/setup), through bash so that a checkout
# that lost its executable bits still works. It runs in the foreground (sudo
# may ask for a password on the terminal), without the build folder's lock
# (a service a package starts must not hold the folder).
setup_packages() {
    if [ -n "${build_folder_lock:-}" ]; then
        bash "$root/scripts/setup" {build_folder_lock}>&-
    else
        bash "$root/scripts/setup"
    fi
}

# configure_and_build <build dir> <cmake args...>
# With TONVALE_REQUIRE_UP_TO_DATE=1 (CI) it then builds a second time,
# which must build nothing, at any path; where it builds anything, the
# script stops, naming the steps and why ninja ran them. (A second build,
# not ninja -n: the check of the folders CMake globs always runs, and -n
# cannot know that it finds nothing changed.)
configure_and_build() {
    local dir="$1"; shift
    held cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
    held cmake --build "$dir" --parallel "$jobs"
    if [ "${TONVALE_REQUIRE_UP_TO_DATE:-}" = 1 ]; then
        local asked left
        asked=$(held cmake --build "$dir" --parallel "$jobs" -- -d explain 2>&1)
        left=$(grep -E '^\[[0-9]+/[0-9]+\] ' <<< "$asked" | grep -v 'Re-checking globbed directories' || true)
        if [ -n "$left" ]; then
            echo "The build in $dir was not up to date after a build: a second build ran $(wc -l <<< "$left") steps." \
                "The first of them, and why:" >&2
            head -n 5 <<< "$left" >&2
            grep -m 10 '^ninja explain: ' <<< "$asked" >&2 || true
            exit 1
        fi
    fi
}

# refuse_unbuildable_path <path>: stops the script, in one line naming the
# letter, where the clone's path holds one that no build with CMake 3.25 and
# Ninja can take: `"` (CMake's own test project breaks), `\` (read as a
# folder separator), `#`, `<` or `>` (refused in a custom command's output),
# `;` (a list separator to CMake), `|` or a line break (they break
# build.ninja). The other letters ninja's dependency files cannot take are
# handled by the build (cmake/TonvaleDepfiles.cmake).
refuse_unbuildable_path() {
    local path="$1" i letter name
    for ((i = 0; i < ${#path}; i++)); do
        letter=${path:i:1}
        case "$letter" in
            '"' | '\' | '#' | '<' | '>' | ';' | '|') name="\`$letter\`" ;;
            $'\n' | $'\r') name="a line break" ;;
            *) continue ;;
        esac
        path=${path//$'\n'/\\n}
        path=${path//$'\r'/\\r}
        echo "scripts/$(basename "$0"): Tonvale2 cannot be built at $path: the path holds $name, which no build" \
            "with CMake and Ninja can take; clone it at a path without it (nothing was built)" >&2
        exit 1
    done
}

# hold_build_folder <build dir>
# One run of the scripts at a time in a build folder: a run empties the
# tests' temporary and home folders and rebuilds what the other's tests are
# running. The script itself takes a lock (flock) on a file in the build
# folder (.scripts-running), on a descriptor of its own, so the lock lives
# exactly as long as the process the user sees for the run (or until
# release_build_folder). A second run says that it waits and runs when the
# first has ended, before it touches anything (the packages, the
# configuration, the build, the tests' folders).
#
# From then on every step of the run goes through `held`, as a process group
# of its own, recorded in the build folder (.scripts-step: the group's id,
# its first process's start time, the boot, and the step's mark). Every
# process the step starts carries the mark in its environment (a variable
# TONVALE_SCRIPTS_STEP_<mark>, the mark a random number, so that a run inside
# a step keeps the outer step's mark beside its own), also one that leaves the group
# (`timeout`, which runs its command in a group of its own, or setsid), so
# that the step's processes are found wherever they went. Nothing of a run
# outlives it, whatever ends it:
# - a step that ends, or a run ended by a signal it can trap (kill, Ctrl+C,
#   a closed terminal), ends the step's group and every process with its
#   mark: one TERM, and KILL to what is still there after 10 s by the clock
#   ($TONVALE_SCRIPTS_KILL_AFTER); the script goes
#   on or ends only once none of them runs;
# - a run ended by a signal it cannot trap (kill -9) leaves its step
#   running: the next run, once it has the lock, finds the step in the
#   record and waits, saying so and naming the command that ends it, until
#   none of its processes runs. It ends none itself: the user may want to
#   see what the killed run left. The command sends KILL: a window test
#   program takes a TERM for a crash and starts gdb for a stack dump (QtTest
#   6.4 puts its handler before any of the program's), which under the
#   sanitizers may take minutes per program.
# The record is written by the step's first process before it lets the
# lock go and starts the command (see `held`), so no run can take the folder
# between a step's start and its record. No process of a step holds the
# lock, so what a step leaves running never holds the folder.
hold_build_folder() {
    local dir="$1"
    refuse_unbuildable_path "$root"
    mkdir -p "$dir"
    exec {build_folder_lock}>>"$dir/.scripts-running"
    if ! flock -n "$build_folder_lock"; then
        echo "$dir is in use by another run of the scripts: waiting for it to end" >&2
        # flock waits as a child of the script's; a signal that ends the
        # script ends the waiting flock too (left, it would wait on until
        # the folder is free).
        flock "$build_folder_lock" &
        held_waiter=$!
        trap 'end_waiting_run 129' HUP
        trap 'end_waiting_run 130' INT
        trap 'end_waiting_run 143' TERM
        wait "$held_waiter"
        trap - HUP INT TERM
        held_waiter=
    fi
    held_record="$dir/.scripts-step"
    wait_for_last_step "$held_record"
    trap 'end_held_run 129' HUP
    trap 'end_held_run 130' INT
    trap 'end_held_run 143' TERM
}

# release_build_folder: lets the folder go before the script ends (its steps
# have all ended); what runs after it is no step of the run.
release_build_folder() {
    trap - HUP INT TERM
    exec {build_folder_lock}>&-
    build_folder_lock=
}

# held <command> <arguments...>: a step of a run that holds its build folder
# (a command, not a shell function). It runs as a process group of its own
# (setsid, which runs the command in the process it is given: the step's
# pid is its group's), with the step's mark in its environment. That first
# process writes the record of the step, then closes its copy of the lock's
# descriptor and becomes the command. The script waits for it in `wait`,
# which a signal interrupts at once: the trap then ends the step before the
# script ends. Outside a held folder the command simply runs.
held() {
    if [ -z "${build_folder_lock:-}" ]; then
        "$@"
        return
    fi
    held_starting=1
    held_mark="$SRANDOM$SRANDOM$SRANDOM"
    setsid env "TONVALE_SCRIPTS_STEP_$held_mark=1" bash -c '
        record=$1 lock=$2 mark=$3; shift 3
        read -r stat < "/proc/$$/stat"
        fields=(${stat##*) })
        read -r boot < /proc/sys/kernel/random/boot_id
        echo "$$ ${fields[19]} $boot $mark" > "$record"
        exec {lock}>&-
        exec "$@"' held-step "$held_record" "$build_folder_lock" "$held_mark" "$@" &
    held_step=$!
    held_starting=
    local status=0
    wait "$held_step" || status=$?
    end_step "$held_step" "$held_mark"
    held_step=
    return "$status"
}

# The trap of a run waiting for its folder: ends the waiting flock, then
# the script.
end_waiting_run() {
    trap - HUP INT TERM
    kill -TERM "$held_waiter" 2>/dev/null || true
    wait "$held_waiter" 2>/dev/null || true
    exit "$1"
}

# The trap of a held run: ends the step running (a signal that came as it
# was being started finds it in $!), then the script. The step's processes
# are sent one TERM (a second one would end a process inside the trap it
# cleans up in) and, after $TONVALE_SCRIPTS_KILL_AFTER seconds, KILL.
# Further signals to the script, while it waits for them, are let pass.
end_held_run() {
    trap '' HUP INT TERM
    local step="${held_step:-}"
    [ -n "$step" ] || [ -z "${held_starting:-}" ] || step=$!
    if [ -n "$step" ]; then
        signal_step TERM "$step" "${held_mark:-}"
        # Not yet a group of its own: the step's first process before setsid.
        kill -0 -- "-$step" 2>/dev/null || kill -TERM "$step" 2>/dev/null || true
        end_step "$step" "${held_mark:-}" signalled
        wait "$step" 2>/dev/null || true
    fi
    exit "$1"
}

# marked_processes <mark>: the ids of the running processes whose
# environment carries the step's mark (those of other users' cannot be
# read, and a zombie's environment is empty).
marked_processes() {
    [ -n "$1" ] || return 0
    local file
    grep -lzxF -- "TONVALE_SCRIPTS_STEP_$1=1" /proc/[0-9]*/environ 2>/dev/null |
        while IFS= read -r file; do
            file=${file#/proc/}
            echo "${file%/environ}"
        done
}

# group_runs <group id>: whether a process of the group runs. A zombie does
# not count: where the system's first process reaps no orphans, one that
# ended stays in the process table for good.
group_runs() {
    kill -0 -- "-$1" 2>/dev/null || return 1
    local stat line fields
    for stat in /proc/[0-9]*/stat; do
        read -r line 2>/dev/null < "$stat" || continue
        fields=(${line##*) })
        [ "${fields[2]}" = "$1" ] && [ "${fields[0]}" != Z ] && return 0
    done
    return 1
}

# step_runs <group id> <mark>: whether a process of the step runs, in its
# group or, with its mark, outside it.
step_runs() {
    group_runs "$1" || [ -n "$(marked_processes "$2")" ]
}

# signal_step <signal> <group id> <mark>: sends the signal once to each
# process of the step: to its group, and to every process with its mark
# outside the group.
signal_step() {
    kill "-$1" -- "-$2" 2>/dev/null || true
    local pid line fields
    for pid in $(marked_processes "$3"); do
        read -r line 2>/dev/null < "/proc/$pid/stat" || continue
        fields=(${line##*) })
        [ "${fields[2]}" = "$2" ] || kill "-$1" "$pid" 2>/dev/null || true
    done
}

# end_step <group id> <mark> [signalled]: ends what is left of a step (TERM,
# unless the step was already sent one, then KILL once
# $TONVALE_SCRIPTS_KILL_AFTER seconds, 10 by default, have passed by the
# clock) and returns once nothing of it runs; then clears the record.
end_step() {
    local group="$1" mark="$2" signalled="${3:-}" started=$SECONDS killed=
    local after="${TONVALE_SCRIPTS_KILL_AFTER:-10}"
    [[ "$after" =~ ^[0-9]+$ ]] || after=10
    if step_runs "$group" "$mark"; then
        [ -n "$signalled" ] || signal_step TERM "$group" "$mark"
        while step_runs "$group" "$mark"; do
            if [ -z "$killed" ] && [ $((SECONDS - started)) -ge "$after" ]; then
                signal_step KILL "$group" "$mark"
                killed=1
            fi
            sleep 0.1
        done
    fi
    : > "$held_record"
}

# wait_for_last_step <record>: waits until no process of the step a killed
# run left (in the record) runs. A record of another boot names nothing of
# that run; nor does a group whose first process is there but started at
# another time (its id given to another process since), though processes
# with the step's mark still count.
wait_for_last_step() {
    local record="$1" group start boot mark now said=
    [ -s "$record" ] || return 0
    read -r group start boot mark < "$record" || return 0
    read -r now < /proc/sys/kernel/random/boot_id
    [[ "$group" =~ ^[0-9]+$ ]] && [ "$boot" = "$now" ] || return 0
    [[ "$mark" =~ ^[0-9]+$ ]] || mark=
    local line fields
    if read -r line 2>/dev/null < "/proc/$group/stat"; then
        fields=(${line##*) })
        [ "${fields[19]}" = "$start" ] || group=
    fi
    while { [ -n "$group" ] && group_runs "$group"; } || [ -n "$(marked_processes "$mark")" ]; do
        if [ -z "$said" ]; then
            # The step's group, and the group of each process of the step
            # outside it (made by a process of the step, setsid or
            # `timeout`: what it starts later is in it too). No other
            # process can be in such a group: the step is a session of its
            # own, and a process joins only a group of its own session.
            local pid what= ending=() outside=()
            if [ -n "$group" ] && group_runs "$group"; then
                ending=("-$group")
                what="process group $group"
            fi
            for pid in $(marked_processes "$mark"); do
                read -r line 2>/dev/null < "/proc/$pid/stat" || continue
                fields=(${line##*) })
                [ "${fields[2]}" = "$group" ] || [[ " ${outside[*]} " == *" ${fields[2]} "* ]] ||
                    outside+=("${fields[2]}")
            done
            [ "${#outside[@]}" -eq 0 ] || what="${what:+$what and }process groups ${outside[*]}"
            ending+=("${outside[@]/#/-}")
            echo "A step of a run that was killed still runs in $(dirname "$record") ($what):" \
                "waiting for it to end (\`kill -KILL -- ${ending[*]}\` ends it)" >&2
            said=1
        fi
        sleep 0.2
    done
    : > "$record"
}
