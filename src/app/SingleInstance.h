// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class QLocalServer;

// One running program per user: a second start hands its files to the
// first through a local socket that only the same user can reach, and ends.
//
// The message is a header naming its format, then the absolute paths in the
// file system's encoding, each ended by a zero byte (the one byte no file
// name holds, so a name with a line break travels whole), ended by closing
// the connection. The receiver treats it as outside input: bounded in size
// and count, all but file-system absolute paths dropped, and a last name
// without its zero dropped too.
//
// Copies of other versions of the program may run for the same user, and
// their messages differ (earlier ones sent names ended by line breaks). Each
// format has a socket of its own, named with its version, so a start finds
// only a copy that reads its message: with a copy of another version
// running, it finds none and opens its files itself (two programs run, and
// nothing handed over is lost). The receiver also takes only a message that
// begins with its own header.
class SingleInstance final : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kMaxMessageBytes = 1024 * 1024;
    static constexpr int kMaxFiles = 1000;
    static constexpr int kTimeoutMs = 3000;
    // The version of the message's format, in the socket's name and the
    // message's header. A change of the format is a new version.
    static constexpr int kMessageFormat = 2;

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket's name for this user, configuration folder and format.
    static QString serverName();

    // Where the socket is, or why there is no place for it. Qt takes a
    // socket's path of at most 106 bytes (the system's 108 less the ending
    // zero and one more Qt keeps): the socket goes into the first of
    // these folders where its path fits: the temporary folder (where Qt puts
    // a socket named without a folder, and so where copies of this version
    // already listen), the user's run-time folder (XDG_RUNTIME_DIR, when it
    // is the user's own and private), and a private folder of the user's in
    // `sharedTemporary` ("tonvale2-<uid>", made when missing, refused when
    // it is a link, another user's, or open to others). A start that only
    // looks for a running copy makes no folder: without it, none runs.
    struct SocketPlace
    {
        QString path;                   // the socket's absolute path; empty when there is none
        QString problem;                // why there is none, in words for the user
        bool inSharedTemporary = false; // in the private folder made in `sharedTemporary`
    };
    static constexpr int kMaxSocketPathBytes = 106;
    static SocketPlace socketPlace(bool makeFolder, const QString& sharedTemporary = QStringLiteral("/tmp"));
    // What a message of this format begins with.
    static QByteArray messageHeader();

    // A file named on the command line as a path of the file system: one
    // that is not absolute is taken in `workingFolder`, and a leading ":"
    // is part of the name, never the prefix of the built-in resources.
    static QString fileArgument(const QString& argument, const QString& workingFolder);
    // The message that hands `files` over, relative ones taken in `workingFolder`.
    static QByteArray message(const QStringList& files, const QString& workingFolder);
    // Hands `files` to a running program. True when one took them.
    static bool sendToRunning(const QStringList& files);
    // Starts answering later starts; each file they hand over goes to
    // `openFile`. False when the socket cannot be made; problem() says why.
    bool listen(std::function<void(const QString&)> openFile);
    // Why the last listen() failed: a sentence for the user.
    QString problem() const { return m_problem; }

    // Parses a message: the absolute paths it holds, at most kMaxFiles;
    // nothing when it is no message of this format (it lacks the header, or
    // is oversized), which is then not answered at all.
    static std::optional<QStringList> parseMessage(const QByteArray& message);

signals:
    // A later start has handed over its files (possibly none).
    void messageReceived();

private:
    class Connection;
    void handOver(const QStringList& files);

    QLocalServer* m_server = nullptr;
    QString m_problem;
    // The private folder made for the socket, removed (when empty) as it closes.
    QString m_madeFolder;
    std::function<void(const QString&)> m_openFile;
};
