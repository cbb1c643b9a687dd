// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "web/ServiceReply.h"

#include <QByteArrayView>

#include <optional>

// The head of a reply to a service request, read line by line as it arrives:
// the status line, the header fields, and any interim (1xx) replies before
// the final one. It says how the final reply's body is framed and whether
// the reply may be read at all, before a byte of its body is taken:
//
// - the lines of every head together may not exceed
//   ServiceReply::kMaxHeaderBytes (HeadersTooLarge);
// - a status line that is not "HTTP/1.x NNN ...", and a line holding a NUL
//   or a CR that does not end it, make the reply no HTTP reply (BadReply);
// - at the blank line that ends the final head: a status outside 2xx ends
//   the reply as its class (ServiceReply::statusFailure); Content-Length
//   values that are not digits or that disagree are BadReply; a content or
//   transfer coding other than chunked and identity is Undecodable; a
//   declared length over the body's cap is TooLarge.
//
// A folded line continues the field before it and is no field of its own,
// whatever it reads like; a line without a colon is passed over.
class ReplyHeadReader
{
public:
    // How the body of the final reply ends.
    enum class Framing {
        NoBody,  // 204: the head is the whole reply
        Length,  // by its Content-Length
        Chunked, // by its last chunk (Transfer-Encoding: chunked)
        Close,   // by the end of the connection (no length, or another transfer coding)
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

private:
    ServiceReply::Failure refuse(ServiceReply::Failure why);
    ServiceReply::Failure takeField(QByteArrayView line);
    ServiceReply::Failure endHead();

    qint64 m_maxBodyBytes;
    qint64 m_bytes = 0;
    ServiceReply::Failure m_refused = ServiceReply::Failure::None;
    bool m_statusDue = true;
    bool m_complete = false;
    int m_status = 0;
    std::optional<qint64> m_declared;
    bool m_badLength = false;
    bool m_encoded = false;
    bool m_chunked = false;
    bool m_transferCoded = false;
};
