// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An https server on 127.0.0.1 for the tests of the service requests, with a
// certificate authority made at test time by the openssl command line and
// trusted by handing it to the client (never by ignoring TLS errors). Only
// the loopback address is used.

#include <QByteArray>
#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

#include <csignal>

#include "support/TestWait.h"

namespace LoopbackHttps {

// A client that goes away while a server writes must never end the test
// program: the write fails (EPIPE) instead of raising SIGPIPE, whether or not
// Qt ignores the signal itself. A handler a test installed to watch for the
// signal stays in place (returning from it fails the write just the same).
inline void ignoreBrokenPipes()
{
    struct sigaction current = {};
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, nullptr);
    }
}

// A certificate and its key, in PEM files of a temporary folder.
struct Identity
{
    QSslCertificate certificate;
    QSslKey key;
};

// Certificate authorities and server identities made with openssl.
class Authority
{
public:
    // Makes a self-signed authority named `name`; ok() tells whether openssl ran.
    explicit Authority(const QString& name)
    {
        m_ok = m_dir.isValid()
            && run({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                    QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                    QStringLiteral("-keyout"), path(QStringLiteral("ca.key")), QStringLiteral("-out"),
                    path(QStringLiteral("ca.pem")), QStringLiteral("-days"), QStringLiteral("2"),
                    QStringLiteral("-subj"), QStringLiteral("/CN=") + name});
        if (m_ok)
            m_certificate = readCertificate(path(QStringLiteral("ca.pem")));
        m_ok = m_ok && !m_certificate.isNull();
    }

    bool ok() const { return m_ok; }
    const QSslCertificate& certificate() const { return m_certificate; }

    // A server identity signed by this authority for `subjectAltName`
    // ("IP:127.0.0.1", "DNS:other.test", …).
    Identity issue(const QString& subjectAltName)
    {
        const QString tag = QString::number(++m_serial);
        const QString key = path(tag + QStringLiteral(".key"));
        const QString csr = path(tag + QStringLiteral(".csr"));
        const QString pem = path(tag + QStringLiteral(".pem"));
        const QString ext = path(tag + QStringLiteral(".ext"));
        QFile extFile(ext);
        if (!extFile.open(QIODevice::WriteOnly))
            return Identity();
        extFile.write("subjectAltName=" + subjectAltName.toUtf8() + "\n");
        extFile.close();
        Identity id;
        if (!run({QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                  QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                  key, QStringLiteral("-out"), csr, QStringLiteral("-subj"), QStringLiteral("/CN=test server")})
            || !run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), csr, QStringLiteral("-CA"),
                     path(QStringLiteral("ca.pem")), QStringLiteral("-CAkey"), path(QStringLiteral("ca.key")),
                     QStringLiteral("-set_serial"), tag, QStringLiteral("-out"), pem, QStringLiteral("-days"),
                     QStringLiteral("2"), QStringLiteral("-extfile"), ext}))
            return Identity();
        id.certificate = readCertificate(pem);
        QFile k(key);
        if (k.open(QIODevice::ReadOnly))
            id.key = QSslKey(k.readAll(), QSsl::Ec, QSsl::Pem);
        return id;
    }

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }

    static bool run(const QStringList& args)
    {
        QProcess p;
        p.start(QStringLiteral("openssl"), args);
        if (!p.waitForStarted(TestWait::kHungMs)) {
            qWarning("openssl could not be started (Debian package openssl): run scripts/setup, which "
                     "installs it");
            return false;
        }
        return p.waitForFinished(TestWait::kHungMs) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    }

    static QSslCertificate readCertificate(const QString& file)
    {
        const QList<QSslCertificate> list = QSslCertificate::fromPath(file, QSsl::Pem);
        return list.isEmpty() ? QSslCertificate() : list.first();
    }

    QTemporaryDir m_dir;
    QSslCertificate m_certificate;
    bool m_ok = false;
    int m_serial = 0;
};

// The server identities the service tests use: `good` for 127.0.0.1 by `ca`
// (the authority the client is told to trust), `wrongHost` by `ca` for another
// host name, and `untrusted` for 127.0.0.1 by an authority nobody trusts.
struct TestCertificates
{
    Authority ca{QStringLiteral("Service test authority")};
    Authority stranger{QStringLiteral("Unknown authority")};
    Identity good = ca.ok() ? ca.issue(QStringLiteral("IP:127.0.0.1")) : Identity();
    Identity wrongHost = ca.ok() ? ca.issue(QStringLiteral("DNS:elsewhere.test")) : Identity();
    Identity untrusted = stranger.ok() ? stranger.issue(QStringLiteral("IP:127.0.0.1")) : Identity();

    // False when openssl could not make them all.
    bool ok() const
    {
        for (const Identity* id : {&good, &wrongHost, &untrusted})
            if (id->certificate.isNull() || id->key.isNull())
                return false;
        return true;
    }
};

// One request as the server saw it.
struct Request
{
    QByteArray head; // request line and headers
    QByteArray body; // empty when the server keeps no bodies
    qint64 bodySize = 0;
};

// A QSslServer that can leave connections without their handshake: the
// first `stalled` connections are accepted and then never answered.
class StallingSslServer final : public QSslServer
{
public:
    int stalled = 0;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        if (stalled > 0) {
            --stalled;
            auto* socket = new QTcpSocket(this); // held open, never read, never answered
            socket->setSocketDescriptor(descriptor);
            ++heldOpen;
            QObject::connect(socket, &QTcpSocket::disconnected, this, [this] { --heldOpen; });
            return;
        }
        QSslServer::incomingConnection(descriptor);
    }

public:
    int heldOpen = 0; // stalled connections the client has not closed
};

// A loopback https server answering each request through `respond`, which
// gets the request and the socket and may write, close, or do nothing (a
// stalled server).
class Server
{
public:
    using Responder = std::function<void(const Request&, QSslSocket*)>;

    Server(const Identity& identity, Responder respond) : m_respond(std::move(respond))
    {
        ignoreBrokenPipes();
        QSslConfiguration c = QSslConfiguration::defaultConfiguration();
        c.setLocalCertificate(identity.certificate);
        c.setPrivateKey(identity.key);
        c.setPeerVerifyMode(QSslSocket::VerifyNone); // the server does not ask for a client certificate
        m_server.setSslConfiguration(c);
        // Qt drops a connection whose handshake has not ended after 5 s: on
        // a loaded machine the client's thread may not get that far in time,
        // and the test would see a broken connection that no service made.
        m_server.setHandshakeTimeout(10 * 60 * 1000);
        QObject::connect(&m_server, &QSslServer::pendingConnectionAvailable, &m_server, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection())
                serve(static_cast<QSslSocket*>(s));
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    // Leaves the next `count` connections without an answer to their handshake.
    void stallHandshakes(int count) { m_server.stalled = count; }
    // Stalled connections still open on the client's side.
    int stalledConnectionsOpen() const { return m_server.heldOpen; }
    // Counts request bodies instead of keeping them (for large uploads).
    void keepBodies(bool keep) { m_keepBodies = keep; }
    // Called when a request's head has arrived, before its body is read
    // (`Request::body` holds what came with the head). Returning true takes
    // the connection over: the server reads nothing more of it and does not
    // answer it.
    using HeadResponder = std::function<bool(const Request&, QSslSocket*)>;
    void onHead(HeadResponder respond) { m_onHead = std::move(respond); }

    quint16 port() const { return m_server.serverPort(); }
    QString base() const { return QStringLiteral("https://127.0.0.1:%1").arg(port()); }
    const QList<Request>& requests() const { return m_requests; }
    // How many connections reached the server (also those whose handshake failed).
    int connections() const { return m_connections; }

    // A complete reply.
    static void reply(QSslSocket* s, int status, const QByteArray& body, const QByteArray& extraHeaders = {})
    {
        QByteArray r = "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
        s->write(r);
        s->flush();
        s->disconnectFromHost();
    }

private:
    void serve(QSslSocket* socket)
    {
        ++m_connections;
        socket->setParent(&m_server);
        // The server takes what it reads in bounded steps: a client on a
        // thread of its own must not fill this process's heap with the
        // server's buffers (the tests measure the program's).
        socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 256 * 1024);
        auto buffer = std::make_shared<QByteArray>();
        // The request whose body is being counted, and how much of it is left.
        auto pending = std::make_shared<Request>();
        auto left = std::make_shared<qint64>(-1);
        auto reading = std::make_shared<QMetaObject::Connection>();
        const auto read = [this, socket, buffer, pending, left, reading] {
            buffer->append(socket->readAll());
            for (;;) {
                if (*left < 0) {
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    *pending = Request();
                    pending->head = buffer->left(end);
                    qint64 length = 0;
                    for (const QByteArray& line : pending->head.split('\n')) {
                        if (line.toLower().startsWith("content-length:"))
                            length = line.mid(15).trimmed().toLongLong();
                    }
                    buffer->remove(0, end + 4);
                    *left = length;
                    if (m_onHead) {
                        Request early = *pending;
                        early.body = buffer->left(length);
                        early.bodySize = early.body.size();
                        if (m_onHead(early, socket)) {
                            QObject::disconnect(*reading);
                            return;
                        }
                    }
                }
                const qint64 take = std::min<qint64>(*left, buffer->size());
                if (m_keepBodies)
                    pending->body += buffer->left(take);
                pending->bodySize += take;
                buffer->remove(0, take);
                *left -= take;
                if (*left > 0)
                    return;
                *left = -1;
                const Request r = *pending;
                m_requests.append(r);
                m_respond(r, socket);
                if (buffer->isEmpty())
                    return;
            }
        };
        *reading = QObject::connect(socket, &QSslSocket::readyRead, socket, read);
    }

    StallingSslServer m_server;
    Responder m_respond;
    HeadResponder m_onHead;
    bool m_keepBodies = true;
    QList<Request> m_requests;
    int m_connections = 0;
};

// A slow link in front of a server on 127.0.0.1: what the client sends goes
// through at once, what the server sends `pieceBytes` at a time, one piece
// every `intervalMs` (the TLS handshake included). Either side's close ends
// the other once what it sent has gone through.
class SlowRelay
{
public:
    SlowRelay(quint16 targetPort, int pieceBytes, int intervalMs)
        : m_target(targetPort), m_piece(pieceBytes), m_interval(intervalMs)
    {
        ignoreBrokenPipes();
        QObject::connect(&m_listener, &QTcpServer::pendingConnectionAvailable, &m_listener, [this] {
            while (QTcpSocket* client = m_listener.nextPendingConnection())
                relay(client);
        });
        m_listener.listen(QHostAddress::LocalHost, 0);
    }

    quint16 port() const { return m_listener.serverPort(); }
    QString base() const { return QStringLiteral("https://127.0.0.1:%1").arg(port()); }

private:
    void relay(QTcpSocket* client)
    {
        client->setParent(&m_listener);
        auto* server = new QTcpSocket(client);
        auto queued = std::make_shared<QByteArray>();
        auto serverGone = std::make_shared<bool>(false);
        auto* timer = new QTimer(client);
        // Written before the connection to the server is made, it waits in
        // the socket's buffer.
        const auto forward = [client, server] { server->write(client->readAll()); };
        QObject::connect(client, &QTcpSocket::readyRead, server, forward);
        QObject::connect(server, &QTcpSocket::connected, server, forward);
        QObject::connect(server, &QTcpSocket::readyRead, server,
                         [server, queued] { queued->append(server->readAll()); });
        QObject::connect(server, &QTcpSocket::disconnected, client, [serverGone] { *serverGone = true; });
        QObject::connect(timer, &QTimer::timeout, client, [this, client, queued, serverGone] {
            if (!queued->isEmpty()) {
                client->write(queued->left(m_piece));
                queued->remove(0, std::min<qsizetype>(m_piece, queued->size()));
            } else if (*serverGone) {
                client->disconnectFromHost();
            }
        });
        QObject::connect(client, &QTcpSocket::disconnected, server, [server] { server->abort(); });
        timer->start(m_interval);
        server->connectToHost(QHostAddress::LocalHost, m_target);
    }

    QTcpServer m_listener;
    quint16 m_target;
    int m_piece;
    int m_interval;
};

} // namespace LoopbackHttps
