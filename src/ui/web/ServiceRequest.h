// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/web/CurlExchange.h"
#include "web/ServiceReply.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QIODevice;

// The TLS settings a service request is given: the system's authorities plus
// `extraAuthorities`. Of a configuration only the authorities added to the
// default ones count; whatever else it says, every request verifies the
// peer and its host name and speaks TLS 1.2 or later.
QSslConfiguration serviceSslConfiguration(const QList<QSslCertificate>& extraAuthorities = {});

// What one request sends: the method (GET or POST), the https address, the
// TLS settings, the user agent and content type (none when empty) and the
// body, which is read as it is sent (its size() is its length).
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

// One bounded exchange with a service, made by libcurl on a thread of its
// own (CurlExchange says how it is bounded and what each ending is called)
// on a connection made for this request alone and closed when it ends,
// however it ends: nothing a failed or stalled request touched is ever used
// again. It ends in exactly one call of `done` on the GUI thread, after the
// connection was closed (unless the request is destroyed first, which stops
// the transfer silently). The reply is handed over only for an exchange that
// completed, with a 2xx status and all of its body.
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
    // reset (for tests: it never exceeds the cap).
    static qint64 largestHeldBytes();
    static void resetLargestHeldBytes();

    // The size of one read of the body to send.
    static constexpr qint64 kChunkBytes = CurlExchange::kChunkBytes;

signals:
    // Bytes of the body that have left, of all of it.
    void uploadProgress(qint64 sent, qint64 total);

private:
    void finish(ServiceReply::Result result);
    void progressed(qint64 sent, qint64 total);

    ServiceReply::Limits m_limits;
    Done m_done;
    std::unique_ptr<CurlExchange> m_exchange;
    std::thread m_worker;
    // The latest progress from the worker, handed on one event at a time.
    std::atomic<qint64> m_sent{0};
    std::atomic<qint64> m_total{0};
    std::atomic<bool> m_progressQueued{false};
    bool m_finished = false;
};
