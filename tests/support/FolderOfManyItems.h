// SPDX-License-Identifier: GPL-3.0-or-later
// A folder of more items than a walk looks at (FolderWalk::kMaxItems), for
// the roads that take folders: sheets whose names come first, other files,
// a sheet at the walk's bound and one right after it, named with digits
// first or with letters of both cases.
#pragma once

#include "foundation/FolderWalk.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

struct FolderOfManyItems
{
    QStringList firstSheets; // the names that come first in name order, in that order
    QString sheetAtTheBound; // the kMaxItems-th name in name order
    QString sheetBeyond;     // the next one
    int items = 0;
};

// How the folder's names are written.
enum class FolderNaming {
    // Digits first: "0 sheet 1.txt" … "0 sheet 5.txt", "1 photo 00005.jpg" …,
    // "2 sheet at the bound.txt", "3 sheet beyond the bound.txt", "4 photo …".
    Numbered,
    // Letters of both cases: "SHEET_1.txt", "Sheet_1.txt", "Sheet_10.txt",
    // "Sheet_2.txt", "item_00004.dat" …, "item_x at the bound.txt",
    // "sheet_1.txt", "zz item_….dat". In name order the capitals come before
    // the small letters, "SHEET" before "Sheet", and digits are characters
    // ("Sheet_10" before "Sheet_2"); ignoring case would put every "item_"
    // first and leave the sheets beyond the bound.
    MixedCase,
};

// Fills `folder` with kMaxItems + 2000 items: sheets (copies of `sheet`)
// named to come first, other files, a sheet at the bound of the walk and
// one right after it, then more other files. They are made in an order
// unlike name order, so that no order of the system's listing can stand in
// for name order. Empty on a failure.
inline FolderOfManyItems makeFolderOfManyItems(const QString& folder, const QString& sheet,
                                               FolderNaming naming = FolderNaming::Numbered)
{
    FolderOfManyItems made;
    QStringList names;
    const bool mixed = naming == FolderNaming::MixedCase;
    if (mixed) {
        made.firstSheets = QStringList{QStringLiteral("SHEET_1.txt"), QStringLiteral("Sheet_1.txt"),
                                       QStringLiteral("Sheet_10.txt"), QStringLiteral("Sheet_2.txt")};
    } else {
        for (int i = 1; i <= 5; ++i)
            made.firstSheets.append(QStringLiteral("0 sheet %1.txt").arg(i));
    }
    names += made.firstSheets;
    while (names.size() < FolderWalk::kMaxItems - 1)
        names.append((mixed ? QStringLiteral("item_%1.dat") : QStringLiteral("1 photo %1.jpg"))
                         .arg(names.size(), 5, 10, QLatin1Char('0')));
    made.sheetAtTheBound = mixed ? QStringLiteral("item_x at the bound.txt") : QStringLiteral("2 sheet at the bound.txt");
    made.sheetBeyond = mixed ? QStringLiteral("sheet_1.txt") : QStringLiteral("3 sheet beyond the bound.txt");
    names << made.sheetAtTheBound << made.sheetBeyond;
    while (names.size() < FolderWalk::kMaxItems + 2000)
        names.append((mixed ? QStringLiteral("zz item_%1.dat") : QStringLiteral("4 photo %1.jpg"))
                         .arg(names.size(), 5, 10, QLatin1Char('0')));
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
