// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "web/FeedbackProtocol.h"

#include <QObject>
#include <QPointer>
#include <QSslConfiguration>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

// The program's one connection to the maker's session and feedback service.
// It opens a web session on first use and keeps its id for later requests.
// Every request is asynchronous on the GUI thread over verified https (TLS
// 1.2 or later), with a time-out without progress, and only 2xx replies are
// read. A session the service refuses is dropped and renewed once.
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
    // one), TLS settings and time-outs.
    void setBaseURL(const QString& base) { m_base = base; m_baseSet = true; }
    void setSslConfiguration(const QSslConfiguration& c);
    void setTimeouts(int connectMs, int postMs) { m_connectTimeout = connectMs; m_postTimeout = postMs; }

    QString baseURL() const;
    bool isConfigured() const { return !baseURL().isEmpty(); }
    const QString& sessionID() const { return m_sessionID; }
    bool connectionOpen() const { return m_connectionOpen; }
    bool connectionFailed() const { return m_connectionFailed; }
    QString sessionString() const { return FeedbackProtocol::sessionString(m_sessionID); }
    const QSslConfiguration& sslConfiguration() const { return m_ssl; }
    QNetworkAccessManager* network() const { return m_network; }

    // Opens the web session unless one is open; `done(ok)` afterwards. A
    // failure shows the cannot-connect message first.
    void openConnectionToQV(QObject* context, std::function<void(bool)> done);

    // Posts the form to `page` (a path on the service) in the web session,
    // opening one first when needed; `done` gets the whole reply when its
    // second field is filled, else the empty text.
    void submitForm(const FeedbackProtocol::Form& form, const QString& page, QObject* context,
                    std::function<void(const QString&)> done);

private:
    void get(const QString& pathAndQuery, int timeoutMs, std::function<void(bool ok, const QString& body)> done);
    void post(const QString& pathAndQuery, const QByteArray& body, int timeoutMs,
              std::function<void(bool ok, const QString& body)> done);
    void request(QNetworkReply* reply, std::function<void(bool ok, const QString& body)> done);
    void postForm(const FeedbackProtocol::Form& form, const QString& page, bool mayRenew, QPointer<QObject> context,
                  std::function<void(const QString&)> done);

    QNetworkAccessManager* m_network;
    QSslConfiguration m_ssl;
    QString m_base;
    bool m_baseSet = false;
    int m_connectTimeout = 15000;
    int m_postTimeout = 30000;
    QString m_sessionID;
    bool m_connectionOpen = false;
    bool m_connectionFailed = false;
};
