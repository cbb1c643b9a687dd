// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small measurement lists, runs and a container stand-in for the
// comparison tests.

#include "compare/ComparisonTest.h"

#include <array>
#include <memory>
#include <vector>

class cAggregateList;
class cCurve;
class cSessionDocCurve;
class cSuperSessionDoc;
class QVcolor;
class QVcolorList;

namespace CompareFixtures {

using CMYK = std::array<double, 4>; // percent

// A CMYK + Lab list (empty).
std::shared_ptr<QVcolorList> labList();
std::shared_ptr<cAggregateList> labAggregate();
// Appends a patch with device values and L*a*b*.
std::shared_ptr<QVcolor> addPatch(QVcolorList& list, const CMYK& cmyk, double L, double a, double b);

// The nine patches the ink tests compare (C, M, Y, K, R, G, B, CMY, paper),
// with plausible L*a*b*; `dL` is added to the L* of the patch at index
// `shifted` (-1: none).
void addInkPatches(QVcolorList& list, int shifted = -1, double dL = 0.0);
std::shared_ptr<QVcolorList> inkList(int shifted = -1, double dL = 0.0);

// A run outside any session whose aggregate is `aggregate` (available).
std::shared_ptr<cSessionDocCurve> runWith(std::shared_ptr<cAggregateList> aggregate);

// L* of a relative luminance, by the CIE formula.
double lightness(double Y);
// The L* whose Y is `Y` read back: the inverse of lightness().
double YofLightness(double L);

// A container stand-in: its run, the run's source, and the standards it offers.
class FakeHost final : public iCompareHost
{
public:
    std::shared_ptr<cSessionDocCurve> run;
    std::shared_ptr<cSessionDocCurve> source;
    std::shared_ptr<cSuperSessionDoc> session; // the pane's session
    std::vector<std::shared_ptr<cCompToolDatum>> standards;

    std::shared_ptr<cSessionDocCurve> mySessDoc() const override { return run; }
    std::shared_ptr<cSessionDocCurve> mySessDocSource() const override { return source; }
    std::shared_ptr<cSuperSessionDoc> paneSession() const override { return session; }
    const std::vector<std::shared_ptr<cCompToolDatum>>& colorStandards() const override { return standards; }
};

} // namespace CompareFixtures
