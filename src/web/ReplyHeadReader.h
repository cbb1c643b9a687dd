// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "web/ServiceReply.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

// The head of a reply to a service request, read line by line as it arrives,
// by the grammar of HTTP/1.1 (RFC 9112, RFC 9110): the status line, the
// header fields, and any interim (1xx) replies before the final one. It says
// how the final reply's body is framed and whether the reply may be read at
// all, before a byte of its body is taken. A line ends with LF, or CRLF.
//
// - the lines of every head together may not exceed
//   ServiceReply::kMaxHeaderBytes (HeadersTooLarge);
// - the status line is "HTTP/1.1" or "HTTP/1.0", a space, three digits, then
//   a space and the reason, or the end of the line; a status below 100, and
//   a 101 nobody asked for, are no reply (BadReply, UnexpectedStatus);
// - a final status outside 2xx ends the reply at its status line, as its
//   class (ServiceReply::statusFailure): whatever follows cannot hide it;
// - a header field is a token, a colon right after it, and a value of
//   visible characters, blanks and tabs; anything else is BadReply. A
//   continuation line (obs-fold) is refused, not unfolded: the transport
//   reads every line as it stands, and a field it read another way than
//   this reader would frame the body two ways;
// - at the blank line that ends the final head: a Transfer-Encoding must be
//   exactly "chunked" (any case), once, in an HTTP/1.1 reply and without a
//   Content-Length; a compressing transfer or content coding is
//   Undecodable, any other coding, "chunked" not last or twice, or a
//   Transfer-Encoding beside a Content-Length is BadReply; Content-Length
//   values must be digits and all the same (BadReply); a declared length
//   over the body's cap is TooLarge.
class ReplyHeadReader
{
public:
    // How the body of the final reply ends.
    enum class Framing {
        NoBody,  // 204: the head is the whole reply
        Length,  // by its Content-Length
        Chunked, // by its last chunk (Transfer-Encoding: chunked)
        Close,   // by the end of the connection (no length)
    };

    explicit ReplyHeadReader(qint64 maxBodyBytes);

    // Takes the next line, with its line end or without. None while the
    // reply may be read on, also for lines after the head ended (counted
    // against the cap, not read); otherwise why it may not, and every later
    // line gets the same answer.
    ServiceReply::Failure takeLine(QByteArrayView line);

    // The final reply's head ended with its blank line, and was not refused.
    bool isComplete() const { return m_complete; }
    // A status line of HTTP came.
    bool statusSeen() const { return m_status > 0; }
    // The status of the latest status line, 0 before one came.
    int status() const { return m_status; }
    // Every byte of every line taken.
    qint64 bytes() const { return m_bytes; }
    // How the body ends; meaningful once the head is complete.
    Framing framing() const;
    // The length a Content-Length declared (none with another framing).
    std::optional<qint64> declaredLength() const;

    // `line` (without its line end) is one header field as the grammar
    // writes it: a token, a colon, optional blanks, a value, optional
    // blanks. Trailer fields of a chunked body follow the same grammar.
    static bool isFieldLine(QByteArrayView line);

private:
    ServiceReply::Failure refuse(ServiceReply::Failure why);
    ServiceReply::Failure takeStatusLine(QByteArrayView line);
    ServiceReply::Failure takeField(QByteArrayView line);
    ServiceReply::Failure endHead();

    qint64 m_maxBodyBytes;
    qint64 m_bytes = 0;
    ServiceReply::Failure m_refused = ServiceReply::Failure::None;
    bool m_statusDue = true;
    bool m_complete = false;
    int m_status = 0;
    bool m_http10 = false;
    // Content-Length: the text of its value (all of its values must be that
    // text) and the length it declares, or -1 beyond any cap.
    std::optional<QByteArray> m_lengthText;
    qint64 m_declared = 0;
    bool m_badLength = false;
    bool m_compressed = false;
    // Transfer-Encoding: how many fields came, and their codings in order.
    int m_transferFields = 0;
    QList<QByteArray> m_transferCodings;
};
