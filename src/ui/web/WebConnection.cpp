// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/web/WebConnection.h"

#include "foundation/Log.h"
#include "foundation/UserMessages.h"
#include "ui/web/ServiceRequest.h"


using namespace FeedbackProtocol;
using ServiceReply::Failure;

namespace {

QString encoded(const QString& value)
{
    // The value is percent-encoded from UTF-8, so for example "a b&c" becomes "a%20b%26c" and
    // cannot break the query.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// Fields 2, 3, … of a reply under `keys`, in order (missing ones empty); no
// reply gives no answer.
std::optional<cQVWebConnection::Fields> fieldsOf(const std::optional<QString>& reply, const QStringList& keys)
{
    if (!reply)
        return std::nullopt;
    cQVWebConnection::Fields fields;
    // For example the keys {name, company} take fields 2 and 3 of the reply.
    for (qsizetype i = 0; i < keys.size(); ++i)
        fields.insert(keys[i], replyField(*reply, int(i) + 2));
    return fields;
}

} // namespace

cQVWebConnection::cQVWebConnection(QObject* parent)
    : QObject(parent), m_ssl(serviceSslConfiguration())
{
}

cQVWebConnection::~cQVWebConnection() = default;

cQVWebConnection& cQVWebConnection::QVwebsite()
{
    // A single process-wide connection, created on first use and never deleted; the function-local
    // static is initialised only once, even under concurrent first calls.
    static cQVWebConnection* connection = new cQVWebConnection(nullptr);
    return *connection;
}

void cQVWebConnection::setSslConfiguration(const QSslConfiguration& c)
{
    m_ssl = c;
}

QString cQVWebConnection::baseURL() const
{
    // An address set on this object passes through acceptedBaseURL; otherwise the configured
    // service address is used.
    return m_baseSet ? ServiceConfig::acceptedBaseURL(m_base) : ServiceConfig::serviceBaseURL();
}

ServiceConfig::AddressProblem cQVWebConnection::addressProblem() const
{
    return m_baseSet ? ServiceConfig::addressProblem(m_base) : ServiceConfig::serviceAddressProblem();
}

QString cQVWebConnection::addressProblemText() const
{
    switch (addressProblem()) {
    case ServiceConfig::AddressProblem::None: return {};
    case ServiceConfig::AddressProblem::Empty: return QString::fromLatin1(kNotConfigured);
    case ServiceConfig::AddressProblem::PlainHttp:
        return ServiceReply::describe(Failure::PlainHttp, ServiceReply::Service::FeedbackService);
    case ServiceConfig::AddressProblem::Invalid:
        return ServiceReply::describe(Failure::BadAddress, ServiceReply::Service::FeedbackService);
    }
    // Reached only by a value outside the enumeration.
    return {};
}

void cQVWebConnection::noteFailure(const ServiceReply::Result& r)
{
    m_lastFailure = ServiceReply::describe(r, ServiceReply::Service::FeedbackService);
    // The log adds the status and detail that the user message leaves out.
    App::debugLog(u"Service request failed (status %1): %2 %3"_qs.arg(r.status).arg(m_lastFailure, r.detail));
}

void cQVWebConnection::get(const QString& pathAndQuery, const ServiceReply::Limits& limits, Reply done)
{
    ServiceCall call;
    // The path and query are appended to the base as given, so callers percent-encode their values
    // first.
    call.url = QUrl(baseURL() + pathAndQuery);
    call.ssl = m_ssl;
    call.userAgent = kUserAgent;
    // The request is not kept: as this object's child it deletes itself after `done`, and nothing
    // here can cancel it.
    new ServiceRequest(std::move(call), limits, this, std::move(done));
}

void cQVWebConnection::post(const QString& pathAndQuery, const QByteArray& body, Reply done)
{
    ServiceCall call;
    call.method = "POST";
    call.url = QUrl(baseURL() + pathAndQuery);
    call.ssl = m_ssl;
    call.userAgent = kUserAgent;
    call.contentType = "text";
    call.setBody(body);
    // Posts use the shared request limits, while get takes its limits from each caller.
    new ServiceRequest(std::move(call), m_requestLimits, this, std::move(done));
}

void cQVWebConnection::openConnectionToQV(QObject* context, std::function<void(bool)> done)
{
    // The guard drops only the callback when the context goes away; the session state is still
    // updated.
    QPointer<QObject> guard(context);
    // With a session already open, the answer comes synchronously and nothing is sent.
    if (m_connectionOpen) {
        done(true);
        return;
    }
    // Without a usable address nothing is sent: the reason is shown, the attempt is marked failed
    // and `done` gets false at once.
    if (!isConfigured()) {
        m_lastFailure = addressProblemText();
        UserMessages::show(m_lastFailure, UserMessages::Kind::Caution);
        m_connectionFailed = true;
        done(false);
        return;
    }
    m_connectionFailed = false;
    // The old session is dropped before the connect request, so a failure leaves no session
    // behind.
    m_sessionID.clear();
    get(QString::fromLatin1(kConnectPage), m_connectLimits, [this, guard, done](const ServiceReply::Result& r) {
        // The session id is field 2 of the reply, and it is kept only when it is non-empty and
        // passes isSafeServiceValue.
        const QString id = r.ok() ? replyField(QString::fromUtf8(r.body), 2) : QString();
        if (!id.isEmpty() && isSafeServiceValue(id)) {
            m_sessionID = id;
            m_connectionOpen = true;
            m_lastFailure.clear();
        } else {
            // No connection, or a reply without a usable session: the
            // familiar message. Anything else says what happened.
            if (r.ok() || r.failure == Failure::NoConnection) {
                m_lastFailure = QString::fromLatin1(kCannotConnect);
                App::debugLog(u"No web session: %1"_qs.arg(r.ok() ? u"no usable id in the reply"_qs : r.detail));
            } else {
                noteFailure(r);
            }
            UserMessages::show(m_lastFailure, UserMessages::Kind::Caution);
            m_connectionFailed = true;
        }
        // `done` gets the final state whichever branch ran.
        if (guard)
            done(m_connectionOpen);
    });
}

void cQVWebConnection::submitForm(const Form& form, const QString& page, QObject* context,
                                  std::function<void(const QString&)> done)
{
    // mayRenew starts true, so one renewed session is allowed per submission.
    postForm(form, page, true, QPointer<QObject>(context), std::move(done));
}

void cQVWebConnection::postForm(const Form& form, const QString& page, bool mayRenew, QPointer<QObject> context,
                                std::function<void(const QString&)> done)
{
    // Once the connect succeeds the session is set, so the recursive call goes on to post; a
    // failed connect hands `done` an empty string.
    if (m_sessionID.isEmpty()) {
        // A window closed during the connect still lets the session open for
        // later use; only its callback is dropped.
        openConnectionToQV(this, [this, form, page, mayRenew, context, done](bool ok) {
            if (!context)
                return;
            if (!ok) {
                done(QString());
                return;
            }
            postForm(form, page, mayRenew, context, done);
        });
        return;
    }
    // The session string follows the page after '?'.
    const QString pathAndQuery = page + u'?' + sessionString();
    post(pathAndQuery, formEncode(form),
         [this, form, page, mayRenew, context, done](const ServiceReply::Result& r) {
             // The failure is noted before the context test, so it is recorded even when the
             // window is gone.
             if (!r.ok())
                 noteFailure(r);
             if (!context)
                 return;
             const QString body = r.ok() ? QString::fromUtf8(r.body) : QString();
             // The item counts as accepted when the reply's field 2 is non-empty.
             if (r.ok() && !replyField(body, 2).isEmpty()) {
                 m_lastFailure.clear();
                 done(body);
                 return;
             }
             if (r.ok() && mayRenew) {
                 // The service answered but refused the item: most likely our
                 // session has expired. Drop it and try once in a new one.
                 m_sessionID.clear();
                 m_connectionOpen = false;
                 // The retry passes mayRenew as false, so one submission makes at most two posts:
                 // a first refusal clears the session, the retry opens a new one, and a second
                 // refusal ends below.
                 postForm(form, page, false, context, done);
                 return;
             }
             // A failed transfer keeps the message from noteFailure; a refusal gets this fixed
             // message. Both give `done` an empty string.
             if (r.ok())
                 m_lastFailure = QStringLiteral("The feedback service did not accept the item.");
             done(QString());
         });
}

void cQVWebConnection::lookup(const QString& page, const QString& query, QObject* context,
                              std::function<void(std::optional<QString>)> done)
{
    QPointer<QObject> guard(context);
    // Connects first unless an earlier attempt failed; after a failure each query goes straight to
    // send and, with no session, answers nullopt without a request. The connect uses this object
    // as context so the session still opens when the caller is gone, and its result is ignored
    // because send checks the session itself.
    auto send = [this, page, query, guard, done] {
        if (!guard)
            return;
        if (m_sessionID.isEmpty()) {
            done(std::nullopt); // nothing is sent without a session
            return;
        }
        get(page + u'?' + sessionString() + query, m_requestLimits, [this, guard, done](const ServiceReply::Result& r) {
            if (!r.ok())
                noteFailure(r);
            // A failed transfer answers nullopt, the same as having no session.
            if (guard)
                done(r.ok() ? std::optional<QString>(QString::fromUtf8(r.body)) : std::nullopt);
        });
    };
    // After a failed attempt the queries do not try again by themselves.
    if (m_sessionID.isEmpty() && !m_connectionFailed)
        openConnectionToQV(this, [send](bool) { send(); });
    else
        send();
}

void cQVWebConnection::getClientInfo(const QString& pid, QObject* context,
                                     std::function<void(std::optional<Fields>)> done)
{
    // The query begins with '&' because it follows the session string.
    lookup(QString::fromLatin1(kClientInfoPage), u"&PID="_qs + encoded(pid), context,
           [done](std::optional<QString> reply) { done(fieldsOf(reply, {u"name"_qs, u"company"_qs})); });
}

void cQVWebConnection::getNewJobID(const QString& pid, const QString& clientPID, const QString& orderID,
                                   QObject* context, std::function<void(const QString&)> done)
{
    // The new job id is field 2 of the reply, or empty when there was no reply.
    lookup(QString::fromLatin1(kNewJobPage),
           u"&PID="_qs + encoded(pid) + u"&clientPID="_qs + encoded(clientPID) + u"&orderID="_qs + encoded(orderID),
           context, [done](std::optional<QString> reply) { done(reply ? replyField(*reply, 2) : QString()); });
}

void cQVWebConnection::getTargetInfo(const QString& tid, QObject* context,
                                     std::function<void(std::optional<Fields>)> done)
{
    lookup(QString::fromLatin1(kTargetInfoPage), u"&TID="_qs + encoded(tid), context,
           [done](std::optional<QString> reply) {
               // These four keys take fields 2 to 5.
               done(fieldsOf(reply, {u"PID"_qs, u"orderID"_qs, u"deviceID"_qs, u"mediaID"_qs}));
           });
}
