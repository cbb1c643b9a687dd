// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/web/ServiceRequest.h"

#include <QBuffer>
#include <QSslSocket>

#include <algorithm>
#include <optional>
#include <utility>

using ServiceReply::Failure;

namespace {

qint64 g_largestHeld = 0; // GUI thread only

// The longest line of a chunked body's framing (a size with its extensions).
constexpr qsizetype kMaxChunkLine = 1024;

// The end of a head in `text` from `from` on: the index just past the empty
// line that ends it (a line ends with LF, a CR before it being optional), or
// -1 when it has not arrived.
qsizetype headEnd(const QByteArray& text, qsizetype from)
{
    for (qsizetype i = std::max<qsizetype>(from, 0); i < text.size(); ++i) {
        if (text[i] != '\n')
            continue;
        if (i + 1 < text.size() && text[i + 1] == '\n')
            return i + 2;
        if (i + 2 < text.size() && text[i + 1] == '\r' && text[i + 2] == '\n')
            return i + 3;
    }
    return -1;
}

QList<QByteArray> headLines(const QByteArray& head)
{
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The status of "HTTP/1.x NNN reason", or 0 when the line is not one.
int statusOf(const QByteArray& line)
{
    const QList<QByteArray> words = line.split(' ');
    if (words.size() < 2 || !words[0].startsWith("HTTP/1.") || words[1].size() != 3)
        return 0;
    bool ok = false;
    const int status = words[1].toInt(&ok);
    return ok && status >= 100 ? status : 0;
}

bool isDigits(const QByteArray& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

qint64 ServiceRequest::largestHeldBytes()
{
    return g_largestHeld;
}

void ServiceRequest::resetLargestHeldBytes()
{
    g_largestHeld = 0;
}

QSslConfiguration verifiedSslConfiguration(QSslConfiguration c)
{
    c.setPeerVerifyMode(QSslSocket::VerifyPeer);
    c.setProtocol(QSsl::TlsV1_2OrLater);
    return c;
}

QSslConfiguration serviceSslConfiguration(const QList<QSslCertificate>& extraAuthorities)
{
    QSslConfiguration c = verifiedSslConfiguration(QSslConfiguration::defaultConfiguration());
    if (!extraAuthorities.isEmpty())
        c.addCaCertificates(extraAuthorities);
    return c;
}

void ServiceCall::setBody(const QByteArray& bytes)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    body = std::move(buffer);
}

ServiceRequest::ServiceRequest(ServiceCall call, const ServiceReply::Limits& limits, QObject* owner, Done done)
    : QObject(owner), m_call(std::move(call)), m_limits(limits), m_done(std::move(done))
{
    m_bodySize = m_call.body ? std::max<qint64>(m_call.body->size(), 0) : 0;
    m_idle.setSingleShot(true);
    m_idle.setInterval(std::max(limits.idleMs, 1));
    m_total.setSingleShot(true);
    m_total.setInterval(std::max(limits.totalMs, 1));
    connect(&m_idle, &QTimer::timeout, this, [this] { fail(Failure::Stalled); });
    connect(&m_total, &QTimer::timeout, this, [this] { fail(Failure::TooSlow); });
    m_idle.start();
    m_total.start();
    // From the event loop: `done` never runs before the caller has the request.
    QMetaObject::invokeMethod(this, &ServiceRequest::start, Qt::QueuedConnection);
}

ServiceRequest::~ServiceRequest()
{
    m_finished = true;
    if (QSslSocket* socket = m_socket) {
        m_socket = nullptr;
        socket->disconnect(this);
        socket->abort();
        // Later: this may run inside one of the socket's own signals (a done
        // handler that ends the request's owner).
        socket->setParent(nullptr);
        socket->deleteLater();
    }
}

void ServiceRequest::cancel()
{
    fail(Failure::Cancelled);
}

void ServiceRequest::start()
{
    if (m_finished)
        return;
    const QUrl& url = m_call.url;
    if (url.scheme() != u"https"_qs) {
        fail(url.scheme() == u"http"_qs ? Failure::PlainHttp : Failure::BadAddress);
        return;
    }
    if (!url.isValid() || url.host().isEmpty() || url.port(443) <= 0) {
        fail(Failure::BadAddress);
        return;
    }
    m_socket = new QSslSocket(this);
    m_socket->setSslConfiguration(verifiedSslConfiguration(m_call.ssl));
    connect(m_socket, &QSslSocket::encrypted, this, [this] {
        activity();
        sendHead();
    });
    connect(m_socket, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& errors) { m_sslErrors += errors; });
    connect(m_socket, &QSslSocket::readyRead, this, &ServiceRequest::readSome);
    connect(m_socket, &QSslSocket::encryptedBytesWritten, this, [this] {
        activity();
        pumpBody();
    });
    connect(m_socket, &QSslSocket::bytesWritten, this, &ServiceRequest::pumpBody);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &ServiceRequest::socketError);
    connect(m_socket, &QAbstractSocket::disconnected, this, &ServiceRequest::socketError);
    m_socket->connectToHostEncrypted(url.host(), quint16(url.port(443)));
}

void ServiceRequest::sendHead()
{
    if (m_finished || !m_socket || m_headSent)
        return;
    const QUrl& url = m_call.url;
    QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!target.startsWith('/'))
        target.prepend('/');
    QByteArray host = QUrl::toAce(url.host());
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port(443) != 443)
        host += ':' + QByteArray::number(url.port(443));
    QByteArray head = m_call.method + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    if (!m_call.userAgent.isEmpty())
        head += "User-Agent: " + m_call.userAgent + "\r\n";
    if (m_call.body || m_call.method != "GET") {
        if (!m_call.contentType.isEmpty())
            head += "Content-Type: " + m_call.contentType + "\r\n";
        head += "Content-Length: " + QByteArray::number(m_bodySize) + "\r\n";
    }
    // Nothing compressed, and the connection ends with this exchange.
    head += "Accept-Encoding: identity\r\nConnection: close\r\n\r\n";
    m_socket->write(head);
    m_headSent = true;
    m_stage = Stage::Head;
    pumpBody();
}

void ServiceRequest::pumpBody()
{
    if (m_finished || !m_socket || !m_headSent || !m_call.body)
        return;
    // No more than a few chunks wait in the connection at any time: the body
    // is read as it is sent, never as a whole.
    QByteArray chunk;
    while (m_bodyHandedOver < m_bodySize
           && m_socket->bytesToWrite() + m_socket->encryptedBytesToWrite() < 4 * kChunkBytes) {
        chunk.resize(std::min(kChunkBytes, m_bodySize - m_bodyHandedOver));
        const qint64 n = m_call.body->read(chunk.data(), chunk.size());
        if (n <= 0) {
            fail(Failure::Unreadable);
            return;
        }
        m_socket->write(chunk.constData(), n);
        m_bodyHandedOver += n;
    }
    const qint64 waiting = m_socket->bytesToWrite() + m_socket->encryptedBytesToWrite();
    emit uploadProgress(std::clamp<qint64>(m_bodyHandedOver - waiting, 0, m_bodySize), m_bodySize);
}

void ServiceRequest::activity()
{
    if (!m_finished)
        m_idle.start();
}

void ServiceRequest::readSome()
{
    if (m_finished || !m_socket)
        return;
    activity();
    const QPointer<ServiceRequest> self(this);
    while (self && !m_finished && m_socket && m_socket->bytesAvailable() > 0) {
        const bool more = m_stage == Stage::Head ? readHead()
                        : m_stage == Stage::Body ? readBody()
                                                 : !m_socket->read(kChunkBytes).isEmpty();
        if (!more)
            return;
    }
}

bool ServiceRequest::readHead()
{
    // Never more than one byte past the cap is held.
    const qint64 room = ServiceReply::kMaxHeaderBytes - m_headBytes - m_head.size() + 1;
    const QByteArray chunk = m_socket->read(std::clamp<qint64>(room, 1, kChunkBytes));
    if (chunk.isEmpty())
        return false;
    qsizetype searchFrom = m_head.size() - 3;
    m_head += chunk;
    QByteArray rest;
    QList<QByteArray> lines;
    for (;;) {
        const qsizetype end = headEnd(m_head, searchFrom);
        if (end < 0 || m_headBytes + end > ServiceReply::kMaxHeaderBytes) {
            if (m_headBytes + m_head.size() > ServiceReply::kMaxHeaderBytes) {
                fail(Failure::HeadersTooLarge);
                return false;
            }
            return true;
        }
        rest = m_head.mid(end);
        lines = headLines(m_head.left(end));
        m_headBytes += end;
        m_head.clear();
        m_status = lines.isEmpty() ? 0 : statusOf(lines.first());
        if (m_status >= 200 || m_status == 0)
            break;
        // An interim reply: the final one follows, within the same bound.
        m_head = std::move(rest);
        m_status = 0;
        searchFrom = 0;
    }
    if (const Failure f = ServiceReply::statusFailure(m_status); f != Failure::None) {
        fail(f);
        return false;
    }
    QByteArray encoding;
    QByteArray transfer;
    std::optional<qint64> declared;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = lines[i].left(colon).trimmed().toLower();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        if (name == "content-encoding") {
            encoding += value.toLower();
        } else if (name == "transfer-encoding") {
            transfer += value.toLower();
        } else if (name == "content-length") {
            if (!isDigits(value) || value.size() > 18 || (declared && *declared != value.toLongLong())) {
                fail(Failure::Incomplete);
                return false;
            }
            declared = value.toLongLong();
        }
    }
    if ((!encoding.isEmpty() && encoding != "identity") || (!transfer.isEmpty() && transfer != "chunked")) {
        fail(Failure::Undecodable);
        return false;
    }
    m_stage = Stage::Body;
    if (transfer == "chunked") {
        m_framing = Framing::Chunked;
    } else if (declared) {
        m_framing = Framing::Length;
        m_declared = *declared;
        if (m_declared > m_limits.maxReplyBytes) {
            fail(Failure::TooLarge);
            return false;
        }
    }
    if (m_status == 204 || m_status == 304 || (m_framing == Framing::Length && m_declared == 0)) {
        finish(Failure::None);
        return false;
    }
    // What came with the head belongs to the body.
    if (rest.isEmpty())
        return true;
    const QPointer<ServiceRequest> self(this);
    if (m_framing == Framing::Chunked) {
        m_line.clear();
        m_head = rest; // handed to the chunk reader below
        const bool more = readChunked();
        return self && more;
    }
    takeBody(rest.constData(), rest.size());
    return self && !m_finished;
}

bool ServiceRequest::readBody()
{
    if (m_framing == Framing::Chunked) {
        m_head = m_socket->read(kChunkBytes);
        return readChunked();
    }
    qint64 want = kChunkBytes;
    if (m_framing == Framing::Length)
        want = std::min(want, m_declared - m_received);
    const QByteArray chunk = m_socket->read(std::max<qint64>(want, 1));
    if (chunk.isEmpty())
        return false;
    const QPointer<ServiceRequest> self(this);
    takeBody(chunk.constData(), std::min<qint64>(chunk.size(), std::max<qint64>(want, 0)));
    return self && !m_finished;
}

// Works through the bytes in m_head: chunk sizes, chunk data, the line end
// after each chunk and the trailer. Lines of the framing count against the
// bound of the head.
bool ServiceRequest::readChunked()
{
    const QByteArray bytes = std::exchange(m_head, QByteArray());
    const char* p = bytes.constData();
    qint64 n = bytes.size();
    const QPointer<ServiceRequest> self(this);
    while (n > 0) {
        if (m_chunkLeft > 0) {
            const qint64 take = std::min(n, m_chunkLeft);
            takeBody(p, take);
            if (!self || m_finished)
                return false;
            p += take;
            n -= take;
            m_chunkLeft -= take;
            if (m_chunkLeft == 0)
                m_chunkLeft = -2; // the line end after the data is due
            continue;
        }
        const char c = *p++;
        --n;
        if (c != '\n') {
            m_line += c;
            ++m_headBytes;
            if (m_line.size() > kMaxChunkLine || m_headBytes > ServiceReply::kMaxHeaderBytes) {
                fail(Failure::HeadersTooLarge);
                return false;
            }
            continue;
        }
        QByteArray line = std::exchange(m_line, QByteArray());
        if (line.endsWith('\r'))
            line.chop(1);
        if (m_inTrailer) {
            if (line.isEmpty()) {
                finish(Failure::None);
                return false;
            }
        } else if (m_chunkLeft == -2) {
            if (!line.isEmpty()) {
                fail(Failure::Incomplete);
                return false;
            }
            m_chunkLeft = -1;
        } else {
            const qsizetype extensions = line.indexOf(';');
            const QByteArray size = (extensions < 0 ? line : line.left(extensions)).trimmed();
            bool ok = false;
            const qint64 length = size.toLongLong(&ok, 16);
            if (!ok || length < 0 || size.size() > 15) {
                fail(Failure::Incomplete);
                return false;
            }
            if (length == 0)
                m_inTrailer = true;
            else
                m_chunkLeft = length;
        }
    }
    return true;
}

void ServiceRequest::takeBody(const char* data, qint64 size)
{
    if (size <= 0)
        return;
    m_received += size;
    if (m_received > m_limits.maxReplyBytes) {
        fail(Failure::TooLarge);
        return;
    }
    m_body.append(data, size);
    g_largestHeld = std::max<qint64>(g_largestHeld, m_body.size());
    if (m_framing == Framing::Length && m_received == m_declared)
        finish(Failure::None);
}

void ServiceRequest::socketError()
{
    if (m_finished || !m_socket)
        return;
    const QPointer<ServiceRequest> self(this);
    readSome(); // what arrived with the end
    if (!self || m_finished || !m_socket)
        return;
    const QAbstractSocket::SocketError error = m_socket->error();
    if (error == QAbstractSocket::SslHandshakeFailedError || !m_sslErrors.isEmpty()) {
        fail(sslFailure());
    } else if (error == QAbstractSocket::SslInternalError || error == QAbstractSocket::SslInvalidUserDataError) {
        fail(Failure::SecureConnectionFailed);
    } else if (m_stage == Stage::Body && m_framing == Framing::UntilClose) {
        finish(Failure::None); // the end of a body without a declared length
    } else if (m_stage == Stage::Body || m_headBytes > 0 || !m_head.isEmpty()) {
        fail(Failure::Incomplete); // the reply had begun
    } else {
        fail(Failure::NoConnection);
    }
}

void ServiceRequest::fail(Failure failure)
{
    finish(failure);
}

Failure ServiceRequest::sslFailure() const
{
    bool untrusted = false;
    bool wrongHost = false;
    for (const QSslError& e : m_sslErrors) {
        switch (e.error()) {
        case QSslError::HostNameMismatch: wrongHost = true; break;
        case QSslError::UnableToGetIssuerCertificate:
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::UnableToVerifyFirstCertificate:
        case QSslError::SelfSignedCertificate:
        case QSslError::SelfSignedCertificateInChain:
        case QSslError::CertificateUntrusted:
        case QSslError::CertificateRejected:
        case QSslError::InvalidCaCertificate:
        case QSslError::CertificateSignatureFailed:
        case QSslError::CertificateExpired:
        case QSslError::CertificateNotYetValid:
        case QSslError::CertificateRevoked:
        case QSslError::CertificateBlacklisted: untrusted = true; break;
        default: break;
        }
    }
    return untrusted ? Failure::Untrusted : wrongHost ? Failure::WrongHost : Failure::SecureConnectionFailed;
}

void ServiceRequest::finish(Failure failure)
{
    // The first end is the one: closing the connection may let other events
    // run (a timer must not rename a reply that was already too large).
    if (m_finished)
        return;
    m_finished = true;
    m_stage = Stage::Done;
    m_idle.stop();
    m_total.stop();
    ServiceReply::Result r;
    r.failure = failure;
    r.limits = m_limits;
    r.status = m_status;
    if (m_socket) {
        if (failure != Failure::None)
            r.detail = m_socket->errorString();
        // The connection ends with the exchange, whatever happened to it.
        m_socket->disconnect(this);
        m_socket->abort();
    }
    if (r.ok())
        r.body = std::move(m_body);
    m_body = QByteArray();
    m_call.body.reset();
    Done done = std::move(m_done);
    m_done = nullptr;
    const QPointer<ServiceRequest> self(this);
    if (done)
        done(r);
    if (self)
        self->deleteLater();
}
