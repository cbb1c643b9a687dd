// SPDX-License-Identifier: GPL-3.0-or-later
#include "measurement/ChartRecognition.h"

#include "color/ColorDefRecord.h"
#include "color/ColorGlobals.h"
#include "color/QVcolor.h"
#include "measurement/QVcolorList.h"
#include "measurement/SinglaneExtraction.h"

#include <algorithm>
#include <array>

namespace {

// The count and the kinds of patch of a P2P target, in whatever order: paper,
// the C+M+Y solid, twelve tints of each of cyan, magenta and yellow alone and
// 24 steps of black alone (each up to its solid), twelve of each two-ink
// overprint (the two equal, the third ink 0), and 24 C+M+Y grays (M = Y,
// K 0). Every P2P layout has them, whatever its tint levels.
bool hasP2Pstructure(const QVcolorList& list)
{
    const int count = list.colorCount0() + 1;
    if (count != 275 && count != 300)
        return false;
    // A solid written at 8-bit levels is 100 % all the same.
    const auto full = [](double v) { return v >= 100.0 - 100.0 / 255.0; };
    std::array<int, 4> alone{}, solids{};
    std::array<int, 3> overprints{};
    int paper = 0, grays = 0, cmySolids = 0;
    for (int i = 0; i < count; ++i) {
        const QVcolor& p = *list.colorN(i);
        const std::array<double, 4> v{p.c(0, 1), p.c(0, 2), p.c(0, 3), p.c(0, 4)};
        const int inks =
            static_cast<int>(std::count_if(v.begin(), v.end(), [](double x) { return x > 0.0; }));
        if (inks == 0) {
            ++paper;
        } else if (inks == 1) {
            const auto ink = static_cast<std::size_t>(
                std::find_if(v.begin(), v.end(), [](double x) { return x > 0.0; }) - v.begin());
            ++alone[ink];
            solids[ink] += full(v[ink]) ? 1 : 0;
        } else if (v[3] == 0.0 && inks == 2) {
            for (std::size_t none = 0; none < 3; ++none)
                if (v[none] == 0.0 && v[(none + 1) % 3] == v[(none + 2) % 3])
                    ++overprints[none];
        } else if (v[3] == 0.0 && inks == 3 && v[1] == v[2]) {
            ++grays;
            cmySolids += full(v[0]) && full(v[1]) ? 1 : 0;
        }
    }
    const auto atLeast = [](const auto& counts, int n) {
        return std::all_of(counts.begin(), counts.end(), [n](int c) { return c >= n; });
    };
    return paper > 0 && cmySolids > 0 && grays >= 24 && alone[3] >= 24 && atLeast(solids, 1) &&
           atLeast(std::array<int, 3>{alone[0], alone[1], alone[2]}, 12) && atLeast(overprints, 12);
}

QString rowOrderText(const QString& problem)
{
    return QStringLiteral(
               "a P2P target whose rows are in an order the program cannot read: they match none of "
               "the P2P25, P2P23 and P2P51 layouts, and read in the file's order, %1 \u2014 open the "
               "measurements in the target's own row or column order")
        .arg(problem);
}

} // namespace

namespace ChartRecognition {

bool hasCMYKdeviceValues(const QVcolorList& list)
{
    const QString space = list.myCDR ? list.myCDR->sourceSpace : QString();
    return space.compare(u"RGB ", Qt::CaseInsensitive) != 0 && ColorGlobals::channelNum(space) >= 4;
}

bool hasInkDeviceValues(const QVcolorList& list)
{
    const QString space = list.myCDR ? list.myCDR->sourceSpace : QString();
    return ColorGlobals::isDeviceSpace(space) && ColorGlobals::channelNum(space) >= 3;
}

bool hasColourValues(const QVcolorList& list)
{
    const QString dest = list.myCDR ? list.myCDR->destSpace : QString();
    return dest.compare(u"XYZ ", Qt::CaseInsensitive) == 0 || dest.compare(u"Lab ", Qt::CaseInsensitive) == 0;
}

Kind kindOf(const QVcolorList& list)
{
    if (list.isP2P())
        return Kind::P2P;
    if (list.myCDR && list.myCDR->sourceSpace.compare(u"RGB ", Qt::CaseInsensitive) == 0)
        return Kind::RGB;
    if (!hasCMYKdeviceValues(list))
        return Kind::Other;
    switch (list.colorCount0() + 1) {
    case 1617:
        return Kind::IT874;
    case 1485:
        return Kind::ECI2002;
    case 928:
        return Kind::IT873;
    default:
        return Kind::Other;
    }
}

QString rgbChartDescription()
{
    return QStringLiteral(
        "an RGB chart \u2014 its RGB device values stand for cyan, magenta and yellow without black, "
        "which cannot calibrate a press; compare it in Ink Test");
}

QString description(const QVcolorList& list)
{
    switch (kindOf(list)) {
    case Kind::P2P:
        return QStringLiteral("a P2P calibration target");
    case Kind::IT874:
        return QStringLiteral(
            "an IT8.7/4 chart \u2014 use it in Ink Test, G7 Verify or as a colour standard");
    case Kind::ECI2002:
        return QStringLiteral(
            "an ECI2002 chart \u2014 use it in Ink Test, G7 Verify or as a colour standard");
    case Kind::IT873:
        return QStringLiteral(
            "an IT8.7/3 chart \u2014 use it in Ink Test, G7 Verify or as a colour standard");
    case Kind::RGB:
        return rgbChartDescription();
    case Kind::Other:
        break;
    }
    return QString();
}

QString refusedAs(QVcolorList& list)
{
    const int patches = list.colorCount0() + 1;
    const bool colour = hasColourValues(list);
    if (!colour && hasCMYKdeviceValues(list) && (!list.myCDR || list.myCDR->destSpace.trimmed().isEmpty())) {
        const QString layout = cSinglaneExtraction::matchingP2PLayout(list);
        if (!layout.isEmpty())
            return QStringLiteral("a %1 layout without measurements (device values only) \u2014 print the target, "
                                  "measure it and open the measurement file")
                .arg(layout);
        return QStringLiteral("a list of %1 CMYK patches without colour values (no L*a*b*, XYZ or spectral "
                              "data) \u2014 it can serve nowhere in the program; open the file of their "
                              "measurements instead")
            .arg(patches);
    }
    // A P2P target (by its first patch, or by its count and kinds of patch)
    // that no layout places by device values: read in the file's order, the
    // first patch out of place.
    if (colour && hasCMYKdeviceValues(list) && (list.isP2P() || hasP2Pstructure(list))) {
        // A sheet that misses a layout by a few places is refused for them,
        // whatever order its rows are in.
        if (const QString misfit = cSinglaneExtraction(list).p2pMisfit; !misfit.isEmpty())
            return QStringLiteral("a P2P target that misses its layout: %1").arg(misfit);
        if (const QString problem = list.p2pProblemInOwnOrder(); !problem.isEmpty())
            return rowOrderText(problem);
    }
    if (kindOf(list) != Kind::P2P)
        if (const QString kind = description(list); !kind.isEmpty())
            return kind;
    if (colour && !list.isP2P() && hasCMYKdeviceValues(list))
        return QStringLiteral("a chart of %1 CMYK patches with colour values but no P2P target \u2014 use it in "
                              "Ink Test or G7 Verify, which need no P2P target")
            .arg(patches);
    return QString();
}

} // namespace ChartRecognition
