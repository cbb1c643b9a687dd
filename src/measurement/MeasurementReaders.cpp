// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#include "measurement/MeasurementReaders.h"

#include "measurement/QVcolorList.h"

#include <QFileInfo>

namespace {

std::shared_ptr<QVcolorList> withPatches(std::shared_ptr<QVcolorList> list, bool read, const QString& what,
                                         QString* error)
{
    if (!read)
        return nullptr;
    if (list->colorCount0() < 0) {
        if (error)
            *error = QStringLiteral("%1 holds no patches.").arg(what);
        return nullptr;
    }
    return list;
}

} // namespace

std::shared_ptr<QVcolorList> cMeasurementListReader::readMeasurementText(const QByteArray& text,
                                                                         const QString& name, QString* error)
{
    auto list = std::make_shared<QVcolorList>();
    QString why;
    const bool read = list->readText(text, name, &why);
    if (!read && error)
        *error = why;
    return withPatches(std::move(list), read, QStringLiteral("\"%1\"").arg(name), error);
}

std::shared_ptr<QVcolorList> cMeasurementListReader::readMeasurementFile(const QString& path, QString* error)
{
    auto list = std::make_shared<QVcolorList>();
    QString why;
    const bool read = list->readFile(path, &why);
    if (!read && error)
        *error = why;
    return withPatches(std::move(list), read, QStringLiteral("\"%1\"").arg(QFileInfo(path).fileName()),
                       error);
}

std::shared_ptr<QVcolorList> cMeasurementListReader::readJSON(const QByteArray& text, QString* error)
{
    auto list = std::make_shared<QVcolorList>();
    QString why;
    const bool read = list->readFromJSON(text, &why);
    if (!read && error)
        *error = why;
    return withPatches(std::move(list), read, QStringLiteral("The colour set"), error);
}

void installMeasurementReaders()
{
    static cMeasurementListReader reader;
    iColorListReader::install(&reader);
}
