// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/web/PostSocket.h"

#include "foundation/LongTask.h"
#include "ui/web/ServiceRequest.h"
#include "web/FeedbackProtocol.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

PostSocket::PostSocket(QNetworkAccessManager* network, QObject* parent) : QObject(parent), m_network(network)
{
}

PostSocket::~PostSocket()
{
    disconnectSocket();
}

void PostSocket::post(const QUrl& url, const QByteArray& body, const QByteArray& contentType, qint64 fileLength)
{
    disconnectSocket();
    m_failure.clear();
    failed = false;
    allFinished = false;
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
    QNetworkRequest r = serviceNetworkRequest(url, m_ssl);
    r.setHeader(QNetworkRequest::ContentTypeHeader, QString::fromLatin1(contentType));
    QNetworkReply* reply = m_network->post(r, body);
    const ServiceReply::Limits limits = m_limits ? *m_limits : ServiceReply::uploadLimits(body.size());
    auto* request = new ServiceRequest(reply, limits, this, [this](const ServiceReply::Result& result) {
        m_request = nullptr;
        if (result.ok()) {
            if (myWindow)
                myWindow->updateStatus(QString::fromUtf8(result.body));
        } else {
            const bool cancelled = result.failure == ServiceReply::Failure::Cancelled
                || (myTask && myTask->UserCancelled());
            m_failure = cancelled ? QStringLiteral("The upload was stopped.")
                                  : ServiceReply::describe(result, ServiceReply::Service::UploadService);
            failed = true;
            if (myWindow)
                myWindow->updateStatus(m_failure);
        }
        allFinished = true;
    });
    m_request = request;
    connect(reply, &QNetworkReply::uploadProgress, request, [this, request, fileLength](qint64 sent, qint64 total) {
        if (!myTask)
            return;
        const qint64 left = (total > 0 ? total : 0) - sent;
        myTask->setTaskInfo(FeedbackProtocol::progressText(fileLength, left));
        const qint64 value = fileLength - left;
        myTask->setTaskProgress(int(std::clamp<qint64>(value, 0, fileLength)));
        if (myTask->UserCancelled())
            request->cancel();
    });
}

void PostSocket::disconnectSocket()
{
    if (ServiceRequest* r = m_request) {
        m_request = nullptr;
        delete r; // stops the transfer without a report
        failed = true;
        allFinished = true;
    }
}
