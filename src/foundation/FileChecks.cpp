// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/FileChecks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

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

QString FileChecks::fileSystemPath(const QString& path)
{
    return fileSystemPath(path, QDir::currentPath());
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

QString FileChecks::canonicalPath(const QString& path, int* error)
{
    char* real = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!real) {
        if (error)
            *error = errno;
        return QString();
    }
    const QString resolved = QFile::decodeName(real);
    std::free(real);
    return resolved;
}

QString FileChecks::writtenPath(const QString& path, int* error)
{
    int reason = ENOENT;
    const auto broken = [error, &reason] {
        if (error)
            *error = reason;
        return QString();
    };
    if (path.isEmpty())
        return broken();
    // Kept as given, not cleaned: "a/link/.." means what the system makes
    // of it.
    QString at = QDir::isAbsolutePath(path) ? path : QDir::currentPath() + u'/' + path;
    // As many links as the system follows in one path.
    for (int hops = 0; hops <= 40; ++hops) {
        if (QString real = canonicalPath(at, &reason); !real.isEmpty())
            return real;
        if (reason != ENOENT)
            return broken();
        // The name is missing, a link leads to a missing name, or a folder
        // on the way is missing.
        while (at.size() > 1 && at.endsWith(u'/'))
            at.chop(1);
        const qsizetype slash = at.lastIndexOf(u'/');
        const QString name = at.mid(slash + 1);
        if (name.isEmpty() || name == u"." || name == u"..")
            return broken();
        QString folder = canonicalPath(slash == 0 ? QStringLiteral("/") : at.left(slash), &reason);
        if (folder.isEmpty())
            return broken();
        if (folder == u"/")
            folder.clear();
        const QString entry = folder + u'/' + name;
        const QByteArray encoded = QFile::encodeName(entry);
        struct stat st {};
        if (::lstat(encoded.constData(), &st) != 0) {
            if (errno != ENOENT) {
                reason = errno;
                return broken();
            }
            return entry;
        }
        if (!S_ISLNK(st.st_mode))
            return entry; // made meanwhile
        // A link to a missing name: its text, read from the folder that
        // holds the link.
        char text[PATH_MAX];
        const ssize_t length = ::readlink(encoded.constData(), text, sizeof text);
        if (length <= 0 || length >= qsizetype(sizeof text)) {
            reason = length < 0 ? errno : ENAMETOOLONG;
            return broken();
        }
        const QString target = QFile::decodeName(QByteArray(text, length));
        at = target.startsWith(u'/') ? target : folder + u'/' + target;
    }
    reason = ELOOP;
    return broken();
}

FileChecks::FileIdentity FileChecks::identityOf(const QString& path)
{
    FileIdentity identity;
    const QString written = writtenPath(path);
    const qsizetype slash = written.lastIndexOf(u'/');
    if (written.isEmpty() || slash < 0)
        return identity;
    struct stat folder {};
    if (::stat(QFile::encodeName(slash == 0 ? QStringLiteral("/") : written.left(slash)).constData(),
               &folder) != 0)
        return identity;
    identity.known = true;
    identity.folderDevice = folder.st_dev;
    identity.folderInode = folder.st_ino;
    identity.name = written.mid(slash + 1);
    struct stat file {};
    if (::stat(QFile::encodeName(written).constData(), &file) == 0) {
        identity.exists = true;
        identity.device = file.st_dev;
        identity.inode = file.st_ino;
        identity.links = file.st_nlink;
    }
    return identity;
}

bool FileChecks::FileIdentity::sameName(const FileIdentity& other) const
{
    if (!known || !other.known)
        return false;
    if (folderDevice == other.folderDevice && folderInode == other.folderInode && name == other.name)
        return true;
    // A file of one name has no other: two ways to it reach that one name
    // (in a folder that ignores the case of letters too).
    return exists && other.exists && device == other.device && inode == other.inode && links == 1;
}

bool FileChecks::FileIdentity::sameFile(const FileIdentity& other) const
{
    return sameName(other) || sameExistingFile(other);
}

bool FileChecks::FileIdentity::sameExistingFile(const FileIdentity& other) const
{
    return known && other.known && exists && other.exists && device == other.device && inode == other.inode;
}
