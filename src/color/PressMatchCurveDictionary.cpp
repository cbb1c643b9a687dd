// SPDX-License-Identifier: GPL-3.0-or-later
#include "color/PressMatchCurveDictionary.h"

#include "color/Curve.h"
#include "foundation/AppServices.h"
#include "foundation/Log.h"

PressMatchCurveDictionary& PressMatchCurveDictionary::current()
{
    // Used when AppServices has no dictionary installed.
    static PressMatchCurveDictionary builtIn;
    PressMatchCurveDictionary* installed = AppServices::part(&AppServices::pressMatch);
    return installed ? *installed : builtIn;
}

void PressMatchCurveDictionary::setCurveMaker(CurveMaker maker)
{
    const std::lock_guard lock(m_mutex);
    m_maker = std::move(maker);
}

void PressMatchCurveDictionary::generate()
{
    const std::lock_guard lock(m_mutex);
    // A built map is never rebuilt, even after a new maker is set.
    if (m_curves)
        return;
    if (!m_maker) {
        if (!m_reportedMissingMaker)
            App::debugLog(
                QStringLiteral("Press-matching curves requested before their curve class was registered"));
        m_reportedMissingMaker = true;
        return;
    }
    auto curves = std::make_shared<CurveMap>();
    // 8 series times 51 values (20 to 70) is 408 calls; a maker returning nullptr leaves that key
    // out.
    for (int series = 1; series <= 8; ++series) {
        for (int n = 20; n <= 70; ++n) {
            std::shared_ptr<cCurve> curve = m_maker(n / 100.0, series);
            if (!curve)
                continue;
            // Code 64 + series gives 'A' for 1 up to 'H' for 8: series 2 with n = 35 is "B35",
            // made with magnitude 0.35.
            const QString key = QChar(char16_t(64 + series)) + QString::number(n);
            curve->name = key;
            curves->insert(key, std::move(curve));
        }
    }
    // Published only once complete, so curves() never hands out a partly filled map.
    m_curves = std::move(curves);
}

std::shared_ptr<const PressMatchCurveDictionary::CurveMap> PressMatchCurveDictionary::curves() const
{
    const std::lock_guard lock(m_mutex);
    return m_curves;
}
