// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/calc/TVICurves.h"

#include "color/Curve.h"
#include "foundation/Log.h"
#include "measurement/QVcolorList.h"
#include "session/calc/G7Curves.h"
#include "session/calc/RunCalcInput.h"

#include <array>

std::shared_ptr<cCurve> RunCalc::tviDeviceCurve(const cCurve& aimTVI, const cCurve& measuredTVI)
{
    // dotGain2absolute works in place, so both arguments are cloned first and the caller's curves
    // stay as they were.
    const std::shared_ptr<cCurve> aim = aimTVI.clone2D();
    aim->dotGain2absolute();
    const std::shared_ptr<cCurve> printed = measuredTVI.clone2D();
    printed->dotGain2absolute();
    // The inverse maps a printed tone back to the device value that printed it.
    const std::shared_ptr<cCurve> inverse = printed->createReverseCurve();
    return aim->operator_add(*inverse);
}

std::vector<std::shared_ptr<cCurve>> RunCalc::calculateTVICurves(const cRunCalcInput& in)
{
    // The four aims are gathered in ink order, C, M, Y, K, so that aims[ink] matches the measured
    // ramp read for the same ink below.
    const std::array<const cCurve*, 4> aims{
        in.TVIreferenceCurve_Cyan.get(), in.TVIreferenceCurve_Magenta.get(),
        in.TVIreferenceCurve_Yellow.get(), in.TVIreferenceCurve_Black.get()};
    // Returning empty here and below tells the run to keep its previous curves.
    if (!in.agList) {
        App::debugLog(QStringLiteral("TVI curves: no averaged measurements yet; curves unchanged"));
        return {};
    }
    // All four aims are checked before any curve is built, so a missing one never leaves a partial
    // set.
    for (const cCurve* aim : aims) {
        if (!aim || aim->empty()) {
            App::debugLog(QStringLiteral("TVI curves: a TVI reference curve is missing; curves unchanged"));
            return {};
        }
    }
    std::vector<std::shared_ptr<cCurve>> device;
    device.reserve(4);
    for (int ink = 0; ink < 4; ++ink) {
        // kCyanDG ... kBlackDG
        const std::shared_ptr<cCurve> measured = in.agList->grayBalcurves(10 + ink);
        // A missing or pointless ramp drops the curves already built for earlier inks, so nothing
        // comes back half-solved.
        if (!measured || measured->controlCurve2DpointNum0() < 1) {
            App::debugLog(QStringLiteral("TVI curves: the measurements hold no tint ramp of ink %1; curves "
                                         "unchanged")
                              .arg(ink + 1));
            return {};
        }
        device.push_back(tviDeviceCurve(*aims[static_cast<std::size_t>(ink)], *measured));
        endAtSolid(*device.back());
    }
    return device;
}
