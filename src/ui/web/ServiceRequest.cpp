// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/web/ServiceRequest.h"

#include "ui/web/CurlExchange.h"

#include <QBuffer>
#include <QPointer>

#include <algorithm>
#include <utility>

using ServiceReply::Failure;

namespace {

// The authorities `ssl` trusts besides the default ones, in PEM.
QByteArray addedAuthorities(const QSslConfiguration& ssl)
{
    // A certificate already in the default store is skipped, so for a configuration from
    // serviceSslConfiguration only the extra authorities remain, and an unchanged default yields
    // an empty PEM.
    const QList<QSslCertificate> defaults = QSslConfiguration::defaultConfiguration().caCertificates();
    QByteArray pem;
    for (const QSslCertificate& c : ssl.caCertificates())
        if (!defaults.contains(c))
            pem += c.toPem();
    return pem;
}

} // namespace

QSslConfiguration serviceSslConfiguration(const QList<QSslCertificate>& extraAuthorities)
{
    // Starting from the default keeps the system's authorities, which addedAuthorities later
    // strips out again.
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    if (!extraAuthorities.isEmpty())
        c.addCaCertificates(extraAuthorities);
    return c;
}

void ServiceCall::setBody(const QByteArray& bytes)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    body = std::move(buffer);
}

qint64 ServiceRequest::largestHeldBytes()
{
    return CurlExchange::largestHeldBytes();
}

void ServiceRequest::resetLargestHeldBytes()
{
    CurlExchange::resetLargestHeldBytes();
}

// `done` is moved in and moved out again by finish, which lets it run at most once.
ServiceRequest::ServiceRequest(ServiceCall call, const ServiceReply::Limits& limits, QObject* owner,
                               Done done)
    : QObject(owner), m_limits(limits), m_done(std::move(done))
{
    const QUrl& url = call.url;
    Failure refused = Failure::None;
    // url.port(443) yields 443 when the address names no port, so only an explicit port of zero or
    // less is refused by that test.
    if (url.scheme() != u"https"_qs)
        refused = url.scheme() == u"http"_qs ? Failure::PlainHttp : Failure::BadAddress;
    else if (!url.isValid() || url.host().isEmpty() || url.port(443) <= 0)
        refused = Failure::BadAddress;
    if (refused != Failure::None) {
        // From the event loop: `done` never runs before the caller has the request.
        ServiceReply::Result r;
        r.failure = refused;
        QMetaObject::invokeMethod(
            this, [this, r] { finish(r); }, Qt::QueuedConnection);
        return;
    }
    CurlExchange::Request request;
    request.method = call.method;
    // The fragment is never sent.
    request.url = url.toEncoded(QUrl::RemoveFragment);
    request.userAgent = call.userAgent;
    request.contentType = call.contentType;
    request.authorities = addedAuthorities(call.ssl);
    // A negative size is counted as zero.
    request.bodySize = call.body ? std::max<qint64>(call.body->size(), 0) : 0;
    request.body = std::move(call.body);
    m_exchange = std::make_unique<CurlExchange>(
        std::move(request), limits, [this](qint64 sent, qint64 total) { progressed(sent, total); });
    // The worker blocks in run() and then queues the result to this object's thread.
    m_worker = std::thread([this] {
        ServiceReply::Result r = m_exchange->run();
        // Dropped when the request is gone by then.
        QMetaObject::invokeMethod(
            this, [this, r = std::move(r)]() mutable { finish(std::move(r)); }, Qt::QueuedConnection);
    });
}

ServiceRequest::~ServiceRequest()
{
    m_finished = true;
    // stop makes run() return early, and the join waits for it, so the worker never touches the
    // exchange after the request is gone.
    if (m_exchange)
        m_exchange->stop(Failure::Cancelled);
    if (m_worker.joinable())
        m_worker.join();
}

void ServiceRequest::cancel()
{
    // After an ending, cancel does nothing.
    if (m_finished)
        return;
    // With an exchange, stop ends run() and the result comes back through the worker's queued
    // finish, so `done` still runs once on this thread.
    if (m_exchange) {
        m_exchange->stop(Failure::Cancelled);
        return;
    }
    // With no exchange (an address refused in the constructor), the request finishes as Cancelled
    // at once and the queued refusal is then ignored by finish.
    ServiceReply::Result r;
    r.failure = Failure::Cancelled;
    finish(r);
}

// On the worker: the latest figures wait for the GUI thread, which takes
// them with one event however many came meanwhile.
void ServiceRequest::progressed(qint64 sent, qint64 total)
{
    // The figures are stored before the flag is tested, so the pending event reads the newest
    // ones; for example three reports before the GUI thread runs give one signal carrying the
    // third.
    m_sent = sent;
    m_total = total;
    if (m_progressQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the figures are read, so a report that arrives meanwhile queues a new
            // event instead of being lost.
            m_progressQueued = false;
            if (!m_finished)
                emit uploadProgress(m_sent.load(), m_total.load());
        },
        Qt::QueuedConnection);
}

void ServiceRequest::finish(ServiceReply::Result result)
{
    if (m_finished)
        return;
    // The flag ensures the request ends at most once, whichever of worker, refusal or cancel gets
    // here first.
    m_finished = true;
    result.limits = m_limits;
    Done done = std::move(m_done);
    m_done = nullptr;
    // `done` may delete this request, for example through its owner; the QPointer then skips
    // deleteLater.
    const QPointer<ServiceRequest> self(this);
    if (done)
        done(result);
    if (self)
        self->deleteLater();
}
