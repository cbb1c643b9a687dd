// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SingleInstance.h"

#include "foundation/FileChecks.h"
#include "foundation/Log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>

#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A program ended by a signal (SIGTERM as the desktop session ends, SIGHUP
// as its terminal closes, Ctrl+C) runs no destructor, so the server would
// leave its socket file in the temporary folder. The handler removes it, if
// it is still the file this program made, and ends the program as the
// signal would have: nothing else changes about such an end. Only what is
// safe in a signal handler runs there (lstat, unlink, sigaction, raise), on
// values written before the handler was installed.
struct SocketOnSignal
{
    static constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
    char path[4096] = {};
    // The private folder made for the socket, removed when nothing else is in it.
    char folder[4096] = {};
    dev_t device = 0;
    ino_t inode = 0;
    struct sigaction previous[std::size(kSignals)] = {};
    bool installed[std::size(kSignals)] = {};
    const void* owner = nullptr;
};
SocketOnSignal g_socketOnSignal;

extern "C" void singleInstanceEndedBySignal(int signal)
{
    struct stat now = {};
    if (::lstat(g_socketOnSignal.path, &now) == 0 && now.st_dev == g_socketOnSignal.device &&
        now.st_ino == g_socketOnSignal.inode)
        ::unlink(g_socketOnSignal.path);
    if (g_socketOnSignal.folder[0] != 0)
        ::rmdir(g_socketOnSignal.folder);
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(signal, &byDefault, nullptr);
    // Blocked while this handler runs: delivered, with its default end, as it returns.
    ::raise(signal);
}

// Takes the record for `owner` and installs the handler where the signal
// still ends the program by default (one ignored, as under nohup, or handled
// by someone else stays so). One listening instance at a time has it.
void removeSocketOnSignal(const void* owner, const QString& socketPath, const QString& madeFolder)
{
    SocketOnSignal& r = g_socketOnSignal;
    const QByteArray path = QFile::encodeName(socketPath);
    const QByteArray folder = QFile::encodeName(madeFolder);
    struct stat made = {};
    if (r.owner || path.isEmpty() || std::size_t(path.size()) >= sizeof r.path ||
        std::size_t(folder.size()) >= sizeof r.folder || ::lstat(path.constData(), &made) != 0)
        return;
    std::memcpy(r.path, path.constData(), std::size_t(path.size()) + 1);
    std::memcpy(r.folder, folder.constData(), std::size_t(folder.size()) + 1);
    r.device = made.st_dev;
    r.inode = made.st_ino;
    r.owner = owner;
    for (std::size_t i = 0; i < std::size(SocketOnSignal::kSignals); ++i) {
        struct sigaction now = {};
        if (::sigaction(SocketOnSignal::kSignals[i], nullptr, &now) != 0 || now.sa_handler != SIG_DFL ||
            (now.sa_flags & SA_SIGINFO))
            continue;
        struct sigaction handler = {};
        handler.sa_handler = singleInstanceEndedBySignal;
        sigemptyset(&handler.sa_mask);
        handler.sa_flags = SA_RESTART;
        r.installed[i] = ::sigaction(SocketOnSignal::kSignals[i], &handler, &r.previous[i]) == 0;
    }
}

void keepSocketOnSignal(const void* owner)
{
    SocketOnSignal& r = g_socketOnSignal;
    if (r.owner != owner)
        return;
    for (std::size_t i = 0; i < std::size(SocketOnSignal::kSignals); ++i) {
        if (r.installed[i])
            ::sigaction(SocketOnSignal::kSignals[i], &r.previous[i], nullptr);
        r.installed[i] = false;
    }
    r.owner = nullptr;
}

// Empty when `folder` is a folder (no link to one) of this user's that no
// one else can enter; otherwise why not.
QString privateFolderProblem(const QString& folder)
{
    struct stat seen = {};
    if (::lstat(QFile::encodeName(folder).constData(), &seen) != 0)
        return QStringLiteral("\"%1\" cannot be used: %2")
            .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISDIR(seen.st_mode))
        return QStringLiteral("\"%1\" is not a folder").arg(folder);
    if (seen.st_uid != ::getuid())
        return QStringLiteral("\"%1\" belongs to another user").arg(folder);
    if ((seen.st_mode & 077) != 0)
        return QStringLiteral("\"%1\" is open to other users").arg(folder);
    return {};
}

// True when Qt and the system can hold `path` as a socket's address.
bool fitsSocketAddress(const QString& path)
{
    static_assert(sizeof(sockaddr_un::sun_path) == SingleInstance::kMaxSocketPathBytes + 2);
    return QFile::encodeName(path).size() <= SingleInstance::kMaxSocketPathBytes;
}

// The folder, in a temporary folder every user shares, that holds the
// socket when neither the temporary folder nor the run-time folder leaves
// room for its path.
QString sharedSocketFolder(const QString& sharedTemporary)
{
    return QDir(sharedTemporary).filePath(QStringLiteral("tonvale2-%1").arg(::getuid()));
}

} // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance()
{
    // The handlers go first: the server removes its own socket as it closes.
    keepSocketOnSignal(this);
    if (m_server)
        m_server->close();
    // Another program's socket may be in it: then it stays.
    if (!m_madeFolder.isEmpty())
        ::rmdir(QFile::encodeName(m_madeFolder).constData());
}

SingleInstance::SocketPlace SingleInstance::socketPlace(bool makeFolder, const QString& sharedTemporary)
{
    const QString name = serverName();
    const QString temporary = QDir(QDir::tempPath()).filePath(name);
    if (fitsSocketAddress(temporary))
        return {temporary, {}};
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && privateFolderProblem(runtime).isEmpty() &&
        fitsSocketAddress(QDir(runtime).filePath(name)))
        return {QDir(runtime).filePath(name), {}};
    const QString shared = sharedSocketFolder(sharedTemporary);
    const QString path = QDir(shared).filePath(name);
    const QString why = QStringLiteral("Later starts of Tonvale2 cannot hand their files to this window, and "
                                       "each opens a window of its own: ");
    if (!fitsSocketAddress(path))
        return {{},
                why + QStringLiteral("no folder leaves room for the path of its socket (at most %1 bytes; "
                                     "the temporary folder is \"%2\").")
                          .arg(kMaxSocketPathBytes)
                          .arg(QDir::tempPath())};
    // Made private from the start; one that is there already must be so.
    if (makeFolder && ::mkdir(QFile::encodeName(shared).constData(), 0700) != 0 && errno != EEXIST)
        return {{},
                why + QStringLiteral("the folder of its socket, \"%1\", cannot be made: %2.")
                          .arg(shared, QString::fromLocal8Bit(std::strerror(errno)))};
    const QString problem = privateFolderProblem(shared);
    if (!problem.isEmpty())
        return {{}, why + QStringLiteral("the folder of its socket, ") + problem + u'.'};
    return {path, {}, true};
}

QString SingleInstance::serverName()
{
    // One program per user and configuration: a test with its own
    // configuration folder gets its own socket. The format's version keeps
    // copies of other versions on sockets of their own (the first format's
    // name was "tonvale2-" and the same key).
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QByteArray key = QString::number(getuid()).toUtf8() + '\n' + config.toUtf8();
    const QString id =
        QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16));
    return QStringLiteral("tonvale2-files%1-").arg(kMessageFormat) + id;
}

QByteArray SingleInstance::messageHeader()
{
    // Ended by a zero like a name, and no path: it begins with no "/".
    return QByteArrayLiteral("tonvale2 files ") + QByteArray::number(kMessageFormat) + '\0';
}

QString SingleInstance::fileArgument(const QString& argument, const QString& workingFolder)
{
    return FileChecks::fileSystemPath(argument, workingFolder);
}

QByteArray SingleInstance::message(const QStringList& files, const QString& workingFolder)
{
    QByteArray message = messageHeader();
    for (const QString& file : files) {
        // No name of the file system holds a zero: such a text names no file.
        if (file.isEmpty() || file.contains(QChar(0)))
            continue;
        message += QFile::encodeName(fileArgument(file, workingFolder));
        message += '\0';
    }
    return message;
}

bool SingleInstance::sendToRunning(const QStringList& files)
{
    const QString place = socketPlace(false).path;
    if (place.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(place);
    if (!socket.waitForConnected(kTimeoutMs))
        return false;
    socket.write(message(files, QDir::currentPath()));
    if (!socket.waitForBytesWritten(kTimeoutMs) && socket.bytesToWrite() > 0)
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kTimeoutMs);
    return true;
}

// What one later start has sent so far. It lives exactly as long as its
// socket (a child of it), and takes the message once: opening the files runs
// an event loop, in which the socket may still report.
class SingleInstance::Connection final : public QObject
{
public:
    Connection(QLocalSocket* socket, SingleInstance* owner) : QObject(socket), m_socket(socket), m_owner(owner)
    {
        connect(socket, &QLocalSocket::readyRead, this, [this] { take(); });
        connect(socket, &QLocalSocket::disconnected, this, [this] { ended(); });
    }

private:
    void take()
    {
        if (m_done)
            return;
        m_buffer += m_socket->read(kMaxMessageBytes + 1 - m_buffer.size());
        if (m_buffer.size() > kMaxMessageBytes) {
            // Oversized: nothing of it is opened.
            m_done = true;
            m_buffer.clear();
            m_socket->abort();
            m_socket->deleteLater();
        }
    }

    void ended()
    {
        take();
        if (m_done)
            return;
        m_done = true;
        const std::optional<QStringList> files = parseMessage(m_buffer);
        m_buffer.clear();
        m_socket->deleteLater();
        // What another program or another version sent is no later start
        // of this one: it is not answered.
        if (!files)
            App::debugLog(QStringLiteral("a message in no format of this version was ignored"));
        else if (m_owner)
            m_owner->handOver(*files);
    }

    QLocalSocket* m_socket;
    QPointer<SingleInstance> m_owner;
    QByteArray m_buffer;
    bool m_done = false;
};

void SingleInstance::handOver(const QStringList& files)
{
    const QPointer<SingleInstance> alive(this);
    for (const QString& file : files) {
        if (!alive)
            return;
        if (m_openFile)
            m_openFile(file);
    }
    if (alive)
        emit messageReceived();
}

bool SingleInstance::listen(std::function<void(const QString&)> openFile)
{
    m_openFile = std::move(openFile);
    m_problem.clear();
    SocketPlace place = socketPlace(true);
    if (place.path.isEmpty()) {
        m_problem = place.problem;
        App::debugLog(m_problem);
        return false;
    }
    if (!m_server)
        m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(place.path)) {
        // A socket left behind by a program that ended without closing it,
        // or the private folder removed by another copy as it ended.
        QLocalServer::removeServer(place.path);
        place = socketPlace(true);
        if (place.path.isEmpty() || !m_server->listen(place.path)) {
            m_problem =
                place.path.isEmpty()
                    ? place.problem
                    : QStringLiteral("Later starts of Tonvale2 cannot hand their files to this window, "
                                     "and each opens a window of its own: its socket \"%1\" cannot be "
                                     "made: %2.")
                          .arg(place.path, m_server->errorString());
            App::debugLog(m_problem);
            return false;
        }
    }
    if (place.inSharedTemporary)
        m_madeFolder = QFileInfo(place.path).path();
    removeSocketOnSignal(this, m_server->fullServerName(), m_madeFolder);
    App::debugLog(QStringLiteral("listening for later starts on ") + m_server->fullServerName());
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection())
            new Connection(socket, this);
    });
    return true;
}

std::optional<QStringList> SingleInstance::parseMessage(const QByteArray& message)
{
    const QByteArray header = messageHeader();
    if (message.size() > kMaxMessageBytes || !message.startsWith(header))
        return std::nullopt;
    QStringList files;
    // Each name ends with a zero; what follows the last zero is a name cut
    // short and is dropped.
    qsizetype from = header.size();
    for (qsizetype end = message.indexOf('\0', from); end >= 0 && files.size() < kMaxFiles;
         from = end + 1, end = message.indexOf('\0', from)) {
        const QString path = QFile::decodeName(message.mid(from, end - from));
        // QDir also counts a name of the built-in resources (":…") as absolute.
        if (FileChecks::isFileSystemPath(path))
            files.append(path);
    }
    return files;
}
