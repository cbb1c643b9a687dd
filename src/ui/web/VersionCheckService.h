// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QObject>
#include <QSslConfiguration>

#include "web/ServiceReply.h"

#include <functional>

class QUrl;
class QWidget;
class cVersionChecker;

// Decides whether to check for a new version and starts the check: at
// start-up only when the last finished check is more than a day old and
// checking is switched on, from "Check Now..." always. With no usable update
// server address (none, plain http, not an address) nothing is sent and the
// status says which. A check that finds a
// newer version opens an update window; every outcome is recorded in the
// application store.
class VersionCheckService final : public QObject
{
    Q_OBJECT
public:
    explicit VersionCheckService(QObject* parent = nullptr);
    ~VersionCheckService() override;

    bool versionCheckingDisabled() const { return m_disabled; }
    void setVersionCheckingDisabled(bool disabled) { m_disabled = disabled; }

    // Seams for tests: the clock, the browser, the TLS settings, the bounds of
    // the request.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }
    void setUrlOpener(std::function<bool(const QUrl&)> open) { m_openUrl = std::move(open); }
    void setSslConfiguration(const QSslConfiguration& c) { m_ssl = c; m_sslSet = true; }
    void setLimits(const ServiceReply::Limits& limits) { m_limits = limits; }
    // The running version compared with the announced one.
    void setCurrentVersion(const QString& v) { m_version = v; }

    QDateTime now() const { return m_now ? m_now() : QDateTime::currentDateTimeUtc(); }

    // Starts a check when `force`, or when one is due and checking is on.
    // Returns the started checker (owned by the service until it finishes),
    // or nullptr when nothing was sent.
    cVersionChecker* checkVersion(bool force);

signals:
    // Every outcome, after it was recorded (and the preferences file written).
    void checkFinished(int code);

private:
    void finished(cVersionChecker* checker, int code);

    bool m_disabled = false;
    std::function<QDateTime()> m_now;
    std::function<bool(const QUrl&)> m_openUrl;
    QSslConfiguration m_ssl;
    bool m_sslSet = false;
    ServiceReply::Limits m_limits = ServiceReply::kVersionCheck;
    QString m_version;
};
