// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "web/ServiceReply.h"

#include <QByteArray>

#include <functional>
#include <memory>

class QIODevice;

// One HTTPS exchange made by libcurl with one easy handle of its own, run to
// its end by run() on a thread of its own (never the window's). What it holds
// to and how it ends:
//
// - https only, TLS 1.2 or later, the peer's certificate and host name
//   verified against the system's authorities (plus those the caller adds);
//   no redirect followed, no proxy, HTTP/1.1, nothing compressed asked for;
// - the head is read by ReplyHeadReader, by the grammar of HTTP/1.1: the
//   status line, headers and interim replies may not exceed
//   ServiceReply::kMaxHeaderBytes (HeadersTooLarge); a final status outside
//   2xx ends it at its status line, so that nothing after it (a broken
//   line, a connection reset under the upload) hides the answer; a line
//   the grammar refuses (a continuation line too), a transfer coding other
//   than chunked or beside a length, conflicting or invalid lengths
//   (BadReply), a compressed reply (Undecodable) or a declared length over
//   the cap (TooLarge) end it before any body byte is read; a connection
//   that ends before the head's blank line brings no reply (BadReply);
// - the body is kept as it arrives, never more than the cap (TooLarge); a
//   chunked one is read by ChunkedBodyReader, which refuses broken framing
//   (BadReply), and extensions and trailers past their caps, a trailer line
//   longer than curl reads among them (FramingTooLarge), before curl does;
// - a send that fails once is taken for "not yet": curl reads first, and an
//   answer that arrived before the server reset the connection under the
//   upload is read and named, not lost;
// - a success whose whole body came before all of the request was sent ends
//   the exchange at once (AnsweredEarly);
// - silence of the connection, the TLS handshake included, for the
//   inactivity time-out ends it (Stalled; NoConnection while no TCP
//   connection was made), and so does the total deadline (TooSlow);
// - the body to send is read from its device as curl takes it; a final
//   answer before all of it was sent is AnsweredEarly;
// - a body without a length counts only when the TLS connection ended with
//   the server's close_notify (otherwise Incomplete);
// - every failure of curl gets the name of what happened (ServiceReply).
class CurlExchange final
{
public:
    struct Request
    {
        QByteArray method = "GET";       // GET or POST
        QByteArray url;                  // https, encoded
        QByteArray userAgent;            // none when empty
        QByteArray contentType;          // none when empty
        QByteArray authorities;          // PEM certificates trusted besides the system's
        std::unique_ptr<QIODevice> body; // open for reading; none for no body
        qint64 bodySize = 0;
    };
    // The size of one read of the body to send.
    static constexpr qint64 kChunkBytes = 64 * 1024;

    // Called on the exchange's thread when more of the body has been sent.
    using Progress = std::function<void(qint64 sent, qint64 total)>;

    CurlExchange(Request request, const ServiceReply::Limits& limits, Progress progress);
    ~CurlExchange();
    CurlExchange(const CurlExchange&) = delete;
    CurlExchange& operator=(const CurlExchange&) = delete;

    // Makes the exchange; once, on the thread that makes it.
    ServiceReply::Result run();
    // Ends the exchange under way as `why` (from any thread, at any time; the
    // first reason given stays).
    void stop(ServiceReply::Failure why);

    // The most bytes of a reply body any exchange held at once since the last
    // reset (for tests).
    static qint64 largestHeldBytes();
    static void resetLargestHeldBytes();

private:
    struct Transfer;
    std::unique_ptr<Transfer> m_t;
};
