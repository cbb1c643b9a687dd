#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A build comes up to date at a path of any letter the scripts take: a small
# Qt project built with the project's build shape for such paths
# (cmake/TonvaleDepfiles.cmake: a header and a source for moc, in a folder
# of their own, at a path with "$", "'", "&", "^", "*", "?" and "`") is up to
# date after one build, and a changed header or source rebuilds what uses
# it. The scripts refuse, in one line naming it and before anything is built, a
# path with a letter no build can take.
#   build_up_to_date_test.sh <project folder>
set -euo pipefail
project="$1"
work="$(mktemp -d)"
trap 'chmod -R u+rwx "$work" 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "$*" >&2; exit 1; }

# The small project, with the project's module and launcher.
make_project() {
    local at="$1"
    mkdir -p "$at/cmake" "$at/part"
    cp "$project/cmake/TonvaleDepfiles.cmake" "$project/cmake/depfile_relative.sh" "$at/cmake/"
    cat > "$at/CMakeLists.txt" <<'TEXT'
cmake_minimum_required(VERSION 3.25)
project(UpToDate LANGUAGES CXX)
find_package(Qt6 REQUIRED COMPONENTS Core)
set(CMAKE_AUTOMOC ON)
list(APPEND CMAKE_MODULE_PATH "${CMAKE_CURRENT_SOURCE_DIR}/cmake")
include(TonvaleDepfiles)
add_subdirectory(part)
TEXT
    cat > "$at/part/CMakeLists.txt" <<'TEXT'
add_executable(signals main.cpp Sender.cpp)
target_link_libraries(signals PRIVATE Qt6::Core)
TEXT
    cat > "$at/part/Sender.h" <<'TEXT'
#include <QObject>
class Sender : public QObject
{
    Q_OBJECT
signals:
    void sent(int value);
};
TEXT
    cat > "$at/part/Sender.cpp" <<'TEXT'
#include "Sender.h"
TEXT
    cat > "$at/part/main.cpp" <<'TEXT'
#include "Sender.h"
class Receiver : public QObject
{
    Q_OBJECT
public slots:
    void take(int value) { taken = value; }
public:
    int taken = 0;
};
int main()
{
    Sender sender;
    Receiver receiver;
    QObject::connect(&sender, &Sender::sent, &receiver, &Receiver::take);
    emit sender.sent(7);
    return receiver.taken == 7 ? 0 : 1;
}
#include "main.moc"
TEXT
}

# CMake runs with the system's temporary folder: its compiler checks read
# the paths of the compiler's temporary files out of its output, and the
# tests' temporary folder (in a build folder of any letters) breaks that.
cmake() { env -u TMPDIR cmake "$@"; }

# What a build of <build> would run now, one step a line.
pending() {
    cmake --build "$1" -- -n | sed -n 's/^\[[0-9]*\/[0-9]*\] //p'
}

# At a path with the letters: up to date after one build; a change rebuilds
# what it must (the dependency files still name the header and the moc
# output); up to date again.
letters="$work/at \$HOME 'a' & b^*?\`c"
make_project "$letters"
build="$letters/build/test"
cmake -S "$letters" -B "$build" -G Ninja > "$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; fail "configure failed"; }
cmake --build "$build" > "$work/build.log" 2>&1 || { cat "$work/build.log" >&2; fail "the build failed"; }
"$build/part/signals" || fail "the signal built at $letters did not reach its slot"
left=$(pending "$build")
[ -z "$left" ] || fail "a second build at $letters would run: $left"
touch "$letters/part/Sender.h"
left=$(pending "$build")
for step in "moc Sender" "part/CMakeFiles/signals.dir/main.cpp.o" "part/CMakeFiles/signals.dir/Sender.cpp.o"; do
    [[ "$left" == *"$step"* ]] || fail "a changed header at $letters does not rebuild $step: $left"
done
cmake --build "$build" > "$work/build.log" 2>&1 || { cat "$work/build.log" >&2; fail "the rebuild failed"; }
touch "$letters/part/main.cpp"
left=$(pending "$build")
[[ "$left" == *"moc main"* && "$left" == *"main.cpp.o"* && "$left" != *"Sender.cpp.o"* ]] ||
    fail "a changed source at $letters rebuilds other than its moc output and object: $left"
cmake --build "$build" > "$work/build.log" 2>&1 || { cat "$work/build.log" >&2; fail "the rebuild failed"; }
left=$(pending "$build")
[ -z "$left" ] || fail "a build after the rebuild at $letters would run: $left"

# The letters no build can take: each refused in one line naming it.
for letter in '"' '\' '#' '<' '>' ';' '|' $'\n'; do
    clone="$work/refused $letter x"
    mkdir -p "$clone/scripts"
    cp "$project/scripts/common.sh" "$project/scripts/test" "$clone/scripts/"
    status=0
    bash "$clone/scripts/test" > "$work/refused.out" 2> "$work/refused.err" || status=$?
    name="\`$letter\`"
    [ "$letter" != $'\n' ] || name="a line break"
    [ "$status" -ne 0 ] && [ "$(wc -l < "$work/refused.err")" -eq 1 ] &&
        grep -qF "the path holds $name, which no build" "$work/refused.err" ||
        fail "scripts/test at a path with $name: $(cat "$work/refused.err")"
    [ ! -e "$clone/build" ] || fail "scripts/test at a path with $name made its build folder"
done

echo "a build at a path with \$, ', &, ^, *, ? and \` is up to date after one build and rebuilds what a change" \
    "touches; paths no build can take are refused naming the letter"
