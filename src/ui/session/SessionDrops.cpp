// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/session/SessionDrops.h"

#include "foundation/FileChecks.h"
#include "foundation/FileTypes.h"
#include "foundation/FolderWalk.h"

#include <QFileInfo>

namespace SessionDrops {

namespace {

// Why an item dropped by itself gives no file to read: no file or folder at
// all (a pipe, a path gone …), or a file of a kind that is never measurement
// data. "" for a folder and for a file to read.
QString whyNothingToRead(const QString& path)
{
    // A pipe or device is never opened; a link that leads nowhere or in a
    // loop, and a file gone meanwhile, are named as File > Open names them.
    if (QString why = FileChecks::notAFileOrFolder(path); !why.isEmpty())
        return why;
    if (QFileInfo(path).isDir())
        return {};
    return FileTypes::notMeasurementDataBecause(path);
}

} // namespace

bool isMeasurementName(const QString& name)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    return suffix == u"txt" || suffix == u"cgats" || suffix == u"it8";
}

QString addedLine(int added, int items)
{
    return QStringLiteral("%1 of %2 measurement files were added.").arg(added).arg(items);
}

Drop sortRunDrop(const QStringList& dropped)
{
    Drop drop;
    for (const QString& path : dropped) {
        if (const QString why = whyNothingToRead(path); !why.isEmpty()) {
            drop.refused.append(FileChecks::notOpenedMessage(path, why));
            ++drop.givingNothing;
            continue;
        }
        if (!QFileInfo(path).isDir()) {
            // A file dropped by itself goes to the run whatever its name.
            drop.files.append(path);
            continue;
        }
        const qsizetype files = drop.files.size();
        const qsizetype found = drop.files.size() + drop.leftAlone.size() + drop.refused.size();
        FolderWalk walk;
        walk.skipHidden = true;
        walk.problem = [&drop](const QString& line) { drop.refused.append(line); };
        walk.file = [&drop](const QString& item, const QString&) {
            if (isMeasurementName(item))
                drop.files.append(item);
            else
                drop.leftAlone.append(QFileInfo(item).fileName());
            return true;
        };
        walk.walk(path);
        // A folder that gave no file to read is an item of the drop that
        // gives nothing, and is named.
        if (drop.files.size() > files)
            continue;
        ++drop.givingNothing;
        if (drop.files.size() + drop.leftAlone.size() + drop.refused.size() == found)
            drop.refused.append(FileChecks::notOpenedMessage(path, FileChecks::emptyFolder()));
        else
            drop.refused.append(
                FileChecks::notOpenedMessage(path, QStringLiteral("is a folder in which no measurement file was found")));
    }
    return drop;
}

QString nothingToReadMessage(const Drop& drop)
{
    QStringList lines{QStringLiteral("No measurement files were found in what was dropped. Measurement "
                                     "files are text files (.txt) with CGATS measurement data.")};
    lines += drop.refused;
    if (!drop.leftAlone.isEmpty())
        lines.append(QStringLiteral("Not measurement files, left alone: ") +
                     drop.leftAlone.join(QStringLiteral(", ")));
    return lines.join(u'\n');
}

Drop sortSampleDrop(const QStringList& dropped, bool (*takes)(const QString& path), const QString& refusal)
{
    Drop drop;
    for (const QString& path : dropped) {
        // What gives nothing is named with the reason, as File > Open names
        // it; a pipe or device is never opened, so the drop cannot hang on it.
        QString why = whyNothingToRead(path);
        if (why.isEmpty() && QFileInfo(path).isDir())
            why = QStringLiteral("is a folder, and samples are taken from measurement files only");
        if (why.isEmpty() && takes && !takes(path))
            why = refusal;
        if (why.isEmpty()) {
            drop.files.append(path);
        } else {
            drop.refused.append(FileChecks::notOpenedMessage(path, why));
            ++drop.givingNothing;
        }
    }
    return drop;
}

} // namespace SessionDrops
