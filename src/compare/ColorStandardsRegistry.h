// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "measurement/ColorListReader.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

class cCompToolDatum;
class cIlluminant;

// The registry of standards made of measurement data: the named illuminants,
// the six ISO TVI standards and the colour standards (the built-in reference
// printing conditions and those the user puts in a "Color Standards"
// folder). Lists are read by the given reader, else by
// iColorListReader::current() (the measurement readers).
//
// Every list is made on first request, completely, before any caller (on any
// thread) can see it, and the same object is handed to every caller
// afterwards. Built-in data that is missing or malformed is reported once
// (ResourceTexts::problems()) and left out, never replaced by zeros.
class ColorStandardsRegistry
{
public:
    using StandardList = std::vector<std::shared_ptr<cCompToolDatum>>;

    explicit ColorStandardsRegistry(std::shared_ptr<iColorListReader> reader = {});
    ~ColorStandardsRegistry();
    // The registry of the installed AppServices, or the built-in one.
    static ColorStandardsRegistry& shared();
    ColorStandardsRegistry(const ColorStandardsRegistry&) = delete;
    ColorStandardsRegistry& operator=(const ColorStandardsRegistry&) = delete;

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

private:
    void getColorStdsFiles(StandardList& into) const;
    iColorListReader* reader() const;

    std::shared_ptr<iColorListReader> m_reader;
    mutable std::mutex m_mutex; // guards the folder setting and the illuminant list
    QStringList m_folders;
    bool m_foldersSet = false;
    std::vector<std::shared_ptr<cIlluminant>> m_illuminants;
    std::once_flag m_setupOnce, m_colStdsOnce, m_tviOnce;
    StandardList m_colStds, m_TVIStds;
};
