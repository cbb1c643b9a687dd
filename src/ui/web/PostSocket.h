// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/web/ServiceRequest.h"
#include "web/ServiceReply.h"

#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QUrl>

#include <atomic>
#include <memory>
#include <optional>

class LongTask;
class QIODevice;

// Receives the service's answer to each uploaded file.
class iFeedbackWindow
{
public:
    virtual ~iFeedbackWindow() = default;
    virtual void updateStatus(const QString& s) = 0;
};

// The socket of the file uploads: one asynchronous multipart POST at a time
// over verified https, its body read as it is sent, bounded like every
// service request (its reply capped at 64 KB, a minute of silence, a total
// deadline that grows with the body: ServiceReply::uploadLimits). Its progress goes into the running long task
// (text and value), Cancel in the task's dialog stops the transfer, and the
// answer reaches the window. `allFinished` is raised when the request has
// ended, in any way; `failed` tells whether it ended without a whole 2xx
// reply, or with one that came before the whole body was sent. Lives on the
// GUI thread (the transfer itself runs on a thread of its own); the task's
// thread reads the flags.
class PostSocket final : public QObject
{
    Q_OBJECT
public:
    explicit PostSocket(QObject* parent = nullptr);
    ~PostSocket() override;

    std::atomic<bool> allFinished{false};
    std::atomic<bool> failed{false};
    LongTask* myTask = nullptr;
    iFeedbackWindow* myWindow = nullptr;

    void setSslConfiguration(const QSslConfiguration& c) { m_ssl = c; }
    // Fixed bounds for every post instead of those of its size (for tests).
    void setLimits(std::optional<ServiceReply::Limits> limits) { m_limits = limits; }

    // Starts the post of `body` (open for reading, read as it is sent); its
    // own length is `fileLength` plus framing.
    void post(const QUrl& url, std::unique_ptr<QIODevice> body, const QByteArray& contentType, qint64 fileLength);
    void post(const QUrl& url, const QByteArray& body, const QByteArray& contentType, qint64 fileLength);
    // Stops the transfer under way, if any.
    void disconnectSocket();

    // Why the last post failed, for the status line.
    QString failure() const { return m_failure; }
    // The post under way, if any (for tests).
    ServiceRequest* request() const { return m_request; }

private:
    QPointer<ServiceRequest> m_request;
    QSslConfiguration m_ssl;
    std::optional<ServiceReply::Limits> m_limits;
    QString m_failure;
};
