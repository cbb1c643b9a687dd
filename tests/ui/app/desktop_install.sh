#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the desktop pieces into a fresh prefix and checks them with the
# desktop's own tools: the menu entry validates, and a ".sess2" file in the
# prefix is of the program's session type.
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
update-mime-database "$prefix/share/mime"
printf 'PK\003\004session' > "$prefix/job.sess2"
type=$(HOME="$prefix" XDG_DATA_HOME="$prefix/share" XDG_DATA_DIRS="$prefix/share:/usr/share" \
       XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype "$prefix/job.sess2")
if [ "$type" != "application/x-tonvale2-session" ]; then
    echo "xdg-mime gives '$type' for a session file" >&2
    exit 1
fi
echo "desktop pieces install and validate"
