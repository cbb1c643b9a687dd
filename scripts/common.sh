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
# folder, on a descriptor of its own, so the lock lives exactly as long as
# the process the user sees for the run. A second run says that it waits
# and runs when the first has ended, before it touches anything (the
# packages, the configuration, the build, the tests' folders).
# From then on every step of the run goes through `held`: killing the
# script (kill, Ctrl+C, a terminal closed) ends the step that is running
# and then the script, which lets the folder go; nothing outlives the run
# and overlaps the next one.
hold_build_folder() {
    local dir="$1"
    mkdir -p "$dir"
    exec {build_folder_lock}>>"$dir/.scripts-running"
    if ! flock -n "$build_folder_lock"; then
        echo "$dir is in use by another run of the scripts: waiting for it to end" >&2
        flock "$build_folder_lock"
    fi
    trap 'end_held_run 129' HUP
    trap 'end_held_run 130' INT
    trap 'end_held_run 143' TERM
}

# held <command> <arguments...>: a step of a run that holds its build folder
# (a command, not a shell function). It runs as a process group of its own
# (setsid, which runs the command in the process it is given: the step's
# pid is its group's) without the lock's descriptor, so that no process a
# test leaves running holds the folder after the run. The script waits for
# it in `wait`, which a signal interrupts at once: the trap then ends the
# step's whole group before the script ends. Outside a held folder (scripts/run)
# the command simply runs.
held() {
    if [ -z "${build_folder_lock:-}" ]; then
        "$@"
        return
    fi
    held_starting=1
    setsid "$@" {build_folder_lock}>&- &
    held_step=$!
    held_starting=
    local status=0
    wait "$held_step" || status=$?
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
    fi
    exit "$1"
}
