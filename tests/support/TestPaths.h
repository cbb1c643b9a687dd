// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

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
} // namespace TestPaths
