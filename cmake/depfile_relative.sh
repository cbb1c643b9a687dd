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
    my $letters = qr{[\x27&\$^*?`]};
    open(my $in, "<:raw", $file) or die "cannot read $file: $!\n";
    my $text = do { local $/; <$in> };
    close($in);
    my @here = grep { $_ ne "" } split m{/}, $here;
    # The highest folder above (or at) the build folder that holds such a
    # letter: the paths under it are written relative.
    my $top;
    for my $i (0 .. $#here) {
        if ($here[$i] =~ $letters) { $top = $i; last; }
    }
    exit 0 unless defined $top;
    my $changed = 0;
    my $relative = sub {
        my ($written) = @_;
        # As the compiler (or ccache) wrote it: "\ " a blank, "\#" a "#",
        # "$$" a "$"; a path relative to the build folder or absolute.
        (my $path = $written) =~ s{\$\$}{\$}g;
        $path =~ s{\\([ #\\])}{$1}g;
        return $written unless $path =~ $letters;
        my @parts = $path =~ m{^/} ? () : @here;
        for my $part (split m{/}, $path) {
            next if $part eq "" || $part eq ".";
            if ($part eq "..") { pop @parts; } else { push @parts, $part; }
        }
        for my $i (0 .. $top) {
            return $written unless $i < @parts && $parts[$i] eq $here[$i];
        }
        my $common = 0;
        $common++ while $common < @here && $common < @parts && $parts[$common] eq $here[$common];
        my $result = join("/", ("..") x (@here - $common), @parts[$common .. $#parts]);
        return $written if $result =~ $letters;
        $result =~ s{([ #\\])}{\\$1}g;
        $changed++;
        return $result;
    };
    # Lines continued with a backslash are one rule: "<targets>: <paths>".
    $text =~ s{\\\n}{ }g;
    my @out;
    for my $line (split /\n/, $text) {
        my @tokens = $line =~ m{((?:\\.|[^\s\\])+)}g;
        push @out, join(" ", map { /:$/ ? $_ : $relative->($_) } @tokens);
    }
    exit 0 unless $changed;
    my $temporary = "$file.relative";
    open(my $out, ">:raw", $temporary) or die "cannot write $temporary: $!\n";
    print $out join("\n", @out), "\n" or die "cannot write $temporary: $!\n";
    close($out) or die "cannot write $temporary: $!\n";
    rename($temporary, $file) or die "cannot replace $file: $!\n";
' "$depfile" "$PWD"
