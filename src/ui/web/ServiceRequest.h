// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "web/ServiceReply.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

class QIODevice;
class QSslSocket;

// TLS settings every service request starts from: verify the peer, TLS 1.2 or
// later, the system's authorities plus `extraAuthorities`.
QSslConfiguration serviceSslConfiguration(const QList<QSslCertificate>& extraAuthorities = {});
// `c` with peer verification and TLS 1.2 or later forced on, whatever it held.
QSslConfiguration verifiedSslConfiguration(QSslConfiguration c);

// What one request sends: the method, the https address, the TLS settings,
// the user agent and content type (none when empty) and the body, which is
// read as it is sent (its size() is its length).
struct ServiceCall
{
    QByteArray method = "GET";
    QUrl url;
    QSslConfiguration ssl;
    QByteArray userAgent;
    QByteArray contentType;
    std::unique_ptr<QIODevice> body; // open for reading; none for no body

    // A body held in memory.
    void setBody(const QByteArray& bytes);
};

// One bounded HTTP/1.1 exchange with a service over a TLS connection of its
// own, on the GUI thread. The connection is made for this request alone and
// closed when it ends, however it ends: nothing a failed or stalled request
// touched is ever used again. It ends in exactly one call of `done` (unless
// it is destroyed first, which stops the transfer silently):
//
// - the status line and headers may not exceed ServiceReply::kMaxHeaderBytes
//   (HeadersTooLarge), whatever their shape: one endless line or many;
// - the body is read as it arrives into a buffer that never holds more than
//   the cap plus one read chunk; a declared length over the cap, or more
//   bytes than the cap, ends the transfer (TooLarge);
// - only the identity encoding is asked for; a reply in any other encoding
//   (a compressed one) is not read (Undecodable);
// - silence longer than the inactivity time-out ends it (Stalled), and so
//   does the total deadline (TooSlow), however busily the service trickles;
// - the body to send is read from its device as the connection takes it,
//   never as a whole;
// - the reply is handed over only for an exchange that completed without
//   error, with a 2xx status and, where a length was declared, exactly that
//   length; redirects are never followed;
// - a failed TLS handshake says whether the certificate was untrusted or
//   named another host.
class ServiceRequest final : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(const ServiceReply::Result&)>;

    // Starts the exchange at once. `owner` becomes the parent: the request
    // ends with it. Only https addresses are contacted; anything else ends
    // (asynchronously) as PlainHttp or BadAddress without a connection.
    ServiceRequest(ServiceCall call, const ServiceReply::Limits& limits, QObject* owner, Done done);
    ~ServiceRequest() override;

    // Stops the transfer; `done` gets Cancelled.
    void cancel();
    bool isFinished() const { return m_finished; }

    // The most bytes of a reply body any request held at once since the last
    // reset (for tests: it never exceeds the cap plus one chunk).
    static qint64 largestHeldBytes();
    static void resetLargestHeldBytes();

    // The size of one read from the connection or the body to send.
    static constexpr qint64 kChunkBytes = 64 * 1024;

signals:
    // Bytes of the body that have left, of all of it.
    void uploadProgress(qint64 sent, qint64 total);

private:
    enum class Stage { Connecting, Head, Body, Done };
    enum class Framing { Length, Chunked, UntilClose };

    void start();
    void sendHead();
    void pumpBody();
    void readSome();
    bool readHead();
    bool readBody();
    bool readChunked();
    void takeBody(const char* data, qint64 size);
    void socketError();
    void activity();
    void fail(ServiceReply::Failure failure);
    void finish(ServiceReply::Failure failure);
    ServiceReply::Failure sslFailure() const;

    ServiceCall m_call;
    ServiceReply::Limits m_limits;
    Done m_done;
    QSslSocket* m_socket = nullptr;
    QTimer m_idle;
    QTimer m_total;
    Stage m_stage = Stage::Connecting;

    // Sending.
    qint64 m_bodySize = 0;
    qint64 m_bodyHandedOver = 0;
    bool m_headSent = false;

    // Receiving.
    QByteArray m_head; // what arrived of the status line and headers
    qint64 m_headBytes = 0;
    int m_status = 0;
    Framing m_framing = Framing::UntilClose;
    qint64 m_declared = -1;
    qint64 m_chunkLeft = -1; // in the chunk under way; -1: a size line is due
    bool m_inTrailer = false;
    QByteArray m_line;       // a chunk size or trailer line under way
    QByteArray m_body;
    qint64 m_received = 0;

    QList<QSslError> m_sslErrors;
    bool m_finished = false;
};
