// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

#include <array>

// One report command taken apart: "crv:name(a, b).tail" gives the name
// "name" and the arguments "a" and " b" (blanks are kept). The prefix "crv:"
// is optional and ignored in any letter case. Only the text between the
// first "(" and the next "(" counts as arguments, cut at its first ")"; a
// member tail behind the arguments is ignored, while a tail on a command
// without arguments stays in the name (and so names no command).
struct ReportCommand
{
    static constexpr int kMaxArguments = 5;

    QString name;
    std::array<QString, kMaxArguments> arguments; // missing ones are empty

    static ReportCommand parse(QStringView text);

    // The command's name equals `command`, ignoring case.
    bool is(QStringView command) const;
    const QString& argument(int n) const { return arguments[static_cast<std::size_t>(n - 1)]; }
};
