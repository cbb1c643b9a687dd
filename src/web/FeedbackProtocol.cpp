// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/FeedbackProtocol.h"

#include "web/ServiceConfig.h"

#include <QRandomGenerator>
#include <QUrlQuery>

#include <algorithm>
#include <cstring>

namespace FeedbackProtocol {

namespace {

// The characters form data escapes, besides the blank.
constexpr char kEscaped[] = "%&=,/\\][{}`~-_()*^$#!+;<>\r\n";

// Percent-encodes each UTF-8 byte listed in kEscaped as two upper-case hex digits and turns blanks
// into "+". Every other byte, non-ASCII ones included, passes as it is. For example, "a-b c"
// becomes "a%2Db+c".
QByteArray encodeFormText(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + utf8.size() / 4);
    static const char hex[] = "0123456789ABCDEF";
    for (const char c : utf8) {
        // strchr would match the terminating NUL of kEscaped, so a zero byte is ruled out first
        // and copied through unchanged.
        if (c != 0 && std::strchr(kEscaped, c)) {
            out.append('%');
            out.append(hex[(static_cast<unsigned char>(c) >> 4) & 0xF]);
            out.append(hex[static_cast<unsigned char>(c) & 0xF]);
        } else if (c == ' ') {
            out.append('+');
        } else {
            out.append(c);
        }
    }
    return out;
}

} // namespace

// Fields are split on "%" and numbered from 1. An n below 1 or beyond the count gives an empty
// string, just as an empty field does. For example, "a%b" gives "b" for n=2 and "" for n=3.
QString replyField(const QString& reply, int n)
{
    if (n < 1)
        return {};
    const QStringList fields = reply.split(u'%');
    return n <= fields.size() ? fields[n - 1] : QString();
}

QString sessionString(const QString& sessionID)
{
    // Encoded like the upload address's values: an id holding "&", "=", "#"
    // or "/" stays the value of "-session" instead of reshaping the request.
    return u"-session=DMC:"_qs + QString::fromLatin1(QUrl::toPercentEncoding(sessionID));
}

// Pairs keep the form's order and are joined with "&"; an empty form gives an empty body.
QByteArray formEncode(const Form& form)
{
    QByteArray body;
    for (qsizetype i = 0; i < form.size(); ++i) {
        if (i > 0)
            body.append('&');
        body.append(encodeFormText(form[i].first));
        body.append('=');
        body.append(encodeFormText(form[i].second));
    }
    return body;
}

// The first entry with that key is replaced where it stands; otherwise the pair is appended at the
// end.
void setField(Form& form, const QString& key, const QString& value)
{
    for (auto& entry : form) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    form.append({key, value});
}

// The first match wins. A missing key and an empty value both give an empty string.
QString fieldValue(const Form& form, const QString& key)
{
    for (const auto& entry : form)
        if (entry.first == key)
            return entry.second;
    return {};
}

// Accepts 1 to 256 UTF-16 code units, none of them a control character, DEL, or a Unicode line or
// paragraph separator.
bool isSafeServiceValue(const QString& value)
{
    if (value.isEmpty() || value.size() > 256)
        return false;
    for (QChar c : value)
        if (c.category() == QChar::Other_Control || c == QChar(0x7F) || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            return false;
    return true;
}

std::optional<QUrl> uploadURL(const QString& base, const QString& ownerPID, const QString& fbiID)
{
    // A base that ServiceConfig does not accept, or any unsafe id, gives no URL at all rather than
    // a partial one.
    const QString accepted = ServiceConfig::acceptedBaseURL(base);
    if (accepted.isEmpty() || !isSafeServiceValue(ownerPID) || !isSafeServiceValue(fbiID))
        return std::nullopt;
    QUrl url(accepted + QString::fromLatin1(kUploadPage));
    QUrlQuery query;
    // Fully encoded values: a "&", "=" or "#" from the service stays part of
    // its value instead of starting another key.
    query.addQueryItem(u"ownerPID"_qs, QString::fromUtf8(QUrl::toPercentEncoding(ownerPID)));
    query.addQueryItem(u"FBI_ID"_qs, QString::fromUtf8(QUrl::toPercentEncoding(fbiID)));
    url.setQuery(query);
    return url;
}

QString FormatLen(qint64 length)
{
    return QString::number(length);
}

// Eight dashes plus 15 random characters from the 62-character alphabet are drawn until the
// candidate appears in neither the data nor the name, so no part can end early.
QByteArray newBoundary(const QByteArray& data, const QString& encodedName)
{
    static const char alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const QByteArray name = encodedName.toUtf8();
    for (;;) {
        QByteArray b("--------");
        for (int i = 0; i < 15; ++i)
            b.append(alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))]);
        if (!data.contains(b) && !name.contains(b))
            return b;
    }
}

// Works like the byte-array form but streams the device. It returns an empty boundary when the
// device cannot seek back to its start, when a read fails, or when a sequential device, which can
// be read only once, turns out to contain the candidate. The device's position is not restored
// afterwards.
QByteArray newBoundary(QIODevice& data, const QString& encodedName)
{
    static const char alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const QByteArray name = encodedName.toUtf8();
    const qint64 start = data.isSequential() ? -1 : data.pos();
    for (;;) {
        QByteArray b("--------");
        for (int i = 0; i < 15; ++i)
            b.append(alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))]);
        if (name.contains(b))
            continue;
        // Through the data a chunk at a time, each chunk searched with the
        // end of the one before it (a boundary may straddle two).
        if (start >= 0 && !data.seek(start))
            return {};
        QByteArray carry;
        bool found = false;
        while (!found) {
            const QByteArray chunk = data.read(64 * 1024);
            if (chunk.isEmpty())
                break;
            const QByteArray window = carry + chunk;
            found = window.contains(b);
            // Keeps the last b.size()-1 bytes, so a boundary starting in this chunk is found once
            // the next chunk arrives. With the 23-byte boundaries made here, that is 22 bytes.
            carry = window.right(b.size() - 1);
        }
        // An empty read before atEnd is a failed read, not the end of the data.
        if (!found && !data.atEnd())
            return {}; // a read failed
        if (!found)
            return b;
        if (start < 0)
            return {}; // cannot go through it again
    }
}

// The head holds two parts under the same field name: the name as a plain value, then the file
// part. The file's bytes follow the head directly, and uploadTail closes the body.
QByteArray uploadHead(const QString& encodedName, qint64 fileLength, const QByteArray& boundary)
{
    const QByteArray crlf("\r\n");
    const QByteArray delimiter = "--" + boundary;
    const QByteArray name = encodedName.toUtf8();
    QByteArray head;
    head += delimiter + crlf;
    head += "Content-Disposition: form-data; name=\"userfile\"" + crlf;
    head += crlf;
    head += name + crlf;
    head += delimiter + crlf;
    head += "Content-Disposition: form-data; name=\"userfile\"; filename=\"" + name + "\"" + crlf;
    head += "Content-Type: image/jpeg" + crlf;
    head += "Content-Length: " + FormatLen(fileLength).toLatin1() + crlf;
    head += "Content-Transfer-Encoding: binary" + crlf;
    head += crlf;
    return head;
}

QByteArray uploadTail(const QByteArray& boundary)
{
    // The leading CRLF ends the file's bytes before the closing delimiter.
    return "\r\n--" + boundary + "\r\n\r\n";
}

QByteArray uploadBody(const QString& encodedName, const QByteArray& data, const QByteArray& boundary)
{
    return uploadHead(encodedName, data.size(), boundary) + data + uploadTail(boundary);
}

// A negative length is taken as zero, so the body is then just head plus tail.
UploadBody::UploadBody(QByteArray head, const QString& filePath, qint64 fileLength, QByteArray tail)
    : m_head(std::move(head)), m_file(filePath), m_fileLength(std::max<qint64>(fileLength, 0)),
      m_tail(std::move(tail))
{
}

UploadBody::~UploadBody() = default;

// Only read-only opening is allowed. The file is opened here, and reading restarts at offset 0.
// Unbuffered makes every read go straight through readData.
bool UploadBody::open(OpenMode mode)
{
    if ((mode & WriteOnly) || !(mode & ReadOnly))
        return false;
    if (!m_file.open(QIODevice::ReadOnly)) {
        setErrorString(m_file.errorString());
        return false;
    }
    m_offset = 0;
    return QIODevice::open(ReadOnly | Unbuffered);
}

void UploadBody::close()
{
    m_file.close();
    QIODevice::close();
}

// Serves the pieces in order by the running m_offset: head bytes, then file bytes, then tail
// bytes, and one call may cross them all. For example, with a 100-byte head and a 50-byte file,
// offsets 0 to 99 are head, 100 to 149 are file, and 150 onward are tail.
qint64 UploadBody::readData(char* data, qint64 maxSize)
{
    const qint64 headEnd = m_head.size();
    const qint64 fileEnd = headEnd + m_fileLength;
    qint64 done = 0;
    while (done < maxSize && m_offset < size()) {
        qint64 n = 0;
        if (m_offset < headEnd) {
            n = std::min(maxSize - done, headEnd - m_offset);
            std::memcpy(data + done, m_head.constData() + m_offset, size_t(n));
        } else if (m_offset < fileEnd) {
            n = m_file.read(data + done, std::min(maxSize - done, fileEnd - m_offset));
            // A read error, or a file shorter than its stated length, ends the body. Bytes already
            // copied in this call are returned first, and the next call then gets -1.
            if (n <= 0) {
                setErrorString(n < 0 ? m_file.errorString() : QStringLiteral("The file became shorter."));
                return done > 0 ? done : -1;
            }
        } else {
            n = std::min(maxSize - done, size() - m_offset);
            std::memcpy(data + done, m_tail.constData() + (m_offset - fileEnd), size_t(n));
        }
        done += n;
        m_offset += n;
    }
    return done;
}

QByteArray uploadContentType(const QByteArray& boundary)
{
    return "multipart/form-data, boundary=" + boundary;
}

QString encodeFileName(const QString& name)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(name));
}

QString progressText(qint64 total, qint64 left)
{
    const qint64 sent = total - left;
    // Integer division cuts toward zero, as the text has always shown it.
    return QString::number(sent / 1024) + u"k of "_qs + QString::number(total / 1024) + u"k..."_qs;
}

QString typeCode(int row)
{
    // Rows count from 1; any other row gives an empty code.
    switch (row) {
    case 1: return u"10"_qs;
    case 2: return u"20"_qs;
    case 3: return u"30"_qs;
    default: return {};
    }
}

QString behaviorCode(int row)
{
    switch (row) {
    case 1: return u"100"_qs;
    case 2: return u"200"_qs;
    case 3: return u"300"_qs;
    case 4: return u"400"_qs;
    case 5: return u"500"_qs;
    case 6: return u"1"_qs;
    default: return {};
    }
}

// Row 1 gives "0"; rows 2 to 8 give 100 to 700 in steps of 100 (row 4 gives "300"). Any other row
// gives an empty code.
QString sectionCode(int row)
{
    if (row == 1)
        return u"0"_qs;
    if (row >= 2 && row <= 8)
        return QString::number((row - 1) * 100);
    return {};
}

bool submitEnabled(int typeRow, const QString& subject, const QString& description, const QString& email,
                   const QString& name)
{
    // The steps to reproduce are not required; every other text must be non-empty, and a type must
    // be chosen.
    return typeRow > 0 && !subject.isEmpty() && !description.isEmpty() && !email.isEmpty() && !name.isEmpty();
}

// Goes through setField, so calling again overwrites the values and each key keeps its first
// position in the form.
void setupParameterList(Form& form, const QString& osVersion, const QString& programVersion, const QString& name,
                        const QString& email, const QString& subject, const QString& description,
                        const QString& steps)
{
    // The platform the report comes from: this program runs on Linux.
    setField(form, u"OSplatform"_qs, u"Linux"_qs);
    setField(form, u"OSversion"_qs, osVersion);
    setField(form, u"QVprodCode"_qs, u"410"_qs);
    setField(form, u"QVprodVers"_qs, programVersion);
    setField(form, u"submitterName"_qs, name);
    setField(form, u"email"_qs, email);
    setField(form, u"FBIsubject"_qs, subject);
    setField(form, u"FBIdescription"_qs, description);
    setField(form, u"FBIsteps2repro"_qs, steps);
}

} // namespace FeedbackProtocol
