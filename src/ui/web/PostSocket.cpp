// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/web/PostSocket.h"

#include "foundation/LongTask.h"
#include "ui/web/ServiceRequest.h"
#include "web/FeedbackProtocol.h"

#include <QBuffer>

PostSocket::PostSocket(QObject* parent) : QObject(parent)
{
}

PostSocket::~PostSocket()
{
    // The request is this socket's child, so it would otherwise be deleted only later by the
    // QObject destructor; stopping it here, inside the destructor's body, ends the transfer before
    // the socket's members are destroyed.
    disconnectSocket();
}

// A read-only QBuffer lets a body held in memory take the same streaming path as a file.
void PostSocket::post(const QUrl& url, const QByteArray& body, const QByteArray& contentType, qint64 fileLength)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(body);
    buffer->open(QIODevice::ReadOnly);
    post(url, std::move(buffer), contentType, fileLength);
}

void PostSocket::post(const QUrl& url, std::unique_ptr<QIODevice> body, const QByteArray& contentType,
                      qint64 fileLength)
{
    // A new post replaces any post under way, and disconnectSocket raises failed and allFinished,
    // so the flags are reset only after it.
    disconnectSocket();
    m_failure.clear();
    failed = false;
    allFinished = false;
    // The request would refuse such an address by itself, but checking here reports it at once in
    // the upload wording, with both flags raised and no request made.
    if (url.scheme() != u"https"_qs) {
        // Files never travel unencrypted, whatever address reached us.
        m_failure = ServiceReply::describe(url.scheme() == u"http"_qs ? ServiceReply::Failure::PlainHttp
                                                                       : ServiceReply::Failure::BadAddress,
                                           ServiceReply::Service::UploadService);
        failed = true;
        if (myWindow)
            myWindow->updateStatus(m_failure);
        allFinished = true;
        return;
    }
    // Without fixed limits the bounds grow with the body's size; a missing body counts as zero
    // bytes.
    const ServiceReply::Limits limits = m_limits ? *m_limits : ServiceReply::uploadLimits(body ? body->size() : 0);
    ServiceCall call;
    call.method = "POST";
    call.url = url;
    call.ssl = m_ssl;
    call.contentType = contentType;
    call.body = std::move(body);
    auto* request = new ServiceRequest(std::move(call), limits, this, [this](const ServiceReply::Result& result) {
        // The request deletes itself after this callback returns, so the pointer is dropped first.
        m_request = nullptr;
        if (result.ok()) {
            if (myWindow)
                myWindow->updateStatus(QString::fromUtf8(result.body));
        } else {
            // A cancel seen by the task counts as a stop even when the request reported another
            // failure, so the user sees one plain message.
            const bool cancelled = result.failure == ServiceReply::Failure::Cancelled
                || (myTask && myTask->UserCancelled());
            m_failure = cancelled ? QStringLiteral("The upload was stopped.")
                                  : ServiceReply::describe(result, ServiceReply::Service::UploadService);
            failed = true;
            if (myWindow)
                myWindow->updateStatus(m_failure);
        }
        // Stored after failed, so a task thread that reads allFinished as true also reads the
        // final value of failed.
        allFinished = true;
    });
    m_request = request;
    // With the request as context, this handler goes away when the request is deleted.
    connect(request, &ServiceRequest::uploadProgress, request, [this, request, fileLength](qint64 sent, qint64 total) {
        if (!myTask)
            return;
        // `left` counts bytes of the whole body still to go, framing included; with fileLength
        // 1000, total 1200 and sent 300, left is 900 and the value is 100, and while framing is
        // still being sent a negative value is clamped to 0.
        const qint64 left = (total > 0 ? total : 0) - sent;
        myTask->setTaskInfo(FeedbackProtocol::progressText(fileLength, left));
        const qint64 value = fileLength - left;
        myTask->setTaskProgress(int(std::clamp<qint64>(value, 0, fileLength)));
        // Cancel is polled on each progress event; the request then ends as Cancelled through the
        // callback above.
        if (myTask->UserCancelled())
            request->cancel();
    });
}

void PostSocket::disconnectSocket()
{
    // The QPointer is null once the request has deleted itself, so only a post still under way is
    // stopped here.
    if (ServiceRequest* r = m_request) {
        m_request = nullptr;
        delete r; // stops the transfer without a report
        // Because `done` will not run for a deleted request, the flags are set here, and a stopped
        // post counts as failed.
        failed = true;
        allFinished = true;
    }
}
