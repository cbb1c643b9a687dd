// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/FileChecks.h"

#include <QFileInfo>

QString FileChecks::notARegularFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QString();
    if (info.isDir())
        return QStringLiteral("is a folder");
    // QFileInfo counts only regular files (and links to them) as files.
    if (!info.isFile())
        return QStringLiteral("is not a regular file (a pipe, socket or device)");
    return QString();
}
