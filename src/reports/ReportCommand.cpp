// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/ReportCommand.h"

#include <QList>

ReportCommand ReportCommand::parse(QStringView text)
{
    ReportCommand command;
    if (text.startsWith(u"crv:", Qt::CaseInsensitive))
        text = text.mid(4);
    const qsizetype open = text.indexOf(u'(');
    if (open < 0) {
        command.name = text.toString();
        return command;
    }
    command.name = text.left(open).toString();
    // Arguments end at the next "(", so "f(a(b),c)" gives the name "f" and the single argument
    // "a".
    QStringView args = text.mid(open + 1);
    const qsizetype nextOpen = args.indexOf(u'(');
    if (nextOpen >= 0)
        args = args.left(nextOpen);
    const qsizetype close = args.indexOf(u')');
    if (close >= 0)
        args = args.left(close);
    // An empty list such as "name()" splits into one empty piece. That sets argument 1 to "", the
    // same as a missing one. Pieces past the fifth are dropped.
    int n = 0;
    for (QStringView piece : args.split(u',')) {
        if (n == kMaxArguments)
            break;
        command.arguments[static_cast<std::size_t>(n++)] = piece.toString();
    }
    return command;
}

bool ReportCommand::is(QStringView command) const
{
    // Names from templates may be in any case, so "CSSSTYLES" answers like "CSSstyles".
    return name.compare(command, Qt::CaseInsensitive) == 0;
}
