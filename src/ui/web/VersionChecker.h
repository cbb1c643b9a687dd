// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/web/ServiceRequest.h"
#include "web/VersionCheck.h"

#include <QObject>
#include <QPointer>
#include <QSslConfiguration>

// One check of the release description: an asynchronous GET over https with
// the peer's certificate and host name verified, TLS 1.2 or later, a cap on
// the reply and its headers, an inactivity time-out and a total deadline, on
// a connection of its own (ServiceRequest, through libcurl).
// Only a reply that arrived whole is read. The check ends in exactly one
// Finished signal. A checker serves one check.
class cVersionChecker final : public QObject
{
    Q_OBJECT
public:
    explicit cVersionChecker(QObject* parent = nullptr);
    ~cVersionChecker() override;

    // The TLS settings of the request: the system's trusted authorities by
    // default; tests add their own authority here (never by ignoring errors).
    void setSslConfiguration(const QSslConfiguration& configuration);
    // The bounds of the request (ServiceReply::kVersionCheck by default).
    void setLimits(const ServiceReply::Limits& limits) { m_limits = limits; }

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
    // The request under way, if any (for tests).
    ServiceRequest* request() const { return m_request; }

signals:
    void Finished(int code);

private:
    void replyFinished(const ServiceReply::Result& reply);
    void returnError(const VersionCheck::CheckResult& result);

    QPointer<ServiceRequest> m_request;
    QSslConfiguration m_ssl;
    ServiceReply::Limits m_limits = ServiceReply::kVersionCheck;
    QString m_url;
    QString m_currentVersion;
    VersionCheck::CheckResult m_result;
    bool m_started = false;
    bool m_finished = false;
};
