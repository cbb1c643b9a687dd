// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "compare/ComparisonTest.h"
#include "foundation/Averager.h"

#include <array>
#include <memory>

class cCurve;

// How far a run's measured TVI lies from the session's TVI aims, per ink:
// the mean and the largest absolute difference in percentage points of TVI,
// the aim looked up at the sample's own tints. Every measured step counts,
// 0 % and 100 % included.
//
// Curves use 0..255 on both axes (tint % × 2.55, TVI points × 2.55); the
// averagers receive differences divided by 2.55. Rows are shown only in a
// TVI session. Without the sample's aggregate or any of the eight curves
// there are no results: the rows show "n/a" and the test stays out of date,
// so it computes as soon as the data are there.
class cCompTest_TVI final : public cComparisonTest
{
public:
    using cComparisonTest::cComparisonTest;
    QString kind() const override { return QStringLiteral("TVI"); }

    enum Ink { Cyan, Magenta, Yellow, Black, InkCount };

    // Per ink: the owned averager and difference curve (null until the first
    // complete computation, null again while results are missing), and the
    // runs' curves of the last computation (shared).
    std::shared_ptr<cAverager> blackAvgP, cyanAvgP, magentaAvgP, yellowAvgP;
    std::shared_ptr<cCurve> blackDeltaPcurve, cyanDeltaPcurve, magentaDeltaPcurve, yellowDeltaPcurve;
    std::shared_ptr<cCurve> blackRefCurve, cyanRefCurve, magentaRefCurve, yellowRefCurve;
    std::shared_ptr<cCurve> blackSampleCurve, cyanSampleCurve, magentaSampleCurve, yellowSampleCurve;

    std::shared_ptr<cAverager>& averager(Ink ink);
    std::shared_ptr<cCurve>& deltaCurve(Ink ink);
    std::shared_ptr<cCurve>& refCurve(Ink ink);
    std::shared_ptr<cCurve>& sampleCurve(Ink ink);

    bool hasResults() const { return static_cast<bool>(cyanAvgP); }

    static QString referenceRowText();

protected:
    void Event_recalc() override;
    void Event_reportResults(cCompResults& list) override;
    void Event_setupReferenceMenu(cCompMenu& menu) override;
    void Event_setupSampleMenu(cCompMenu& menu) override;

private:
    void clearResults();
};
