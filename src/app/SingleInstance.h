// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class QLocalServer;

// One running program per user: a second start hands its files to the
// first through a local socket that only the same user can reach, and ends.
//
// The message is UTF-8 text, one absolute path per line, ended by closing
// the connection. The receiver treats it as outside input: bounded in size
// and count, empty lines and all but file-system absolute paths dropped.
class SingleInstance final : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kMaxMessageBytes = 1024 * 1024;
    static constexpr int kMaxFiles = 1000;
    static constexpr int kTimeoutMs = 3000;

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket's name for this user and configuration folder.
    static QString serverName();

    // Hands `files` to a running program. True when one took them.
    static bool sendToRunning(const QStringList& files);
    // Starts answering later starts; each file they hand over goes to
    // `openFile`. False when the socket cannot be made.
    bool listen(std::function<void(const QString&)> openFile);

    // Parses a message: the absolute paths it holds, at most kMaxFiles.
    static QStringList parseMessage(const QByteArray& message);

signals:
    // A later start has handed over its files (possibly none).
    void messageReceived();

private:
    QLocalServer* m_server = nullptr;
    std::function<void(const QString&)> m_openFile;
};
