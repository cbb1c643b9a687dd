// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/session/SessionDrops.h"

#include "foundation/FileChecks.h"

#include <QFileInfo>

namespace SessionDrops {

bool isMeasurementName(const QString& name)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    return suffix == u"txt" || suffix == u"cgats" || suffix == u"it8";
}

void sortSampleDrop(const QStringList& dropped, QStringList& files, QStringList& leftOut,
                    bool (*takes)(const QString& path), const QString& refusal)
{
    for (const QString& path : dropped) {
        // What gives nothing is named with the reason, as File > Open names
        // it; a pipe or device is never opened, so the drop cannot hang on it.
        QString why = FileChecks::notAFileOrFolder(path);
        if (why.isEmpty() && QFileInfo(path).isDir())
            why = QStringLiteral("is a folder, and samples are taken from measurement files only");
        if (why.isEmpty() && takes && !takes(path))
            why = refusal;
        if (why.isEmpty())
            files.append(path);
        else
            leftOut.append(FileChecks::notOpenedMessage(path, why));
    }
}

} // namespace SessionDrops
