// SPDX-License-Identifier: GPL-3.0-or-later
// Every request to the maker's services is bounded and believed only when it
// arrived whole: one table of hostile or broken services (a 50 MB body, a
// trickle, a cut-off or short body, untrusted or misnamed certificates, plain
// http, an error page, a redirect, a broken connection, an answer before the
// upload was sent, heads and chunks the HTTP/1.1 grammar refuses) and of odd
// but valid replies that are read the way the protocol frames them, however
// TCP cuts them, each run against the three
// kinds of request (the version check, the web session, a file upload). For
// each: the exact words the user sees, nothing read from a bad reply, all of
// a good one, the reply handler never holding more than its cap plus one
// chunk, the request over by its deadline (short where the row is about a
// deadline, far out of the way where it is not), and no SIGPIPE raised by a
// write of the program's.
#include "foundation/REALEasyPrefs.h"
#include "support/LoopbackHttps.h"
#include "support/RecordingUserMessages.h"
#include "support/TestMain.h"
#include "support/TestWait.h"
#include "ui/web/PostSocket.h"
#include "ui/web/ServiceRequest.h"
#include "ui/web/VersionCheckService.h"
#include "ui/web/VersionChecker.h"
#include "ui/web/WebConnection.h"
#include "ui/web/wUpdateWindow.h"
#include "web/FeedbackProtocol.h"
#include "web/ServiceConfig.h"
#include "web/ServiceReply.h"
#include "web/VersionCheck.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <QTcpServer>
#include <QTcpSocket>

#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <optional>

using LoopbackHttps::Request;
using LoopbackHttps::Server;
using ServiceReply::Failure;
using ServiceReply::Limits;
using ServiceReply::Service;

namespace {

// A reply that every kind of request would take for a good one if it were
// read: a session id in field 2, a newer version in a description, text for
// the status line. Only its first part arrives in the cut-off cases.
const QByteArray kBelievable = "ok%S1%<?xml version=\"1.0\"?><XML_DIZ_INFO><Program_Version>9.9.1</Program_Version>"
                               "<Program_Change_Info>Everything is new</Program_Change_Info></XML_DIZ_INFO>";
// A good reply for every kind of request: a session id, a description of an
// older version than the one running, text for the status line.
const QByteArray kUsable = "ok%S1%<?xml version=\"1.0\"?><XML_DIZ_INFO><Program_Version>1.0</Program_Version>"
                           "</XML_DIZ_INFO>";
// A good reply of 40 KB, for the one sent in chunks of one byte.
const QByteArray kUsable40K = kUsable + QByteArray(40 * 1024 - kUsable.size(), 'x');
// The size of the upload of the rows that break or answer an upload early.
constexpr qint64 kLargeUpload = qint64(20) << 20;

// The bounds of the table: the real caps, and times that a loaded machine
// under the sanitizers never comes near, except for the one bound a row is
// about. That one is a second, and its server keeps the request going many
// times as long: one byte every 100 ms of a 100-byte body against a 1 s
// deadline is the "one byte every two seconds against a minute of silence"
// of real life, scaled down; a silent server stays silent until the client
// goes.
constexpr int kShortMs = 1000;
constexpr int kLongIdleMs = 30'000;
constexpr int kLongTotalMs = 60'000;
// How long after its bound a request may end (a loaded machine, the
// sanitizers), measured from the request's own start.
constexpr int kSlackMs = 15'000;

enum Mode {
    HugeStream,       // 200, no declared length, 50 MB streamed in chunks
    HugeDeclared,     // 200, declares 50 MB
    Trickle,          // 200, declares 100 bytes, one byte every 100 ms
    Silent,           // headers, then nothing
    CutChunked,       // chunked body, the connection torn down mid-chunk
    ShortDeclared,    // declares 5000 bytes, sends a part, closes
    UntrustedCA,      // certificate by an authority nobody trusts
    WrongHost,        // certificate for another host name
    PlainHttp,        // an http:// address
    ServerError500,   // 500 with a believable body
    Redirect302,      // 302 to a page with a believable body
    HugeHeaderLine,   // a 16 MB header line before a believable reply
    ManyHeaderLines,  // 200,000 header lines before a believable reply
    EndlessHeader,    // a header line that never ends
    GzipBomb,         // a gzip body that unpacks to 64 MB
    CorruptGzip,      // a body that says it is gzip and is not
    // Framing: the reply means the same however TCP cuts it.
    StrayLineEnd,        // a whole reply and a stray CRLF in one write, the connection left open
    StrayLineEndApart,   // the same, the CRLF written apart
    LongerThanDeclared,  // 20 bytes more than the declared length, in one write, left open
    LongerApart,         // the same, the 20 bytes written apart
    CloseFramedCut,      // no length, half the body, the connection closed without TLS close_notify
    CloseFramedWhole,    // no length, the whole body, the TLS connection closed properly
    // Broken connections and early answers.
    ResetAfterOneMB,     // takes 1 MB of the request body (or all of a smaller one), then resets
    Refused413,          // answers 413 before reading the body, and closes
    ClosedAfterRequest,  // reads the whole request and closes without a word
    EarlyOk,             // answers 200 before reading the body, and reads no more
    EarlyOkKeptOpen,     // the same without "Connection: close"
    // Odd but valid replies, and invalid ones.
    OneByteChunks,       // a 40 KB body in chunks of one byte
    SlowHandshake,       // every byte from the server slowed down, the handshake included
    GarbageStatusLine,   // a status line that is not HTTP
    NotModified304,      // 304 to a request that asked for no such thing
    IdentityTransfer,    // Transfer-Encoding: identity with a length, then a proper close
    FoldedHeader,        // a folded header line that reads like a Content-Length
    ConflictingLengths,  // two different Content-Length headers
    SixteenDigitChunkSize, // a chunk size written with 16 hex digits
    // A head that never ends, and broken framing.
    HeadNeverEnds,       // a status line and a header line, then the TLS connection closed properly
    HeadNeverEndsCut,    // the same, the connection closed without TLS close_notify
    NulHeaderLine,       // a whole reply, one of its header lines beginning with a NUL byte
    EndlessChunkSize,    // a chunk size followed by an extension that never ends
    ChunkSizeHexPrefix,  // "0x1a"
    ChunkSizePlus,       // "+1a"
    ChunkSizeBlanks,     // " 1a "
    ChunkSizeNegative,   // "-5"
    ChunkSizeNotHex,     // "zz"
    ChunkSizeOverflow,   // sixteen F's
    ChunkWithoutLineEnd, // chunk data not followed by its CRLF
    ChunkStrayByte,      // chunk data followed by one stray byte in place of its CRLF
    // Heads the grammar refuses, and refusals that must say what was wrong.
    FoldedTransferEncoding,  // "Transfer-Encoding: identity," and " chunked" on a continuation line
    BlankBeforeColon,        // "Transfer-Encoding : chunked" beside a length that frames the chunks as body
    StatusLineHttp2,         // "HTTP/2 200"
    StatusCodeOfFourChars,   // "HTTP/1.1 200x OK"
    Refused413AtOnce,        // answers 413 before reading the body, and closes at once
    TrailerLineAtLimit,      // a whole chunked reply with one trailer line of 4093 bytes
    TrailerLineOverLimit,    // the same with a trailer line of 4094 bytes
    LoneCrBeforeColon,       // a whole reply with "X-Note\r: one" among its header lines
    FoldAfterStatusLine,     // a whole reply with a continuation line right after its status line
    NotFoundWithLoneCr,      // 404 with a lone CR before a header's colon
    NotFoundFoldAfterStatus, // 404 with a continuation line right after its status line
    NotFoundControlInReason, // 404 whose reason phrase holds a control character
    Refused413ThenRead,      // answers 413 before the body, reads what is still sent, then closes
};

// SIGPIPE raised by a write on any thread but the test's own, where the
// loopback servers write: a write of the program's to a connection the
// service closed, which would end the program.
std::atomic<int> g_programBrokenPipes{0};
std::atomic<long> g_testThread{0};

void recordBrokenPipe(int)
{
    if (::syscall(SYS_gettid) != g_testThread.load())
        ++g_programBrokenPipes;
}

// The body a reply of `mode` means, where it is one to use.
QByteArray usableBody(Mode mode)
{
    return mode == OneByteChunks ? kUsable40K : kUsable;
}

// The head of a 200 reply declaring `length` bytes, left open.
QByteArray okHead(qint64 length, const QByteArray& extraHeaders = {})
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(length) + "\r\n" + extraHeaders + "\r\n";
}

// Closes `s` at once, with a TCP reset (no TLS close_notify, no FIN).
void resetConnection(QSslSocket* s)
{
    const qintptr fd = s->socketDescriptor();
    if (fd >= 0) {
        const linger hard{1, 0};
        ::setsockopt(int(fd), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    s->abort();
}

// The body length a request's head declares.
qint64 declaredBodyLength(const Request& r)
{
    qint64 length = 0;
    for (const QByteArray& line : r.head.split('\n'))
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    return length;
}

// The modes that act as soon as the request's head has arrived, before its
// body (true: the connection is theirs).
bool respondToHead(Mode mode, const Request& r, QSslSocket* s)
{
    switch (mode) {
    case Refused413:
        s->write("HTTP/1.1 413 Too large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        s->flush();
        QTimer::singleShot(20, s, [s] { resetConnection(s); });
        return true;
    case Refused413AtOnce:
        // The body still coming in is unread: the close resets the
        // connection under the upload as soon as the answer is out.
        s->write("HTTP/1.1 413 Too large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        s->flush();
        s->abort();
        return true;
    case Refused413ThenRead: {
        // A server that means its answer to be read: it goes on reading what
        // is sent, and closes once the whole body came or the client left,
        // so its close resets nothing.
        s->write("HTTP/1.1 413 Too large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        s->flush();
        auto left = std::make_shared<qint64>(declaredBodyLength(r) - r.bodySize);
        auto take = [s, left] {
            *left -= s->readAll().size();
            if (*left <= 0)
                QTimer::singleShot(0, s, [s] { s->disconnectFromHost(); });
        };
        QObject::connect(s, &QSslSocket::readyRead, s, take);
        take();
        return true;
    }
    case EarlyOk:
    case EarlyOkKeptOpen:
        // The body is no longer read: the client's sending stops when the
        // connection's buffers are full.
        s->setReadBufferSize(16 * 1024);
        s->write(okHead(kUsable.size(), mode == EarlyOk ? "Connection: close\r\n" : "") + kUsable);
        s->flush();
        return true;
    case ResetAfterOneMB: {
        auto left =
            std::make_shared<qint64>(std::min<qint64>(declaredBodyLength(r), qint64(1) << 20) - r.bodySize);
        auto take = [s, left] {
            if (*left > 0)
                *left -= s->read(std::min<qint64>(*left, 64 * 1024)).size();
            if (*left <= 0)
                QTimer::singleShot(0, s, [s] { resetConnection(s); });
        };
        QObject::connect(s, &QSslSocket::readyRead, s, take);
        take();
        return true;
    }
    default: return false;
    }
}

// Writes the pieces `next` gives to `s`, never more than 256 KB ahead of what
// has gone out, until it gives an empty piece (then `tail`, and the server
// closes) or the client went away.
void feed(QSslSocket* s, std::function<QByteArray()> next, QByteArray tail)
{
    auto done = std::make_shared<bool>(false);
    auto pump = [s, next, tail, done] {
        if (*done || s->state() != QAbstractSocket::ConnectedState)
            return;
        while (s->bytesToWrite() + s->encryptedBytesToWrite() < 256 * 1024) {
            const QByteArray piece = next();
            if (piece.isEmpty()) {
                *done = true;
                s->write(tail);
                s->disconnectFromHost();
                return;
            }
            s->write(piece);
        }
    };
    QObject::connect(s, &QSslSocket::encryptedBytesWritten, s, pump);
    auto* timer = new QTimer(s);
    QObject::connect(timer, &QTimer::timeout, s, pump);
    timer->start(5);
    QObject::connect(s, &QSslSocket::errorOccurred, s, [s, done] {
        *done = true;
        s->abort();
    });
    pump();
}

// 64 MB of zeros, gzip-compressed (by the gzip command line), made once and
// before any request of the table starts its clock.
const QByteArray& gzipBomb()
{
    static const QByteArray bomb = [] {
        QProcess p;
        p.start(
            QStringLiteral("sh"),
            {QStringLiteral("-c"), QStringLiteral("head -c %1 /dev/zero | gzip -c").arg(qint64(64) << 20)});
        p.waitForFinished(TestWait::kHungMs);
        return p.readAllStandardOutput();
    }();
    return bomb;
}

// A chunked reply of kBelievable whose one chunk's size is written as
// `size`, its data followed by `afterData`, then the last chunk.
QByteArray chunkedWith(const QByteArray& size, const QByteArray& afterData = "\r\n")
{
    return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n" + size + "\r\n"
        + kBelievable + afterData + "0\r\n\r\n";
}

// A whole chunked reply of kUsable, with one trailer line of `lineBytes`
// bytes (its line end not counted).
QByteArray chunkedWithTrailer(const QByteArray& statusLine, qint64 lineBytes)
{
    const QByteArray name = "X-Trailer: ";
    return statusLine + "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
        + QByteArray::number(kUsable.size(), 16) + "\r\n" + kUsable + "\r\n0\r\n" + name
        + QByteArray(lineBytes - name.size(), 'a') + "\r\n\r\n";
}

// Ends the TCP connection under `s`; the TLS one is never closed.
void cutConnection(QSslSocket* s)
{
    if (const qintptr fd = s->socketDescriptor(); fd >= 0)
        ::shutdown(int(fd), SHUT_RDWR);
}

// Streams `total` bytes of body to `s` (in chunked framing when `chunked`),
// never more than 256 KB ahead of what has gone out, until done or the
// client went away.
void stream(QSslSocket* s, qint64 total, bool chunked)
{
    auto left = std::make_shared<qint64>(total);
    auto feed = [s, left, chunked] {
        if (*left <= 0 || s->state() != QAbstractSocket::ConnectedState)
            return;
        const QByteArray chunk(64 * 1024, 'x');
        while (*left > 0
               && s->bytesToWrite() + s->encryptedBytesToWrite() < 256 * 1024) {
            const qint64 n = std::min<qint64>(*left, chunk.size());
            if (chunked)
                s->write(QByteArray::number(n, 16) + "\r\n");
            s->write(chunk.constData(), n);
            if (chunked)
                s->write("\r\n");
            *left -= n;
        }
        if (*left == 0) {
            if (chunked)
                s->write("0\r\n\r\n");
            s->disconnectFromHost();
        }
    };
    QObject::connect(s, &QSslSocket::encryptedBytesWritten, s, feed);
    QObject::connect(s, &QSslSocket::bytesWritten, s, feed);
    // TLS may hold plaintext back without a further signal: keep pumping.
    auto* pump = new QTimer(s);
    QObject::connect(pump, &QTimer::timeout, s, feed);
    pump->start(5);
    // The client gave up: so does the server, at once.
    QObject::connect(s, &QSslSocket::errorOccurred, s, [s, left] {
        *left = -1;
        s->abort();
    });
    feed();
}

void respond(Mode mode, const Request& r, QSslSocket* s)
{
    const QByteArray path = r.head.split('\n').first().split(' ').value(1);
    switch (mode) {
    case HugeStream:
        s->write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
        QTimer::singleShot(0, s, [s] { stream(s, qint64(50) << 20, true); });
        break;
    case HugeDeclared:
        s->write("HTTP/1.1 200 OK\r\nContent-Length: 52428800\r\nConnection: close\r\n\r\n");
        stream(s, qint64(50) << 20, false);
        break;
    case Trickle: {
        s->write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n");
        auto* timer = new QTimer(s);
        QObject::connect(timer, &QTimer::timeout, s, [s] { s->write("o"); });
        QObject::connect(s, &QSslSocket::disconnected, timer, &QTimer::stop);
        timer->start(100);
        break;
    }
    case Silent: s->write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n"); break;
    case CutChunked:
        s->write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                 + QByteArray::number(kBelievable.size() + 500, 16) + "\r\n" + kBelievable);
        s->flush();
        QTimer::singleShot(50, s, [s] { s->abort(); });
        break;
    case ShortDeclared:
        s->write("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nConnection: close\r\n\r\n" + kBelievable);
        s->flush();
        QTimer::singleShot(50, s, [s] { s->disconnectFromHost(); });
        break;
    case ServerError500: Server::reply(s, 500, kBelievable); break;
    case Redirect302:
        if (path.startsWith("/elsewhere"))
            Server::reply(s, 200, kBelievable);
        else
            Server::reply(s, 302, kBelievable,
                          "Location: https://127.0.0.1:" + QByteArray::number(s->localPort()) + "/elsewhere\r\n");
        break;
    case UntrustedCA:
    case WrongHost:
    case PlainHttp: Server::reply(s, 200, kBelievable); break;
    case HugeHeaderLine: {
        s->write("HTTP/1.1 200 OK\r\nX-Filler: ");
        auto left = std::make_shared<qint64>(qint64(16) << 20);
        feed(s, [left]() -> QByteArray {
            if (*left <= 0)
                return {};
            *left -= 64 * 1024;
            return QByteArray(64 * 1024, 'a');
        }, "\r\nContent-Length: " + QByteArray::number(kBelievable.size()) + "\r\nConnection: close\r\n\r\n"
                  + kBelievable);
        break;
    }
    case ManyHeaderLines: {
        s->write("HTTP/1.1 200 OK\r\n");
        auto line = std::make_shared<int>(0);
        feed(s, [line]() -> QByteArray {
            QByteArray lines;
            for (int i = 0; i < 1000 && *line < 200'000; ++i, ++*line)
                lines += "X-Line-" + QByteArray::number(*line) + ": v\r\n";
            return lines;
        }, "Content-Length: " + QByteArray::number(kBelievable.size()) + "\r\nConnection: close\r\n\r\n"
                  + kBelievable);
        break;
    }
    case EndlessHeader:
        s->write("HTTP/1.1 200 OK\r\nX-Endless: ");
        feed(s, [] { return QByteArray(64 * 1024, 'a'); }, {});
        break;
    case GzipBomb: Server::reply(s, 200, gzipBomb(), "Content-Encoding: gzip\r\n"); break;
    case CorruptGzip: Server::reply(s, 200, kBelievable, "Content-Encoding: gzip\r\n"); break;
    case StrayLineEnd: s->write(okHead(kUsable.size()) + kUsable + "\r\n"); break;
    case LongerThanDeclared: s->write(okHead(kUsable.size()) + kUsable + QByteArray(20, '#')); break;
    case StrayLineEndApart:
    case LongerApart:
        s->write(okHead(kUsable.size()) + kUsable);
        s->flush();
        QTimer::singleShot(50, s, [s, m = mode] { s->write(m == LongerApart ? QByteArray(20, '#') : "\r\n"); });
        break;
    case CloseFramedCut:
        s->write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + kBelievable.left(kBelievable.size() / 2));
        s->flush();
        QTimer::singleShot(50, s, [s] { cutConnection(s); });
        break;
    case CloseFramedWhole:
        s->write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + kUsable);
        s->flush();
        s->disconnectFromHost();
        break;
    case ClosedAfterRequest: s->disconnectFromHost(); break;
    case OneByteChunks: {
        QByteArray chunks;
        for (const char c : kUsable40K)
            chunks += QByteArray("1\r\n") + c + "\r\n";
        s->write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunks + "0\r\n\r\n");
        break;
    }
    case SlowHandshake: Server::reply(s, 200, kUsable); break;
    case GarbageStatusLine:
        s->write("HTXP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(kBelievable.size()) + "\r\n\r\n"
                 + kBelievable);
        break;
    case NotModified304: s->write("HTTP/1.1 304 Not Modified\r\n\r\n"); break;
    case IdentityTransfer:
        // A transfer coding other than chunked leaves the body to the end of
        // the connection, whatever length is declared.
        s->write(okHead(kUsable.size(), "Transfer-Encoding: identity\r\n") + kUsable);
        s->flush();
        s->disconnectFromHost();
        break;
    case FoldedHeader: s->write(okHead(kUsable.size(), "X-Note: one\r\n Content-Length: 3\r\n") + kUsable); break;
    case ConflictingLengths:
        s->write(okHead(kBelievable.size(), "Content-Length: " + QByteArray::number(kBelievable.size() + 5) + "\r\n")
                 + kBelievable);
        break;
    case SixteenDigitChunkSize:
        s->write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                 + QByteArray::number(kUsable.size(), 16).rightJustified(16, '0') + "\r\n" + kUsable + "\r\n0\r\n\r\n");
        break;
    case HeadNeverEnds:
    case HeadNeverEndsCut:
        s->write("HTTP/1.1 200 OK\r\nX-Note: one\r\n");
        s->flush();
        if (mode == HeadNeverEnds)
            s->disconnectFromHost();
        else
            QTimer::singleShot(50, s, [s] { cutConnection(s); });
        break;
    case NulHeaderLine: Server::reply(s, 200, kBelievable, QByteArray("\0X-Note: one\r\n", 14)); break;
    case EndlessChunkSize:
        s->write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1a;note=");
        feed(s, [] { return QByteArray(64 * 1024, 'a'); }, {});
        break;
    case ChunkSizeHexPrefix:
    case ChunkSizePlus:
    case ChunkSizeBlanks:
    case ChunkSizeNegative:
    case ChunkSizeNotHex:
    case ChunkSizeOverflow:
    case ChunkWithoutLineEnd: {
        const QByteArray size = QByteArray::number(kBelievable.size(), 16);
        s->write(mode == ChunkSizeHexPrefix ? chunkedWith("0x1a")
                 : mode == ChunkSizePlus    ? chunkedWith("+1a")
                 : mode == ChunkSizeBlanks  ? chunkedWith(" 1a ")
                 : mode == ChunkSizeNegative ? chunkedWith("-5")
                 : mode == ChunkSizeNotHex   ? chunkedWith("zz")
                 : mode == ChunkSizeOverflow ? chunkedWith(QByteArray(16, 'F'))
                                             : chunkedWith(size, {}));
        s->flush();
        s->disconnectFromHost();
        break;
    }
    case ChunkStrayByte:
        s->write(chunkedWith(QByteArray::number(kBelievable.size(), 16), "X"));
        s->flush();
        s->disconnectFromHost();
        break;
    case FoldedTransferEncoding:
        s->write("HTTP/1.1 200 OK\r\nTransfer-Encoding: identity,\r\n chunked\r\nConnection: close\r\n\r\n"
                 + QByteArray::number(kBelievable.size(), 16) + "\r\n" + kBelievable + "\r\n0\r\n\r\n");
        s->flush();
        s->disconnectFromHost();
        break;
    case BlankBeforeColon: {
        const QByteArray chunks =
            QByteArray::number(kBelievable.size(), 16) + "\r\n" + kBelievable + "\r\n0\r\n\r\n";
        s->write(okHead(chunks.size(), "Transfer-Encoding : chunked\r\n") + chunks);
        break;
    }
    case StatusLineHttp2:
    case StatusCodeOfFourChars:
        s->write((mode == StatusLineHttp2 ? "HTTP/2 200" : "HTTP/1.1 200x OK") + QByteArray("\r\nContent-Length: ")
                 + QByteArray::number(kBelievable.size()) + "\r\n\r\n" + kBelievable);
        break;
    case TrailerLineAtLimit:
    case TrailerLineOverLimit:
        s->write(chunkedWithTrailer("HTTP/1.1 200 OK", mode == TrailerLineAtLimit ? 4093 : 4094));
        s->flush();
        s->disconnectFromHost();
        break;
    case LoneCrBeforeColon: Server::reply(s, 200, kBelievable, "X-Note\r: one\r\n"); break;
    case NotFoundWithLoneCr: Server::reply(s, 404, kBelievable, "X-Note\r: one\r\n"); break;
    case NotFoundControlInReason:
        s->write("HTTP/1.1 404 Not\x01Found\r\nContent-Length: " + QByteArray::number(kBelievable.size())
                 + "\r\nConnection: close\r\n\r\n" + kBelievable);
        break;
    case FoldAfterStatusLine:
    case NotFoundFoldAfterStatus:
        s->write((mode == FoldAfterStatusLine ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found")
                 + QByteArray("\r\n X-Note: one\r\nContent-Length: ") + QByteArray::number(kBelievable.size())
                 + "\r\nConnection: close\r\n\r\n" + kBelievable);
        break;
    case Refused413:
    case Refused413AtOnce:
    case Refused413ThenRead:
    case EarlyOk:
    case EarlyOkKeptOpen:
    case ResetAfterOneMB: break; // answered at the head
    }
}

// Records what the upload socket hands its window.
struct StatusLine final : iFeedbackWindow
{
    QStringList shown;
    void updateStatus(const QString& s) override { shown.append(s); }
};

} // namespace

class ServiceLimitsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_prefsDir;
    std::unique_ptr<LoopbackHttps::TestCertificates> m_certs;
    RecordingUserMessages m_messages;
    std::unique_ptr<ScopedUserMessages> m_scope;
    struct sigaction m_pipeAction = {}; // what SIGPIPE did before the recorder

    const LoopbackHttps::Identity& identity(Mode mode) const
    {
        return mode == UntrustedCA ? m_certs->untrusted : mode == WrongHost ? m_certs->wrongHost : m_certs->good;
    }

    static QString address(const Server& server, Mode mode)
    {
        return mode == PlainHttp ? QStringLiteral("http://127.0.0.1:%1").arg(server.port()) : server.base();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_prefsDir.isValid());
        QVERIFY(REALEasyPrefs::InitPrefFileIn(m_prefsDir.path(), QStringLiteral("Tonvale 2 Prefs")));
        m_certs = std::make_unique<LoopbackHttps::TestCertificates>();
        QVERIFY2(m_certs->ok(), "openssl could not make the test certificates");
        m_scope = std::make_unique<ScopedUserMessages>(m_messages);
        // Qt ignores SIGPIPE for the whole process at its first socket write
        // (some versions do): that write is made now, so that the recorder
        // installed after it stays for the whole table.
        {
            QTcpServer listener;
            QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
            QTcpSocket client;
            client.connectToHost(QHostAddress::LocalHost, listener.serverPort());
            QVERIFY(client.waitForConnected(TestWait::kHungMs));
            client.write("x");
            QVERIFY(client.waitForBytesWritten(TestWait::kHungMs));
        }
        g_testThread = long(::syscall(SYS_gettid));
        struct sigaction record = {};
        record.sa_handler = &recordBrokenPipe;
        QCOMPARE(::sigaction(SIGPIPE, &record, &m_pipeAction), 0);
    }

    void cleanupTestCase()
    {
        ::sigaction(SIGPIPE, &m_pipeAction, nullptr);
        m_scope.reset();
    }

    void init()
    {
        // An update window a failed row left must not fail the next.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<wUpdateWindow*>(w))
                delete w;
        m_messages.clear();
        ServiceRequest::resetLargestHeldBytes();
    }

    void badServices_data()
    {
        QTest::addColumn<int>("mode");
        // None: the reply is used.
        QTest::addColumn<int>("failure");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("outcome");
        // What the preferences window shows after the version check.
        QTest::addColumn<QString>("updateStatus");
        // The upload's own failure where it differs (a request with a body)
        // and the size of its body.
        QTest::addColumn<int>("uploadFailure");
        QTest::addColumn<qint64>("uploadBytes");
        using VersionCheck::Outcome;
        const auto row = [](const char* name, Mode mode, Failure failure, int status, Outcome outcome,
                            const QString& updateStatus, std::optional<Failure> uploadFailure = std::nullopt,
                            qint64 uploadBytes = 10) {
            QTest::newRow(name) << int(mode) << int(failure) << status << int(outcome) << updateStatus
                                << int(uploadFailure.value_or(failure)) << uploadBytes;
        };
        const auto used = [&row](const char* name, Mode mode) {
            row(name, mode, Failure::None, 200, Outcome::Current, u"Version Current"_qs);
        };
        row("50 MB body", HugeStream, Failure::TooLarge, 200, Outcome::BadDescription,
            u"The update server's reply was too large (over 1 MB) and was not used."_qs);
        row("50 MB declared", HugeDeclared, Failure::TooLarge, 200, Outcome::BadDescription,
            u"The update server's reply was too large (over 1 MB) and was not used."_qs);
        row("one byte every 2 s (scaled)", Trickle, Failure::TooSlow, 200, Outcome::NoReply,
            u"The update server did not finish within 1 s: the request was stopped."_qs);
        row("silent after the headers", Silent, Failure::Stalled, 200, Outcome::NoReply,
            u"The update server stopped answering for 1 s: the request was stopped."_qs);
        const QString cutOff = u"The update server's reply was cut off before it was complete and was not used."_qs;
        row("connection closed mid-body", CutChunked, Failure::Incomplete, 200, Outcome::NoReply, cutOff);
        row("declared length longer than the body", ShortDeclared, Failure::Incomplete, 200, Outcome::NoReply,
            cutOff);
        row("untrusted CA", UntrustedCA, Failure::Untrusted, 0, Outcome::Refused,
            u"The update server's certificate is not trusted: the connection was refused and nothing was sent."_qs);
        row("wrong host", WrongHost, Failure::WrongHost, 0, Outcome::Refused,
            u"The update server's certificate belongs to another host: the connection was refused and nothing was "
            "sent."_qs);
        row("http address", PlainHttp, Failure::PlainHttp, 0, Outcome::NotConfigured,
            u"The address of the update server is a plain http address, which is refused: only https is used. "
            "Nothing was sent."_qs);
        row("500 with a body", ServerError500, Failure::ServerError, 500, Outcome::Refused,
            u"The update server answered with an error (HTTP status 500)."_qs);
        const QString headersTooLarge =
            u"The update server's reply headers were too large (over 64 KB) and the reply was not used."_qs;
        row("16 MB header line", HugeHeaderLine, Failure::HeadersTooLarge, 200, Outcome::BadDescription,
            headersTooLarge);
        row("200,000 header lines", ManyHeaderLines, Failure::HeadersTooLarge, 200, Outcome::BadDescription,
            headersTooLarge);
        row("endless header line", EndlessHeader, Failure::HeadersTooLarge, 200, Outcome::BadDescription,
            headersTooLarge);
        const QString undecodable =
            u"The update server's reply came compressed in a form that could not be decoded and was not used."_qs;
        row("gzip bomb", GzipBomb, Failure::Undecodable, 200, Outcome::BadDescription, undecodable);
        row("corrupt gzip", CorruptGzip, Failure::Undecodable, 200, Outcome::BadDescription, undecodable);
        row("redirect", Redirect302, Failure::Redirected, 302, Outcome::Refused,
            u"The update server redirected the request elsewhere (HTTP status 302); redirects are not followed."_qs);

        // A reply ends where its framing says, however TCP cut it.
        used("stray line end after a whole reply, one write", StrayLineEnd);
        used("stray line end after a whole reply, two writes", StrayLineEndApart);
        used("more bytes than declared, one write", LongerThanDeclared);
        used("more bytes than declared, two writes", LongerApart);
        // A body framed by the close counts only when the TLS connection
        // ended properly.
        row("no length, closed without close_notify", CloseFramedCut, Failure::Incomplete, 200, Outcome::NoReply,
            cutOff);
        used("no length, closed properly", CloseFramedWhole);
        // A connection that was made and broke is not "no connection".
        const QString broke =
            u"The connection to the update server was made but broke off before an answer arrived."_qs;
        row("reset after 1 MB of the request", ResetAfterOneMB, Failure::ConnectionBroken, 0, Outcome::NoReply, broke,
            std::nullopt, kLargeUpload);
        row("413 before the body, then closed", Refused413, Failure::ServerError, 413, Outcome::Refused,
            u"The update server answered with an error (HTTP status 413)."_qs, std::nullopt, kLargeUpload);
        row("closed right after the request", ClosedAfterRequest, Failure::ConnectionBroken, 0, Outcome::NoReply,
            broke);
        // An answer before the whole upload was sent is no success.
        row("200 before the body was read", EarlyOk, Failure::None, 200, Outcome::Current, u"Version Current"_qs,
            Failure::AnsweredEarly, kLargeUpload);
        row("200 before the body was read, the connection kept", EarlyOkKeptOpen, Failure::None, 200,
            Outcome::Current, u"Version Current"_qs, Failure::AnsweredEarly, kLargeUpload);
        // Small chunks are body, not headers; a slow handshake is no silence.
        used("40 KB in chunks of one byte", OneByteChunks);
        used("slow handshake", SlowHandshake);
        // Each reason says what happened.
        row("garbage status line", GarbageStatusLine, Failure::BadReply, 0, Outcome::BadDescription,
            u"The update server's reply was not a valid HTTP reply and was not used."_qs);
        row("304 unasked", NotModified304, Failure::UnexpectedStatus, 304, Outcome::Refused,
            u"The update server gave an unexpected answer (HTTP status 304) and the reply was not used."_qs);
        // Only chunked is a transfer coding read, and a continuation line is
        // refused, not read another way than the transport reads it.
        row("Transfer-Encoding: identity", IdentityTransfer, Failure::BadReply, 200, Outcome::BadDescription,
            u"The update server's reply was not a valid HTTP reply and was not used."_qs);
        row("folded header line", FoldedHeader, Failure::BadReply, 200, Outcome::BadDescription,
            u"The update server's reply was not a valid HTTP reply and was not used."_qs);
        row("conflicting lengths", ConflictingLengths, Failure::BadReply, 200, Outcome::BadDescription,
            u"The update server's reply was not a valid HTTP reply and was not used."_qs);
        used("16-digit chunk size", SixteenDigitChunkSize);
        // A reply counts only when its head ended with its blank line and
        // its body is framed as HTTP frames it.
        const QString invalid = u"The update server's reply was not a valid HTTP reply and was not used."_qs;
        row("head without its end, closed properly", HeadNeverEnds, Failure::BadReply, 200, Outcome::BadDescription,
            invalid);
        row("head without its end, closed without close_notify", HeadNeverEndsCut, Failure::BadReply, 200,
            Outcome::BadDescription, invalid);
        row("header line beginning with a NUL byte", NulHeaderLine, Failure::BadReply, 200, Outcome::BadDescription,
            invalid);
        const QString framingTooLarge =
            u"The update server's reply had chunk framing over 64 KB, or a trailer line over 4093 "
            "bytes, and was not used."_qs;
        row("endless chunk-size line", EndlessChunkSize, Failure::FramingTooLarge, 200, Outcome::BadDescription,
            framingTooLarge);
        row("chunk size 0x1a", ChunkSizeHexPrefix, Failure::BadReply, 200, Outcome::BadDescription, invalid);
        row("chunk size +1a", ChunkSizePlus, Failure::BadReply, 200, Outcome::BadDescription, invalid);
        row("chunk size between blanks", ChunkSizeBlanks, Failure::BadReply, 200, Outcome::BadDescription, invalid);
        row("chunk size -5", ChunkSizeNegative, Failure::BadReply, 200, Outcome::BadDescription, invalid);
        row("chunk size zz", ChunkSizeNotHex, Failure::BadReply, 200, Outcome::BadDescription, invalid);
        row("chunk size of sixteen F's", ChunkSizeOverflow, Failure::BadReply, 200, Outcome::BadDescription, invalid);
        row("chunk data without its CRLF", ChunkWithoutLineEnd, Failure::BadReply, 200, Outcome::BadDescription,
            invalid);
        row("chunk data and one stray byte in place of its CRLF", ChunkStrayByte, Failure::BadReply, 200,
            Outcome::BadDescription, invalid);
        // The grammar of a head: what it refuses never reaches a reader.
        row("Transfer-Encoding folded onto a continuation line", FoldedTransferEncoding, Failure::BadReply, 200,
            Outcome::BadDescription, invalid);
        row("blank before a header's colon", BlankBeforeColon, Failure::BadReply, 200, Outcome::BadDescription,
            invalid);
        row("status line HTTP/2 200", StatusLineHttp2, Failure::BadReply, 0, Outcome::BadDescription, invalid);
        row("status code 200x", StatusCodeOfFourChars, Failure::BadReply, 0, Outcome::BadDescription, invalid);
        row("lone CR before a header's colon", LoneCrBeforeColon, Failure::BadReply, 200, Outcome::BadDescription,
            invalid);
        row("continuation line right after the status line", FoldAfterStatusLine, Failure::BadReply, 200,
            Outcome::BadDescription, invalid);
        // A server's answer is what the user sees, whatever comes after it.
        const QString notFound = u"The update server answered with an error (HTTP status 404)."_qs;
        row("404 with a lone CR before a header's colon", NotFoundWithLoneCr, Failure::ServerError, 404,
            Outcome::Refused, notFound);
        row("404 with a continuation line right after its status line", NotFoundFoldAfterStatus,
            Failure::ServerError, 404, Outcome::Refused, notFound);
        row("404 whose reason phrase holds a control character", NotFoundControlInReason,
            Failure::ServerError, 404, Outcome::Refused, notFound);
        // (A server that closes at once with the body unread resets the
        // connection, which may discard its answer: its own test.)
        row("413 before the body, the rest read, then closed", Refused413ThenRead, Failure::ServerError, 413,
            Outcome::Refused, u"The update server answered with an error (HTTP status 413)."_qs, std::nullopt,
            kLargeUpload);
        // A trailer line is read up to the transport's own limit, and one
        // over it is named for what it is.
        used("trailer line of 4093 bytes", TrailerLineAtLimit);
        row("trailer line of 4094 bytes", TrailerLineOverLimit, Failure::FramingTooLarge, 200,
            Outcome::BadDescription, framingTooLarge);
    }

    void badServices()
    {
        QFETCH(int, mode);
        QFETCH(int, failure);
        QFETCH(int, status);
        QFETCH(int, outcome);
        QFETCH(QString, updateStatus);
        QFETCH(int, uploadFailure);
        QFETCH(qint64, uploadBytes);
        const auto m = Mode(mode);
        // The one bound a row is about is short, the other out of its way:
        // a deadline no longer than the silence limit, so that only the
        // deadline can end the trickle; a long deadline behind a silent
        // server or a slow handshake (pieces every 50 ms are no silence of
        // a second). Every other row ends by what it is about, long before
        // its bounds, however slow the machine.
        const int idleMs = m == Trickle || m == Silent || m == SlowHandshake ? kShortMs : kLongIdleMs;
        const int totalMs = m == Trickle ? kShortMs : kLongTotalMs;
        // When the request must be over, from its own start.
        const int endByMs = (m == Trickle || m == Silent ? kShortMs : kLongTotalMs) + kSlackMs;
        const auto f = Failure(failure);
        // Whatever is large is made before any clock starts.
        if (m == GzipBomb)
            QVERIFY(!gzipBomb().isEmpty());
        const QByteArray upload = uploadBytes == 10 ? QByteArray("file bytes") : QByteArray(uploadBytes, 'f');
        const QByteArray body = usableBody(m);
        // A server of its own for each kind of request, so that one that is
        // still streaming to a client that gave up cannot slow the next; the
        // slow link in front of it where the row has one.
        QList<Request> requests;
        struct Endpoint
        {
            std::unique_ptr<Server> server;
            std::unique_ptr<LoopbackHttps::SlowRelay> relay;
        };
        auto serve = [&]() {
            Endpoint service;
            service.server = std::make_unique<Server>(identity(m), [m, &requests](const Request& r, QSslSocket* s) {
                requests.append(r);
                respond(m, r, s);
            });
            service.server->keepBodies(false);
            service.server->onHead([m, &requests](const Request& r, QSslSocket* s) {
                if (!respondToHead(m, r, s))
                    return false;
                requests.append(r);
                return true;
            });
            if (m == SlowHandshake)
                service.relay = std::make_unique<LoopbackHttps::SlowRelay>(service.server->port(), 32, 50);
            return service;
        };
        const auto addressOf = [m](const Endpoint& service) {
            return service.relay ? service.relay->base() : address(*service.server, m);
        };

        // 1. The version check: the status the preferences window shows, no
        // update window, the last check left alone unless the reply was read.
        {
            const Endpoint server = serve();
            const QDateTime earlier = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
            REALEasyPrefs::SetPrefDate(QString::fromLatin1(VersionCheck::kKeyLast), earlier);
            REALEasyPrefs::SetPrefString(QString::fromLatin1(ServiceConfig::kKeyServiceURL), addressOf(server));
            VersionCheckService service;
            service.setSslConfiguration(serviceSslConfiguration({m_certs->ca.certificate()}));
            service.setLimits(Limits{ServiceReply::kVersionCheck.maxReplyBytes, idleMs, totalMs});
            service.setCurrentVersion(QStringLiteral("2.0"));
            QSignalSpy done(&service, &VersionCheckService::checkFinished);
            QElapsedTimer clock;
            clock.start();
            cVersionChecker* checker = service.checkVersion(true);
            QVERIFY(!done.isEmpty() || done.wait(endByMs));
            QVERIFY2(clock.elapsed() < endByMs, qPrintable(QString::number(clock.elapsed())));
            QCOMPARE(done.first().first().toInt(), outcome);
            QCOMPARE(REALEasyPrefs::GetPrefString(QString::fromLatin1(VersionCheck::kKeyStatus), QString()),
                     updateStatus);
            if (f == Failure::None) {
                QVERIFY(REALEasyPrefs::GetPrefDate(QString::fromLatin1(VersionCheck::kKeyLast), QDateTime()) > earlier);
                QCOMPARE(checker->ProgramVersion(), QStringLiteral("1.0"));
            } else {
                QCOMPARE(REALEasyPrefs::GetPrefDate(QString::fromLatin1(VersionCheck::kKeyLast), QDateTime()), earlier);
                if (checker)
                    QVERIFY(checker->ProgramVersion().isEmpty());
            }
            for (QWidget* w : QApplication::topLevelWidgets())
                QVERIFY(!qobject_cast<wUpdateWindow*>(w));
        }

        // 2. The web session: the user is told what happened and there is no
        // session, or the session of the reply is open.
        {
            const Endpoint server = serve();
            cQVWebConnection c;
            c.setBaseURL(addressOf(server));
            c.setSslConfiguration(serviceSslConfiguration({m_certs->ca.certificate()}));
            const Limits limits{ServiceReply::kSessionConnect.maxReplyBytes, idleMs, totalMs};
            c.setLimits(limits, limits);
            bool ended = false;
            bool opened = true;
            QElapsedTimer clock;
            clock.start();
            c.openConnectionToQV(this, [&](bool ok) {
                ended = true;
                opened = ok;
            });
            QTRY_VERIFY_WITH_TIMEOUT(ended, endByMs);
            QVERIFY2(clock.elapsed() < endByMs, qPrintable(QString::number(clock.elapsed())));
            if (f == Failure::None) {
                QVERIFY(opened);
                QCOMPARE(c.sessionID(), QStringLiteral("S1"));
                QCOMPARE(m_messages.messageTexts(), QStringList());
            } else {
                QVERIFY(!opened);
                QVERIFY(c.sessionID().isEmpty());
                QCOMPARE(m_messages.messageTexts(),
                         QStringList{ServiceReply::describe(f, Service::FeedbackService, status, limits)});
            }
        }

        // 3. A file upload: the status line says what happened and the upload
        // counts as failed, the reply never reaching the status line; or the
        // whole reply is the status line.
        {
            const Endpoint server = serve();
            PostSocket socket;
            StatusLine line;
            socket.myWindow = &line;
            socket.setSslConfiguration(serviceSslConfiguration({m_certs->ca.certificate()}));
            const Limits limits{64 * 1024, idleMs, totalMs};
            socket.setLimits(limits);
            QElapsedTimer clock;
            clock.start();
            socket.post(QUrl(addressOf(server) + QString::fromLatin1(FeedbackProtocol::kUploadPage)), upload,
                        "multipart/form-data, boundary=x", uploadBytes);
            QTRY_VERIFY_WITH_TIMEOUT(socket.allFinished.load(), endByMs);
            QVERIFY2(clock.elapsed() < endByMs, qPrintable(QString::number(clock.elapsed())));
            const auto uf = Failure(uploadFailure);
            if (uf == Failure::None) {
                QVERIFY(!socket.failed.load());
                QCOMPARE(line.shown, QStringList{QString::fromUtf8(body)});
            } else {
                QVERIFY(socket.failed.load());
                QString expected = ServiceReply::describe(uf, Service::UploadService, status, limits);
                // This loopback server shares the test's thread, and on the
                // connection of a post its TLS layer sometimes stops sending the
                // endless stream after the first chunk; the upload then ends as
                // stalled instead, just as bounded and unread.
                if (m == HugeStream && socket.failure() != expected)
                    expected = ServiceReply::describe(Failure::Stalled, Service::UploadService, status, limits);
                QCOMPARE(socket.failure(), expected);
                QCOMPARE(line.shown, QStringList{expected});
            }
        }

        // Nothing anywhere held more than a cap plus one read (well under the
        // 5 MB a reply may add to the program's memory).
        QVERIFY2(ServiceRequest::largestHeldBytes() <= ServiceReply::kVersionCheck.maxReplyBytes
                     + ServiceRequest::kChunkBytes,
                 qPrintable(QString::number(ServiceRequest::largestHeldBytes())));
        // A redirect is never followed; a refused certificate sends nothing.
        for (const Request& r : requests)
            QVERIFY(!r.head.startsWith("GET /elsewhere"));
        if (m == UntrustedCA || m == WrongHost || m == PlainHttp)
            QVERIFY(requests.isEmpty());
        // Whatever the service did to the connection, no write of the
        // program's raised SIGPIPE.
        QCOMPARE(g_programBrokenPipes.load(), 0);
        struct sigaction now = {};
        QCOMPARE(::sigaction(SIGPIPE, nullptr, &now), 0);
        QVERIFY(now.sa_handler == &recordBrokenPipe);
    }

    // A server that takes the first connection and never answers its
    // handshake: that request ends by its silence limit, the client lets the
    // connection go, and the next request of the same client is answered.
    void aStalledHandshakeLeavesNothingForTheNextRequest()
    {
        // A second of silence for the stalled request; bounds out of the
        // way for those that follow, which are answered.
        const Limits limits{64 * 1024, kShortMs, kLongTotalMs};
        const Limits answered{64 * 1024, kLongIdleMs, kLongTotalMs};
        const int stalledBy = kShortMs + kSlackMs;
        const int answeredBy = kLongTotalMs + kSlackMs;
        const QString stalled = ServiceReply::describe(Failure::Stalled, Service::UpdateServer, 0, limits);
        {
            Server server(m_certs->good, [](const Request&, QSslSocket* s) {
                Server::reply(s, 200, "<?xml version=\"1.0\"?><Program_Version>1.0</Program_Version>");
            });
            server.stallHandshakes(1);
            REALEasyPrefs::SetPrefString(QString::fromLatin1(ServiceConfig::kKeyServiceURL), server.base());
            VersionCheckService service;
            service.setSslConfiguration(serviceSslConfiguration({m_certs->ca.certificate()}));
            service.setLimits(Limits{ServiceReply::kVersionCheck.maxReplyBytes, kShortMs, kLongTotalMs});
            service.setCurrentVersion(QStringLiteral("2.0"));
            QSignalSpy done(&service, &VersionCheckService::checkFinished);
            service.checkVersion(true);
            QVERIFY(done.wait(stalledBy));
            QCOMPARE(done.last().first().toInt(), int(VersionCheck::Outcome::NoReply));
            QCOMPARE(REALEasyPrefs::GetPrefString(QString::fromLatin1(VersionCheck::kKeyStatus), QString()), stalled);
            QTRY_COMPARE_WITH_TIMEOUT(server.stalledConnectionsOpen(), 0, kSlackMs);
            service.setLimits(Limits{ServiceReply::kVersionCheck.maxReplyBytes, kLongIdleMs, kLongTotalMs});
            for (int i = 0; i < 2; ++i) {
                service.checkVersion(true);
                QVERIFY(done.wait(answeredBy));
                QCOMPARE(done.last().first().toInt(), int(VersionCheck::Outcome::Current));
            }
        }
        {
            Server server(m_certs->good, [](const Request&, QSslSocket* s) { Server::reply(s, 200, "ok%S1%"); });
            server.stallHandshakes(1);
            cQVWebConnection c;
            c.setBaseURL(server.base());
            c.setSslConfiguration(serviceSslConfiguration({m_certs->ca.certificate()}));
            c.setLimits(limits, limits);
            std::optional<bool> opened;
            c.openConnectionToQV(this, [&](bool ok) { opened = ok; });
            QTRY_VERIFY_WITH_TIMEOUT(opened.has_value(), stalledBy);
            QVERIFY(!*opened);
            QTRY_COMPARE_WITH_TIMEOUT(server.stalledConnectionsOpen(), 0, kSlackMs);
            opened.reset();
            c.setLimits(answered, answered);
            c.openConnectionToQV(this, [&](bool ok) { opened = ok; });
            QTRY_VERIFY_WITH_TIMEOUT(opened.has_value(), answeredBy);
            QVERIFY(*opened);
            QCOMPARE(c.sessionID(), QStringLiteral("S1"));
        }
        {
            Server server(m_certs->good, [](const Request&, QSslSocket* s) { Server::reply(s, 200, "Received"); });
            server.stallHandshakes(1);
            PostSocket socket;
            StatusLine line;
            socket.myWindow = &line;
            socket.setSslConfiguration(serviceSslConfiguration({m_certs->ca.certificate()}));
            socket.setLimits(limits);
            const QUrl url(server.base() + QString::fromLatin1(FeedbackProtocol::kUploadPage));
            socket.post(url, "file bytes", "multipart/form-data, boundary=x", 10);
            QTRY_VERIFY_WITH_TIMEOUT(socket.allFinished.load(), stalledBy);
            QVERIFY(socket.failed.load());
            QCOMPARE(socket.failure(), ServiceReply::describe(Failure::Stalled, Service::UploadService, 0, limits));
            QTRY_COMPARE_WITH_TIMEOUT(server.stalledConnectionsOpen(), 0, kSlackMs);
            socket.setLimits(answered);
            socket.post(url, "file bytes", "multipart/form-data, boundary=x", 10);
            QTRY_VERIFY_WITH_TIMEOUT(socket.allFinished.load(), answeredBy);
            QVERIFY(!socket.failed.load());
            QCOMPARE(line.shown.last(), QStringLiteral("Received"));
        }
        m_messages.clear();
    }

    // A server that answers a large upload before its body arrived: the user
    // sees the answer every time. A server that reads what it is still sent
    // before it closes leaves nothing to chance. One that closes at once
    // with the body unread makes its kernel reset the connection, and a
    // reset may discard the answer before the client reads it: then the
    // user is told the connection broke off, never something untrue.
    void anEarlyAnswerIsSeenHoweverSoonTheServerCloses_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("resetMayHideTheAnswer");
        QTest::newRow("answers, reads the rest, closes") << int(Refused413ThenRead) << false;
        QTest::newRow("answers and closes with the body unread") << int(Refused413AtOnce) << true;
    }

    void anEarlyAnswerIsSeenHoweverSoonTheServerCloses()
    {
        QFETCH(int, mode);
        QFETCH(bool, resetMayHideTheAnswer);
        Server server(m_certs->good, [](const Request&, QSslSocket* s) { s->abort(); });
        server.keepBodies(false);
        server.onHead([mode](const Request& r, QSslSocket* s) { return respondToHead(Mode(mode), r, s); });
        const QByteArray upload(kLargeUpload, 'f');
        const Limits limits{64 * 1024, kLongIdleMs, kLongTotalMs};
        const QString expected = ServiceReply::describe(Failure::ServerError, Service::UploadService, 413, limits);
        const QString broken =
            ServiceReply::describe(Failure::ConnectionBroken, Service::UploadService, 0, limits);
        QStringList seen;
        for (int run = 0; run < 25; ++run) {
            PostSocket socket;
            StatusLine line;
            socket.myWindow = &line;
            socket.setSslConfiguration(serviceSslConfiguration({m_certs->ca.certificate()}));
            socket.setLimits(limits);
            socket.post(QUrl(server.base() + QString::fromLatin1(FeedbackProtocol::kUploadPage)), upload,
                        "multipart/form-data, boundary=x", kLargeUpload);
            QTRY_VERIFY_WITH_TIMEOUT(socket.allFinished.load(), kLongTotalMs + kSlackMs);
            QVERIFY(socket.failed.load());
            seen.append(socket.failure());
        }
        QStringList allowed{expected};
        if (resetMayHideTheAnswer)
            allowed << broken;
        QStringList others;
        for (const QString& shown : seen)
            if (!allowed.contains(shown))
                others.append(shown);
        QVERIFY2(others.isEmpty(),
                 qPrintable(QStringLiteral("%1 of %2 runs showed the answer; the others: %3")
                                .arg(seen.count(expected))
                                .arg(seen.size())
                                .arg(others.join(u" | "_qs))));
    }

    void aWholeReplyIsReadAndTheCapIsExact()
    {
        // The other side of the bounds: a reply of exactly the cap is read,
        // one byte more is not.
        for (const qint64 size : {qint64(64 * 1024), qint64(64 * 1024 + 1)}) {
            Server server(m_certs->good, [size](const Request&, QSslSocket* s) {
                Server::reply(s, 200, "ok%S7%" + QByteArray(size - 6, 'y'));
            });
            cQVWebConnection c;
            c.setBaseURL(server.base());
            c.setSslConfiguration(serviceSslConfiguration({m_certs->ca.certificate()}));
            bool ended = false;
            c.openConnectionToQV(this, [&](bool) { ended = true; });
            QTRY_VERIFY_WITH_TIMEOUT(ended, TestWait::kHungMs);
            QCOMPARE(c.connectionOpen(), size == 64 * 1024);
        }
    }
};

TONVALE_QTEST(ServiceLimitsTest);
#include "ServiceLimits_test.moc"
