// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/SafeFileWriter.h"

#include "foundation/AppServices.h"
#include "foundation/FileChecks.h"
#include "foundation/Log.h"
#include "foundation/SafeFileSetWriter.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Longest file name most file systems take, in bytes.
constexpr int kMaxNameBytes = 255;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString hostCode()
{
    static const QString code = QString::fromLatin1(
        QCryptographicHash::hash(QSysInfo::machineHostName().toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
    return code;
}

// "<anything>.tonvale2-<host>-<pid>-XXXXXX": a file being written.
const QRegularExpression& fileNamePattern()
{
    static const QRegularExpression re(QStringLiteral("\\.tonvale2-([0-9a-f]{8})-(\\d{1,10})-[A-Za-z0-9]{6}$"));
    return re;
}

// "tonvale2-<stem>-<host>-<pid>-XXXXXX": a private temporary folder.
const QRegularExpression& folderNamePattern()
{
    static const QRegularExpression re(
        QStringLiteral("^tonvale2-[a-z]{1,32}-([0-9a-f]{8})-(\\d{1,10})-[A-Za-z0-9]{6}$"));
    return re;
}

bool abandoned(const QRegularExpressionMatch& m)
{
    return m.hasMatch() && m.captured(1) == hostCode() && !SafeFileWriter::processIsAlive(m.captured(2).toLongLong());
}

QString randomLetters(int count)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString text;
    for (int i = 0; i < count; ++i)
        text += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
    return text;
}

// Writes all `size` bytes to `fd`, again after an interruption or a short
// write. 0, or the reason of the write that failed (ENOSPC for one that
// took nothing).
int writeFully(int fd, const char* from, qint64 size)
{
    while (size > 0) {
        const ssize_t wrote = ::write(fd, from, size_t(size));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return wrote < 0 ? errno : ENOSPC;
        from += wrote;
        size -= wrote;
    }
    return 0;
}

// "NAME.tonvale2-<tag>-XXXXXX" beside `path`; a long name is shortened so
// the whole stays within what the file system takes.
QString nameBeside(const QString& path)
{
    const QString suffix = QStringLiteral(".tonvale2-") + SafeFileWriter::ownerTag() + u'-';
    const QFileInfo target(path);
    QString stem = target.fileName();
    const int room = kMaxNameBytes - int(QFile::encodeName(suffix).size()) - 6;
    while (!stem.isEmpty() && QFile::encodeName(stem).size() > room)
        stem.chop(1);
    return target.absolutePath() + u'/' + stem + suffix + randomLetters(6);
}

// --- the record of writes in progress ---------------------------------------------------

// "writes-<host>-<pid>": a process's record.
const QRegularExpression& recordNamePattern()
{
    static const QRegularExpression re(QStringLiteral("^writes-([0-9a-f]{8})-(\\d{1,10})$"));
    return re;
}

// A record names folders, one a line; more than this is no record of ours.
constexpr qint64 kMaxRecordBytes = 1024 * 1024;

// The folders this process is writing files in, with the number of writes
// under way in each, and where their record was written last.
struct WritesInProgress
{
    std::mutex mutex;
    QHash<QString, int> folders;
    QString recordPath;
};

WritesInProgress& writesInProgress()
{
    static WritesInProgress writes;
    return writes;
}

// Replaces the record with `text` through a new file and a rename, without
// a sync: it only has to outlive the process, not the machine. A record
// left half-written by a kill carries the tag of the writers' new files and
// goes like them.
bool writeRecord(const QString& path, const QByteArray& text)
{
    const QString temp =
        path + QStringLiteral(".tonvale2-") + SafeFileWriter::ownerTag() + u'-' + randomLetters(6);
    const QByteArray tempName = QFile::encodeName(temp);
    const int fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool wrote = writeFully(fd, text.constData(), text.size()) == 0;
    const bool closed = ::close(fd) == 0;
    if (!wrote || !closed || ::rename(tempName.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(tempName.constData());
        return false;
    }
    return true;
}

// Writes this process's record as the folders now stand (under the mutex).
void saveRecord(WritesInProgress& writes)
{
    const QString where = AppServices::part(&AppServices::writeRecords);
    const QString name = QStringLiteral("writes-") + SafeFileWriter::ownerTag();
    const QString path = where.isEmpty() ? QString() : where + u'/' + name;
    // A record left where the services pointed before (a process made by a
    // fork inherits its parent's, which it must leave alone).
    if (!writes.recordPath.isEmpty() && writes.recordPath != path &&
        QFileInfo(writes.recordPath).fileName() == name)
        ::unlink(QFile::encodeName(writes.recordPath).constData());
    writes.recordPath.clear();
    if (path.isEmpty())
        return;
    if (writes.folders.isEmpty()) {
        ::unlink(QFile::encodeName(path).constData());
        return;
    }
    QStringList folders = writes.folders.keys();
    folders.sort();
    QByteArray text;
    for (const QString& folder : folders)
        text += folder.toUtf8() + '\n';
    if (!QDir().mkpath(where) || !writeRecord(path, text)) {
        App::debugLog(QStringLiteral("the record of writes in progress in \"%1\" could not be written").arg(where));
        return;
    }
    writes.recordPath = path;
}

void noteWriteBegins(const QString& folder)
{
    WritesInProgress& writes = writesInProgress();
    const std::lock_guard lock(writes.mutex);
    if (++writes.folders[folder] == 1)
        saveRecord(writes);
}

void noteWriteEnds(const QString& folder)
{
    WritesInProgress& writes = writesInProgress();
    const std::lock_guard lock(writes.mutex);
    const auto it = writes.folders.find(folder);
    if (it == writes.folders.end() || --it.value() > 0)
        return;
    writes.folders.erase(it);
    saveRecord(writes);
}

// The folders a record names; none when it is not a record of ours.
QStringList foldersOfRecord(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxRecordBytes)
        return {};
    QStringList folders;
    for (const QByteArray& line : file.read(kMaxRecordBytes).split('\n')) {
        const QString folder = QString::fromUtf8(line);
        if (!folder.isEmpty() && QDir::isAbsolutePath(folder))
            folders.append(folder);
    }
    return folders;
}

} // namespace

bool SafeFileWriter::processIsAlive(qint64 pid)
{
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    // EPERM: it exists but belongs to someone else.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// The device the contents go to: a buffered file that keeps its first
// error, and the stand-in for a full disk that tests install. It writes
// through the descriptor itself rather than QFile, which reports a short
// write (part of the bytes fit on the disk) as "Unknown error": here the
// rest is written again, and that write returns the system's reason.
class SafeFileWriter::Sink final : public QIODevice
{
public:
    Sink(int fd, qint64 space) : m_fd(fd), m_space(space)
    {
        QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    ~Sink() override { closeFile(); }

    bool failed() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; }
    qint64 written() const { return m_written; }
    int handle() const { return m_fd; }

    // Everything handed over reaches the file, or the first failure is known.
    bool finish() { return !failed() && flushBuffer(); }
    void closeFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (failed())
            return -1;
        qint64 take = size;
        if (m_space >= 0 && m_written + size > m_space)
            take = std::max<qint64>(m_space - m_written, 0);
        // Small pieces (a text stream's, the PDF writer's) are gathered; a
        // large one goes to the file as it is, not through a copy.
        if (m_buffer.size() + take > kBufferSize && !flushBuffer())
            return -1;
        if (take >= kBufferSize) {
            if (!writeAll(data, take))
                return -1;
        } else {
            m_buffer.append(data, take);
        }
        m_written += take;
        if (take < size) {
            keep(systemReason(ENOSPC));
            return -1;
        }
        return size;
    }

private:
    static constexpr qsizetype kBufferSize = 64 * 1024;

    bool flushBuffer()
    {
        const bool wrote = writeAll(m_buffer.constData(), m_buffer.size());
        m_buffer.clear();
        return wrote;
    }
    bool writeAll(const char* from, qint64 size)
    {
        if (failed())
            return false;
        if (const int reason = writeFully(m_fd, from, size); reason != 0)
            keep(systemReason(reason));
        return !failed();
    }
    void keep(const QString& reason)
    {
        if (m_error.isEmpty())
            m_error = reason.isEmpty() ? systemReason(EIO) : reason;
        setErrorString(m_error);
    }

    int m_fd;
    qint64 m_space;
    qint64 m_written = 0; // bytes taken, in the file or in the buffer
    QByteArray m_buffer;
    QString m_error;
};

SafeFileWriter::SafeFileWriter(QString path) : m_path(std::move(path)) {}

SafeFileWriter::~SafeFileWriter()
{
    cancel();
}

bool SafeFileWriter::fail(Failure at, const QString& reason)
{
    if (m_error.isEmpty()) {
        m_error = reason;
        m_failedAt = at;
    }
    App::debugLog(QStringLiteral("writing \"%1\" failed: %2").arg(m_path, m_error));
    cancel();
    return false;
}

bool SafeFileWriter::open()
{
    if (m_sink || m_committed)
        return false;
    if (m_path.isEmpty())
        return fail(Failure::Target, QStringLiteral("no file name"));
    // A link is written through: its target gets the new contents, also
    // when it is not there yet, where the system resolves the link.
    int unresolved = 0;
    m_final = FileChecks::writtenPath(m_path, &unresolved);
    // A missing folder fails as making the new file in it would.
    if (m_final.isEmpty())
        return fail(unresolved == ENOENT || unresolved == ENOTDIR ? Failure::NewFile : Failure::Target,
                    systemReason(unresolved));
    const QFileInfo target(m_final);
    struct stat existing {};
    const bool exists = ::stat(QFile::encodeName(m_final).constData(), &existing) == 0;
    if (const QString problem = exists ? replaceProblem(m_final) : folderProblem(target.absolutePath());
        !problem.isEmpty())
        return fail(Failure::Target, problem);

    const QString folder = target.absolutePath();
    // Named in the record before the new file exists, so that no kill can
    // leave a file the next start does not look for.
    m_recorded = folder;
    noteWriteBegins(folder);
    int fd = -1;
    int lastError = 0;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        m_tempPath = nameBeside(m_final);
        fd = ::open(QFile::encodeName(m_tempPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        lastError = errno;
        if (fd < 0 && lastError != EEXIST)
            break;
    }
    if (fd < 0) {
        m_tempPath.clear();
        return fail(Failure::NewFile, systemReason(lastError));
    }
    // The new file takes the old one's owner (where the system allows),
    // group and permissions; a new target gets the ones the process's umask
    // gives. A change of owner clears the set-id bits: the mode comes last.
    if (exists) {
        if (::fchown(fd, existing.st_uid, existing.st_gid) != 0)
            m_groupKept = ::fchown(fd, uid_t(-1), existing.st_gid) == 0;
        (void)::fchmod(fd, existing.st_mode & 07777);
    }

    qint64 space = -1;
    if (const auto diskSpace = AppServices::part(&AppServices::diskSpace))
        space = diskSpace(m_path);
    m_sink = std::make_unique<Sink>(fd, space);
    return true;
}

QIODevice* SafeFileWriter::device()
{
    return m_sink.get();
}

bool SafeFileWriter::write(const QByteArray& bytes)
{
    if (!m_sink)
        return m_error.isEmpty() ? fail(Failure::Target, QStringLiteral("the file was not opened")) : false;
    if (m_prepared)
        return fail(Failure::Writing, QStringLiteral("the file was already complete"));
    if (m_sink->write(bytes) != bytes.size() || m_sink->failed())
        return fail(Failure::Writing, m_sink->error());
    return true;
}

QString SafeFileWriter::errorString() const
{
    if (m_error.isEmpty() && m_sink && m_sink->failed())
        return m_sink->error();
    return m_error;
}

bool SafeFileWriter::prepare()
{
    if (!m_sink)
        return m_error.isEmpty() ? fail(Failure::Target, QStringLiteral("the file was not opened")) : false;
    if (m_prepared)
        return true;
    if (!m_sink->finish())
        return fail(Failure::Writing, m_sink->error());
    // On the disk before it replaces the old file: a sync that fails (a full
    // disk found late, a network share gone) keeps the old file.
    if (::fsync(m_sink->handle()) != 0 && errno != EINVAL && errno != EROFS)
        return fail(Failure::Writing, systemReason(errno));
    struct stat written {};
    if (::fstat(m_sink->handle(), &written) != 0 || written.st_size != m_sink->written())
        return fail(Failure::Writing, systemReason(EIO));
    m_sink->closeFile();
    m_prepared = true;
    return true;
}

bool SafeFileWriter::commit()
{
    if (!prepare())
        return false;
    if (::rename(QFile::encodeName(m_tempPath).constData(), QFile::encodeName(m_final).constData()) != 0)
        return fail(Failure::Replacing, systemReason(errno));
    m_sink.reset();
    m_tempPath.clear();
    m_committed = true;
    syncFolder(QFileInfo(m_final).absolutePath());
    endRecord();
    return true;
}

void SafeFileWriter::cancel()
{
    m_sink.reset();
    if (!m_tempPath.isEmpty()) {
        ::unlink(QFile::encodeName(m_tempPath).constData());
        m_tempPath.clear();
    }
    endRecord();
}

void SafeFileWriter::endRecord()
{
    if (m_recorded.isEmpty())
        return;
    noteWriteEnds(m_recorded);
    m_recorded.clear();
}

QString SafeFileWriter::failureText() const
{
    return failureText(m_path, errorString());
}

QString SafeFileWriter::failureText(const QString& path, const QString& reason)
{
    const QFileInfo info(path);
    return QStringLiteral("Cannot write \"%1\" (in %2): %3")
        .arg(info.fileName(), QDir::toNativeSeparators(info.absolutePath()),
             reason.isEmpty() ? systemReason(EIO) : reason);
}

bool SafeFileWriter::writeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    SafeFileWriter out(path);
    if (out.open() && out.write(bytes) && out.commit())
        return true;
    if (error)
        *error = out.failureText();
    return false;
}

// --- for writers of several files ---------------------------------------------------------

SafeFileWriter::RecordedFolder::RecordedFolder(QString folder) : m_folder(std::move(folder))
{
    noteWriteBegins(m_folder);
}

SafeFileWriter::RecordedFolder::~RecordedFolder()
{
    if (!m_folder.isEmpty())
        noteWriteEnds(m_folder);
}

void SafeFileWriter::RecordedFolder::release(const QString& folder)
{
    noteWriteEnds(folder);
}

namespace {

// Whether the calling thread holds a capability in its effective set (the
// kernel judges each thread by its own).
bool hasCapability(int capability)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    return (data[capability / 32].effective & (1u << (capability % 32))) != 0;
}

} // namespace

QString SafeFileWriter::replaceProblem(const QString& target)
{
    const QByteArray name = QFile::encodeName(target);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        return QString();
    if (S_ISDIR(st.st_mode))
        return systemReason(EISDIR);
    // A rename over such a file fails, whatever its permissions say.
    if (const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY); fd >= 0) {
        int flags = 0;
        const bool known = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        ::close(fd);
        if (known && (flags & FS_IMMUTABLE_FL))
            return systemReason(EPERM) + QStringLiteral(" (the file is marked immutable)");
        if (known && (flags & FS_APPEND_FL))
            return systemReason(EPERM) + QStringLiteral(" (the file is marked append-only)");
    }
    if (::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) != 0)
        return systemReason(errno);
    if (const QString problem = folderProblem(QFileInfo(target).absolutePath()); !problem.isEmpty())
        return problem;
    struct stat folder {};
    const uid_t me = ::geteuid();
    if (::stat(QFile::encodeName(QFileInfo(target).absolutePath()).constData(), &folder) == 0 &&
        (folder.st_mode & S_ISVTX) && st.st_uid != me && folder.st_uid != me && !hasCapability(CAP_FOWNER))
        return systemReason(EPERM) +
               QStringLiteral(" (the file belongs to another user, and its folder lets only a file's owner "
                              "replace it)");
    return QString();
}

QString SafeFileWriter::folderProblem(const QString& folder)
{
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QString();
    int flags = 0;
    const bool known = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    ::close(fd);
    const QString name = QFileInfo(folder).fileName();
    if (known && (flags & FS_IMMUTABLE_FL))
        return systemReason(EPERM) + QStringLiteral(" (the folder \"%1\" is marked immutable)").arg(name);
    if (known && (flags & FS_APPEND_FL))
        return systemReason(EPERM) + QStringLiteral(" (the folder \"%1\" is marked append-only)").arg(name);
    return QString();
}

bool SafeFileWriter::keepOwnerAndGroup(const QString& path, unsigned owner, unsigned group, QString* reason)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) {
        if (reason)
            *reason = systemReason(errno);
        return false;
    }
    if (st.st_uid == owner && st.st_gid == group)
        return true;
    if (::lchown(name.constData(), owner, group) == 0 || st.st_gid == group ||
        ::lchown(name.constData(), uid_t(-1), group) == 0)
        return true;
    if (reason)
        *reason = systemReason(errno);
    return false;
}

QString SafeFileWriter::makeFolderBeside(const QString& path, QString* reason)
{
    int lastError = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString folder = nameBeside(path);
        if (::mkdir(QFile::encodeName(folder).constData(), 0777) == 0)
            return folder;
        lastError = errno;
        if (lastError != EEXIST)
            break;
    }
    if (reason)
        *reason = systemReason(lastError);
    return QString();
}

// The rename lasts only once the folder that holds the name is on the disk
// too. The target is replaced by then, so a failure here is no failed write.
void SafeFileWriter::syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        App::debugLog(QStringLiteral("cannot open \"%1\" to sync it: %2").arg(folder, systemReason(errno)));
        return;
    }
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        App::debugLog(QStringLiteral("cannot sync \"%1\": %2").arg(folder, systemReason(errno)));
    ::close(fd);
}

// --- leftovers ---------------------------------------------------------------------------

QString SafeFileWriter::ownerTag()
{
    return hostCode() + u'-' + QString::number(QCoreApplication::applicationPid());
}

bool SafeFileWriter::isAbandonedName(const QString& name)
{
    return abandoned(fileNamePattern().match(name)) || abandoned(folderNamePattern().match(name));
}

namespace {

// removeAbandonedFiles, and in *pending the folders (canonical, or as given
// when they cannot be reached now) where something waits still: a set that
// could not be settled, or a folder that could not be looked into.
int removeAbandonedIn(const QStringList& folders, QSet<QString>* pending)
{
    int removed = 0;
    QSet<QString> seen;
    for (const QString& folder : folders) {
        int unreached = 0;
        const QString where = FileChecks::canonicalPath(folder, &unreached);
        if (where.isEmpty()) {
            // A share that does not answer, a folder the user may not enter
            // now: looked at again later. One that is gone is not.
            if (pending && unreached != ENOENT && unreached != ENOTDIR)
                pending->insert(folder);
            continue;
        }
        if (seen.contains(where))
            continue;
        seen.insert(where);
        // Folders too: those of sets of files (SafeFileSetWriter).
        const QFileInfoList files = QDir(where).entryInfoList(
            {QStringLiteral("*.tonvale2-*")},
            QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        for (const QFileInfo& file : files) {
            if (file.isSymLink() || file.ownerId() != ::geteuid() || !abandoned(fileNamePattern().match(file.fileName())))
                continue;
            if (file.isDir() ? SafeFileSetWriter::settleAbandonedFolder(file.filePath())
                             : QFile::remove(file.filePath()))
                ++removed;
            else if (file.isDir() && pending)
                pending->insert(where);
        }
    }
    if (removed > 0)
        App::debugLog(QStringLiteral("removed %1 file(s) of unfinished saves").arg(removed));
    return removed;
}

} // namespace

int SafeFileWriter::removeAbandonedFiles(const QStringList& folders)
{
    return removeAbandonedIn(folders, nullptr);
}

int SafeFileWriter::removeAbandonedWrites(const QString& recordFolder, const QStringList& folders)
{
    QStringList cleaned = folders;
    struct DeadRecord
    {
        QString path;
        QStringList folders;
    };
    QList<DeadRecord> records;
    if (!recordFolder.isEmpty()) {
        // A record cut short by a kill goes with the writers' files.
        cleaned.append(recordFolder);
        const QFileInfoList found =
            QDir(recordFolder).entryInfoList({QStringLiteral("writes-*")}, QDir::Files | QDir::Hidden | QDir::System);
        for (const QFileInfo& record : found) {
            if (record.isSymLink() || record.ownerId() != ::geteuid() ||
                !abandoned(recordNamePattern().match(record.fileName())))
                continue;
            const QStringList named = foldersOfRecord(record.filePath());
            cleaned.append(named);
            records.append({record.filePath(), named});
        }
    }
    QSet<QString> pending;
    const int removed = removeAbandonedIn(cleaned, &pending);
    // A record goes once nothing waits in the folders it names: one that
    // names a set that could not be settled stays, naming only those
    // folders, so that every later start looks there again.
    for (const DeadRecord& record : records) {
        QStringList waiting;
        for (const QString& folder : record.folders) {
            int unreached = 0;
            const QString where = FileChecks::canonicalPath(folder, &unreached);
            if (pending.contains(where.isEmpty() ? folder : where))
                waiting.append(folder);
        }
        if (waiting.isEmpty()) {
            QFile::remove(record.path);
            continue;
        }
        QByteArray text;
        for (const QString& folder : waiting)
            text += folder.toUtf8() + '\n';
        if (waiting != record.folders && !writeRecord(record.path, text))
            App::debugLog(QStringLiteral("the record \"%1\" could not be shortened").arg(record.path));
    }
    return removed;
}

QString SafeFileWriter::tempFolderTemplate(const QString& stem)
{
    return QDir::tempPath() + QStringLiteral("/tonvale2-") + stem + u'-' + ownerTag() + QStringLiteral("-XXXXXX");
}

int SafeFileWriter::removeAbandonedTempFolders(const QString& tempFolder)
{
    const QString where = tempFolder.isEmpty() ? QDir::tempPath() : tempFolder;
    int removed = 0;
    const QFileInfoList folders = QDir(where).entryInfoList({QStringLiteral("tonvale2-*")},
                                                            QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& folder : folders) {
        if (folder.isSymLink() || folder.ownerId() != ::geteuid() ||
            !abandoned(folderNamePattern().match(folder.fileName())))
            continue;
        if (QDir(folder.filePath()).removeRecursively())
            ++removed;
    }
    if (removed > 0)
        App::debugLog(QStringLiteral("removed %1 temporary folder(s) of ended runs from \"%2\"").arg(removed).arg(where));
    return removed;
}
