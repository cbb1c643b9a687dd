# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that start the whole program on a virtual display.
# Makes a scratch folder $work (removed on exit, also where a test made parts
# of it read-only) and gives the program a home of its own in it: no
# preferences, recent items or running instance of the user's.
work="$(mktemp -d)"
# Seconds after which a start of the program counts as hung. Only a hang
# takes this long, however busy the machine: a slow start arrives and passes.
hung_after=480
trap 'chmod -R u+rwx "$work" 2>/dev/null || true; rm -rf "$work"' EXIT
# A script ended by a signal (a run of the tests that is ended) removes it
# too: bash runs the EXIT trap of a script that a signal ends only when the
# signal has a trap of its own.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb
# No session bus: without an address, the bus library starts one by forking a
# helper from the program, whose threads by then hold the sanitizer's
# allocator locks now and again; the forked child then waits for them for
# ever, and with it the program's start. A bus that is not there is refused
# at once.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/no-session-bus"
