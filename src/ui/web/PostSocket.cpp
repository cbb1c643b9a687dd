// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/web/PostSocket.h"

#include "foundation/LongTask.h"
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
    QNetworkRequest r(url);
    r.setSslConfiguration(m_ssl);
    r.setTransferTimeout(m_timeoutMs);
    r.setHeader(QNetworkRequest::ContentTypeHeader, QString::fromLatin1(contentType));
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = m_network->post(r, body);
    m_reply = reply;
    connect(reply, &QNetworkReply::uploadProgress, this, [this, reply, fileLength](qint64 sent, qint64 total) {
        if (!myTask)
            return;
        const qint64 left = (total > 0 ? total : 0) - sent;
        myTask->setTaskInfo(FeedbackProtocol::progressText(fileLength, left));
        const qint64 value = fileLength - left;
        myTask->setTaskProgress(int(std::clamp<qint64>(value, 0, fileLength)));
        if (myTask->UserCancelled())
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (m_reply == reply)
            m_reply = nullptr;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QString body = QString::fromUtf8(reply->read(64 * 1024));
        if (reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299) {
            if (myWindow)
                myWindow->updateStatus(body);
        } else {
            const bool cancelled = myTask && myTask->UserCancelled();
            const bool timedOut = reply->error() == QNetworkReply::OperationCanceledError
                || reply->error() == QNetworkReply::TimeoutError;
            m_failure = cancelled ? QStringLiteral("The upload was stopped.")
                : timedOut        ? QStringLiteral("The upload timed out: the service stopped answering.")
                : status != 0 ? QStringLiteral("The upload service answered with the status %1.").arg(status)
                              : QStringLiteral("The upload failed: ") + reply->errorString();
            failed = true;
            if (myWindow)
                myWindow->updateStatus(m_failure);
        }
        allFinished = true;
    });
}

void PostSocket::disconnectSocket()
{
    if (QNetworkReply* r = m_reply) {
        m_reply = nullptr;
        r->disconnect(this);
        r->abort();
        r->deleteLater();
        failed = true;
        allFinished = true;
    }
}
