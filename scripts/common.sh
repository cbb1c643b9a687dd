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
