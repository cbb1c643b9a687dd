// SPDX-License-Identifier: GPL-3.0-or-later
// A folder of more items than a walk looks at (FolderWalk::kMaxItems), for
// the roads that take folders: sheets whose names come first, other files,
// a sheet at the walk's bound and one right after it.
#pragma once

#include "foundation/FolderWalk.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

struct FolderOfManyItems
{
    QStringList firstSheets; // the names that come first in name order
    QString sheetAtTheBound; // the kMaxItems-th name in name order
    QString sheetBeyond;     // the next one
    int items = 0;
};

// Fills `folder` with kMaxItems + 2000 items: five sheets (copies of
// `sheet`) named to come first, empty ".jpg" files, a sheet at the bound of
// the walk and one right after it, then more ".jpg" files. They are made in
// an order unlike name order, so that no order of the system's listing can
// stand in for name order. Empty on a failure.
inline FolderOfManyItems makeFolderOfManyItems(const QString& folder, const QString& sheet)
{
    FolderOfManyItems made;
    QStringList names;
    for (int i = 1; i <= 5; ++i)
        made.firstSheets.append(QStringLiteral("0 sheet %1.txt").arg(i));
    names += made.firstSheets;
    while (names.size() < FolderWalk::kMaxItems - 1)
        names.append(QStringLiteral("1 photo %1.jpg").arg(names.size(), 5, 10, QLatin1Char('0')));
    made.sheetAtTheBound = QStringLiteral("2 sheet at the bound.txt");
    made.sheetBeyond = QStringLiteral("3 sheet beyond the bound.txt");
    names << made.sheetAtTheBound << made.sheetBeyond;
    while (names.size() < FolderWalk::kMaxItems + 2000)
        names.append(QStringLiteral("4 photo %1.jpg").arg(names.size(), 5, 10, QLatin1Char('0')));
    if (!QDir().mkpath(folder))
        return {};
    const qsizetype n = names.size();
    for (qsizetype i = 0; i < n; ++i) {
        // 7919 is prime to n: every name once, out of order.
        const QString& name = names[(i * 7919) % n];
        const QString path = folder + u'/' + name;
        if (name.endsWith(QStringLiteral(".txt"))) {
            if (!QFile::copy(sheet, path))
                return {};
        } else if (QFile file(path); !file.open(QIODevice::WriteOnly)) {
            return {};
        }
    }
    made.items = int(n);
    return made;
}
