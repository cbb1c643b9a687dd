#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Compiler launcher for a build whose folder's path holds a letter that
# ninja's reader of dependency files cannot take ("'", "&", "$", "^", "*",
# "?", "`"; TonvaleDepfiles.cmake): runs the compile, then rewrites the
# dependency file it wrote (-MF <file>) so that every path in it under a
# folder holding such a letter is relative to the build folder (the working
# folder of every compile). The compiler writes those letters as they are,
# ninja's reader splits the path there, and every object would be out of
# date in every build; relative, the path holds none of them. The command
# itself is left as it is (the sources' own paths in messages, __FILE__).
#   depfile_relative.sh <compiler command...>
set -uo pipefail
depfile=
previous=
for argument in "$@"; do
    [ "$previous" = -MF ] && depfile=$argument
    previous=$argument
done
"$@"
status=$?
[ "$status" -eq 0 ] && [ -n "$depfile" ] && [ -f "$depfile" ] || exit "$status"
exec perl -e '
    use strict; use warnings;
    my ($file, $here) = @ARGV;
    open(my $in, "<:raw", $file) or die "cannot read $file: $!\n";
    my $text = do { local $/; <$in> };
    close($in);
    # The build folder and each folder above it, deepest first, down to the
    # highest that holds such a letter, with what leads back to it.
    my @folders;
    my ($folder, $up) = ($here, "");
    while ($folder ne "" && $folder ne "/") {
        push @folders, [$folder, $up];
        $up .= "../";
        $folder =~ s{/[^/]*$}{};
    }
    my $highest = -1;
    for my $i (0 .. $#folders) {
        $highest = $i if $folders[$i][0] =~ m{[\x27&\$^*?`]};
    }
    my $changed = 0;
    for my $i (0 .. $highest) {
        my ($path, $relative) = @{$folders[$i]};
        # As the compiler writes it: a blank as "\ ", "#" as "\#", "$" as "$$".
        (my $written = $path) =~ s{([ #])}{\\$1}g;
        $written =~ s{\$}{\$\$}g;
        # Only at the start of a path: after a blank that is no part of one.
        $changed += ($text =~ s{(^|(?<=[^\\]\s)|(?<=^\s))\Q$written/\E}{$relative}mg);
    }
    exit 0 unless $changed;
    my $temporary = "$file.relative";
    open(my $out, ">:raw", $temporary) or die "cannot write $temporary: $!\n";
    print $out $text or die "cannot write $temporary: $!\n";
    close($out) or die "cannot write $temporary: $!\n";
    rename($temporary, $file) or die "cannot replace $file: $!\n";
' "$depfile" "$PWD"
