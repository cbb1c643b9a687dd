// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/session/SessionDrops.h"

#include "foundation/FileChecks.h"
#include "foundation/FolderWalk.h"

#include <QFileInfo>

namespace SessionDrops {

bool isMeasurementName(const QString& name)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    return suffix == u"txt" || suffix == u"cgats" || suffix == u"it8";
}

RunDrop sortRunDrop(const QStringList& dropped)
{
    RunDrop drop;
    for (const QString& path : dropped) {
        // A pipe or device is never opened; a link that leads nowhere or in
        // a loop, and a file gone meanwhile, are named as File > Open names them.
        if (const QString why = FileChecks::notAFileOrFolder(path); !why.isEmpty()) {
            drop.refused.append(FileChecks::notOpenedMessage(path, why));
            continue;
        }
        if (!QFileInfo(path).isDir()) {
            // A file dropped by itself goes to the run whatever its name.
            drop.files.append(path);
            continue;
        }
        const qsizetype found = drop.files.size() + drop.leftAlone.size() + drop.refused.size();
        FolderWalk walk;
        walk.skipHidden = true;
        walk.nameOrder = Qt::CaseInsensitive;
        walk.problem = [&drop](const QString& line) { drop.refused.append(line); };
        walk.file = [&drop](const QString& item, const QString&) {
            if (isMeasurementName(item))
                drop.files.append(item);
            else
                drop.leftAlone.append(QFileInfo(item).fileName());
            return true;
        };
        walk.walk(path);
        if (drop.files.size() + drop.leftAlone.size() + drop.refused.size() == found)
            drop.refused.append(FileChecks::notOpenedMessage(path, FileChecks::emptyFolder()));
    }
    return drop;
}

QString nothingToReadMessage(const RunDrop& drop)
{
    QStringList lines{QStringLiteral("No measurement files were found in what was dropped. Measurement "
                                     "files are text files (.txt) with CGATS measurement data.")};
    lines += drop.refused;
    if (!drop.leftAlone.isEmpty())
        lines.append(QStringLiteral("Not measurement files, left alone: ") +
                     drop.leftAlone.join(QStringLiteral(", ")));
    return lines.join(u'\n');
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
