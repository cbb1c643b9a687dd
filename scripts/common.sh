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
configure_and_build() {
    local dir="$1"; shift
    held cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
    held cmake --build "$dir" --parallel "$jobs"
}

# hold_build_folder <build dir>
# One run of the scripts at a time in a build folder: a run empties the
# tests' temporary and home folders and rebuilds what the other's tests are
# running. The script itself takes a lock (flock) on a file in the build
# folder (.scripts-running), on a descriptor of its own, so the lock lives
# exactly as long as the process the user sees for the run. A second run
# says that it waits and runs when the first has ended, before it touches
# anything (the packages, the configuration, the build, the tests' folders).
#
# From then on every step of the run goes through `held`, as a process group
# of its own, recorded in the build folder (.scripts-step: the group's id,
# its first process's start time and the boot). Nothing of a run outlives it,
# whatever ends it:
# - a step that ends, or a run ended by a signal it can trap (kill, Ctrl+C,
#   a closed terminal), ends the step's whole group: TERM, and KILL to what
#   is still there after 10 s; the script goes on or ends only once no
#   process of the group runs;
# - a run ended by a signal it cannot trap (kill -9) leaves its step
#   running: the next run, once it has the lock, finds the group in the
#   record and waits, saying so, until no process of it runs (it ends no
#   process itself: a group's id, once free, may be another's).
# The record is written by the step's first process before it lets the
# lock go and starts the command (see `held`), so no run can take the folder
# between a step's start and its record. A process that leaves its group
# (setsid: a program a test starts as a desktop would) is no part of the
# run; it does not hold the folder either.
hold_build_folder() {
    local dir="$1"
    mkdir -p "$dir"
    exec {build_folder_lock}>>"$dir/.scripts-running"
    if ! flock -n "$build_folder_lock"; then
        echo "$dir is in use by another run of the scripts: waiting for it to end" >&2
        flock "$build_folder_lock"
    fi
    held_record="$dir/.scripts-step"
    wait_for_last_step "$held_record"
    trap 'end_held_run 129' HUP
    trap 'end_held_run 130' INT
    trap 'end_held_run 143' TERM
}

# held <command> <arguments...>: a step of a run that holds its build folder
# (a command, not a shell function). It runs as a process group of its own
# (setsid, which runs the command in the process it is given: the step's
# pid is its group's). That first process writes the record of the step,
# then closes its copy of the lock's descriptor and becomes the command, so
# that no process a test leaves running holds the folder after the run. The
# script waits for it in `wait`, which a signal interrupts at once: the trap
# then ends the step's whole group before the script ends. Outside a held
# folder (scripts/run) the command simply runs.
held() {
    if [ -z "${build_folder_lock:-}" ]; then
        "$@"
        return
    fi
    held_starting=1
    setsid bash -c '
        record=$1 lock=$2; shift 2
        read -r stat < "/proc/$$/stat"
        fields=(${stat##*) })
        read -r boot < /proc/sys/kernel/random/boot_id
        echo "$$ ${fields[19]} $boot" > "$record"
        exec {lock}>&-
        exec "$@"' held-step "$held_record" "$build_folder_lock" "$@" &
    held_step=$!
    held_starting=
    local status=0
    wait "$held_step" || status=$?
    end_step_group "$held_step"
    held_step=
    return "$status"
}

# The trap of a held run: ends the step running (a signal that came as it
# was being started finds it in $!), then the script.
end_held_run() {
    trap - HUP INT TERM
    local step="${held_step:-}"
    [ -n "$step" ] || [ -z "${held_starting:-}" ] || step=$!
    if [ -n "$step" ]; then
        kill -TERM -- "-$step" 2>/dev/null || kill -TERM "$step" 2>/dev/null || true
        wait "$step" 2>/dev/null || true
        end_step_group "$step"
    fi
    exit "$1"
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

# end_step_group <group id>: ends what is left of a step's group (TERM, then
# KILL after 10 s) and returns once nothing of it runs; then clears the record.
end_step_group() {
    local group="$1" waited=0
    if group_runs "$group"; then
        kill -TERM -- "-$group" 2>/dev/null || true
        while group_runs "$group"; do
            if [ "$waited" -eq 100 ]; then
                kill -KILL -- "-$group" 2>/dev/null || true
            fi
            waited=$((waited + 1))
            sleep 0.1
        done
    fi
    : > "$held_record"
}

# wait_for_last_step <record>: waits until no process of the step a killed
# run left (in the record) runs. A record of another boot, or one whose
# group's first process is there but started at another time (its id given
# to another process since), names nothing of that run.
wait_for_last_step() {
    local record="$1" group start boot now said=
    [ -s "$record" ] || return 0
    read -r group start boot < "$record" || return 0
    read -r now < /proc/sys/kernel/random/boot_id
    [[ "$group" =~ ^[0-9]+$ ]] && [ "$boot" = "$now" ] || return 0
    while group_runs "$group"; do
        local line fields
        if read -r line 2>/dev/null < "/proc/$group/stat"; then
            fields=(${line##*) })
            [ "${fields[19]}" = "$start" ] || break
        fi
        if [ -z "$said" ]; then
            echo "A step of a run that was killed still runs in $(dirname "$record") (process group $group):" \
                "waiting for it to end (\`kill -- -$group\` ends it)" >&2
            said=1
        fi
        sleep 0.2
    done
    : > "$record"
}
