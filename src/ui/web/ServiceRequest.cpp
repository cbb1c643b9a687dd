// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/web/ServiceRequest.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QUrl>

using ServiceReply::Failure;

namespace {

qint64 g_largestHeld = 0; // GUI thread only

} // namespace

qint64 ServiceRequest::largestHeldBytes()
{
    return g_largestHeld;
}

void ServiceRequest::resetLargestHeldBytes()
{
    g_largestHeld = 0;
}

QSslConfiguration verifiedSslConfiguration(QSslConfiguration c)
{
    c.setPeerVerifyMode(QSslSocket::VerifyPeer);
    c.setProtocol(QSsl::TlsV1_2OrLater);
    return c;
}

QSslConfiguration serviceSslConfiguration(const QList<QSslCertificate>& extraAuthorities)
{
    QSslConfiguration c = verifiedSslConfiguration(QSslConfiguration::defaultConfiguration());
    if (!extraAuthorities.isEmpty())
        c.addCaCertificates(extraAuthorities);
    return c;
}

QNetworkRequest serviceNetworkRequest(const QUrl& url, const QSslConfiguration& ssl, const QString& userAgent)
{
    QNetworkRequest r(url);
    r.setSslConfiguration(verifiedSslConfiguration(ssl));
    // Never follow the service anywhere else: a moved page is a matter of
    // configuration, not something a reply decides.
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // The request's own time-outs are ours (ServiceRequest), not Qt's.
    r.setTransferTimeout(0);
    if (!userAgent.isEmpty())
        r.setHeader(QNetworkRequest::UserAgentHeader, userAgent);
    return r;
}

ServiceRequest::ServiceRequest(QNetworkReply* reply, const ServiceReply::Limits& limits, QObject* owner, Done done)
    : QObject(owner), m_reply(reply), m_limits(limits), m_done(std::move(done))
{
    // The reply stays its network's child, as the network expects: an owner
    // that goes with a request still under way may let its network go first
    // (a network gone takes its replies along; a reply aborted after its
    // network went would report to it). The request lets go of its reply
    // itself when it ends.
    // Qt holds no more than one chunk for us between reads. (A post's reply
    // stalls in Qt 6.4 under that flow control; there the body is drained at
    // every arrival instead, which bounds it just the same.)
    if (reply->operation() == QNetworkAccessManager::GetOperation)
        reply->setReadBufferSize(kChunkBytes);
    m_idle.setSingleShot(true);
    m_idle.setInterval(std::max(limits.idleMs, 1));
    m_total.setSingleShot(true);
    m_total.setInterval(std::max(limits.totalMs, 1));
    connect(&m_idle, &QTimer::timeout, this, [this] { fail(Failure::Stalled); });
    connect(&m_total, &QTimer::timeout, this, [this] { fail(Failure::TooSlow); });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
        activity();
        const QVariant declared = m_reply ? m_reply->header(QNetworkRequest::ContentLengthHeader) : QVariant();
        if (declared.isValid() && declared.toLongLong() > m_limits.maxReplyBytes)
            fail(Failure::TooLarge);
    });
    connect(reply, &QNetworkReply::readyRead, this, &ServiceRequest::readSome);
    connect(reply, &QNetworkReply::uploadProgress, this, &ServiceRequest::activity);
    connect(reply, &QNetworkReply::downloadProgress, this, &ServiceRequest::activity);
    connect(reply, &QNetworkReply::encrypted, this, &ServiceRequest::activity);
    connect(reply, &QNetworkReply::sslErrors, this, [this](const QList<QSslError>& errors) { m_sslErrors += errors; });
    connect(reply, &QNetworkReply::finished, this, &ServiceRequest::replyFinished);
    m_idle.start();
    m_total.start();
}

ServiceRequest::~ServiceRequest()
{
    if (!m_reply)
        return; // gone with its network
    if (!m_finished) {
        m_finished = true;
        m_reply->disconnect(this);
        m_reply->abort();
    }
    // Later: this may run inside the reply's own signal (a done handler that
    // ends the request's owner).
    m_reply->deleteLater();
}

QNetworkReply* ServiceRequest::reply() const
{
    return m_reply.data();
}

void ServiceRequest::cancel()
{
    fail(Failure::Cancelled);
}

void ServiceRequest::activity()
{
    if (!m_finished)
        m_idle.start();
}

void ServiceRequest::readSome()
{
    if (m_finished || !m_reply)
        return;
    // Everything available is taken (or Qt, its buffer full, would stop
    // reading), one chunk at a time; past the cap the transfer ends.
    while (m_reply->bytesAvailable() > 0) {
        const QByteArray chunk = m_reply->read(kChunkBytes);
        if (chunk.isEmpty())
            break;
        m_received += chunk.size();
        m_body += chunk;
        g_largestHeld = std::max<qint64>(g_largestHeld, m_body.size());
        if (m_body.size() > m_limits.maxReplyBytes) {
            fail(Failure::TooLarge);
            return;
        }
    }
    activity();
}

void ServiceRequest::fail(Failure failure)
{
    // The first reason is the one: aborting may let other events run (a
    // timer must not rename a reply that was already too large).
    if (m_finished || !m_reply || m_abortReason != Failure::None)
        return;
    m_abortReason = failure;
    m_idle.stop();
    m_total.stop();
    // abort() normally reports the end at once, and what that calls may end
    // this request's owner; make sure the end is reported once.
    const QPointer<ServiceRequest> self(this);
    m_reply->abort();
    if (self)
        replyFinished();
}

Failure ServiceRequest::networkFailure() const
{
    const QNetworkReply::NetworkError error = m_reply->error();
    if (error == QNetworkReply::SslHandshakeFailedError) {
        bool untrusted = false;
        bool wrongHost = false;
        for (const QSslError& e : m_sslErrors) {
            switch (e.error()) {
            case QSslError::HostNameMismatch: wrongHost = true; break;
            case QSslError::UnableToGetIssuerCertificate:
            case QSslError::UnableToGetLocalIssuerCertificate:
            case QSslError::UnableToVerifyFirstCertificate:
            case QSslError::SelfSignedCertificate:
            case QSslError::SelfSignedCertificateInChain:
            case QSslError::CertificateUntrusted:
            case QSslError::CertificateRejected:
            case QSslError::InvalidCaCertificate:
            case QSslError::CertificateSignatureFailed:
            case QSslError::CertificateExpired:
            case QSslError::CertificateNotYetValid:
            case QSslError::CertificateRevoked:
            case QSslError::CertificateBlacklisted: untrusted = true; break;
            default: break;
            }
        }
        return untrusted ? Failure::Untrusted : wrongHost ? Failure::WrongHost : Failure::SecureConnectionFailed;
    }
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Qt reports error statuses as errors too; the status says more.
    if (status.isValid() && ServiceReply::statusFailure(status.toInt()) != Failure::None)
        return ServiceReply::statusFailure(status.toInt());
    switch (error) {
    case QNetworkReply::OperationCanceledError: return Failure::Cancelled;
    case QNetworkReply::TimeoutError: return Failure::Stalled;
    default: break;
    }
    // Headers arrived and then the transfer broke: a cut-off reply. Nothing
    // arrived at all: no connection to speak of.
    return status.isValid() ? Failure::Incomplete : Failure::NoConnection;
}

void ServiceRequest::replyFinished()
{
    if (m_finished || !m_reply)
        return;
    QNetworkReply* reply = m_reply;
    ServiceReply::Result r;
    r.limits = m_limits;
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.detail = reply->errorString();
    if (m_abortReason != Failure::None) {
        r.failure = m_abortReason;
    } else if (reply->error() != QNetworkReply::NoError) {
        r.failure = networkFailure();
    } else {
        const QPointer<ServiceRequest> self(this);
        readSome(); // what arrived with the end
        if (!self || m_finished)
            return; // readSome found it too large and has reported that
        r.failure = ServiceReply::statusFailure(r.status);
        if (r.failure == Failure::None) {
            const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
            // A compressed body is counted after Qt unpacked it: its declared
            // length is not comparable.
            const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
            const bool comparable = declared.isValid() && (encoding.isEmpty() || encoding == "identity");
            if (!ServiceReply::lengthMatches(comparable ? std::optional<qint64>(declared.toLongLong()) : std::nullopt,
                                             m_received))
                r.failure = Failure::Incomplete;
        }
    }
    m_finished = true;
    m_idle.stop();
    m_total.stop();
    if (r.ok())
        r.body = std::move(m_body);
    m_body = QByteArray();
    reply->disconnect(this);
    Done done = std::move(m_done);
    m_done = nullptr;
    const QPointer<ServiceRequest> self(this);
    if (done)
        done(r);
    if (self)
        self->deleteLater();
}
