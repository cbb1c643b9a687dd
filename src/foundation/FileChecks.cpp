// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/FileChecks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>

#include <sys/stat.h>

bool FileChecks::isFileSystemPath(const QString& path)
{
    return path.startsWith(u'/');
}

QString FileChecks::fileSystemPath(const QString& path, const QString& folder)
{
    if (path.isEmpty() || isFileSystemPath(path))
        return path;
    if (!isFileSystemPath(folder))
        return QString();
    return inFolder(folder, path);
}

QString FileChecks::inFolder(const QString& folder, const QString& name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

QString FileChecks::localFile(const QUrl& url)
{
    if (!url.isLocalFile())
        return QString();
    const QString path = url.toLocalFile();
    return isFileSystemPath(path) ? path : QString();
}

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

QString FileChecks::notAFileOrFolder(const QString& path)
{
    if (path.isEmpty())
        return QStringLiteral("does not exist");
    const QByteArray encoded = QFile::encodeName(path);
    struct stat st {};
    if (::stat(encoded.constData(), &st) == 0)
        return S_ISDIR(st.st_mode) ? QString() : notARegularFile(path);
    const int error = errno;
    if (error == ELOOP)
        return notARegularFile(path);
    struct stat own {};
    if (::lstat(encoded.constData(), &own) != 0)
        return error == ENOENT || error == ENOTDIR
                   ? QStringLiteral("does not exist")
                   : QStringLiteral("cannot be reached (%1)").arg(qt_error_string(error));
    if (S_ISLNK(own.st_mode))
        return QStringLiteral("is a link to \"%1\", which does not exist")
            .arg(QFileInfo(path).symLinkTarget());
    return QStringLiteral("cannot be reached (%1)").arg(qt_error_string(error));
}

QString FileChecks::notOpenedMessage(const QString& path, const QString& why)
{
    return QStringLiteral("\"%1\" was not opened: it %2.")
        .arg(QFileInfo(QDir::cleanPath(path)).fileName(), why);
}

QString FileChecks::emptyFolder()
{
    return QStringLiteral("is a folder with nothing in it to open");
}
