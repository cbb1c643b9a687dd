#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the program and its desktop pieces into a fresh prefix and opens a
# session file through them as a desktop would: the menu entry validates, the
# install brought the prefix's MIME and desktop databases up to date (this
# script runs neither database tool), a ".sess2" file is of the program's
# session type, and `gio open` on it starts the installed program with the
# file, with the prefix's bin folder not on PATH. The program, offscreen,
# writes what it opened and quits. scripts/uninstall then removes it, and the
# prefix's databases forget it. A staged install (DESTDIR) writes the
# files only and no database, and its entry names the program where the
# stage will be installed.
#   desktop_install.sh <build folder> <a session file>
set -euo pipefail
build=$1
session=$2
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../../support/program_home.sh"
# xdg-mime splits the desktop's data folders (XDG_DATA_DIRS) at blanks, so
# the prefix, which the desktop's data folders name, is in a short folder of
# this test's own in /tmp, whatever the temporary folder's path holds. The
# two users' part below mounts its scratch space on a folder made there too.
short=$(mktemp -d /tmp/tonvale2-install.XXXXXX)
two_users_scratch=
trap 'chmod -R u+rwx "$work" "$short" 2>/dev/null || true; rm -rf "$work" "$short"
    [ -z "$two_users_scratch" ] || rmdir "$two_users_scratch" 2>/dev/null || true' EXIT

fail() { echo "$*" >&2; exit 1; }
for tool in desktop-file-validate xdg-mime gio; do
    command -v "$tool" >/dev/null ||
        fail "$tool is missing (desktop-file-utils, xdg-utils, libglib2.0-bin): run scripts/setup, which installs it"
done

# An install writes nothing into the build folder but the lists of what it
# installed: the installing user's own (installed-by-<uid>/install_manifest_
# <component>.txt), which scripts/uninstall reads, and CMake's
# (install_manifest_<component>.txt), so that an install as root (into a
# system folder) leaves nothing there that the user's own next install could
# not replace. The installs below see the build folder read-only, those lists
# and the temporary folder aside (a test run's is in the build folder), in a
# mount namespace of their own (unshare, util-linux), where the user is root:
# a write anywhere else in it fails the install.
manifests=("$build/install_manifest_program.txt" "$build/install_manifest_desktop.txt")
touch "${manifests[@]}"
if unshare --map-root-user --mount true 2>/dev/null; then
    own_lists="$build/installed-by-0"
    install_with_build_read_only() {
        unshare --map-root-user --mount bash -euc '
            build=$1 work=$2; shift 2
            mount --bind "$build" "$build"
            for writable in "$build/install_manifest_program.txt" "$build/install_manifest_desktop.txt" \
                "$build/installed-by-0" "${TMPDIR:-/tmp}" "$work"; do
                mount --bind "$writable" "$writable"
            done
            mount -o remount,bind,ro "$build"
            exec "$@"' bash "$build" "$work" "$@"
    }
else
    echo "Not checked that an install writes nothing into the build folder: this system gives no" \
        "user and mount namespace (unshare --map-root-user --mount)" >&2
    own_lists="$build/installed-by-$(id -u)"
    install_with_build_read_only() { "$@"; }
fi
# The installing user's folder of lists, as an install leaves it (its own, 755).
if [ ! -d "$own_lists" ] || [ -L "$own_lists" ]; then
    rm -f "$own_lists"
    mkdir -m 755 "$own_lists"
fi
lists=("$own_lists/install_manifest_program.txt" "$own_lists/install_manifest_desktop.txt")

prefix="$short/prefix"
install_with_build_read_only cmake --install "$build" --prefix "$prefix" --component program >/dev/null
install_with_build_read_only cmake --install "$build" --prefix "$prefix" --component desktop >/dev/null
entry="$prefix/share/applications/tonvale2.desktop"
desktop-file-validate "$entry"
grep -qxF "Exec=\"$prefix/bin/tonvale2\" %F" "$entry" ||
    fail "the entry does not name the installed program: $(grep '^Exec=' "$entry")"
for size in 16 32 48 128 256; do
    test -s "$prefix/share/icons/hicolor/${size}x${size}/apps/tonvale2.png"
done

test -s "$prefix/share/mime/mime.cache" || fail "the install left no MIME database in the prefix"
test -s "$prefix/share/mime/application/x-tonvale2-session.xml" ||
    fail "the MIME database in the prefix does not hold the session type"
grep -qx 'application/x-tonvale2-session=tonvale2.desktop;' "$prefix/share/applications/mimeinfo.cache" ||
    fail "the desktop database in the prefix does not name the entry for session files"

# The desktop as a user's session after an install into another prefix: its
# data folders name the prefix's share folder (README), its PATH does not
# name the prefix's bin folder.
cp "$session" "$short/job.sess2"
desktop() {
    env PATH=/usr/bin:/bin XDG_DATA_DIRS="$prefix/share:/usr/share" XDG_CURRENT_DESKTOP=GNOME "$@"
}
type=$(desktop xdg-mime query filetype "$short/job.sess2")
[ "$type" = application/x-tonvale2-session ] || fail "xdg-mime gives '$type' for a session file"
handler=$(desktop xdg-mime query default application/x-tonvale2-session)
[ "$handler" = tonvale2.desktop ] || fail "xdg-mime opens session files with '$handler'"

# gio starts the program and returns; the program writes what it opened,
# then quits. The wait is on the program's own process, found by its path
# (pidof reads the process table in one process, where a shell loop over it
# forks once per process and takes minutes on a busy machine), and ends when
# that process ends; or at once when the program has already been and gone,
# having written its dump. The time bound only ends a program that hangs.
export QT_QPA_PLATFORM=offscreen
desktop TONVALE2_AUTOMATION="dump:$work/opened.txt;menu:FileQuit" gio open "$short/job.sess2" ||
    fail "gio could not open a session file through the entry"
program="$prefix/bin/tonvale2"
hang=$((SECONDS + hung_after))
pid=
until pid=$(pidof -s -- "$program") || [ -e "$work/opened.txt" ]; do
    [ "$SECONDS" -lt "$hang" ] || fail "the program started through the entry did not start"
    sleep 0.2
done
if [ -n "$pid" ] && ! timeout "$((hang > SECONDS ? hang - SECONDS : 1))" tail --pid="$pid" -f /dev/null; then
    kill "$pid" 2>/dev/null || true
    fail "the program started through the entry did not quit"
fi
test -s "$work/opened.txt" || fail "the program started through the entry wrote nothing of the session"
runs=$(grep -c '^run ' "$work/opened.txt" || true)
[ "$runs" = 4 ] || { cat "$work/opened.txt" >&2; fail "the program opened $runs runs, not the session's 4"; }

# The uninstall, given the lists of this install, removes the program's files
# and brings the prefix's databases up to date: a session file is no longer
# of the program's type, and nothing opens it with the program. It writes
# nothing into the build folder, and removes nothing a list names that is not
# the program's own, nor anything from a list another user could write.
uninstall="$here/../../../scripts/uninstall"
for list in "${lists[@]}"; do
    [ -O "$list" ] && [ -z "$(find "$list" -perm /022)" ] || fail "the install's own list $list is not its user's alone"
done
installed=$(cat "${lists[@]}")
grep -qxF "$prefix/bin/tonvale2" <<< "$installed" || fail "the install's own lists do not name the program"
install_with_build_read_only bash "$uninstall" "$build" >/dev/null
while IFS= read -r file; do
    [ -z "$file" ] || [ ! -e "$file" ] || fail "the uninstall left $file"
done <<< "$installed"
test ! -e "$prefix/share/mime/application/x-tonvale2-session.xml" ||
    fail "after the uninstall the MIME database in the prefix still holds the session type"
! grep -q 'tonvale2' "$prefix/share/applications/mimeinfo.cache" ||
    fail "after the uninstall the desktop database in the prefix still names the entry"
type=$(desktop xdg-mime query filetype "$short/job.sess2")
[ "$type" != application/x-tonvale2-session ] || fail "after the uninstall a session file is still of its type"
handler=$(desktop xdg-mime query default application/x-tonvale2-session || true)
[ -z "$handler" ] || fail "after the uninstall xdg-mime still opens session files with '$handler'"
mkdir -p "$work/other/bin"
touch "$work/precious" "$work/other/bin/tonvale2"
printf '%s\n' "$work/precious" > "$work/foreign-list.txt"
printf '%s\n' "$work/other/bin/tonvale2" > "$work/open-list.txt"
chmod go+w "$work/open-list.txt"
if bash "$uninstall" "$work/foreign-list.txt" "$work/open-list.txt" >/dev/null 2>&1; then
    fail "an uninstall from a list naming another file, and from a list open to others, did not fail"
fi
test -e "$work/precious" || fail "the uninstall removed a file that is not the program's"
test -e "$work/other/bin/tonvale2" || fail "the uninstall removed a file named by a list open to others"

# A staged install: the files land under DESTDIR, the databases are left to
# whoever installs the stage (nothing is written at the prefix itself), and
# the entry names the program at the prefix, quoted and escaped as the
# desktop entry format asks (a space, a $ and a %).
stage="$work/stage"
target="$work/a \$target 100%"
DESTDIR="$stage" install_with_build_read_only cmake --install "$build" --prefix "$target" --component desktop \
    >/dev/null
test -s "$stage$target/share/mime/packages/tonvale2.xml" || fail "the staged install left no MIME package"
staged="$stage$target/share/applications/tonvale2.desktop"
desktop-file-validate "$staged"
# The Exec key's quoting of a path (a backslash before \ " ` and $), then
# the entry's own escapes (\\ for a backslash, %% for a %): the work folder
# may hold any of them too.
exec_quoted() {
    local path=$1
    path=${path//\\/\\\\}
    path=${path//\"/\\\"}
    path=${path//\`/\\\`}
    path=${path//\$/\\\$}
    path=${path//\\/\\\\}
    path=${path//%/%%}
    printf '"%s"' "$path"
}
grep -qxF "Exec=$(exec_quoted "$target/bin/tonvale2") %F" "$staged" ||
    fail "the staged entry does not name the program where the stage is installed: $(grep '^Exec=' "$staged")"
test ! -e "$stage$target/share/mime/mime.cache" || fail "the staged install wrote a MIME database"
test ! -e "$stage$target/share/applications/mimeinfo.cache" || fail "the staged install wrote a desktop database"
test ! -e "$target" || fail "the staged install wrote outside its stage"
# The list of an install by another user (root, into a system folder), which
# this user cannot write, is replaced by this user's next install. Root is
# made to heed the file's permissions (setpriv, util-linux) as another user
# would.
chmod a-w "${manifests[1]}"
heeding_permissions=()
[ "$(id -u)" != 0 ] || heeding_permissions=(setpriv --bounding-set -dac_override,-dac_read_search --)
"${heeding_permissions[@]}" cmake --install "$build" --prefix "$work/again" --component desktop >/dev/null ||
    { chmod u+w "${manifests[1]}"; fail "an install stopped at the list of installed files another user left"; }
test -s "$work/again/share/applications/tonvale2.desktop" || fail "the install after another user's installed no entry"
grep -qxF "$work/again/share/applications/tonvale2.desktop" "${manifests[1]}" ||
    fail "the install after another user's wrote no list of CMake's"
grep -qxF "$work/again/share/applications/tonvale2.desktop" "$build/installed-by-$(id -u)/install_manifest_desktop.txt" ||
    fail "the install after another user's wrote no list of its own"
# An install that stops at the desktop entry (its folder cannot be written)
# fails and leaves nothing in the temporary folder.
blocked="$work/blocked"
mkdir -p "$blocked/share/applications" "$work/install-tmp"
chmod a-w "$blocked/share/applications"
if TMPDIR="$work/install-tmp" "${heeding_permissions[@]}" cmake --install "$build" --prefix "$blocked" \
    --component desktop >/dev/null 2>&1; then
    fail "an install into a folder it cannot write did not fail"
fi
left=$(ls -A "$work/install-tmp")
[ -z "$left" ] || fail "the failed install left in the temporary folder: $left"
# Two users' installs from one build folder: a user's, then root's (into a
# system folder). Each keeps its own list, owned by whoever installed; root's
# replaces what the user left at its name (a folder open to all) and writes
# nothing into the user's; then each user's uninstall removes that user's own
# install. As root only (setpriv runs the user's steps as nobody), in a mount
# namespace where the build folder is an overlay the user owns, its changes
# and the users' prefixes on a tmpfs mounted on a folder of this test's own
# in /tmp (not on /tmp itself, which may hold the build folder and the
# sources): nothing reaches the real build folder or temporary folder.
two_users() {
    set -euo pipefail
    build=$1 uninstall=$2 other=$3 scratch=$4
    local source
    source=$(dirname "$(dirname "$uninstall")")
    fail() { echo "$*" >&2; exit 1; }
    mount -t tmpfs -o mode=755 tmpfs "$scratch"
    mkdir "$scratch/lower" "$scratch/upper" "$scratch/overlay-work" "$scratch/other-home"
    # The build folder is the overlay's lower layer by a path of plain
    # letters: the overlay's options cannot hold every path (a "," or ":").
    mount --bind "$build" "$scratch/lower"
    mount -t overlay overlay \
        -o "lowerdir=$scratch/lower,upperdir=$scratch/upper,workdir=$scratch/overlay-work" "$build"
    rm -rf "$build"/installed-by-* "$build"/install_manifest*.txt
    chown "$other" "$build" "$scratch/other-home"
    local as_other=(setpriv --reuid="$other" --regid="$(id -g "$other")" --clear-groups
        env HOME="$scratch/other-home" TMPDIR="$scratch/other-home")
    local uid
    uid=$(id -u "$other")
    if ! "${as_other[@]}" test -r "$build/cmake_install.cmake" -a -r "$source/cmake/TonvaleInstallList.cmake"; then
        echo "Not checked that two users' installs keep a list each: $other cannot read $build and $source" >&2
        return 0
    fi
    "${as_other[@]}" cmake --install "$build" --prefix "$scratch/other-home/prefix" --component desktop >/dev/null
    local user_list="$build/installed-by-$uid/install_manifest_desktop.txt"
    [ "$(stat -c %u "$user_list")" = "$uid" ] || fail "the user's install left no list of the user's own"
    local user_listed
    user_listed=$(cat "$user_list")
    "${as_other[@]}" mkdir -m 777 "$build/installed-by-0"
    "${as_other[@]}" touch "$build/installed-by-0/install_manifest_desktop.txt"
    cmake --install "$build" --prefix "$scratch/system" --component desktop >/dev/null
    local root_list="$build/installed-by-0/install_manifest_desktop.txt"
    [ "$(stat -c %u:%a "$build/installed-by-0")" = 0:755 ] && [ "$(stat -c %u:%a "$root_list")" = 0:644 ] ||
        fail "root's list after a user's install is not root's alone: $(ls -ld "$build/installed-by-0" "$root_list")"
    grep -qxF "$scratch/system/share/applications/tonvale2.desktop" "$root_list" || fail "root's list names not its install"
    [ "$(stat -c %u "$user_list")" = "$uid" ] && [ "$(cat "$user_list")" = "$user_listed" ] ||
        fail "root's install changed the user's list"
    bash "$uninstall" "$build" >/dev/null || fail "root's uninstall after a user's install failed"
    test ! -e "$scratch/system/share/applications/tonvale2.desktop" || fail "root's uninstall left root's entry"
    test -e "$scratch/other-home/prefix/share/applications/tonvale2.desktop" || fail "root's uninstall removed the user's"
    # What root's install left in the user's build folder goes with root's
    # uninstall: the user can remove the build folder.
    test ! -e "$build/installed-by-0" || fail "root's uninstall left its lists: $(ls -lA "$build/installed-by-0")"
    "${as_other[@]}" bash "$uninstall" "$build" >/dev/null || fail "the user's uninstall after root's failed"
    test ! -e "$scratch/other-home/prefix/share/applications/tonvale2.desktop" || fail "the user's uninstall left its entry"
    test ! -e "$build/installed-by-$uid" || fail "the user's uninstall left the user's lists"
}
if [ "$(id -u)" != 0 ]; then
    echo "Not checked that two users' installs keep a list each: that needs root" >&2
elif ! unshare --mount bash -c 'mount -t tmpfs tmpfs /mnt && mkdir /mnt/u /mnt/w /mnt/m &&
        mount -t overlay overlay -o lowerdir=/etc,upperdir=/mnt/u,workdir=/mnt/w /mnt/m' 2>/dev/null; then
    echo "Not checked that two users' installs keep a list each: this system gives no mount namespace" \
        "with a tmpfs and an overlay (unshare --mount)" >&2
else
    two_users_scratch=$(mktemp -d /tmp/tonvale2-two-users.XXXXXX)
    unshare --mount bash -c "$(declare -f two_users); two_users \"\$@\"" bash "$build" "$uninstall" nobody \
        "$two_users_scratch"
fi
echo "installed, validated, found by type, and a session opened through the entry"
