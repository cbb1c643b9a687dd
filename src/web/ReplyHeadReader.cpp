// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/ReplyHeadReader.h"

#include <QList>

using ServiceReply::Failure;

namespace {

// A character of a token (RFC 9110, 5.6.2).
bool isTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text)
        if (!isTokenChar(c))
            return false;
    return true;
}

// A character of a field value or a reason phrase: a visible one, obs-text,
// a blank or a tab; no other control character.
bool isTextChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u == '\t' || (u >= 0x20 && u != 0x7f);
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView trimmedBlanks(QByteArrayView text)
{
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

// The elements of a comma-separated value, each without its blanks; empty
// elements stay, so that a list that has them is not taken for one without.
QList<QByteArray> replyListOf(QByteArrayView value)
{
    QList<QByteArray> elements;
    for (const QByteArray& e : value.toByteArray().split(','))
        elements.append(trimmedBlanks(e).toByteArray().toLower());
    return elements;
}

bool isCompression(QByteArrayView coding)
{
    for (const char* name : {"gzip", "x-gzip", "deflate", "compress", "x-compress", "br", "zstd"})
        if (coding == name)
            return true;
    return false;
}

} // namespace

bool ReplyHeadReader::isFieldLine(QByteArrayView line)
{
    const qsizetype colon = line.indexOf(':');
    if (colon < 0 || !isToken(line.first(colon)))
        return false;
    for (const char c : line.sliced(colon + 1))
        if (!isTextChar(c))
            return false;
    return true;
}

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
    // The status line reads its own characters: an error status is the
    // answer, whatever its reason phrase holds.
    if (m_statusDue)
        return takeStatusLine(line);
    // A NUL or a lone CR inside a line is no HTTP (RFC 9110, 5.5): some
    // readers end the line or the head there, others do not, and a reply
    // that reads two ways is not read at all.
    if (line.contains('\0') || line.contains('\r'))
        return refuse(Failure::BadReply);
    if (line.isEmpty()) {
        if (m_status < 200) {
            m_statusDue = true; // an interim reply: the final one follows
            return Failure::None;
        }
        return endHead();
    }
    return takeField(line);
}

Failure ReplyHeadReader::takeStatusLine(QByteArrayView line)
{
    m_statusDue = false;
    // "HTTP/1.1 200", then nothing or a space and the reason.
    constexpr qsizetype kCodeEnd = 12;
    const bool version = line.startsWith("HTTP/1.1 ") || line.startsWith("HTTP/1.0 ");
    if (!version || line.size() < kCodeEnd || (line.size() > kCodeEnd && line[kCodeEnd] != ' '))
        return refuse(Failure::BadReply);
    int status = 0;
    for (const char c : line.sliced(kCodeEnd - 3, 3)) {
        if (c < '0' || c > '9')
            return refuse(Failure::BadReply);
        status = status * 10 + (c - '0');
    }
    if (status < 100)
        return refuse(Failure::BadReply);
    // A final answer that is no success is that answer, whatever follows
    // its code: a reason phrase with a control character, a head cut off
    // or broken after it, or a connection that broke while the request was
    // still being sent.
    if (status >= 200)
        if (const Failure f = ServiceReply::statusFailure(status); f != Failure::None) {
            m_status = status;
            return refuse(f);
        }
    // A NUL, a lone CR or another control character in the reason.
    for (const char c : line.sliced(kCodeEnd))
        if (!isTextChar(c))
            return refuse(Failure::BadReply);
    m_status = status;
    m_http10 = line[7] == '0';
    m_lengthText.reset();
    m_declared = 0;
    m_badLength = m_compressed = false;
    m_transferFields = 0;
    m_transferCodings.clear();
    // Nothing asks to switch protocols.
    if (status == 101)
        return refuse(Failure::UnexpectedStatus);
    return Failure::None;
}

Failure ReplyHeadReader::takeField(QByteArrayView line)
{
    // A continuation line, a name with blanks before its colon, a line
    // without a colon or with a control character: no field.
    if (!isFieldLine(line))
        return refuse(Failure::BadReply);
    const qsizetype colon = line.indexOf(':');
    const QByteArray name = line.first(colon).toByteArray().toLower();
    const QByteArrayView value = trimmedBlanks(line.sliced(colon + 1));
    if (name == "content-length") {
        // A list of one length written alike (RFC 9110, 8.6), in every
        // Content-Length field.
        for (const QByteArray& element : value.toByteArray().split(',')) {
            const QByteArray text = trimmedBlanks(element).toByteArray();
            bool digits = !text.isEmpty();
            for (const char c : text)
                digits = digits && c >= '0' && c <= '9';
            if (!digits || (m_lengthText && *m_lengthText != text)) {
                m_badLength = true;
                continue;
            }
            m_lengthText = text;
            qsizetype first = 0;
            while (first + 1 < text.size() && text[first] == '0')
                ++first;
            // Beyond 18 digits a length is past any cap.
            m_declared = text.size() - first > 18 ? -1 : text.sliced(first).toLongLong();
        }
    } else if (name == "transfer-encoding") {
        ++m_transferFields;
        m_transferCodings += replyListOf(value);
    } else if (name == "content-encoding") {
        for (const QByteArray& coding : replyListOf(value))
            m_compressed = m_compressed || (!coding.isEmpty() && coding != "identity");
    }
    return Failure::None;
}

Failure ReplyHeadReader::endHead()
{
    if (m_transferFields > 0) {
        // Only chunked framing is read, and only where HTTP/1.1 has it; a
        // length beside it is a reply framed two ways (RFC 9112, 6.1, 6.3).
        const bool chunkedOnly = m_transferFields == 1 && m_transferCodings == QList<QByteArray>{"chunked"};
        if (!chunkedOnly) {
            for (const QByteArray& coding : m_transferCodings)
                if (isCompression(trimmedBlanks(coding.split(';').first())))
                    return refuse(Failure::Undecodable);
            return refuse(Failure::BadReply);
        }
        if (m_http10 || m_lengthText || m_badLength)
            return refuse(Failure::BadReply);
    }
    if (m_badLength)
        return refuse(Failure::BadReply);
    if (m_compressed)
        return refuse(Failure::Undecodable);
    if (m_transferFields == 0 && m_lengthText && (m_declared < 0 || m_declared > m_maxBodyBytes))
        return refuse(Failure::TooLarge);
    m_complete = true;
    return Failure::None;
}

ReplyHeadReader::Framing ReplyHeadReader::framing() const
{
    if (m_status == 204)
        return Framing::NoBody;
    if (m_transferFields > 0)
        return Framing::Chunked;
    return m_lengthText ? Framing::Length : Framing::Close;
}

std::optional<qint64> ReplyHeadReader::declaredLength() const
{
    return framing() == Framing::Length ? std::optional<qint64>(m_declared) : std::nullopt;
}
