#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the desktop pieces into a fresh prefix and checks what the install
# left there with the desktop's own readers: the menu entry validates, the
# install brought the prefix's MIME and desktop databases up to date (this
# script runs neither database tool), so a ".sess2" file in the prefix is of
# the program's session type and the entry opens it. A staged install (DESTDIR)
# writes the files only and no database.
#   desktop_install.sh <build folder>
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" --component desktop >/dev/null
desktop-file-validate "$prefix/share/applications/tonvale2.desktop"
for size in 16 32 48 128 256; do
    test -s "$prefix/share/icons/hicolor/${size}x${size}/apps/tonvale2.png"
done

fail() { echo "$*" >&2; exit 1; }
test -s "$prefix/share/mime/mime.cache" || fail "the install left no MIME database in the prefix"
test -s "$prefix/share/mime/application/x-tonvale2-session.xml" ||
    fail "the MIME database in the prefix does not hold the session type"
grep -qx 'application/x-tonvale2-session=tonvale2.desktop;' "$prefix/share/applications/mimeinfo.cache" ||
    fail "the desktop database in the prefix does not name the entry for session files"

printf 'PK\003\004session' > "$prefix/job.sess2"
lookup() {
    HOME="$prefix" XDG_DATA_HOME="$prefix/share" XDG_DATA_DIRS="$prefix/share:/usr/share" \
        XDG_CURRENT_DESKTOP=GNOME xdg-mime query "$@"
}
type=$(lookup filetype "$prefix/job.sess2")
[ "$type" = application/x-tonvale2-session ] || fail "xdg-mime gives '$type' for a session file"
handler=$(lookup default application/x-tonvale2-session)
[ "$handler" = tonvale2.desktop ] || fail "xdg-mime opens session files with '$handler'"

# A staged install: the files land under DESTDIR, the databases are left to
# whoever installs the stage (nothing is written at the prefix itself).
stage="$prefix/stage"
target="$prefix/target"
DESTDIR="$stage" cmake --install "$build" --prefix "$target" --component desktop >/dev/null
test -s "$stage$target/share/mime/packages/tonvale2.xml" || fail "the staged install left no MIME package"
test ! -e "$stage$target/share/mime/mime.cache" || fail "the staged install wrote a MIME database"
test ! -e "$stage$target/share/applications/mimeinfo.cache" || fail "the staged install wrote a desktop database"
test ! -e "$target" || fail "the staged install wrote outside its stage"
echo "desktop pieces install, validate and are found by type"
