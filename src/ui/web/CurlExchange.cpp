// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/web/CurlExchange.h"

#include "web/ChunkedBodyReader.h"
#include "web/ReplyHeadReader.h"

#include <QFile>
#include <QIODevice>

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <vector>

using ServiceReply::Failure;
using Clock = std::chrono::steady_clock;

namespace {

std::atomic<qint64> g_curlLargestHeld{0};

// libcurl is set up once, before the first exchange starts its thread. The
// TLS layer is looked at through OpenSSL only when curl is built on it.
bool curlUsesOpenSsl()
{
    static const bool openSsl = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        const curl_version_info_data* v = curl_version_info(CURLVERSION_NOW);
        return v && v->ssl_version && QByteArray(v->ssl_version).startsWith("OpenSSL/");
    }();
    return openSsl;
}

// The system's authorities as curl finds them by default: a CA blob of our
// own replaces that file, so it carries the file's certificates too.
const QByteArray& systemAuthorities()
{
    static const QByteArray bundle = [] {
        QByteArray pem;
        if (CURL* probe = curl_easy_init()) {
            char* path = nullptr;
            if (curl_easy_getinfo(probe, CURLINFO_CAINFO, &path) == CURLE_OK && path) {
                QFile file(QString::fromLocal8Bit(path));
                if (file.open(QIODevice::ReadOnly))
                    pem = file.readAll();
            }
            curl_easy_cleanup(probe);
        }
        return pem;
    }();
    return bundle;
}

// Where an SSL_CTX keeps the exchange it serves.
int curlExchangeIndex()
{
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// The write side of the TLS connection, between OpenSSL and curl's socket.
// A server that answers an upload before it has read it all, and closes,
// resets the connection under the upload: the send that meets the reset
// fails, although the answer came before the reset and waits to be read,
// and curl would end there. The first failed write is handed on as "try
// again": curl then reads before it writes again, and finds the answer (or
// the reset, which ends the exchange as it would have).
int answerFirstType()
{
    static const int type = BIO_get_new_index() | BIO_TYPE_FILTER;
    return type;
}

BIO_METHOD* answerFirstMethod()
{
    static BIO_METHOD* const method = [] {
        BIO_METHOD* m = BIO_meth_new(answerFirstType(), "tonvale answer first");
        if (!m)
            return m;
        BIO_meth_set_create(m, [](BIO* b) {
            BIO_set_init(b, 1);
            return 1;
        });
        BIO_meth_set_write(m, [](BIO* b, const char* bytes, int size) {
            BIO* next = BIO_next(b);
            BIO_clear_retry_flags(b);
            const int n = next ? BIO_write(next, bytes, size) : -1;
            BIO_copy_next_retry(b);
            if (n <= 0 && !BIO_should_retry(b) && BIO_get_data(b) == nullptr) {
                BIO_set_data(b, b); // once: a second failure is the failure
                BIO_set_retry_write(b);
            }
            return n;
        });
        BIO_meth_set_read(m, [](BIO* b, char* bytes, int size) {
            BIO* next = BIO_next(b);
            BIO_clear_retry_flags(b);
            const int n = next ? BIO_read(next, bytes, size) : -1;
            BIO_copy_next_retry(b);
            return n;
        });
        BIO_meth_set_ctrl(m, [](BIO* b, int command, long number, void* pointer) -> long {
            BIO* next = BIO_next(b);
            return next ? BIO_ctrl(next, command, number, pointer) : 0;
        });
        return m;
    }();
    return method;
}

// Puts the filter above on the write side of `ssl`, once.
void answerFirst(SSL* ssl)
{
    BIO* below = SSL_get_wbio(ssl);
    if (!answerFirstMethod() || !below || BIO_method_type(below) == answerFirstType())
        return;
    BIO* filter = BIO_new(answerFirstMethod());
    if (!filter)
        return;
    // The filter's link holds a reference of its own to what is below it.
    BIO_up_ref(below);
    BIO_push(filter, below);
    SSL_set0_wbio(ssl, filter);
}

void noteLargestHeld(qint64 held)
{
    qint64 seen = g_curlLargestHeld.load();
    while (held > seen && !g_curlLargestHeld.compare_exchange_weak(seen, held)) {
    }
}

} // namespace

struct CurlExchange::Transfer
{
    Request request;
    ServiceReply::Limits limits;
    Progress progress;
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    QByteArray authorities; // the blob curl is given (it copies it)
    char errorText[CURL_ERROR_SIZE] = {};
    bool ran = false;

    // Why the exchange was stopped (a Failure), -1 while it was not: the
    // first reason given stays.
    std::atomic<int> stopped{-1};

    // The head of the reply, as its lines arrive, and its body as its bytes
    // do: curl hands over chunked framing as it came, for us to read.
    std::optional<ReplyHeadReader> head;
    std::optional<ChunkedBodyReader> chunks;
    qint64 bodyBytes = 0;                // of the body as it came, framing included
    bool closeNotify = false;            // the server ended the TLS connection properly
    bool tlsHooked = false;              // the TLS connection was seen through OpenSSL
    long chainError = 0;                 // the first fault OpenSSL found in the peer's chain
    SSL_verify_cb curlsVerify = nullptr; // the check curl set, if any, which still decides

    // The body of the reply.
    QByteArray body;
    qint64 received = 0;

    // The body sent.
    qint64 handedOver = 0;
    qint64 sent = 0;

    // Activity: the exchange's TCP sockets and what has moved on them.
    std::vector<curl_socket_t> sockets;
    quint64 moved = 0;
    qint64 curlBytes = 0;
    bool tcpConnected = false;
    Clock::time_point start;
    Clock::time_point lastActivity;

    bool stop(Failure why)
    {
        int none = -1;
        const bool first = stopped.compare_exchange_strong(none, int(why));
        if (multi)
            curl_multi_wakeup(multi);
        return first;
    }
    std::optional<Failure> stopReason() const
    {
        const int s = stopped.load();
        return s < 0 ? std::nullopt : std::optional<Failure>(Failure(s));
    }
    // A callback's refusal: curl ends the transfer (CURLE_WRITE_ERROR) and
    // the reason given here names it.
    size_t refuse(Failure why)
    {
        stop(why);
        return 0;
    }

    bool configure();
    size_t onHeader(const char* data, size_t size);
    size_t onBody(const char* data, size_t size);
    bool replyComplete() const;
    bool allSent() const;
    size_t onRead(char* buffer, size_t size);
    void noteActivity(Clock::time_point now);
    Failure failureOf(CURLcode code) const;

    static size_t headerCallback(char* data, size_t size, size_t count, void* self)
    {
        return static_cast<Transfer*>(self)->onHeader(data, size * count);
    }
    static size_t writeCallback(char* data, size_t size, size_t count, void* self)
    {
        return static_cast<Transfer*>(self)->onBody(data, size * count);
    }
    static size_t readCallback(char* buffer, size_t size, size_t count, void* self)
    {
        return static_cast<Transfer*>(self)->onRead(buffer, size * count);
    }
    static int progressCallback(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow)
    {
        auto* t = static_cast<Transfer*>(self);
        if (ulnow != t->sent) {
            t->sent = ulnow;
            if (t->progress)
                t->progress(ulnow, t->request.bodySize);
        }
        return t->stopReason() ? 1 : 0;
    }
    static curl_socket_t openSocket(void* self, curlsocktype, curl_sockaddr* address)
    {
        const int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        if (fd < 0)
            return CURL_SOCKET_BAD;
        static_cast<Transfer*>(self)->sockets.push_back(fd);
        return fd;
    }
    static int closeSocket(void* self, curl_socket_t fd)
    {
        auto& list = static_cast<Transfer*>(self)->sockets;
        list.erase(std::remove(list.begin(), list.end(), fd), list.end());
        return ::close(fd);
    }
    static CURLcode sslContext(CURL*, void* context, void* self)
    {
        auto* ctx = static_cast<SSL_CTX*>(context);
        SSL_CTX_set_ex_data(ctx, curlExchangeIndex(), self);
        SSL_CTX_set_info_callback(ctx, &tlsInfo);
        // curl's verification as it is, watched: why a chain failed.
        static_cast<Transfer*>(self)->curlsVerify = SSL_CTX_get_verify_callback(ctx);
        SSL_CTX_set_verify(ctx, SSL_CTX_get_verify_mode(ctx), &verifyPeer);
        static_cast<Transfer*>(self)->tlsHooked = true;
        return CURLE_OK;
    }
    static Transfer* of(const SSL* ssl)
    {
        return static_cast<Transfer*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), curlExchangeIndex()));
    }
    static int verifyPeer(int ok, X509_STORE_CTX* store)
    {
        const auto* ssl =
            static_cast<const SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
        Transfer* t = ssl ? of(ssl) : nullptr;
        if (t && t->curlsVerify)
            ok = t->curlsVerify(ok, store);
        if (t && !ok && t->chainError == 0)
            t->chainError = X509_STORE_CTX_get_error(store);
        return ok;
    }
    static void tlsInfo(const SSL* ssl, int where, int alert)
    {
        if (where & SSL_CB_HANDSHAKE_START)
            answerFirst(const_cast<SSL*>(ssl));
        // Only an alert the server sent: curl writes one of its own as it closes.
        if ((where & SSL_CB_READ_ALERT) != SSL_CB_READ_ALERT || (alert & 0xff) != SSL_AD_CLOSE_NOTIFY)
            return;
        if (Transfer* t = of(ssl))
            t->closeNotify = true;
    }
};

CurlExchange::CurlExchange(Request request, const ServiceReply::Limits& limits, Progress progress)
    : m_t(std::make_unique<Transfer>())
{
    curlUsesOpenSsl();
    m_t->request = std::move(request);
    m_t->limits = limits;
    m_t->head.emplace(limits.maxReplyBytes);
    m_t->progress = std::move(progress);
    if (!m_t->request.authorities.isEmpty())
        m_t->authorities = systemAuthorities() + '\n' + m_t->request.authorities;
    m_t->multi = curl_multi_init();
    m_t->easy = curl_easy_init();
}

CurlExchange::~CurlExchange()
{
    if (m_t->easy)
        curl_easy_cleanup(m_t->easy);
    if (m_t->multi)
        curl_multi_cleanup(m_t->multi);
    curl_slist_free_all(m_t->headers);
}

void CurlExchange::stop(Failure why)
{
    m_t->stop(why);
}

qint64 CurlExchange::largestHeldBytes()
{
    return g_curlLargestHeld.load();
}

void CurlExchange::resetLargestHeldBytes()
{
    g_curlLargestHeld = 0;
}

bool CurlExchange::Transfer::configure()
{
    const ServiceReply::Limits& l = limits;
    const long totalMs = std::max(l.totalMs, 1);
    bool ok = true;
    const auto set = [&](CURLoption option, auto value) {
        ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK;
    };
    set(CURLOPT_ERRORBUFFER, errorText);
    set(CURLOPT_URL, request.url.constData());
    set(CURLOPT_PROTOCOLS_STR, "https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_NOSIGNAL, 1L);
    // A stop during a name lookup does not wait for the lookup's thread.
    set(CURLOPT_QUICK_EXIT, 1L);
    set(CURLOPT_PROXY, ""); // never through a proxy from the environment
    // The services speak HTTP/1.1, and each request has a connection of its
    // own that ends with it.
    set(CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    set(CURLOPT_FRESH_CONNECT, 1L);
    set(CURLOPT_FORBID_REUSE, 1L);
    set(CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (!authorities.isEmpty()) {
        curl_blob blob{authorities.data(), size_t(authorities.size()), CURL_BLOB_COPY};
        set(CURLOPT_CAINFO_BLOB, &blob);
    }
    if (curlUsesOpenSsl()) {
        set(CURLOPT_SSL_CTX_FUNCTION, &Transfer::sslContext);
        set(CURLOPT_SSL_CTX_DATA, static_cast<void*>(this));
    }
    // curl's own clocks stand behind the exchange's: the whole request,
    // the connection and its handshake included, by the total deadline.
    set(CURLOPT_CONNECTTIMEOUT_MS, totalMs);
    set(CURLOPT_TIMEOUT_MS, totalMs);
    // Chunked framing is read here too (curl reads it as well, to know
    // where the body ends), strictly and within a bound of its own.
    set(CURLOPT_HTTP_TRANSFER_DECODING, 0L);
    set(CURLOPT_HEADERFUNCTION, &Transfer::headerCallback);
    set(CURLOPT_HEADERDATA, static_cast<void*>(this));
    set(CURLOPT_WRITEFUNCTION, &Transfer::writeCallback);
    set(CURLOPT_WRITEDATA, static_cast<void*>(this));
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, &Transfer::progressCallback);
    set(CURLOPT_XFERINFODATA, static_cast<void*>(this));
    set(CURLOPT_OPENSOCKETFUNCTION, &Transfer::openSocket);
    set(CURLOPT_OPENSOCKETDATA, static_cast<void*>(this));
    set(CURLOPT_CLOSESOCKETFUNCTION, &Transfer::closeSocket);
    set(CURLOPT_CLOSESOCKETDATA, static_cast<void*>(this));
    if (!request.userAgent.isEmpty())
        set(CURLOPT_USERAGENT, request.userAgent.constData());
    // Nothing compressed is asked for (and none is decoded: a compressed
    // reply is refused at its head). No "Expect: 100-continue": the body
    // goes at once, and an answer before all of it was sent is a failure.
    headers = curl_slist_append(headers, "Accept-Encoding: identity");
    headers = curl_slist_append(headers, "Expect:");
    if (request.method == "POST") {
        const QByteArray type = "Content-Type: " + request.contentType;
        headers =
            curl_slist_append(headers, request.contentType.isEmpty() ? "Content-Type:" : type.constData());
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.bodySize));
        set(CURLOPT_READFUNCTION, &Transfer::readCallback);
        set(CURLOPT_READDATA, static_cast<void*>(this));
        set(CURLOPT_UPLOAD_BUFFERSIZE, long(kChunkBytes));
    } else {
        set(CURLOPT_HTTPGET, 1L);
    }
    set(CURLOPT_HTTPHEADER, headers);
    return ok && headers;
}

size_t CurlExchange::Transfer::onHeader(const char* data, size_t size)
{
    if (const Failure f = head->takeLine(QByteArrayView(data, qsizetype(size))); f != Failure::None)
        return refuse(f);
    if (head->isComplete() && !chunks) {
        if (head->framing() == ReplyHeadReader::Framing::Chunked)
            chunks.emplace(limits.maxReplyBytes);
        // A success that is whole before all of the request went out.
        if (replyComplete() && !allSent())
            return refuse(Failure::AnsweredEarly);
    }
    return size;
}

size_t CurlExchange::Transfer::onBody(const char* data, size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    bodyBytes += bytes.size();
    if (!head->isComplete())
        return refuse(Failure::BadReply); // curl would take this for a body: no head of ours ended
    if (chunks) {
        if (const Failure f = chunks->take(bytes, body); f != Failure::None)
            return refuse(f);
    } else {
        // A length frames the body: curl hands over no more than it.
        if (qint64(body.size()) + bytes.size() > limits.maxReplyBytes)
            return refuse(Failure::TooLarge);
        body.append(bytes);
    }
    received = body.size();
    noteLargestHeld(body.size());
    if (replyComplete() && !allSent())
        return refuse(Failure::AnsweredEarly);
    return size;
}

// The whole body of a success has arrived, as its framing says (a body that
// only the end of the connection frames is whole only at that end).
bool CurlExchange::Transfer::replyComplete() const
{
    if (!head->isComplete())
        return false;
    switch (head->framing()) {
    case ReplyHeadReader::Framing::NoBody: return true;
    case ReplyHeadReader::Framing::Length: return received == head->declaredLength();
    case ReplyHeadReader::Framing::Chunked: return chunks && chunks->isComplete();
    case ReplyHeadReader::Framing::Close: return false;
    }
    return false;
}

// All of the request's body has left (on the exchange's thread; from a
// callback too).
bool CurlExchange::Transfer::allSent() const
{
    curl_off_t uploaded = 0;
    curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &uploaded);
    return handedOver >= request.bodySize && std::max<qint64>(sent, uploaded) >= request.bodySize;
}

size_t CurlExchange::Transfer::onRead(char* buffer, size_t size)
{
    if (stopReason())
        return CURL_READFUNC_ABORT;
    const qint64 want = std::min<qint64>(qint64(size), request.bodySize - handedOver);
    if (want <= 0)
        return 0;
    const qint64 n = request.body ? request.body->read(buffer, want) : -1;
    if (n <= 0) {
        stop(Failure::Unreadable); // the file ended early or failed
        return CURL_READFUNC_ABORT;
    }
    handedOver += n;
    return size_t(n);
}

void CurlExchange::Transfer::noteActivity(Clock::time_point now)
{
    // What curl has read and sent, and below it what has moved on the TCP
    // connection: a TLS handshake that comes byte by byte is no silence.
    quint64 onTheWire = 0;
    for (const curl_socket_t fd : sockets) {
        tcp_info info{};
        socklen_t length = sizeof info;
        if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
            continue;
        onTheWire += info.tcpi_bytes_received + info.tcpi_bytes_acked;
        constexpr quint8 kTcpEstablished = 1; // Linux's TCP_ESTABLISHED
        tcpConnected = tcpConnected || info.tcpi_state == kTcpEstablished;
    }
    const qint64 inCurl = head->bytes() + bodyBytes + sent;
    if (onTheWire != moved || inCurl != curlBytes)
        lastActivity = now;
    moved = onTheWire;
    curlBytes = inCurl;
    tcpConnected = tcpConnected || onTheWire > 0 || inCurl > 0;
}

ServiceReply::Result CurlExchange::run()
{
    Transfer& t = *m_t;
    ServiceReply::Result r;
    r.limits = t.limits;
    if (t.ran) {
        r.failure = Failure::Cancelled;
        return r;
    }
    t.ran = true;
    CURLcode code = CURLE_OK;
    bool ended = false;
    if (!t.multi || !t.easy || !t.configure()) {
        t.stop(Failure::SecureConnectionFailed); // curl would not take the settings that keep it safe
    } else if (curl_multi_add_handle(t.multi, t.easy) != CURLM_OK) {
        t.stop(Failure::NoConnection);
    } else {
        t.start = t.lastActivity = Clock::now();
        const auto total = std::chrono::milliseconds(std::max(t.limits.totalMs, 1));
        const auto idle = std::chrono::milliseconds(std::max(t.limits.idleMs, 1));
        for (;;) {
            int running = 0;
            if (curl_multi_perform(t.multi, &running) != CURLM_OK) {
                t.stop(Failure::ConnectionBroken);
                break;
            }
            if (running == 0) {
                int left = 0;
                while (CURLMsg* m = curl_multi_info_read(t.multi, &left))
                    if (m->msg == CURLMSG_DONE && m->easy_handle == t.easy) {
                        code = m->data.result;
                        ended = true;
                    }
                break;
            }
            if (t.stopReason())
                break;
            const Clock::time_point now = Clock::now();
            t.noteActivity(now);
            if (now - t.start >= total) {
                t.stop(Failure::TooSlow);
                break;
            }
            if (now - t.lastActivity >= idle) {
                t.stop(t.tcpConnected ? Failure::Stalled : Failure::NoConnection);
                break;
            }
            const auto next = std::min(t.start + total, t.lastActivity + idle);
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1;
            curl_multi_poll(t.multi, nullptr, 0, int(std::clamp<qint64>(wait, 1, 250)), nullptr);
        }
        curl_multi_remove_handle(t.multi, t.easy);
    }
    r.status = t.head->status();
    // A reason of our own (a cap, a deadline, Cancel) names what happened
    // before whatever curl made of it.
    r.failure = t.stopReason().value_or(ended ? t.failureOf(code) : Failure::Cancelled);
    if (r.ok())
        r.body = std::move(t.body);
    else
        r.detail = QString::fromUtf8(t.errorText[0] ? t.errorText : ended ? curl_easy_strerror(code) : "");
    t.body = QByteArray();
    // The connection ends with the exchange, whatever happened to it.
    curl_easy_cleanup(t.easy);
    t.easy = nullptr;
    t.request.body.reset();
    return r;
}

// What happened, in the program's words, for an exchange curl ended with
// `code` and that no reason of our own stopped.
Failure CurlExchange::Transfer::failureOf(CURLcode code) const
{
    // The head refuses every reply but a success when it ends, so a head
    // that is complete is one of a success.
    const bool success = head->isComplete();
    const bool whole = allSent();
    switch (code) {
    case CURLE_OK:
        // The connection ended before the blank line that ends the head:
        // whatever came is no reply.
        if (!success)
            return Failure::BadReply;
        if (!whole)
            return Failure::AnsweredEarly;
        // A body that only the end of the connection frames (no length, or
        // a transfer coding other than chunked, which makes a length void)
        // is whole only when the server ended the TLS connection properly.
        if (head->framing() == ReplyHeadReader::Framing::Close)
            return closeNotify ? Failure::None : Failure::Incomplete;
        return replyComplete() ? Failure::None : Failure::Incomplete;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return Failure::NoConnection;
    case CURLE_PEER_FAILED_VERIFICATION:
        // A chain that verified and still failed names another host.
        if (!tlsHooked)
            return Failure::Untrusted;
        return chainError == X509_V_OK || chainError == X509_V_ERR_HOSTNAME_MISMATCH ||
                       chainError == X509_V_ERR_IP_ADDRESS_MISMATCH
                   ? Failure::WrongHost
                   : Failure::Untrusted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED:
        return Failure::SecureConnectionFailed;
    case CURLE_OPERATION_TIMEDOUT:
        return Failure::TooSlow;
    case CURLE_PARTIAL_FILE:
        // Only a body can be short: curl took for the end of the head what
        // did not end it here (a line that begins with a NUL).
        return success ? Failure::Incomplete : Failure::BadReply;
    case CURLE_GOT_NOTHING:
        return Failure::ConnectionBroken;
    case CURLE_UNSUPPORTED_PROTOCOL: // an answer that is not HTTP/1.x (our address is https)
    case CURLE_WEIRD_SERVER_REPLY:
    // curl keeps every field of a head by its name and refuses a line it
    // cannot split into one before handing it over: a lone CR before the
    // colon, a continuation line with no field before it.
    case CURLE_BAD_FUNCTION_ARGUMENT:
        return Failure::BadReply;
    case CURLE_BAD_CONTENT_ENCODING:
        return Failure::Undecodable;
    case CURLE_READ_ERROR:
        return Failure::Unreadable;
    case CURLE_OUT_OF_MEMORY:
        // curl holds one header line at a time and refuses an endless one.
        return success ? Failure::Incomplete : Failure::HeadersTooLarge;
    case CURLE_URL_MALFORMAT:
        return Failure::BadAddress;
    default:
        // The connection broke (CURLE_SEND_ERROR, CURLE_RECV_ERROR …): after
        // a whole success before all was sent, while a reply arrived, or
        // before any.
        if (success && !whole)
            return Failure::AnsweredEarly;
        return head->statusSeen() ? Failure::Incomplete : Failure::ConnectionBroken;
    }
}
