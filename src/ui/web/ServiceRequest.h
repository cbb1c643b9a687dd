// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "web/ServiceReply.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QUrl;

// TLS settings every service request starts from: verify the peer, TLS 1.2 or
// later, the system's authorities plus `extraAuthorities`.
QSslConfiguration serviceSslConfiguration(const QList<QSslCertificate>& extraAuthorities = {});
// `c` with peer verification and TLS 1.2 or later forced on, whatever it held.
QSslConfiguration verifiedSslConfiguration(QSslConfiguration c);

// The request every service call starts from: the address, the TLS settings,
// no redirects followed and the given user agent (none when empty).
QNetworkRequest serviceNetworkRequest(const QUrl& url, const QSslConfiguration& ssl, const QString& userAgent = {});

// One bounded request to a service, on the GUI thread. It takes over a reply
// that was just started and ends in exactly one call of `done` (unless it is
// destroyed first, which stops the transfer silently):
//
// - the body is read as it arrives into a buffer that never holds more than
//   the cap plus one read chunk; a declared length over the cap, or more
//   bytes than the cap, aborts the transfer (TooLarge);
// - silence longer than the inactivity time-out aborts it (Stalled), and so
//   does the total deadline (TooSlow), however busily the service trickles;
// - the body is handed over only for a transfer that completed without error,
//   with a 2xx status and, where a length was declared, exactly that length;
// - a failed TLS handshake says whether the certificate was untrusted or
//   named another host.
class ServiceRequest final : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(const ServiceReply::Result&)>;

    // `owner` becomes the parent: the request ends with it.
    ServiceRequest(QNetworkReply* reply, const ServiceReply::Limits& limits, QObject* owner, Done done);
    ~ServiceRequest() override;

    // Stops the transfer; `done` gets Cancelled.
    void cancel();
    bool isFinished() const { return m_finished; }
    QNetworkReply* reply() const;

    // The most bytes of a reply body any request held at once since the last
    // reset (for tests: it never exceeds the cap plus one chunk).
    static qint64 largestHeldBytes();
    static void resetLargestHeldBytes();

    // The size of one read from the transport: Qt buffers no more than this
    // for us between reads.
    static constexpr qint64 kChunkBytes = 64 * 1024;

private:
    void readSome();
    void activity();
    void fail(ServiceReply::Failure failure);
    void replyFinished();
    ServiceReply::Failure networkFailure() const;

    QPointer<QNetworkReply> m_reply;
    ServiceReply::Limits m_limits;
    Done m_done;
    QTimer m_idle;
    QTimer m_total;
    QByteArray m_body;
    qint64 m_received = 0;
    QList<QSslError> m_sslErrors;
    ServiceReply::Failure m_abortReason = ServiceReply::Failure::None;
    bool m_finished = false;
};
