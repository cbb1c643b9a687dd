// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QVcolorList;

// How the standards registry and the comparison data get measurement lists
// read from text: the measurement readers (cMeasurementListReader) unless a
// registry is given another reader or a test installs a fake.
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

    // The installed reader, else the measurement readers: never nullptr, so
    // a program linking the model library alone reads its built-in data.
    // Safe from any thread.
    static iColorListReader* current();
    // Installs a reader (nullptr restores the measurement readers) and
    // returns the one it replaces (nullptr for those); the caller keeps
    // ownership.
    static iColorListReader* install(iColorListReader* reader);
};
