// SPDX-License-Identifier: GPL-3.0-or-later
#include "CompareFixtures.h"

#include "color/ColorDefRecord.h"
#include "color/QVcolor.h"
#include "color/nColor.h"
#include "measurement/AggregateList.h"
#include "session/cSessionDocCurve.h"

#include <cmath>

namespace CompareFixtures {

namespace {

// Both list types get the same setup: CMYK device values in, L*a*b* out.
template <class List> std::shared_ptr<List> makeLabList()
{
    auto list = std::make_shared<List>();
    list->myCDR->sourceSpace = QStringLiteral("CMYK");
    list->myCDR->destSpace = QStringLiteral("Lab ");
    return list;
}

} // namespace

std::shared_ptr<QVcolorList> labList()
{
    return makeLabList<QVcolorList>();
}

std::shared_ptr<cAggregateList> labAggregate()
{
    return makeLabList<cAggregateList>();
}

// Channel numbers 1 to 4 of column 0 take C, M, Y and K. The registry test above searches patches
// the same way.
std::shared_ptr<QVcolor> addPatch(QVcolorList& list, const CMYK& cmyk, double L, double a, double b)
{
    const std::shared_ptr<QVcolor> patch = list.newColor();
    for (int ch = 0; ch < 4; ++ch)
        patch->setC(0, ch + 1, cmyk[static_cast<std::size_t>(ch)]);
    patch->dest->loadLab(L, a, b);
    patch->setupLabRef();
    return patch;
}

// For example, shifted = 1 and dL = 2 raise magenta's L* from 48 to 50; the default of -1 matches
// no index, so nothing is shifted.
void addInkPatches(QVcolorList& list, int shifted, double dL)
{
    struct Ink
    {
        CMYK cmyk;
        double L, a, b;
    };
    static const Ink inks[] = {
        {{100, 0, 0, 0}, 55, -37, -50},  {{0, 100, 0, 0}, 48, 74, -3},   {{0, 0, 100, 0}, 89, -5, 93},
        {{0, 0, 0, 100}, 16, 0, 0},      {{0, 100, 100, 0}, 47, 68, 48}, {{100, 0, 100, 0}, 50, -65, 27},
        {{100, 100, 0, 0}, 24, 22, -46}, {{100, 100, 100, 0}, 23, 0, 0}, {{0, 0, 0, 0}, 95, 0, -2},
    };
    for (int i = 0; i < 9; ++i) {
        const Ink& ink = inks[i];
        addPatch(list, ink.cmyk, ink.L + (i == shifted ? dL : 0.0), ink.a, ink.b);
    }
}

std::shared_ptr<QVcolorList> inkList(int shifted, double dL)
{
    auto list = labList();
    addInkPatches(*list, shifted, dL);
    return list;
}

std::shared_ptr<cSessionDocCurve> runWith(std::shared_ptr<cAggregateList> aggregate)
{
    auto run = std::make_shared<cSessionDocCurve>();
    run->agList = std::move(aggregate);
    run->agListAvailable = static_cast<bool>(run->agList);
    return run;
}

// Below Y = 216/24389 (about 0.00886) the line of slope 24389/27 is used. For example, Y = 1 gives
// 116 − 16 = 100.
double lightness(double Y)
{
    return Y > 216.0 / 24389.0 ? 116.0 * std::cbrt(Y) - 16.0 : 24389.0 / 27.0 * Y;
}

// 8 is the L* where the two branches of lightness() meet, since (216/24389)·(24389/27) = 8. For
// example, L = 100 gives f = 1 and Y = 1.
double YofLightness(double L)
{
    const double f = (L + 16.0) / 116.0;
    return L > 8.0 ? f * f * f : L * 27.0 / 24389.0;
}

} // namespace CompareFixtures
