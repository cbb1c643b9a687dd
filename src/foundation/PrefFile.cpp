// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/PrefFile.h"

#include "foundation/StringWorks.h"

namespace {

// Only backslash, CR and LF are escaped, so an escaped name or value never spans lines. For
// example, a value `C:\x` followed by an LF becomes `C:\\x\n` on one line.
QString escapeLine(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else
            out += c;
    }
    return out;
}

// The reverse of escapeLine. A backslash before any other character, or at
// the end, stands for itself.
QString unescapeLine(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A backslash at the very end is kept as it is, so `ab\` reads back as `ab\`.
        if (c != u'\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar next = text[i + 1];
        if (next == u'\\')
            out += u'\\';
        else if (next == u'r' || next == u'R')
            out += u'\r';
        else if (next == u'n' || next == u'N')
            out += u'\n';
        else {
            out += c;
            continue;
        }
        // Skips the escaped character that was just appended.
        ++i;
    }
    return out;
}

} // namespace

qsizetype cPrefFile::indexOf(QStringView name) const
{
    for (qsizetype i = 0; i < m_prefNames.size(); ++i)
        if (QStringView(m_prefNames[i]).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString cPrefFile::value(QStringView name, const QString& defaultValue) const
{
    const qsizetype i = indexOf(name);
    return i < 0 ? defaultValue : m_prefItems[i];
}

void cPrefFile::setValue(const QString& name, const QString& value)
{
    const qsizetype i = indexOf(name);
    if (i >= 0) {
        m_prefItems[i] = value;
        return;
    }
    m_prefNames.append(name);
    m_prefItems.append(value);
}

void cPrefFile::remove(QStringView name)
{
    // Walks backward so that removeAt never shifts an entry still to be checked.
    for (qsizetype i = m_prefNames.size() - 1; i >= 0; --i) {
        if (QStringView(m_prefNames[i]).compare(name, Qt::CaseInsensitive) == 0) {
            m_prefNames.removeAt(i);
            m_prefItems.removeAt(i);
        }
    }
}

void cPrefFile::clear()
{
    m_prefNames.clear();
    m_prefItems.clear();
}

bool cPrefFile::readText(QByteArrayView text, QString* error)
{
    clear();
    // Checked after clear(), so a refused text leaves the store empty.
    if (text.size() > maxTextSize) {
        if (error)
            *error = QStringLiteral("The settings text is too large (%1 bytes).").arg(text.size());
        return false;
    }
    // One CR byte anywhere selects CR as the only line end; any LF then stays inside its line.
    const bool olderForm = text.contains('\r');
    const char lineEnd = olderForm ? '\r' : '\n';

    qsizetype start = 0;
    bool expectName = true;
    QString name;
    while (start < text.size()) {
        qsizetype end = text.indexOf(lineEnd, start);
        if (end < 0)
            end = text.size();
        const QString line = QString::fromUtf8(text.sliced(start, end - start));
        // An LF-ended text gives no extra empty line, because start reaches text.size() and the
        // loop stops.
        start = end + 1;
        if (expectName) {
            // In the older form the names are taken as they stand, and only the values go through
            // decodeCRs.
            name = olderForm ? line : unescapeLine(line);
        } else {
            m_prefNames.append(name);
            m_prefItems.append(olderForm ? StringWorks::decodeCRs(line) : unescapeLine(line));
        }
        expectName = !expectName;
    }
    // An odd line count leaves a name pending. For example, "a\nb\nc" gives a=b and c with the
    // empty value.
    if (!expectName) {
        m_prefNames.append(name);
        m_prefItems.append(QString());
    }
    return true;
}

QByteArray cPrefFile::toText() const
{
    QString out;
    for (qsizetype i = 0; i < m_prefNames.size(); ++i) {
        out += escapeLine(m_prefNames[i]);
        out += u'\n';
        out += escapeLine(m_prefItems[i]);
        out += u'\n';
    }
    return out.toUtf8();
}

bool cPrefFile::read(QString* error)
{
    // Cleared before the item is checked, so any failure leaves the store empty.
    clear();
    if (!m_prefFile) {
        if (error)
            *error = QStringLiteral("The settings have no file to read.");
        return false;
    }
    QByteArray bytes;
    if (!m_prefFile->read(bytes, error))
        return false;
    return readText(bytes, error);
}

bool cPrefFile::write(QString* error) const
{
    if (!m_prefFile) {
        if (error)
            *error = QStringLiteral("The settings have no file to write.");
        return false;
    }
    return m_prefFile->write(toText(), error);
}
