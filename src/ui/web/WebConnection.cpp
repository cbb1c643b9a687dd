// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/web/WebConnection.h"

#include "foundation/Log.h"
#include "foundation/UserMessages.h"
#include "ui/web/VersionChecker.h"
#include "web/ServiceConfig.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

using namespace FeedbackProtocol;

namespace {

// Replies of the session service are one short line.
constexpr qint64 kMaxReplyBytes = 64 * 1024;

} // namespace

cQVWebConnection::cQVWebConnection(QObject* parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this)), m_ssl(serviceSslConfiguration())
{
}

cQVWebConnection::~cQVWebConnection() = default;

cQVWebConnection& cQVWebConnection::QVwebsite()
{
    static cQVWebConnection* connection = new cQVWebConnection(nullptr);
    return *connection;
}

void cQVWebConnection::setSslConfiguration(const QSslConfiguration& c)
{
    m_ssl = c;
    m_ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    m_ssl.setProtocol(QSsl::TlsV1_2OrLater);
}

QString cQVWebConnection::baseURL() const
{
    return m_baseSet ? ServiceConfig::acceptedBaseURL(m_base) : ServiceConfig::serviceBaseURL();
}

void cQVWebConnection::request(QNetworkReply* reply, std::function<void(bool, const QString&)> done)
{
    connect(reply, &QNetworkReply::readyRead, reply, [reply] {
        if (reply->bytesAvailable() > kMaxReplyBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool ok = reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299;
        if (!ok)
            App::debugLog(u"Service request failed (%1, status %2): %3"_qs.arg(int(reply->error())).arg(status).arg(
                reply->errorString()));
        done(ok, ok ? QString::fromUtf8(reply->read(kMaxReplyBytes)) : QString());
    });
}

void cQVWebConnection::get(const QString& pathAndQuery, int timeoutMs, std::function<void(bool, const QString&)> done)
{
    QNetworkRequest r(QUrl(baseURL() + pathAndQuery));
    r.setSslConfiguration(m_ssl);
    r.setTransferTimeout(timeoutMs);
    r.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(kUserAgent));
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request(m_network->get(r), std::move(done));
}

void cQVWebConnection::post(const QString& pathAndQuery, const QByteArray& body, int timeoutMs,
                            std::function<void(bool, const QString&)> done)
{
    QNetworkRequest r(QUrl(baseURL() + pathAndQuery));
    r.setSslConfiguration(m_ssl);
    r.setTransferTimeout(timeoutMs);
    r.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(kUserAgent));
    r.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text"));
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request(m_network->post(r, body), std::move(done));
}

void cQVWebConnection::openConnectionToQV(QObject* context, std::function<void(bool)> done)
{
    QPointer<QObject> guard(context);
    if (m_connectionOpen) {
        done(true);
        return;
    }
    if (!isConfigured()) {
        UserMessages::show(QString::fromLatin1(kNotConfigured), UserMessages::Kind::Caution);
        m_connectionFailed = true;
        done(false);
        return;
    }
    m_connectionFailed = false;
    m_sessionID.clear();
    get(QString::fromLatin1(kConnectPage), m_connectTimeout, [this, guard, done](bool ok, const QString& body) {
        const QString id = ok ? replyField(body, 2) : QString();
        if (!id.isEmpty() && isSafeServiceValue(id)) {
            m_sessionID = id;
            m_connectionOpen = true;
        } else {
            UserMessages::show(QString::fromLatin1(kCannotConnect), UserMessages::Kind::Caution);
            m_connectionFailed = true;
        }
        if (guard)
            done(m_connectionOpen);
    });
}

void cQVWebConnection::submitForm(const Form& form, const QString& page, QObject* context,
                                  std::function<void(const QString&)> done)
{
    postForm(form, page, true, QPointer<QObject>(context), std::move(done));
}

void cQVWebConnection::postForm(const Form& form, const QString& page, bool mayRenew, QPointer<QObject> context,
                                std::function<void(const QString&)> done)
{
    if (m_sessionID.isEmpty()) {
        // A window closed during the connect still lets the session open for
        // later use; only its callback is dropped.
        openConnectionToQV(this, [this, form, page, mayRenew, context, done](bool ok) {
            if (!context)
                return;
            if (!ok) {
                done(QString());
                return;
            }
            postForm(form, page, mayRenew, context, done);
        });
        return;
    }
    const QString pathAndQuery = page + u'?' + sessionString();
    post(pathAndQuery, formEncode(form), m_postTimeout,
         [this, form, page, mayRenew, context, done](bool ok, const QString& body) {
             if (!context)
                 return;
             if (ok && !replyField(body, 2).isEmpty()) {
                 done(body);
                 return;
             }
             if (ok && mayRenew) {
                 // The service answered but refused the item: most likely our
                 // session has expired. Drop it and try once in a new one.
                 m_sessionID.clear();
                 m_connectionOpen = false;
                 postForm(form, page, false, context, done);
                 return;
             }
             done(QString());
         });
}
