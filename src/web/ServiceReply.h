// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// How a request to one of the maker's services ended, and what the user is
// told about it. Every request is bounded: its reply may not exceed a size,
// the service may not stay silent longer than an inactivity time-out, and the
// whole request must be over by a total deadline. A reply is used only when
// the transfer completed without error, with a success status, and (where the
// service declared a length) with exactly that many bytes.
//
// The transfer itself is made by the window layer (ServiceRequest, through
// libcurl); this is the plain part: the kinds of failure, the limits and the
// words.
namespace ServiceReply {

// Which service a message speaks of.
enum class Service { UpdateServer, FeedbackService, UploadService };

enum class Failure {
    None,
    NotConfigured,          // no address: nothing was sent
    PlainHttp,              // an http:// address: refused, nothing was sent
    BadAddress,             // not an https address with a host
    NoConnection,           // offline, name not found, refused, closed before any reply
    Untrusted,              // the certificate's issuer is not trusted
    WrongHost,              // the certificate names another host
    SecureConnectionFailed, // any other failure of the secure connection
    ServerError,            // the service answered with an error status (4xx, 5xx)
    Redirected,             // the service sent the request elsewhere: redirects are not followed
    TooLarge,               // the reply exceeded its cap (declared or received)
    HeadersTooLarge,        // the status line and headers exceeded kMaxHeaderBytes
    Undecodable,            // the reply came in an encoding that is not read (compressed)
    Unreadable,             // what was to be sent could not be read (the file changed or failed)
    Stalled,                // nothing arrived for the inactivity time-out
    TooSlow,                // the total deadline passed
    Incomplete,             // the reply had begun and broke off, or its body is shorter than declared
    ConnectionBroken,       // a connection was made and broke (reset, closed) before any reply
    AnsweredEarly,          // a final answer came before the whole request body was sent
    BadReply,               // the reply does not follow HTTP (status line, fields, framing, lengths)
    FramingTooLarge,        // chunk framing over kMaxFramingBytes, a trailer line over kMaxTrailerLineBytes
    UnexpectedStatus,       // a status that is neither success, error nor redirect (304 unasked, 1xx as final)
    Cancelled,              // stopped by the user or the program
};

// The bounds of one request: the largest reply body read, the longest
// silence and the longest whole request, in milliseconds.
struct Limits
{
    qint64 maxReplyBytes = 0;
    int idleMs = 0;
    int totalMs = 0;
};

// The most bytes of status line, headers (and any interim replies before
// them) a reply may have, like the body's cap but the same for every request.
inline constexpr qint64 kMaxHeaderBytes = 64 * 1024;
// The most bytes of a chunked body's framing besides its sizes and line
// ends (extensions and trailers), and of one trailer line without its line
// end: libcurl reads a trailer line into a buffer of 4096 bytes that holds
// the line, a CRLF and a NUL, and fails the transfer on a longer one.
inline constexpr qint64 kMaxFramingBytes = 64 * 1024;
inline constexpr qint64 kMaxTrailerLineBytes = 4096 - 3;

// The bounds the program uses. The release description is a few kilobytes,
// the session service answers one short line.
inline constexpr Limits kVersionCheck{qint64(1) << 20, 15'000, 30'000};
inline constexpr Limits kSessionConnect{64 * 1024, 15'000, 30'000};
inline constexpr Limits kSessionRequest{64 * 1024, 30'000, 60'000};
// A file upload: two minutes plus one second for every 32 KB of the body (a
// link slower than about 256 kbit/s gives up), and a minute of silence.
Limits uploadLimits(qint64 bodyBytes);

struct Result
{
    Failure failure = Failure::None;
    int status = 0;   // the HTTP status, 0 when none arrived
    QByteArray body;  // the reply body; empty unless the request succeeded
    Limits limits{};  // the bounds the request ran under (for the words)
    QString detail;   // the transport's own words, for the log only
    bool ok() const { return failure == Failure::None; }
};

// The class of a status a final reply carries: None for 2xx, Redirected for
// the statuses that send elsewhere (301, 302, 303, 307, 308), ServerError for
// 4xx and 5xx, UnexpectedStatus for any other (a 304 nobody asked for, 1xx,
// 300, 0).
Failure statusFailure(int httpStatus);

// "1 MB", "64 KB", "512 bytes".
QString sizeText(qint64 bytes);

// What the user is told about a failed request to `service`: one sentence
// that says what happened. Empty for Failure::None.
QString describe(const Result& result, Service service);
QString describe(Failure failure, Service service, int httpStatus = 0, const Limits& limits = {});

} // namespace ServiceReply
