// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/ReplyHeadReader.h"

#include <QByteArray>
#include <QList>

using ServiceReply::Failure;

namespace {

// The status of "HTTP/1.x NNN reason", 0 when the line is not one.
int replyStatusOf(QByteArrayView line)
{
    if (!line.startsWith("HTTP/"))
        return 0;
    const qsizetype space = line.indexOf(' ');
    if (space < 0 || line.size() < space + 4)
        return 0;
    int status = 0;
    for (qsizetype i = space + 1; i < space + 4; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return 0;
        status = status * 10 + (line[i] - '0');
    }
    return status;
}

// The comma-separated tokens of a header value, trimmed and in lower case.
QList<QByteArray> replyTokens(QByteArrayView value)
{
    QList<QByteArray> tokens;
    for (const QByteArray& t : value.toByteArray().split(','))
        if (const QByteArray token = t.trimmed().toLower(); !token.isEmpty())
            tokens.append(token);
    return tokens;
}

} // namespace

ReplyHeadReader::ReplyHeadReader(qint64 maxBodyBytes) : m_maxBodyBytes(maxBodyBytes)
{
}

Failure ReplyHeadReader::refuse(Failure why)
{
    m_refused = why;
    m_complete = false;
    return why;
}

Failure ReplyHeadReader::takeLine(QByteArrayView line)
{
    if (m_refused != Failure::None)
        return m_refused;
    m_bytes += line.size();
    if (m_bytes > ServiceReply::kMaxHeaderBytes)
        return refuse(Failure::HeadersTooLarge);
    if (m_complete)
        return Failure::None; // a trailer, or whatever follows: counted, not read
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    // A NUL or a lone CR inside a line is no HTTP (RFC 9110, 5.5): some
    // readers end the line or the head there, others do not, and a reply
    // that reads two ways is not read at all.
    if (line.contains('\0') || line.contains('\r'))
        return refuse(Failure::BadReply);
    if (m_statusDue) {
        m_statusDue = false;
        m_status = replyStatusOf(line);
        if (m_status == 0)
            return refuse(Failure::BadReply);
        m_declared.reset();
        m_badLength = m_encoded = m_chunked = m_transferCoded = false;
        return Failure::None;
    }
    if (line.isEmpty()) {
        if (m_status < 200) {
            m_statusDue = true; // an interim reply: the final one follows
            return Failure::None;
        }
        return endHead();
    }
    return takeField(line);
}

Failure ReplyHeadReader::takeField(QByteArrayView line)
{
    // A folded line continues the value of the field before it.
    if (line.front() == ' ' || line.front() == '\t')
        return Failure::None;
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return Failure::None;
    const QByteArray name = line.first(colon).toByteArray().toLower();
    const QByteArrayView value = line.sliced(colon + 1);
    if (name == "content-length") {
        for (const QByteArray& token : replyTokens(value)) {
            bool digits = token.size() <= 18;
            for (const char c : token)
                digits = digits && c >= '0' && c <= '9';
            const qint64 length = digits ? token.toLongLong() : -1;
            if (length < 0 || (m_declared && *m_declared != length))
                m_badLength = true;
            else
                m_declared = length;
        }
    } else if (name == "content-encoding" || name == "transfer-encoding") {
        m_transferCoded = m_transferCoded || name == "transfer-encoding";
        for (const QByteArray& token : replyTokens(value)) {
            if (token == "chunked" && name == "transfer-encoding")
                m_chunked = true;
            else if (token != "identity")
                m_encoded = true;
        }
    }
    return Failure::None;
}

Failure ReplyHeadReader::endHead()
{
    if (const Failure f = ServiceReply::statusFailure(m_status); f != Failure::None)
        return refuse(f);
    if (m_badLength)
        return refuse(Failure::BadReply);
    if (m_encoded)
        return refuse(Failure::Undecodable);
    if (!m_transferCoded && m_declared && *m_declared > m_maxBodyBytes)
        return refuse(Failure::TooLarge);
    m_complete = true;
    return Failure::None;
}

ReplyHeadReader::Framing ReplyHeadReader::framing() const
{
    if (m_status == 204)
        return Framing::NoBody;
    if (m_chunked)
        return Framing::Chunked;
    // A transfer coding other than chunked makes a length void.
    if (m_transferCoded || !m_declared)
        return Framing::Close;
    return Framing::Length;
}

std::optional<qint64> ReplyHeadReader::declaredLength() const
{
    return framing() == Framing::Length ? m_declared : std::nullopt;
}
