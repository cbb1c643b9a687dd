// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SingleInstance.h"

#include "foundation/Log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>

#include <unistd.h>

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName()
{
    // One program per user and configuration: a test with its own
    // configuration folder gets its own socket.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QByteArray key = QString::number(getuid()).toUtf8() + '\n' + config.toUtf8();
    const QString id =
        QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16));
    return QStringLiteral("tonvale2-") + id;
}

bool SingleInstance::sendToRunning(const QStringList& files)
{
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(kTimeoutMs))
        return false;
    QByteArray message;
    for (const QString& file : files)
        message += QFileInfo(file).absoluteFilePath().toUtf8() + '\n';
    socket.write(message);
    if (!socket.waitForBytesWritten(kTimeoutMs) && socket.bytesToWrite() > 0)
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kTimeoutMs);
    return true;
}

bool SingleInstance::listen(std::function<void(const QString&)> openFile)
{
    m_openFile = std::move(openFile);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(serverName())) {
        // A socket left behind by a program that ended without closing it.
        QLocalServer::removeServer(serverName());
        if (!m_server->listen(serverName()))
            return false;
    }
    App::debugLog(QStringLiteral("listening for later starts on ") + m_server->fullServerName());
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            auto* buffer = new QByteArray;
            QPointer<QLocalSocket> guard(socket);
            connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
                *buffer += socket->read(kMaxMessageBytes + 1 - buffer->size());
                if (buffer->size() > kMaxMessageBytes)
                    socket->abort(); // oversized: nothing of it is opened
            });
            connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
                *buffer += socket->readAll().left(kMaxMessageBytes + 1 - buffer->size());
                const QStringList files =
                    buffer->size() > kMaxMessageBytes ? QStringList() : parseMessage(*buffer);
                delete buffer;
                socket->deleteLater();
                for (const QString& file : files)
                    if (m_openFile)
                        m_openFile(file);
                emit messageReceived();
            });
        }
    });
    return true;
}

QStringList SingleInstance::parseMessage(const QByteArray& message)
{
    QStringList files;
    if (message.size() > kMaxMessageBytes)
        return files;
    for (const QByteArray& line : message.split('\n')) {
        if (files.size() >= kMaxFiles)
            break;
        QString path = QString::fromUtf8(line);
        if (path.endsWith(u'\r'))
            path.chop(1);
        // A path of the file system begins with "/": QDir also counts a
        // name of the built-in resources (":…") as absolute, and one such
        // as ":x/.." cleans up to ".", the running program's own folder.
        if (!path.startsWith(u'/') || path.contains(QChar(0)))
            continue;
        files.append(QDir::cleanPath(path));
    }
    return files;
}
