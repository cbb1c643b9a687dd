// SPDX-License-Identifier: GPL-3.0-or-later
#include "color/CMS.h"

#include "color/Curve.h"

namespace {

// Every named curve of this file is made here, a new object on each call. The call_once around
// each use is what makes one object shared by all callers.
std::shared_ptr<cCurve> tableCurve(QStringView name)
{
    return std::make_shared<cCurve>(name);
}

} // namespace

cCMS::cCMS() = default;
cCMS::~cCMS() = default;

// --- shared curves ---------------------------------------------------------------------

std::shared_ptr<cCurve> cCMS::D50curve()
{
    // call_once runs the lambda once per registry, even when threads race. A second caller waits
    // until the first has finished, so it never sees a null or half-made m_D50. If the lambda
    // throws, the flag stays unset and the next call tries again.
    std::call_once(m_d50Once, [this] { m_D50 = tableCurve(u"D50"); });
    return m_D50;
}

std::shared_ptr<cCurve> cCMS::D65curve()
{
    std::call_once(m_d65Once, [this] { m_D65 = tableCurve(u"D65"); });
    return m_D65;
}

void cCMS::makeObservers2()
{
    // One flag covers all three curves. A first request for stdObs2y therefore also makes x and z,
    // and all three are set before any caller returns.
    std::call_once(m_obs2Once, [this] {
        m_twoX = tableCurve(u"2x");
        m_twoY = tableCurve(u"2y");
        m_twoZ = tableCurve(u"2z");
    });
}

void cCMS::makeObservers10()
{
    std::call_once(m_obs10Once, [this] {
        m_tenX = tableCurve(u"10x");
        m_tenY = tableCurve(u"10y");
        m_tenZ = tableCurve(u"10z");
    });
}

void cCMS::makeWeightings()
{
    std::call_once(m_weightOnce, [this] {
        m_weightX = tableCurve(u"weighted10x");
        m_weightY = tableCurve(u"weighted10y");
        m_weightZ = tableCurve(u"weighted10z");
    });
}

void cCMS::makeStatusT()
{
    std::call_once(m_statusTOnce, [this] {
        // The Status T filters are loaded by number rather than by name: 1 goes to red, 2 to green
        // and 3 to blue.
        m_statusTRed = std::make_shared<cCurve>();
        m_statusTRed->loadStatusT(1);
        m_statusTGreen = std::make_shared<cCurve>();
        m_statusTGreen->loadStatusT(2);
        m_statusTBlue = std::make_shared<cCurve>();
        m_statusTBlue->loadStatusT(3);
    });
}

// Each getter first runs its group's maker. After the first call that is only a check of the flag,
// and the same shared_ptr comes back every time.
std::shared_ptr<cCurve> cCMS::stdObs2x()
{
    makeObservers2();
    return m_twoX;
}
std::shared_ptr<cCurve> cCMS::stdObs2y()
{
    makeObservers2();
    return m_twoY;
}
std::shared_ptr<cCurve> cCMS::stdObs2z()
{
    makeObservers2();
    return m_twoZ;
}
std::shared_ptr<cCurve> cCMS::stdObs10x()
{
    makeObservers10();
    return m_tenX;
}
std::shared_ptr<cCurve> cCMS::stdObs10y()
{
    makeObservers10();
    return m_tenY;
}
std::shared_ptr<cCurve> cCMS::stdObs10z()
{
    makeObservers10();
    return m_tenZ;
}
std::shared_ptr<cCurve> cCMS::weighting10X()
{
    makeWeightings();
    return m_weightX;
}
std::shared_ptr<cCurve> cCMS::weighting10Y()
{
    makeWeightings();
    return m_weightY;
}
std::shared_ptr<cCurve> cCMS::weighting10Z()
{
    makeWeightings();
    return m_weightZ;
}
std::shared_ptr<cCurve> cCMS::statusT_RedFilter()
{
    makeStatusT();
    return m_statusTRed;
}
std::shared_ptr<cCurve> cCMS::statusT_GreenFilter()
{
    makeStatusT();
    return m_statusTGreen;
}
std::shared_ptr<cCurve> cCMS::statusT_BlueFilter()
{
    makeStatusT();
    return m_statusTBlue;
}
