// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/FileChecks.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

bool FileChecks::isFileSystemPath(const QString& path)
{
    // Only a leading "/" counts. A relative name and a ":" built-in path both give false.
    return path.startsWith(u'/');
}

QString FileChecks::fileSystemPath(const QString& path, const QString& folder)
{
    if (path.isEmpty() || isFileSystemPath(path))
        return path;
    // A relative folder gives "" rather than a relative result. ("a.txt", "/home") gives
    // "/home/a.txt", but ("a.txt", "home") gives "".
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
    // This avoids a doubled slash: ("/", "x") gives "/x" and ("/a", "x") gives "/a/x". The join is
    // plain text, so a ".." in `name` is kept as given.
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

QString FileChecks::localFile(const QUrl& url)
{
    if (!url.isLocalFile())
        return QString();
    const QString path = url.toLocalFile();
    // A file URL can carry a relative path, and that is refused here as well as other schemes.
    return isFileSystemPath(path) ? path : QString();
}

QString FileChecks::notARegularFile(const QString& path)
{
    struct stat st {};
    // stat follows links, so a link to a regular file counts as a regular file.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        // A link that leads back to itself exists, but leads to nothing.
        if (errno == ELOOP)
            return QStringLiteral("is a link in a loop of links that leads to no file");
        // Other failures, such as a missing file or a refused search, give "". The later open then
        // reports its own error.
        return QString();
    }
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("is a folder");
    if (S_ISREG(st.st_mode))
        return QString();
    // QFileInfo is used only to tell whether the path itself is a link and to name where the link
    // leads.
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
    // errno is saved at once because the calls that follow may overwrite it.
    const int error = errno;
    if (error == ELOOP)
        return notARegularFile(path);
    struct stat own {};
    // lstat looks at the name itself without following it. If it also fails, the name or a folder
    // on the way is missing or unreachable.
    if (::lstat(encoded.constData(), &own) != 0)
        return error == ENOENT || error == ENOTDIR
                   ? QStringLiteral("does not exist")
                   : QStringLiteral("cannot be reached (%1)").arg(qt_error_string(error));
    // The name exists but stat of what it leads to failed, so it is a link whose target is
    // missing.
    if (S_ISLNK(own.st_mode))
        return QStringLiteral("is a link to \"%1\", which does not exist")
            .arg(QFileInfo(path).symLinkTarget());
    return QStringLiteral("cannot be reached (%1)").arg(qt_error_string(error));
}

QString FileChecks::notOpenedMessage(const QString& path, const QString& why)
{
    // The path is cleaned before taking the file name, so "/a/b/" is named "b" and not "".
    return QStringLiteral("\"%1\" was not opened: it %2.")
        .arg(QFileInfo(QDir::cleanPath(path)).fileName(), why);
}

QString FileChecks::emptyFolder()
{
    return QStringLiteral("is a folder with nothing in it to open");
}

QString FileChecks::canonicalPath(const QString& path, int* error)
{
    // With a null buffer, realpath allocates the result, which is released with std::free after
    // decoding.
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
    // ENOENT is the default reason, so an empty path reports a missing name.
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
        // Each pass either returns or moves `at` on to the text of a link. The loop allows 41
        // passes, hops 0 through 40.
        if (QString real = canonicalPath(at, &reason); !real.isEmpty())
            return real;
        // Only a missing name is walked further. Any other reason, such as a refused search or a
        // loop, ends the walk.
        if (reason != ENOENT)
            return broken();
        // The name is missing, a link leads to a missing name, or a folder
        // on the way is missing.
        while (at.size() > 1 && at.endsWith(u'/'))
            at.chop(1);
        const qsizetype slash = at.lastIndexOf(u'/');
        const QString name = at.mid(slash + 1);
        // No file can be made under such a name. For example, "/" leaves slash 0 and an empty
        // name, and "/a/.." ends in "..".
        if (name.isEmpty() || name == u"." || name == u"..")
            return broken();
        // The folder must already exist. Its canonical path fixes where the name lands, even if
        // the folder was reached through links.
        QString folder = canonicalPath(slash == 0 ? QStringLiteral("/") : at.left(slash), &reason);
        if (folder.isEmpty())
            return broken();
        // Clearing the root makes the entry "/name" instead of "//name".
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
            // The name is still missing after looking at it without following links, so the write
            // will create exactly this entry.
            return entry;
        }
        if (!S_ISLNK(st.st_mode))
            return entry; // made meanwhile
        // A link to a missing name: its text, read from the folder that
        // holds the link.
        char text[PATH_MAX];
        // readlink does not add a terminator and may cut the text short. A result that fills the
        // whole buffer is therefore treated as too long.
        const ssize_t length = ::readlink(encoded.constData(), text, sizeof text);
        if (length <= 0 || length >= qsizetype(sizeof text)) {
            reason = length < 0 ? errno : ENAMETOOLONG;
            return broken();
        }
        const QString target = QFile::decodeName(QByteArray(text, length));
        // A relative link target is taken in the canonical folder that holds the link. For
        // example, the link "/d/l" pointing to "x/y" gives "/d/x/y", and the next pass resolves
        // that.
        at = target.startsWith(u'/') ? target : folder + u'/' + target;
    }
    // Running out of passes is reported as a loop, the same reason the system gives.
    reason = ELOOP;
    return broken();
}

FileChecks::FileIdentity FileChecks::identityOf(const QString& path)
{
    FileIdentity identity;
    const QString written = writtenPath(path);
    const qsizetype slash = written.lastIndexOf(u'/');
    // An empty path means the way to the name broke, so the identity stays unknown and matches
    // nothing.
    if (written.isEmpty() || slash < 0)
        return identity;
    struct stat folder {};
    if (::stat(QFile::encodeName(slash == 0 ? QStringLiteral("/") : written.left(slash)).constData(),
               &folder) != 0)
        return identity;
    // known is set even when no file exists, because a free name in a reachable folder is still
    // identified by that folder's numbers and the name.
    identity.known = true;
    identity.folderDevice = folder.st_dev;
    identity.folderInode = folder.st_ino;
    identity.name = written.mid(slash + 1);
    struct stat file {};
    // writtenPath already resolved links for an existing file, so stat here describes that file.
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
    // The names are compared as exact text within the same folder, where the folder is identified
    // by its device and inode.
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
    // Unknown identities and missing files never match, even when their numbers happen to be
    // equal.
    return known && other.known && exists && other.exists && device == other.device && inode == other.inode;
}

namespace {

// Files are read in chunks of this size, so that a slow disk's read can be
// given up between two of them.
constexpr qint64 kWholeFileChunk = qint64(4) << 20;

void setWholeFileText(QString* out, const QString& text)
{
    if (out)
        *out = text;
}

} // namespace

std::optional<FileChecks::WholeFile> FileChecks::readWholeFile(const QString& path, qint64 maxBytes,
                                                               QString* detail,
                                                               const std::function<bool()>& goOn,
                                                               bool* cancelled)
{
    // This is reset first so that every failure other than cancelling leaves *cancelled false.
    if (cancelled)
        *cancelled = false;
    // Before opening: open() on a pipe waits for a writer that may never come.
    if (const QString why = notARegularFile(path); !why.isEmpty()) {
        // The reason is capitalised into a sentence, for example "It is a folder.".
        setWholeFileText(detail, QStringLiteral("It %1.").arg(why));
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setWholeFileText(detail, file.errorString());
        return std::nullopt;
    }
    WholeFile whole;
    // The numbers of the file the bytes come from, as it is open: the path
    // may lead to another file by the time the bytes are read.
    whole.identity.file = identityOf(path);
    struct stat opened {};
    // fstat describes the file actually open, which may differ from what identityOf found at the
    // path a moment before.
    if (::fstat(file.handle(), &opened) != 0 || !S_ISREG(opened.st_mode)) {
        setWholeFileText(detail, QStringLiteral("It is not a regular file."));
        return std::nullopt;
    }
    // These fields are overwritten from the open handle, even when identityOf found nothing. The
    // folder fields and the name stay as identityOf gave them.
    whole.identity.file.known = true;
    whole.identity.file.exists = true;
    whole.identity.file.device = opened.st_dev;
    whole.identity.file.inode = opened.st_ino;
    whole.identity.file.links = opened.st_nlink;
    // This refuses the file early by its reported size. The read below still enforces the limit,
    // because the file can grow while it is read.
    if (opened.st_size > maxBytes) {
        setWholeFileText(detail, QStringLiteral("the file is too large"));
        return std::nullopt;
    }
    // Never more than one byte beyond the limit: first the size the file had
    // when opened and one byte more (which tells a file that grew
    // meanwhile), then in chunks.
    const qint64 expected = std::min<qint64>(opened.st_size, maxBytes) + 1;
    QByteArray& bytes = whole.bytes;
    // For a 1000-byte file and a 10 MiB limit, `expected` is 1001. One read returns 1000 bytes,
    // the next returns 0, and the loop ends without reallocating.
    bytes.reserve(static_cast<qsizetype>(expected));
    QCryptographicHash digest(QCryptographicHash::Sha256);
    while (bytes.size() <= maxBytes) {
        const qsizetype at = bytes.size();
        // Below `expected` the read fills up to it. Past that point the file has grown, and it is
        // read 64 KiB at a time.
        const qint64 room = at < expected ? expected - at : qint64(1) << 16;
        // The cap keeps `bytes` at no more than maxBytes + 1 and each read at no more than 4 MiB,
        // so goOn is asked between chunks.
        const qint64 want = std::min<qint64>({room, maxBytes + 1 - at, kWholeFileChunk});
        bytes.resize(at + static_cast<qsizetype>(want));
        const qint64 got = file.read(bytes.data() + at, want);
        // The array is shrunk back to what was actually read, and a failed read counts as 0 bytes.
        bytes.resize(at + static_cast<qsizetype>(std::max<qint64>(got, 0)));
        if (got < 0 || file.error() != QFileDevice::NoError) {
            setWholeFileText(detail, file.errorString());
            return std::nullopt;
        }
        // A read of 0 bytes is the end of the file.
        if (got == 0)
            break;
        // Only the bytes of this read are hashed, so the digest covers exactly the bytes that are
        // kept.
        digest.addData(QByteArrayView(bytes.constData() + at, qsizetype(got)));
        if (goOn && !goOn()) {
            if (cancelled)
                *cancelled = true;
            setWholeFileText(detail, QStringLiteral("the reading was cancelled"));
            return std::nullopt;
        }
    }
    // One byte beyond the limit means the file grew past maxBytes after it was opened.
    if (bytes.size() > maxBytes) {
        setWholeFileText(detail, QStringLiteral("the file is too large"));
        return std::nullopt;
    }
    // Size and digest are set only on success, so a failed read keeps size -1.
    whole.identity.size = bytes.size();
    whole.identity.digest = digest.result();
    return whole;
}

bool FileChecks::ReadFileIdentity::sameFileAt(const QString& path) const
{
    // This compares the numbers of whatever the path names now with those of the file as it was
    // open.
    return identityOf(path).sameExistingFile(file);
}

bool FileChecks::ReadFileIdentity::sameBytesAt(const QString& path, qint64 maxBytes) const
{
    // These checks run before any open, so a pipe is never opened and nothing is compared without
    // a recorded size and digest.
    if (size < 0 || digest.isEmpty() || size > maxBytes || !notARegularFile(path).isEmpty())
        return false;
    QFile target(path);
    if (!target.open(QIODevice::ReadOnly))
        return false;
    struct stat opened {};
    // The size from fstat is compared first, so a file of another length is never hashed.
    if (::fstat(target.handle(), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_size != size)
        return false;
    // Read no further than the size read at the open: a file that grew since
    // is another.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray chunk;
    qint64 left = size;
    while (left > 0) {
        chunk.resize(static_cast<qsizetype>(std::min(left, kWholeFileChunk)));
        const qint64 got = target.read(chunk.data(), chunk.size());
        // A read that fails, or a file that ends before `size` bytes, gives false.
        if (got <= 0)
            return false;
        hash.addData(QByteArrayView(chunk.constData(), qsizetype(got)));
        left -= got;
    }
    char more = 0;
    // The one extra read must return 0, meaning the file ends exactly at `size`. Any byte there
    // means it grew since fstat.
    return target.read(&more, 1) == 0 && hash.result() == digest;
}
