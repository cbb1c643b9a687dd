// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "web/FeedbackProtocol.h"
#include "web/ServiceConfig.h"
#include "web/ServiceReply.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>

#include <functional>
#include <optional>

// The program's one connection to the maker's session and feedback service.
// It opens a web session on first use and keeps its id for later requests.
// Every request is asynchronous over verified https (TLS 1.2 or later), on a
// connection of its own, made by libcurl off the GUI thread and answered on
// it, and bounded (ServiceRequest: a cap on the reply and its headers, an
// inactivity time-out and a total deadline); only a 2xx reply that arrived
// whole is read. A session the service refuses is dropped and renewed once.
// Callbacks run only while their context object lives.
class cQVWebConnection final : public QObject
{
    Q_OBJECT
public:
    explicit cQVWebConnection(QObject* parent = nullptr);
    ~cQVWebConnection() override;

    // The single connection of the application (made on first use).
    static cQVWebConnection& QVwebsite();

    // Seams for tests: the service's base address (otherwise the configured
    // one), TLS settings (of which the added authorities count) and the
    // bounds of the session's first request and of every later one
    // (ServiceReply::kSessionConnect, kSessionRequest).
    void setBaseURL(const QString& base) { m_base = base; m_baseSet = true; }
    void setSslConfiguration(const QSslConfiguration& c);
    void setLimits(const ServiceReply::Limits& connect, const ServiceReply::Limits& request)
    {
        m_connectLimits = connect;
        m_requestLimits = request;
    }

    QString baseURL() const;
    bool isConfigured() const { return !baseURL().isEmpty(); }
    // Why no request can be sent (None when one can).
    ServiceConfig::AddressProblem addressProblem() const;
    // What the user is told when no request can be sent; empty when one can.
    QString addressProblemText() const;
    const QString& sessionID() const { return m_sessionID; }
    bool connectionOpen() const { return m_connectionOpen; }
    bool connectionFailed() const { return m_connectionFailed; }
    QString sessionString() const { return FeedbackProtocol::sessionString(m_sessionID); }
    const QSslConfiguration& sslConfiguration() const { return m_ssl; }
    // Why the last request that failed did so, in the user's words; empty
    // after a success.
    const QString& lastFailure() const { return m_lastFailure; }

    // Opens the web session unless one is open; `done(ok)` afterwards. A
    // failure shows what went wrong first (no connection: the cannot-connect
    // message; otherwise what happened, e.g. an untrusted certificate).
    void openConnectionToQV(QObject* context, std::function<void(bool)> done);

    // Posts the form to `page` (a path on the service) in the web session,
    // opening one first when needed; `done` gets the whole reply when its
    // second field is filled, else the empty text (lastFailure() says why).
    void submitForm(const FeedbackProtocol::Form& form, const QString& page, QObject* context,
                    std::function<void(const QString&)> done);

    // The three lookup queries of the session service. Each opens the
    // session first when there is none and the last attempt did not fail;
    // without a session it sends nothing. A failed request gives no answer
    // (nullopt, or the empty text); a reply gives its fields, unchecked
    // (missing ones empty). Argument values travel percent-encoded.
    using Fields = QMap<QString, QString>;
    // Keys "name", "company".
    void getClientInfo(const QString& pid, QObject* context, std::function<void(std::optional<Fields>)> done);
    // The new job's id.
    void getNewJobID(const QString& pid, const QString& clientPID, const QString& orderID, QObject* context,
                     std::function<void(const QString&)> done);
    // Keys "PID", "orderID", "deviceID", "mediaID".
    void getTargetInfo(const QString& tid, QObject* context, std::function<void(std::optional<Fields>)> done);

    static constexpr char kClientInfoPage[] = "/durmoss/dms/clientinfo.qvsa";
    static constexpr char kNewJobPage[] = "/durmoss/dms/createNewJob.qvsa";
    static constexpr char kTargetInfoPage[] = "/durmoss/dms/targetinfo.qvsa";

private:
    using Reply = std::function<void(const ServiceReply::Result&)>;
    void get(const QString& pathAndQuery, const ServiceReply::Limits& limits, Reply done);
    void post(const QString& pathAndQuery, const QByteArray& body, Reply done);
    void postForm(const FeedbackProtocol::Form& form, const QString& page, bool mayRenew, QPointer<QObject> context,
                  std::function<void(const QString&)> done);
    // GETs `page` "?" session and `query` in the session (opening one when
    // none and the last attempt did not fail); `done` gets the reply text, or
    // nothing when no session could be had or the request failed.
    void lookup(const QString& page, const QString& query, QObject* context,
                std::function<void(std::optional<QString>)> done);
    void noteFailure(const ServiceReply::Result& r);

    QSslConfiguration m_ssl;
    QString m_base;
    bool m_baseSet = false;
    ServiceReply::Limits m_connectLimits = ServiceReply::kSessionConnect;
    ServiceReply::Limits m_requestLimits = ServiceReply::kSessionRequest;
    QString m_sessionID;
    QString m_lastFailure;
    bool m_connectionOpen = false;
    bool m_connectionFailed = false;
};
