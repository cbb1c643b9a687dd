// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "compare/CompInkRows.h"
#include "compare/ComparisonTest.h"

// How far a calibration run has drifted from the run it is based on: dE76 of
// the solids, overprints and paper, and, when both runs carry solid
// densities, the density change of each ink (current run minus source).
// The reference is the source run, the sample the run itself.
//
// A value that cannot be had (a run without aggregate, a patch missing from
// either list, an ink without density readings) is kMissing, shows "n/a"
// and is left out of the mean and the maximum.
class cCompTest_R2R final : public cComparisonTest, public CompInkRows::NamedDifferences
{
public:
    using cComparisonTest::cComparisonTest;
    QString kind() const override { return QStringLiteral("R2R"); }

    static constexpr double kMissing = CompInkRows::kMissing;

    double dDensBlack = kMissing;
    double dDensCyan = kMissing;
    double dDensMagenta = kMissing;
    double dDensYellow = kMissing;

protected:
    void Event_recalc() override;
    void Event_reportResults(cCompResults& list) override;
    void Event_setupReferenceMenu(cCompMenu& menu) override;

private:
};
