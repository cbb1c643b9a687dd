// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <vector>

// Where the tests find their fixtures.
namespace TestPaths {
// Small fixtures of tests/data, e.g. testData("measurement/p2p25.txt").
inline QString testData(const QString& relative)
{
    return QStringLiteral(TONVALE_TEST_DATA_DIR "/") + relative;
}
// The public reference data of data/ (CIE tables, characterization data).
inline QString referenceData(const QString& relative)
{
    return QStringLiteral(TONVALE_REFERENCE_DATA_DIR "/") + relative;
}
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
