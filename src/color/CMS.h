// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

class cCompToolDatum;
class cCurve;
class cIlluminant;

// The registry of colorimetric standards: the CIE 1931 and 1964 observers,
// the D50 and D65 spectra, the D50 weighting factors, the Status T filters,
// the named illuminants, the six ISO TVI standards and the colour standards
// (the built-in reference printing conditions and those the user puts in a
// "Color Standards" folder). The application's instance is
// ColorGlobals::gCMS(); tests make their own.
//
// Every curve and list is made on first request, completely, before any
// caller (on any thread) can see it, and the same object is handed to every
// caller afterwards. Built-in data that is missing or malformed is reported
// once (ResourceTexts::problems()) and left out, never replaced by zeros.
class cCMS
{
public:
    using StandardList = std::vector<std::shared_ptr<cCompToolDatum>>;

    cCMS();
    ~cCMS();
    cCMS(const cCMS&) = delete;
    cCMS& operator=(const cCMS&) = delete;

    // Folders scanned for extra colour standards. By default the "Color
    // Standards" folder beside the executable and the one in the user's
    // application data folder. Set before the first colorStandards() call.
    void setColorStandardsFolders(const QStringList& folders);
    QStringList colorStandardsFolders() const;

    // Fills the named illuminants: D50 first, then one per row with spectral
    // data of the built-in illuminant set. Runs once; later calls do nothing.
    void setup();
    std::vector<std::shared_ptr<cIlluminant>> illuminants() const;
    // A new default (D50) illuminant on every call.
    std::shared_ptr<cIlluminant> D50illuminant() const;
    // An illuminant from the first row of a measurement file; nullptr when the
    // file yields no patch or its first patch has no spectrum.
    std::shared_ptr<cIlluminant> openIlluminantFile(const QString& path) const;

    // The built-in colour standards that could be read, then one entry per
    // folder item whose name does not begin with "." (not opened here). Built
    // on the first call; the same list object afterwards.
    const StandardList& colorStandards();
    // "ISO_A" ... "ISO_F" with their TVI curves; the same list object afterwards.
    const StandardList& TVIStandards();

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
    void getColorStdsFiles(StandardList& into) const;
    void makeObservers2();
    void makeObservers10();
    void makeWeightings();
    void makeStatusT();

    mutable std::mutex m_mutex; // guards the folder setting and the illuminant list
    QStringList m_folders;
    bool m_foldersSet = false;
    std::vector<std::shared_ptr<cIlluminant>> m_illuminants;

    std::once_flag m_setupOnce, m_colStdsOnce, m_tviOnce;
    std::once_flag m_d50Once, m_d65Once, m_obs2Once, m_obs10Once, m_weightOnce, m_statusTOnce;
    StandardList m_colStds, m_TVIStds;
    std::shared_ptr<cCurve> m_D50, m_D65;
    std::shared_ptr<cCurve> m_twoX, m_twoY, m_twoZ, m_tenX, m_tenY, m_tenZ;
    std::shared_ptr<cCurve> m_weightX, m_weightY, m_weightZ;
    std::shared_ptr<cCurve> m_statusTRed, m_statusTGreen, m_statusTBlue;
};
