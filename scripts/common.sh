# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the scripts: the project root and a configure+build helper.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Parallel jobs for the build and for ctest: all cores, unless TONVALE_JOBS
# says otherwise (a machine shared with other builds).
jobs="${TONVALE_JOBS:-$(nproc 2>/dev/null || echo 2)}"

# Installs what is missing (scripts/setup), through bash so that a checkout
# that lost its executable bits still works.
setup_packages() {
    bash "$root/scripts/setup"
}

# configure_and_build <build dir> <cmake args...>
configure_and_build() {
    local dir="$1"; shift
    cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" --parallel "$jobs"
}

# hold_build_folder <build dir> <script> <script's arguments...>
# One run of the scripts at a time in a build folder: a run empties the
# tests' temporary and home folders and rebuilds what the other's tests are
# running. The script runs again under flock(1), which holds the lock on a
# file in the build folder until the script ends; a second run says that it
# waits and runs when the first has ended, before it touches anything (the
# packages, the configuration, the build, the tests' folders). The lock's
# descriptor is closed in the script (flock -o), so a process a test leaves
# running does not hold the folder after the run.
hold_build_folder() {
    local dir="$1" script="$2"; shift 2
    if [ "${TONVALE_BUILD_FOLDER_HELD:-}" = "$dir" ]; then
        return 0
    fi
    mkdir -p "$dir"
    local lock="$dir/.scripts-running"
    if ! flock -n -o "$lock" true; then
        echo "$dir is in use by another run of the scripts: waiting for it to end" >&2
    fi
    TONVALE_BUILD_FOLDER_HELD="$dir" exec flock -o "$lock" bash "$script" "$@"
}
