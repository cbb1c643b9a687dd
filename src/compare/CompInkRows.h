// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "compare/CompResults.h"

#include <QString>

#include <array>

class QVcolorList;

// The solid, overprint and paper table shared by the run-to-run and the ink
// and paper tests: nine patches by device code (two hex digits per channel,
// cyan first; shorter codes name the first channels), their colour
// differences, and the eighteen result rows both tests show.
namespace CompInkRows {

// A value that could not be obtained (a side or a patch missing).
inline constexpr double kMissing = -1000.0;

// Order of the nine differences: C, M, Y, K, R (M+Y), G (C+Y), B (C+M), CMY, paper.
enum Patch { Cyan, Magenta, Yellow, Black, Red, Green, Blue, CMY, Paper, PatchCount };
extern const std::array<const char16_t*, PatchCount> kCodes;

using Differences = std::array<double, PatchCount>;

// dE76 of each patch between the lists; kMissing where either list lacks
// the patch or its CIE value.
Differences differences(const QVcolorList& reference, const QVcolorList& sample);

struct Summary
{
    double average = kMissing;
    double maximum = kMissing;
};
// Mean and largest of the differences that exist, the three-colour overprint
// counted or not; kMissing for both when none exists.
Summary summarise(const Differences& d, bool countCMY);

// "n/a" for a missing value, else the value by the mask.
QString text(double value, const char16_t* mask);

// The eighteen rows: the ink block (with its density column under
// `densityHeading`), overprints, paper and the overall mean and maximum.
void addRows(cCompResults& list, const QString& densityHeading, const std::array<QString, 4>& densityTexts,
             const Differences& d, const Summary& summary);

// The patch differences of an ink test under their names, with their mean
// and maximum; both ink tests keep their results in one of these.
struct NamedDifferences
{
    double avgDE = kMissing;
    double dEblack = kMissing;
    double dEblue = kMissing;
    double dECMY = kMissing;
    double dEcyan = kMissing;
    double dEgreen = kMissing;
    double dEmagenta = kMissing;
    double dEpaper = kMissing;
    double dEred = kMissing;
    double dEyellow = kMissing;
    double maxDE = kMissing;

    // Keeps `d` and its summary (`countCMY` as in summarise).
    void store(const Differences& d, bool countCMY);
    Differences differences() const;
};

} // namespace CompInkRows
