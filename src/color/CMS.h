// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

class cCurve;

// The colorimetric tables: the CIE 1931 and 1964 observers, the D50 and D65
// spectra, the D50 weighting factors and the Status T filters. The
// application's instance is ColorGlobals::gCMS(); tests make their own. The
// standards made of measurement lists (named illuminants, colour and TVI
// standards) are in compare/ColorStandardsRegistry.h.
//
// Every curve is made on first request, completely, before any caller (on
// any thread) can see it, and the same object is handed to every caller
// afterwards.
class cCMS
{
public:
    cCMS();
    ~cCMS();
    cCMS(const cCMS&) = delete;
    cCMS& operator=(const cCMS&) = delete;

    std::shared_ptr<cCurve> D50curve();
    std::shared_ptr<cCurve> D65curve();
    // Any one of the three makes all three of its observer.
    std::shared_ptr<cCurve> stdObs2x();
    std::shared_ptr<cCurve> stdObs2y();
    std::shared_ptr<cCurve> stdObs2z();
    std::shared_ptr<cCurve> stdObs10x();
    std::shared_ptr<cCurve> stdObs10y();
    std::shared_ptr<cCurve> stdObs10z();
    std::shared_ptr<cCurve> weighting10X();
    std::shared_ptr<cCurve> weighting10Y();
    std::shared_ptr<cCurve> weighting10Z();
    std::shared_ptr<cCurve> statusT_RedFilter();
    std::shared_ptr<cCurve> statusT_GreenFilter();
    std::shared_ptr<cCurve> statusT_BlueFilter();

private:
    void makeObservers2();
    void makeObservers10();
    void makeWeightings();
    void makeStatusT();

    std::once_flag m_d50Once, m_d65Once, m_obs2Once, m_obs10Once, m_weightOnce, m_statusTOnce;
    std::shared_ptr<cCurve> m_D50, m_D65;
    std::shared_ptr<cCurve> m_twoX, m_twoY, m_twoZ, m_tenX, m_tenY, m_tenZ;
    std::shared_ptr<cCurve> m_weightX, m_weightY, m_weightZ;
    std::shared_ptr<cCurve> m_statusTRed, m_statusTGreen, m_statusTBlue;
};
