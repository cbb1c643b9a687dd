// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "web/VersionCheck.h"

#include <QObject>
#include <QPointer>
#include <QSslConfiguration>

class QNetworkAccessManager;
class QNetworkReply;

// One check of the release description: an asynchronous GET over https with
// the peer's certificate and host name verified, TLS 1.2 or later and a
// transfer time-out. The reply is read on the GUI thread and ends in exactly
// one Finished signal. A checker serves one check.
class cVersionChecker final : public QObject
{
    Q_OBJECT
public:
    explicit cVersionChecker(QNetworkAccessManager* network, QObject* parent = nullptr);
    ~cVersionChecker() override;

    // The TLS settings of the request: the system's trusted authorities by
    // default; tests give their own authority here (never by ignoring errors).
    void setSslConfiguration(const QSslConfiguration& configuration);
    void setTransferTimeout(int milliseconds) { m_timeoutMs = milliseconds; }

    // Starts the check; the outcome arrives as Finished, also for bad inputs.
    void CheckVersion(const QString& url, const QString& currentVersion);

    const VersionCheck::CheckResult& result() const { return m_result; }
    QString ErrorMessage() const { return m_result.message; }
    QString ProgramVersion() const { return m_result.fields.programVersion; }
    QString ProgramChangeInfo() const { return m_result.fields.programChangeInfo; }
    QString ProgramReleaseStatus() const { return m_result.fields.programReleaseStatus; }
    QString PrimaryDownloadURL() const { return m_result.fields.primaryDownloadURL; }
    QString ApplicationInfoURL() const { return m_result.fields.applicationInfoURL; }
    QString url() const { return m_url; }

signals:
    void Finished(int code);

private:
    void replyFinished();
    void returnError(const VersionCheck::CheckResult& result);

    QNetworkAccessManager* m_network;
    QPointer<QNetworkReply> m_reply;
    QSslConfiguration m_ssl;
    int m_timeoutMs = 15000;
    QString m_url;
    QString m_currentVersion;
    VersionCheck::CheckResult m_result;
    bool m_started = false;
    bool m_finished = false;
};

// TLS settings every service request starts from: verify the peer, TLS 1.2 or
// later, the system's authorities plus `extraAuthorities`.
QSslConfiguration serviceSslConfiguration(const QList<QSslCertificate>& extraAuthorities = {});
