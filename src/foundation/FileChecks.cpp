// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/FileChecks.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <sys/stat.h>

QString FileChecks::notARegularFile(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        // A link that leads back to itself exists, but leads to nothing.
        if (errno == ELOOP)
            return QStringLiteral("is a link in a loop of links that leads to no file");
        return QString();
    }
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("is a folder");
    if (S_ISREG(st.st_mode))
        return QString();
    const QFileInfo info(path);
    if (info.isSymLink())
        return QStringLiteral("is a link to \"%1\", which is not a regular file (a pipe, socket or device)")
            .arg(info.canonicalFilePath());
    return QStringLiteral("is not a regular file (a pipe, socket or device)");
}
