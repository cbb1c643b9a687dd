// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QVcolorList;

// How the colour classes get measurement lists read from text: the
// measurement-file reader and the JSON colour-set reader belong to the
// measurement data, which installs an implementation at start-up (tests
// install fakes). Without one, the standards registry lists no built-in
// colour standards and no named illuminants besides D50, and says so once in
// the log.
//
// Each function returns a list with at least one patch, or nullptr with a
// readable message in *error.
class iColorListReader
{
public:
    virtual ~iColorListReader() = default;

    // A measurement text file (CGATS and the other dialects) held in memory.
    virtual std::shared_ptr<QVcolorList> readMeasurementText(const QByteArray& text, const QString& name,
                                                             QString* error) = 0;
    virtual std::shared_ptr<QVcolorList> readMeasurementFile(const QString& path, QString* error) = 0;
    // A JSON colour set.
    virtual std::shared_ptr<QVcolorList> readJSON(const QByteArray& text, QString* error) = 0;

    // The installed reader, or nullptr. Safe from any thread.
    static iColorListReader* current();
    // Installs a reader (nullptr removes it) and returns the one it replaces;
    // the caller keeps ownership.
    static iColorListReader* install(iColorListReader* reader);
};
