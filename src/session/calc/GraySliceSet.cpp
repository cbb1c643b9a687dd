// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/calc/GraySliceSet.h"

#include "color/Curve.h"
#include "color/QVcolor.h"
#include "foundation/Log.h"
#include "foundation/UserMessages.h"
#include "measurement/QVcolorList.h"
#include "numerics/cSurface.h"
#include "session/calc/RunCalcHooks.h"
#include "session/calc/RunCalcInput.h"

#include <cmath>
#include <map>
#include <optional>

namespace {

// 12 is 2 * 5 + 2, the middle of 25 patches counted 0 to 24.
constexpr int kCentre = 12; // centre patch of the 5 x 5 layout

// What a slice build reads of a ramp patch.
struct RampColor
{
    double a = 0, b = 0, cyan = 0, magenta = 0, yellow = 0, Y = 0; // device values in percent

    static std::optional<RampColor> of(const QVcolor* patch)
    {
        if (!patch)
            return std::nullopt;
        return RampColor{patch->a(), patch->b(), patch->c(0, 1), patch->c(0, 2), patch->c(0, 3), patch->Y()};
    }
};

// Makes 25 identical points with the same device value for all three inks. The slice's cyan level
// is set separately from the point data.
std::shared_ptr<cSurface> uniformSlice(double a, double b, double device, double Y, double level)
{
    auto slice = std::make_shared<cSurface>();
    for (int i = 0; i < 25; ++i)
        slice->addPoint(a, b, device, device, device, Y);
    slice->cyan = level;
    return slice;
}

void centreOn(cSurface& slice, const RampColor& c)
{
    // Magenta and yellow are converted from percent to 0..255. The colour's own cyan is not
    // passed.
    slice.correctSlice(kCentre, c.a, c.b, c.magenta * 2.55, c.yellow * 2.55, c.Y);
}

void saveRawSlices(const cRunCalcInput& in, const RunCalc::SliceList& slices)
{
    if (!in.hooks)
        return;
    // The slices as built now: the run's set may change before the answer.
    auto kept = std::make_shared<std::vector<std::shared_ptr<const cSurface>>>();
    kept->reserve(slices.size());
    for (const auto& s : slices)
        kept->push_back(s ? std::make_shared<const cSurface>(*s) : nullptr);
    in.hooks->rawSlicesFileInTurn([kept](const QString& path) {
        // An empty path writes nothing. A failed write shows a caution message with the error
        // text.
        if (path.isEmpty())
            return;
        std::vector<const cSurface*> raw;
        raw.reserve(kept->size());
        for (const auto& s : *kept)
            raw.push_back(s.get());
        QString error;
        if (!cSurface::saveRawSlices(path, raw, &error))
            UserMessages::show(QStringLiteral("Error: the raw slices could not be written to ") + path +
                                   u'\n' + error,
                               UserMessages::Kind::Caution);
    });
}

} // namespace

int RunCalc::graySlicesAvailable(QStringView P2Pversion)
{
    return P2Pversion == u"25" ? 7 : 6;
}

// Moves the pair one slice along. With lower null, lower becomes the first slice and upper the
// second; otherwise lower moves to the slice after it and upper to the one after that. For the
// list paper, G1, G2, solid: null gives paper/G1, then G1/G2, then G2/solid, then solid/null. If
// lower is not in the list, only upper changes, to null.
void RunCalc::getNextSlice(const SliceList& slices, std::shared_ptr<cSurface>& lower,
                           std::shared_ptr<cSurface>& upper)
{
    upper.reset();
    bool mark = false;
    bool lowerTaken = false;
    for (const std::shared_ptr<cSurface>& s : slices) {
        if (lowerTaken) {
            upper = s;
            return;
        }
        if (mark || !lower) {
            lower = s;
            lowerTaken = true;
            continue;
        }
        if (s == lower)
            mark = true;
    }
}

RunCalc::cSliceSetResult RunCalc::createSliceSet(const cRunCalcInput& in, int firstGroup, int lastGroup)
{
    cSliceSetResult result;
    // This failure only logs; unlike the boundary failure below, it shows no message.
    if (!in.agList || !in.agCurveCMY || in.agCurveCMY->controlCurve2DpointNum0() < 1) {
        result.error = QStringLiteral("no averaged gray ramp to build gray slices from");
        App::debugLog(QStringLiteral("Slice set: ") + result.error);
        return result;
    }
    cCurve& ramp = *in.agCurveCMY;
    const int n = ramp.controlCurve2DpointNum0();
    const auto x = [&ramp](int i) { return ramp.controlCurveArray2D(0, i); };
    const auto col = [&ramp](int i) { return RampColor::of(ramp.controlCurveColorN0(i).get()); };

    std::map<double, std::shared_ptr<cSurface>> byLevel;
    SliceList groups;

    // Paper and solid. Without their ramp patch they stand at neutral, and an
    // all-zero colour brackets the groups.
    std::optional<RampColor> lowerColor = col(0);
    // A missing paper patch stands at a* = b* = 0 with Y 1.0, while the bracket colour falls back
    // to all zeros.
    const RampColor paper = lowerColor.value_or(RampColor{0, 0, 0, 0, 0, 1.0});
    if (!lowerColor)
        lowerColor = RampColor{};
    auto paperSlice = uniformSlice(paper.a, paper.b, 0.0, paper.Y, 0.0);
    byLevel[0.0] = paperSlice;
    groups.push_back(paperSlice);

    // n is the ramp's last index, so the solid is its last step.
    std::optional<RampColor> upperColor = col(n);
    const RampColor solid = upperColor.value_or(RampColor{});
    if (!upperColor)
        upperColor = RampColor{};
    auto solidSlice = uniformSlice(solid.a, solid.b, 255.0, solid.Y, 255.0);
    byLevel[255.0] = solidSlice;

    for (int g = firstGroup; g <= lastGroup; ++g) {
        const QString name = QStringLiteral("G") + QString::number(g);
        std::shared_ptr<cSurface> slice = in.agList->selectSurface<cSurface>(name);
        if (!slice) {
            result.error = QStringLiteral("the measurements hold no gray slice ") + name;
            App::debugLog(QStringLiteral("Slice set: ") + result.error);
            return result;
        }
        const double level = slice->cyan;
        if (!std::isfinite(level)) {
            result.error = QStringLiteral("gray slice ") + name + QStringLiteral(" has no cyan level");
            App::debugLog(QStringLiteral("Slice set: ") + result.error);
            return result;
        }
        groups.push_back(slice);
        // The map is keyed by cyan level. A group at an existing level replaces the slice already
        // there, including paper at 0 or solid at 255.
        byLevel[level] = slice;

        // The ramp steps around the level. The bracket colours carry over
        // from group to group when a side has no step.
        std::optional<RampColor> exact;
        bool upperFound = false;
        // The ramp's x values are on the 0..255 scale. The bracket takes the last step below the
        // level in ramp order and the first step above it; a null patch clears that bracket.
        for (int i = 0; i <= n; ++i) {
            if (x(i) == level) {
                exact = col(i);
                break;
            }
            if (x(i) < level) {
                lowerColor = col(i);
            } else if (!upperFound) {
                upperColor = col(i);
                upperFound = true;
            }
        }
        if (exact) {
            centreOn(*slice, *exact);
        } else if (lowerColor && upperColor) {
            const double cLo = lowerColor->cyan * 2.55;
            const double cUp = upperColor->cyan * 2.55;
            // Example: a level of 127.5 between 40 % (102) and 60 % (153) gives f = 0.5. The
            // centre's cyan is 127.5 / 2.55 = 50 %, and equal brackets give f = 0.
            const double f = cUp == cLo ? 0.0 : (level - cLo) / (cUp - cLo);
            const auto mix = [f](double lo, double up) { return lo + f * (up - lo); };
            const RampColor& lo = *lowerColor;
            const RampColor& up = *upperColor;
            centreOn(*slice,
                     RampColor{mix(lo.a, up.a), mix(lo.b, up.b), level / 2.55, mix(lo.magenta, up.magenta),
                               mix(lo.yellow, up.yellow), mix(lo.Y, up.Y)});
        } else {
            result.error =
                QStringLiteral("Error calculating slice set, boundary colors unavailable for interpolation");
            // Only this failure shows a user message.
            UserMessages::show(result.error, UserMessages::Kind::Caution);
            return result;
        }
    }
    // The solid goes last, after the groups in group order, for getNextSlice to walk.
    groups.push_back(solidSlice);

    if (in.syntheticSlices) {
        std::shared_ptr<cSurface> lower, upper;
        // Starting at -1, the first inner ramp step always advances, which makes paper and the
        // first group the bracket.
        double upperLevel = -1.0;
        const auto advance = [&]() {
            getNextSlice(groups, lower, upper);
            if (!upper)
                return false;
            upperLevel = upper->cyan;
            return true;
        };
        // Steps 0 and n (paper and solid) are skipped. Steps above 255 end the loop, and so does
        // running out of bracket pairs.
        for (int i = 1; i < n; ++i) {
            const double level = x(i);
            if (!std::isfinite(level))
                continue;
            if (level > 255.0)
                break;
            if (level > upperLevel && !advance())
                break;
            // A step at a level already in the map adds no slice and moves the bracket pair one
            // slice along instead.
            if (byLevel.count(level)) {
                if (!advance())
                    break;
                continue;
            }
            const std::optional<RampColor> c = col(i);
            if (!c)
                continue;
            auto synthetic = std::make_shared<cSurface>();
            synthetic->createVirtualSlice(*lower, *upper, level);
            centreOn(*synthetic, *c);
            byLevel[level] = synthetic;
        }
    }

    // std::map iterates by ascending level, so the set runs from paper (0) to solid (255).
    result.sliceSet.reserve(byLevel.size());
    for (auto& [level, slice] : byLevel)
        result.sliceSet.push_back(std::move(slice));
    result.ok = true;
    // Raw slices are only offered once the build has succeeded.
    if (in.saveRawSlices)
        saveRawSlices(in, result.sliceSet);
    return result;
}
