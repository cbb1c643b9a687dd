// SPDX-License-Identifier: GPL-3.0-or-later
#include "measurement/MeasurementReaders.h"

#include "measurement/QVcolorList.h"

#include <QFileInfo>

namespace {

// A new list filled by `read` (which reports into a text, never to the user),
// or nullptr with the reason; `what` names the input when it holds no patch.
template <class Read>
std::shared_ptr<QVcolorList> readList(const Read& read, const QString& what, QString* error)
{
    auto list = std::make_shared<QVcolorList>();
    QString why;
    if (!read(*list, &why)) {
        if (error)
            *error = why;
        return nullptr;
    }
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
    return readList([&](QVcolorList& list, QString* why) { return list.readText(text, name, why); },
                    QStringLiteral("\"%1\"").arg(name), error);
}

std::shared_ptr<QVcolorList> cMeasurementListReader::readMeasurementFile(const QString& path, QString* error)
{
    return readList([&](QVcolorList& list, QString* why) { return list.readFile(path, why); },
                    QStringLiteral("\"%1\"").arg(QFileInfo(path).fileName()), error);
}

std::shared_ptr<QVcolorList> cMeasurementListReader::readJSON(const QByteArray& text, QString* error)
{
    return readList([&](QVcolorList& list, QString* why) { return list.readFromJSON(text, why); },
                    QStringLiteral("The colour set"), error);
}

