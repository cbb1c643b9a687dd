// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/web/VersionChecker.h"

#include "foundation/Log.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QUrl>

using VersionCheck::CheckResult;
using VersionCheck::Outcome;

// The largest description we read; a real one is a few kilobytes.
static constexpr qint64 kMaxReplyBytes = 1 << 20;

QSslConfiguration serviceSslConfiguration(const QList<QSslCertificate>& extraAuthorities)
{
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setProtocol(QSsl::TlsV1_2OrLater);
    c.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!extraAuthorities.isEmpty())
        c.addCaCertificates(extraAuthorities);
    return c;
}

cVersionChecker::cVersionChecker(QNetworkAccessManager* network, QObject* parent)
    : QObject(parent), m_network(network), m_ssl(serviceSslConfiguration())
{
}

cVersionChecker::~cVersionChecker()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void cVersionChecker::setSslConfiguration(const QSslConfiguration& configuration)
{
    m_ssl = configuration;
    // Whatever the caller passes, the peer is verified and old protocols stay off.
    m_ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    m_ssl.setProtocol(QSsl::TlsV1_2OrLater);
}

void cVersionChecker::CheckVersion(const QString& url, const QString& currentVersion)
{
    if (m_started)
        return; // a checker serves one check
    m_started = true;
    m_url = url;
    m_currentVersion = currentVersion.toLower();
    if (auto bad = VersionCheck::checkRequestInputs(url, currentVersion)) {
        returnError(*bad);
        return;
    }
    const QUrl target(url, QUrl::StrictMode);
    if (!target.isValid() || target.scheme() != u"https"_qs) {
        returnError(CheckResult{Outcome::NotGiven, u"The update address is not an https address"_qs, {}});
        return;
    }
    QNetworkRequest request(target);
    request.setSslConfiguration(m_ssl);
    request.setTransferTimeout(m_timeoutMs);
    // Never follow the server anywhere else: a moved description is a
    // configuration matter, not something a reply decides.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::finished, this, &cVersionChecker::replyFinished);
    connect(m_reply, &QNetworkReply::readyRead, this, [this] {
        if (m_reply && m_reply->bytesAvailable() > kMaxReplyBytes)
            m_reply->abort();
    });
}

void cVersionChecker::replyFinished()
{
    QNetworkReply* reply = m_reply;
    if (!reply)
        return;
    reply->deleteLater();
    m_reply = nullptr;

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    if (status.isValid() && error != QNetworkReply::OperationCanceledError
        && error != QNetworkReply::TimeoutError) {
        const QByteArray body = reply->read(kMaxReplyBytes + 1);
        if (body.size() > kMaxReplyBytes) {
            returnError(CheckResult{Outcome::BadDescription, u"The reply is too large to be a program description"_qs, {}});
            return;
        }
        returnError(VersionCheck::evaluateReply(status.toInt(), QString::fromUtf8(body), m_currentVersion));
        return;
    }
    CheckResult r;
    switch (error) {
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::ConnectionRefusedError:
        r.outcome = Outcome::Refused;
        break;
    default:
        r.outcome = Outcome::NoReply;
        break;
    }
    r.message = u"Socket error (%1): %2"_qs.arg(int(error)).arg(reply->errorString());
    returnError(r);
}

void cVersionChecker::returnError(const CheckResult& result)
{
    if (m_finished)
        return;
    m_finished = true;
    m_result = result;
    App::debugLog(u"Version check of %1: %2"_qs.arg(m_url, result.message));
    emit Finished(int(result.outcome));
}
