// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/TestPaths.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <vector>

namespace TestPaths {
// One column (0 first) of a whitespace-separated table of data/, its
// comment lines ("#") and blank lines skipped; empty when the file cannot
// be read.
inline std::vector<double> referenceColumn(const QString& relative, int column)
{
    std::vector<double> values;
    QFile file(referenceData(relative));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList fields = line.split(blanks);
        values.push_back(column < fields.size() ? fields[column].toDouble() : 0.0);
    }
    return values;
}
} // namespace TestPaths
