# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that start the whole program on a virtual display.
# Makes a scratch folder $work (removed on exit, also where a test made parts
# of it read-only) and gives the program a home of its own in it: no
# preferences, recent items or running instance of the user's.
work="$(mktemp -d)"
trap 'chmod -R u+rwx "$work" 2>/dev/null || true; rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb
