// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/SessionContainer.h"

#include "foundation/FileChecks.h"
#include "foundation/Log.h"
#include "foundation/SafeFileWriter.h"
#include "foundation/SessionContainerItem.h"
#include "foundation/SessionContainerTree.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

using SessionContainerTree::Node;
using SessionContainerTree::Tree;

namespace {

// The smallest ZIP archive: an end-of-central-directory record alone.
constexpr qsizetype kEmptyArchiveBytes = 22;
// A central directory record without its name, extra field and comment.
constexpr qsizetype kDirectoryRecordBytes = 46;
// How far from the end of the file its end record is looked for: the
// longest comment and more, for bytes added after the archive.
constexpr qsizetype kEndRecordSearch = qsizetype(1) << 20;
// How many records that look like end records are tried.
constexpr int kEndRecordTries = 8;
// A name shown in a message is cut to this many characters.
constexpr qsizetype kShownNameLength = 255;

void setText(QString* out, const QString& text)
{
    if (out)
        *out = text;
}

QString zipErrorText(zip_error_t* error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

// The little-endian number of `width` bytes at `at`; 0 when any of them
// lies outside `bytes`, so that a field read from a file's bytes never
// reaches beyond them (each caller still checks its own bounds).
quint64 little(const QByteArray& bytes, qsizetype at, int width)
{
    if (at < 0 || width > bytes.size() || at > bytes.size() - width)
        return 0;
    quint64 v = 0;
    for (int k = width - 1; k >= 0; --k)
        v = (v << 8) | static_cast<unsigned char>(bytes.at(at + k));
    return v;
}

void putLittle(QByteArray& out, quint64 v, int width)
{
    for (int k = 0; k < width; ++k)
        out.append(char((v >> (8 * k)) & 0xFF));
}

// Appends an end record, without a comment, for a directory of `count`
// records and `size` bytes that starts at `offset`.
void appendEndRecord(QByteArray& out, quint64 count, quint64 size, quint64 offset)
{
    out.append("PK\x05\x06", 4);
    putLittle(out, 0, 2); // this disk
    putLittle(out, 0, 2); // the directory's disk
    putLittle(out, count, 2);
    putLittle(out, count, 2);
    putLittle(out, size, 4);
    putLittle(out, offset, 4);
    putLittle(out, 0, 2); // no comment
}

bool signatureAt(const QByteArray& bytes, qsizetype at, char third, char fourth)
{
    return at >= 0 && at + 4 <= bytes.size() && bytes.at(at) == 'P' && bytes.at(at + 1) == 'K' &&
           bytes.at(at + 2) == third && bytes.at(at + 3) == fourth;
}

// An entry's name as a message shows it: control characters made visible,
// a long name cut.
QString shownName(const QString& name)
{
    QString shown = name.left(kShownNameLength);
    for (QChar& c : shown)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QChar(QChar::ReplacementCharacter);
    if (name.size() > kShownNameLength)
        shown += u'\u2026';
    return shown;
}

// Whether libzip takes `text` (an entry's name or comment) as UTF-8 when
// its record says it is: it refuses the whole archive otherwise, so such a
// record loses its flag, and its name is judged by the reader instead.
bool libzipTakesAsUtf8(const QByteArray& bytes, qsizetype at, qsizetype length)
{
    for (qsizetype i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(bytes.at(at + i));
        if ((c > 31 && c < 128) || c == '\r' || c == '\n' || c == '\t')
            continue;
        const int more = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (more < 0 || i + more >= length)
            return false;
        for (int j = 1; j <= more; ++j)
            if ((static_cast<unsigned char>(bytes.at(at + i + j)) & 0xC0) != 0x80)
                return false;
        i += more;
    }
    return true;
}

// Whether a stored name holds a NUL: libzip cuts such a name there, so that
// "a\0b" would be read as "a" and could take the place of another entry.
// Such a record is never handed on.
bool holdsNul(const QByteArray& bytes, qsizetype at, qsizetype length)
{
    return at >= 0 && length > 0 && at <= bytes.size() - length &&
           std::memchr(bytes.constData() + at, 0, std::size_t(length)) != nullptr;
}

// A stored name as a message shows it.
QString storedName(const QByteArray& bytes, qsizetype at, qsizetype length)
{
    if (at < 0 || length <= 0 || at > bytes.size())
        return QString();
    return shownName(
        QString::fromUtf8(QByteArrayView(bytes).sliced(at, std::min(length, bytes.size() - at))));
}

// An entry found by its local header alone, where the central directory is
// damaged or missing.
struct LocalEntry
{
    qsizetype at = 0;  // its local header
    qsizetype end = 0; // after its data and its data descriptor
    QByteArray name;
    quint32 crc = 0;
    quint32 storedSize = 0;
    quint32 size = 0;
    QString problem;       // why it cannot be read; "" when it is whole
    bool cutShort = false; // its data runs past the end of the file
};

// Finds entries by their local headers. Where a header does not give its
// sizes (its flags say a data descriptor follows the data), the end of the
// data is found: deflated data is inflated to the end of its stream, stored
// data searched for a following descriptor that states its length. All that
// work together is bounded by the limits: the bytes inflated and searched
// count against the total that a container may hold, so that no file keeps
// the reader busy for long.
class LocalEntryFinder
{
public:
    // `goOn` is asked now and then while data is inflated or searched; when
    // it answers false the budget is spent and the search ends.
    LocalEntryFinder(const QByteArray& bytes, const SessionContainer::Limits& limits,
                     const std::function<bool()>& goOn)
        : m_bytes(bytes), m_limits(limits), m_goOn(goOn),
          m_budget(std::max<qint64>(limits.maxTotalBytes, 1 << 20))
    {
    }
    ~LocalEntryFinder()
    {
        if (m_inflating)
            inflateEnd(&m_z);
    }
    LocalEntryFinder(const LocalEntryFinder&) = delete;
    LocalEntryFinder& operator=(const LocalEntryFinder&) = delete;

    // The entry whose local header is at `at`, or nullopt when no header
    // with a name is there.
    std::optional<LocalEntry> entryAt(qsizetype at)
    {
        if (at < 0 || at > m_bytes.size() - 30 || !signatureAt(m_bytes, at, 3, 4))
            return std::nullopt;
        const auto nameLength = qsizetype(little(m_bytes, at + 26, 2));
        const auto extraLength = qsizetype(little(m_bytes, at + 28, 2));
        if (nameLength == 0)
            return std::nullopt;
        LocalEntry e;
        e.at = at;
        const qsizetype dataAt = at + 30 + nameLength + extraLength;
        if (dataAt > m_bytes.size()) {
            e.name = m_bytes.mid(at + 30, nameLength);
            e.problem = QStringLiteral("the file ends inside its header");
            e.cutShort = true;
            return e;
        }
        e.name = m_bytes.mid(at + 30, nameLength);
        const auto flags = quint32(little(m_bytes, at + 6, 2));
        const auto method = quint32(little(m_bytes, at + 8, 2));
        if (!(flags & 0x08)) {
            e.crc = quint32(little(m_bytes, at + 14, 4));
            e.storedSize = quint32(little(m_bytes, at + 18, 4));
            e.size = quint32(little(m_bytes, at + 22, 4));
            if (e.storedSize == 0xFFFFFFFF || e.size == 0xFFFFFFFF) {
                e.problem = QStringLiteral("its sizes are not in its header");
            } else if (qint64(e.storedSize) > m_bytes.size() - dataAt) {
                e.problem = QStringLiteral("the file ends inside its data");
                e.cutShort = true;
            } else {
                e.end = dataAt + qsizetype(e.storedSize);
            }
            return e;
        }
        if (method == 8)
            inflatedEnd(dataAt, e);
        else if (method == 0)
            storedEnd(dataAt, e);
        else
            e.problem = QStringLiteral("the end of its data cannot be found");
        return e;
    }

private:
    // The data descriptor at `at` when it states these sizes: its checksum
    // is taken, and the entry ends after it.
    bool descriptorAt(qsizetype at, quint64 storedSize, quint64 size, LocalEntry& e) const
    {
        if (storedSize > 0xFFFFFFFF || size > 0xFFFFFFFF)
            return false;
        if (signatureAt(m_bytes, at, 7, 8) && at <= m_bytes.size() - 16 &&
            little(m_bytes, at + 8, 4) == storedSize && little(m_bytes, at + 12, 4) == size) {
            e.crc = quint32(little(m_bytes, at + 4, 4));
            e.end = at + 16;
        } else if (at >= 0 && at <= m_bytes.size() - 12 && little(m_bytes, at + 4, 4) == storedSize &&
                   little(m_bytes, at + 8, 4) == size) {
            e.crc = quint32(little(m_bytes, at, 4));
            e.end = at + 12;
        } else {
            return false;
        }
        e.storedSize = quint32(storedSize);
        e.size = quint32(size);
        return true;
    }

    void inflatedEnd(qsizetype dataAt, LocalEntry& e)
    {
        // One stream and one buffer for all entries; what is inflated is
        // only counted.
        if (!m_inflating) {
            if (inflateInit2(&m_z, -MAX_WBITS) != Z_OK) {
                e.problem = QStringLiteral("the end of its data cannot be found");
                return;
            }
            m_inflating = true;
            m_out.resize(std::size_t(1) << 16);
        } else if (inflateReset(&m_z) != Z_OK) {
            e.problem = QStringLiteral("the end of its data cannot be found");
            return;
        }
        z_stream& z = m_z;
        z.avail_in = 0; // what a previous entry left is not this one's
        qsizetype in = dataAt;
        int status = Z_OK;
        while (status == Z_OK) {
            if (z.avail_in == 0) {
                const qsizetype chunk = std::min<qsizetype>(m_bytes.size() - in, qsizetype(1) << 24);
                if (chunk <= 0)
                    break;
                z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(m_bytes.constData() + in));
                z.avail_in = static_cast<uInt>(chunk);
                in += chunk;
            }
            z.next_out = m_out.data();
            z.avail_out = static_cast<uInt>(m_out.size());
            const uLong before = z.total_in + z.total_out;
            status = inflate(&z, Z_NO_FLUSH);
            m_budget -= qint64(z.total_in + z.total_out - before);
            if ((++m_steps % kStepsBetweenAsking) == 0 && m_goOn && !m_goOn())
                m_budget = -1;
            if (qint64(z.total_out) > m_limits.maxItemBytes || m_budget < 0)
                break;
        }
        const quint64 storedSize = z.total_in;
        const quint64 size = z.total_out;
        if (status == Z_STREAM_END) {
            if (!descriptorAt(dataAt + qsizetype(storedSize), storedSize, size, e)) {
                e.problem = QStringLiteral("its data descriptor is missing or does not match its data");
                e.cutShort = dataAt + qsizetype(storedSize) + 12 > m_bytes.size();
            }
        } else if (qint64(size) > m_limits.maxItemBytes) {
            e.problem = QStringLiteral("it is too large");
        } else if (m_budget < 0) {
            e.problem = QStringLiteral("the end of its data cannot be found");
        } else if (status == Z_OK || status == Z_BUF_ERROR) {
            e.problem = QStringLiteral("the file ends inside its data");
            e.cutShort = true;
        } else {
            e.problem = QStringLiteral("its data is damaged");
        }
    }

    // Stored data ends at the first descriptor (with its signature: one
    // without could be anywhere in the data) that states its length.
    void storedEnd(qsizetype dataAt, LocalEntry& e)
    {
        const qsizetype last = std::min<qsizetype>(m_bytes.size(), dataAt + qsizetype(m_limits.maxItemBytes));
        for (qsizetype at = dataAt; m_budget >= 0;) {
            const qsizetype found = m_bytes.indexOf(QByteArrayView("PK\x07\x08", 4), at);
            m_budget -= (found < 0 ? m_bytes.size() : found) - at + 1;
            if ((++m_steps % kStepsBetweenAsking) == 0 && m_goOn && !m_goOn())
                m_budget = -1;
            if (found < 0 || found > last || m_budget < 0)
                break;
            if (descriptorAt(found, quint64(found - dataAt), quint64(found - dataAt), e))
                return;
            at = found + 1;
        }
        e.problem = QStringLiteral("the end of its data cannot be found");
        e.cutShort = last < dataAt + qsizetype(m_limits.maxItemBytes) && m_budget >= 0;
    }

    // Inflation steps (of 64 KiB out at most) and descriptor searches
    // between two questions to m_goOn.
    static constexpr unsigned kStepsBetweenAsking = 16;

    const QByteArray& m_bytes;
    const SessionContainer::Limits& m_limits;
    const std::function<bool()>& m_goOn;
    unsigned m_steps = 0;
    qint64 m_budget; // bytes that may yet be inflated or searched
    std::vector<unsigned char> m_out;
    z_stream m_z{};
    bool m_inflating = false;
};

// The archive as libzip takes it. libzip refuses an archive whose end
// record disagrees with its central directory in any field (counts, size,
// offset, comment length) and one with bytes before it, though every entry
// may be whole. So the directory is found from its own records: the chain
// of records that ends at the end record, starting where the end record
// says or, failing that, the longest such chain; and the local headers
// where the records' offsets, moved by whatever came before the archive,
// find them. A file whose frame disagrees is handed on rebuilt around that
// directory; nothing of an entry is changed, so each is still checked
// against its own checksum.
//
// Where the directory itself is damaged or missing (a record garbled, the
// file cut short), fromLocalHeaders() finds the entries by their local
// headers instead and builds a directory for those that are whole, taking
// what the directory's whole records say of them.
//
// Every field read from the file is checked against the buffer it indexes.
// A record whose name holds a NUL is left out of what is handed on and
// named in `dropped`.
class DirectoryFinder
{
public:
    DirectoryFinder(const QByteArray& bytes, const SessionContainer::Limits& limits,
                    const std::function<bool()>& goOn)
        : m_bytes(bytes), m_limits(limits), m_goOn(goOn), m_maxEntries(std::min(limits.maxEntries, 0xFFFF))
    {
    }

    // The bytes to open: `m_bytes` itself, or the archive rebuilt around
    // its directory (then *repaired says how it differed, for the log).
    // Null when the file holds a directory whose names libzip must not see.
    QByteArray archive(QString* repaired, QList<SessionContainerDamage>& dropped) const
    {
        const qsizetype last = m_bytes.size() - kEmptyArchiveBytes;
        const qsizetype first = std::max<qsizetype>(0, last - kEndRecordSearch);
        // A few records that look like end records are tried, the last
        // first: bytes added after the archive rarely hold one, and a file
        // made of them must not take long to refuse.
        int tries = 0;
        for (qsizetype end = last; end >= first && tries < kEndRecordTries; --end) {
            if (!signatureAt(m_bytes, end, 5, 6))
                continue;
            ++tries;
            // Archives past the classic limits are left to libzip whole,
            // unless a record's name holds a NUL.
            if (signatureAt(m_bytes, end - 20, 6, 7) || little(m_bytes, end + 8, 2) == 0xFFFF ||
                little(m_bytes, end + 10, 2) == 0xFFFF || little(m_bytes, end + 12, 4) == 0xFFFFFFFF ||
                little(m_bytes, end + 16, 4) == 0xFFFFFFFF)
                return anyRecordNameHoldsNul() ? QByteArray() : m_bytes;
            QByteArray rebuilt;
            if (rebuildAround(end, rebuilt, repaired, dropped))
                return rebuilt.isNull() ? m_bytes : rebuilt;
        }
        return m_bytes;
    }

    // The archive rebuilt from the entries found by their local headers,
    // with a directory made for those that are whole; null when none is.
    // What cannot be read is named in `lost`.
    QByteArray fromLocalHeaders(QString* repaired, QList<SessionContainerDamage>& lost) const
    {
        // The records of the directory that are whole, wherever they are:
        // a local header inside one is no entry.
        const std::vector<std::pair<qsizetype, qsizetype>> wholeRecords = wholeRecordsAnywhere();

        LocalEntryFinder finder(m_bytes, m_limits, m_goOn);
        std::vector<LocalEntry> locals;
        QHash<qsizetype, std::size_t> localAt;
        std::size_t inRecord = 0; // the first record that does not end before `at`
        for (qsizetype at = 0; qsizetype(locals.size()) < m_maxEntries;) {
            at = m_bytes.indexOf(QByteArrayView("PK\x03\x04", 4), at);
            if (at < 0)
                break;
            while (inRecord < wholeRecords.size() && wholeRecords[inRecord].second <= at)
                ++inRecord;
            if (inRecord < wholeRecords.size() && wholeRecords[inRecord].first <= at) {
                at = wholeRecords[inRecord].second;
                continue;
            }
            std::optional<LocalEntry> e = finder.entryAt(at);
            if (!e) {
                at += 4;
                continue;
            }
            localAt.insert(at, locals.size());
            locals.push_back(*e);
            // What follows an entry cut short is its own data.
            if (e->cutShort)
                break;
            at = e->problem.isEmpty() ? std::max(e->end, at + 4) : at + 4;
        }

        // Those records outside the entries' data, each matched to the
        // local header it names.
        std::vector<qsizetype> recordOf(locals.size(), -1);
        std::vector<QByteArray> unmatched;
        std::size_t next = 0; // the first entry that does not end before a record
        qint64 lowestOffset = std::numeric_limits<qint64>::max();
        std::vector<qsizetype> records;
        for (const auto& [at, after] : wholeRecords) {
            const auto endOf = [&locals](std::size_t i) {
                return locals[i].problem.isEmpty() ? locals[i].end : locals[i].at + 4;
            };
            while (next < locals.size() && endOf(next) <= at)
                ++next;
            if (next < locals.size() && locals[next].problem.isEmpty() && locals[next].at <= at)
                continue;
            records.push_back(at);
            lowestOffset = std::min<qint64>(lowestOffset, qint64(little(m_bytes, at + 42, 4)));
        }
        const qint64 shift = locals.empty() || records.empty() ? 0 : qint64(locals.front().at) - lowestOffset;
        for (const qsizetype at : records) {
            const auto nameLength = qsizetype(little(m_bytes, at + 28, 2));
            const QByteArray name = m_bytes.mid(at + kDirectoryRecordBytes, nameLength);
            const auto offset = qint64(little(m_bytes, at + 42, 4));
            std::optional<std::size_t> match;
            for (const qint64 s : {qint64(0), shift}) {
                const auto found = localAt.constFind(qsizetype(offset + s));
                if (offset + s >= 0 && found != localAt.cend() && locals[*found].name == name) {
                    match = *found;
                    break;
                }
            }
            if (!match) {
                unmatched.push_back(name);
                continue;
            }
            // A record is taken only where it agrees with what the entry's
            // header and data show: libzip reads the data by the record.
            const LocalEntry& e = locals[*match];
            if (recordOf[*match] < 0 && little(m_bytes, at + 16, 4) == e.crc &&
                little(m_bytes, at + 20, 4) == e.storedSize && little(m_bytes, at + 24, 4) == e.size)
                recordOf[*match] = at;
        }

        // The new directory: each whole entry's record, its offset where
        // its header is; an entry with no whole record gets one made from
        // its header.
        QByteArray directory;
        qsizetype taken = 0;
        qsizetype dataEnd = 0;
        QSet<QByteArray> named;
        const auto nameLost = [&named, &lost](const QByteArray& stored, const QString& reason) {
            if (!named.contains(stored)) {
                named.insert(stored);
                lost.append({storedName(stored, 0, stored.size()), reason});
            }
        };
        for (std::size_t i = 0; i < locals.size(); ++i) {
            const LocalEntry& e = locals[i];
            if (e.name.contains('\0')) {
                nameLost(e.name, QStringLiteral("its name holds a NUL"));
                continue;
            }
            if (!e.problem.isEmpty()) {
                nameLost(e.name, e.problem);
                continue;
            }
            if (e.at > 0xFFFFFFFF || e.end > 0xFFFFFFFF)
                break;
            const qsizetype record = recordOf[i];
            const qsizetype flags = directory.size() + 8;
            directory.append("PK\x01\x02", 4);
            if (record >= 0) {
                directory.append(m_bytes.mid(record + 4, 24));
            } else {
                putLittle(directory, 20, 2);                 // made by
                directory.append(m_bytes.mid(e.at + 4, 10)); // needed, flags, method, time, date
                putLittle(directory, e.crc, 4);
                putLittle(directory, e.storedSize, 4);
                putLittle(directory, e.size, 4);
            }
            putLittle(directory, quint64(e.name.size()), 2);
            putLittle(directory, 0, 2); // no extra field
            putLittle(directory, 0, 2); // no comment
            putLittle(directory, 0, 2); // disk
            putLittle(directory, record >= 0 ? little(m_bytes, record + 36, 2) : 0, 2);
            putLittle(directory,
                      record >= 0 ? little(m_bytes, record + 38, 4) : (e.name.endsWith('/') ? 0x10 : 0), 4);
            putLittle(directory, quint64(e.at), 4);
            directory.append(e.name);
            if ((little(directory, flags, 2) & 0x0800) && !libzipTakesAsUtf8(e.name, 0, e.name.size()))
                directory[flags + 1] = char(directory.at(flags + 1) & ~0x08);
            ++taken;
            dataEnd = std::max(dataEnd, e.end);
        }
        for (const QByteArray& n : unmatched)
            nameLost(n, n.contains('\0') ? QStringLiteral("its name holds a NUL")
                                         : QStringLiteral("its entry is not whole in the file"));
        if (taken == 0 || dataEnd + directory.size() > qsizetype(0xFFFFFFFF))
            return QByteArray();
        lost.append({QStringLiteral("the directory of the archive"),
                     QStringLiteral("it is damaged or cut short: the entries were read from their own "
                                    "headers, and any whose header is lost are missing")});
        if (repaired)
            *repaired = QStringLiteral("its directory is damaged or missing; %1 of %2 entries found by "
                                       "their local headers are whole")
                            .arg(taken)
                            .arg(locals.size());
        QByteArray rebuilt = m_bytes.left(dataEnd);
        rebuilt += directory;
        appendEndRecord(rebuilt, quint64(taken), quint64(directory.size()), quint64(dataEnd));
        return rebuilt;
    }

private:
    // Where the record at `at` ends, or -1 when no record is there that
    // ends by `end`.
    qsizetype afterRecord(qsizetype at, qsizetype end) const
    {
        if (at < 0 || end > m_bytes.size() || at + kDirectoryRecordBytes > end ||
            !signatureAt(m_bytes, at, 1, 2))
            return -1;
        const qsizetype next = at + kDirectoryRecordBytes + qsizetype(little(m_bytes, at + 28, 2)) +
                               qsizetype(little(m_bytes, at + 30, 2)) +
                               qsizetype(little(m_bytes, at + 32, 2));
        return next <= end ? next : -1;
    }

    // Where each directory record that is whole starts and ends, wherever
    // it stands in the file, from the first on; a bounded number of them.
    std::vector<std::pair<qsizetype, qsizetype>> wholeRecordsAnywhere() const
    {
        std::vector<std::pair<qsizetype, qsizetype>> records;
        const qsizetype most = 4 * qsizetype(m_maxEntries) + 16;
        for (qsizetype at = 0; qsizetype(records.size()) < most;) {
            at = m_bytes.indexOf(QByteArrayView("PK\x01\x02", 4), at);
            if (at < 0)
                break;
            const qsizetype after = afterRecord(at, m_bytes.size());
            if (after >= 0)
                records.emplace_back(at, after);
            at = after >= 0 ? after : at + 4;
        }
        return records;
    }

    // Whether a whole directory record of the file has a name that holds a
    // NUL.
    bool anyRecordNameHoldsNul() const
    {
        const auto records = wholeRecordsAnywhere();
        return std::any_of(records.begin(), records.end(), [this](const auto& record) {
            return holdsNul(m_bytes, record.first + kDirectoryRecordBytes,
                            qsizetype(little(m_bytes, record.first + 28, 2)));
        });
    }

    // The number of records from `start` that end exactly at `end`, or -1.
    qint64 chainLength(qsizetype start, qsizetype end) const
    {
        qint64 n = 0;
        for (qsizetype at = start; at != end; ++n) {
            if (n >= m_maxEntries)
                return -1;
            at = afterRecord(at, end);
            if (at < 0)
                return -1;
        }
        return n;
    }

    // The earliest start of a chain of records that ends at `end`, looked
    // for among the record signatures nearest to it; -1 when none.
    qsizetype longestChainTo(qsizetype end, qint64& length) const
    {
        // Each record's chain length is known from those after it, so the
        // signatures are taken from the end backwards, each once.
        QHash<qsizetype, qint64> lengths;
        qsizetype best = -1;
        const qsizetype most = 4 * qsizetype(m_maxEntries) + 16;
        qsizetype at = end;
        for (qsizetype seen = 0; seen < most; ++seen) {
            at = at > 0 ? m_bytes.lastIndexOf(QByteArrayView("PK\x01\x02", 4), at - 1) : -1;
            if (at < 0)
                break;
            const qsizetype next = afterRecord(at, end);
            qint64 n = -1;
            if (next == end)
                n = 1;
            else if (next > 0 && lengths.value(next, -1) >= 0)
                n = lengths.value(next) + 1;
            if (n < 0 || n > m_maxEntries)
                continue;
            lengths.insert(at, n);
            best = at;
            length = n;
        }
        return best;
    }

    // How many of the records from `start` find a local header of their
    // name where their offset, moved by `shift`, points.
    int headersFound(qsizetype start, qsizetype end, qint64 shift) const
    {
        int found = 0;
        for (qsizetype at = start; at >= 0 && at < end; at = afterRecord(at, end)) {
            const qint64 local = qint64(little(m_bytes, at + 42, 4)) + shift;
            const qsizetype nameLength = qsizetype(little(m_bytes, at + 28, 2));
            if (local >= 0 && local + 30 + nameLength <= end &&
                signatureAt(m_bytes, qsizetype(local), 3, 4) &&
                little(m_bytes, qsizetype(local) + 26, 2) == quint64(nameLength))
                ++found;
        }
        return found;
    }

    // Rebuilds the archive around the directory that ends at the end record
    // at `end`; false when none does. `rebuilt` stays null when the archive
    // agrees with its end record in every field.
    bool rebuildAround(qsizetype end, QByteArray& rebuilt, QString* repaired,
                       QList<SessionContainerDamage>& dropped) const
    {
        const auto countOnDisk = qint64(little(m_bytes, end + 8, 2));
        const auto count = qint64(little(m_bytes, end + 10, 2));
        const auto size = qsizetype(little(m_bytes, end + 12, 4));
        const auto offset = qsizetype(little(m_bytes, end + 16, 4));
        const auto commentLength = qsizetype(little(m_bytes, end + 20, 2));

        // Where the end record says the directory starts, by its offset or
        // by its size; the one that gives more records, as a wrong offset
        // can point at a later record.
        qsizetype start = -1;
        qint64 n = -1;
        for (const qsizetype candidate : {offset, end - size}) {
            const qint64 length = candidate >= 0 && candidate <= end ? chainLength(candidate, end) : -1;
            if (length > n) {
                start = candidate;
                n = length;
            }
        }
        // Otherwise the longest chain, when the end record vouches for it
        // by its count or size: a record garbled in the middle would leave
        // a chain of the records after it alone.
        if (n < 0) {
            start = longestChainTo(end, n);
            if (start < 0 || (n != count && n != countOnDisk && end - start != size))
                return false;
        }
        // An end record that counts entries where its directory holds none
        // has lost its directory.
        if (n > 0xFFFF || (n == 0 && (count > 0 || countOnDisk > 0)))
            return false;

        // Bytes before the archive move every local header; a writer that
        // moved the offsets with them leaves nothing to move.
        qint64 shift = 0;
        int found = headersFound(start, end, 0);
        QList<qint64> shifts{qint64(start) - qint64(offset)};
        if (n > 0) {
            qint64 lowest = std::numeric_limits<qint64>::max();
            for (qsizetype at = start; at < end; at = afterRecord(at, end))
                lowest = std::min<qint64>(lowest, qint64(little(m_bytes, at + 42, 4)));
            const qsizetype firstHeader = m_bytes.indexOf(QByteArrayView("PK\x03\x04", 4));
            if (firstHeader >= 0)
                shifts.append(qint64(firstHeader) - lowest);
        }
        // A shift is no candidate when it would put a record before the
        // start of the rebuilt archive (bytes that look like a local header
        // inside a record), or its directory's offset beyond what the end
        // record can say.
        for (const qint64 s : shifts) {
            const bool fits = s != 0 && s <= qint64(start) && -s <= m_bytes.size() &&
                              qint64(start) - s <= qint64(0xFFFFFFFF);
            const int f = fits ? headersFound(start, end, s) : -1;
            if (f > found) {
                found = f;
                shift = s;
            }
        }

        // Records whose name or comment is not UTF-8 as they say, and
        // those whose name holds a NUL, which are left out.
        std::vector<qsizetype> notUtf8;
        QSet<qsizetype> nulNamed;
        for (qsizetype at = start; at >= 0 && at < end; at = afterRecord(at, end)) {
            const qsizetype nameLength = qsizetype(little(m_bytes, at + 28, 2));
            if (holdsNul(m_bytes, at + kDirectoryRecordBytes, nameLength)) {
                nulNamed.insert(at);
                dropped.append({storedName(m_bytes, at + kDirectoryRecordBytes, nameLength),
                                QStringLiteral("its name holds a NUL")});
                continue;
            }
            const qsizetype commentAt =
                at + kDirectoryRecordBytes + nameLength + qsizetype(little(m_bytes, at + 30, 2));
            if ((little(m_bytes, at + 8, 2) & 0x0800) &&
                (!libzipTakesAsUtf8(m_bytes, at + kDirectoryRecordBytes, nameLength) ||
                 !libzipTakesAsUtf8(m_bytes, commentAt, qsizetype(little(m_bytes, at + 32, 2)))))
                notUtf8.push_back(at);
        }

        if (shift == 0 && start == offset && end - start == size && n == count && n == countOnDisk &&
            end + kEmptyArchiveBytes + commentLength == m_bytes.size() && little(m_bytes, end + 4, 4) == 0 &&
            notUtf8.empty() && nulNamed.isEmpty())
            return true;
        QStringList how;
        if (shift > 0)
            how.append(QStringLiteral("%1 bytes before the archive").arg(shift));
        if (shift < 0)
            how.append(QStringLiteral("%1 bytes missing before the archive").arg(-shift));
        if (start != offset || end - start != size)
            how.append(QStringLiteral("its directory's place and size are not as recorded"));
        if (n != count || n != countOnDisk)
            how.append(QStringLiteral("%1 entries recorded where its directory holds %2").arg(count).arg(n));
        if (!notUtf8.empty())
            how.append(QStringLiteral("%1 names that are not UTF-8 as recorded").arg(notUtf8.size()));
        if (!nulNamed.isEmpty())
            how.append(QStringLiteral("%1 names that hold a NUL left out").arg(nulNamed.size()));
        if (end + kEmptyArchiveBytes + commentLength != m_bytes.size())
            how.append(QStringLiteral("%1 bytes after its end record where its comment takes %2")
                           .arg(m_bytes.size() - end - kEmptyArchiveBytes)
                           .arg(commentLength));
        if (repaired)
            *repaired = how.join(QStringLiteral("; "));

        // The archive from its first byte, as its offsets count, to the
        // start of its directory; then its records, less those left out,
        // each where the shift puts it (never before the first byte); then
        // an end record that agrees with them.
        if (shift >= 0) {
            rebuilt = m_bytes.mid(qsizetype(shift), start - qsizetype(shift));
        } else {
            rebuilt = QByteArray(qsizetype(-shift), '\0');
            rebuilt += m_bytes.left(start);
        }
        const qsizetype directoryAt = rebuilt.size();
        qint64 kept = 0;
        for (qsizetype at = start; at >= 0 && at < end;) {
            const qsizetype next = afterRecord(at, end);
            if (next < 0)
                break;
            if (!nulNamed.contains(at)) {
                const qsizetype flags = rebuilt.size() + 8;
                rebuilt += QByteArrayView(m_bytes).sliced(at, next - at);
                if (std::binary_search(notUtf8.begin(), notUtf8.end(), at))
                    rebuilt[flags + 1] = char(rebuilt.at(flags + 1) & ~0x08);
                ++kept;
            }
            at = next;
        }
        appendEndRecord(rebuilt, quint64(kept), quint64(rebuilt.size() - directoryAt), quint64(directoryAt));
        return true;
    }

    const QByteArray& m_bytes;
    const SessionContainer::Limits& m_limits;
    const std::function<bool()>& m_goOn;
    int m_maxEntries;
};

// Closes what the reader opened on every path.
struct OpenArchive
{
    zip_source_t* source = nullptr;
    zip_t* archive = nullptr;
    ~OpenArchive()
    {
        if (archive)
            zip_discard(archive); // also frees the source
        else if (source)
            zip_source_free(source);
    }
};

// An entry is inflated in chunks of this size, and its reading can be
// cancelled between them.
constexpr zip_uint64_t kInflatedChunk = zip_uint64_t(1) << 20;
// A file is read in chunks of this size, and its reading can be cancelled
// between them.
constexpr qint64 kReadChunk = qint64(4) << 20;

// Where each record of an archive's central directory says its local
// header is, in the directory's order (the order of libzip's indices), with
// the record's name as stored; empty when the directory cannot be walked
// from a plain end record (an archive in the 64-bit format among them).
// Every position is checked against the bytes.
struct DirectoryRecordPlace
{
    qint64 localHeader = 0;
    QByteArrayView name;
};

std::vector<DirectoryRecordPlace> directoryRecordPlaces(const QByteArray& bytes)
{
    const qsizetype last = bytes.size() - kEmptyArchiveBytes;
    const qsizetype first = std::max<qsizetype>(0, last - 0xFFFF);
    for (qsizetype end = last; end >= first; --end) {
        if (!signatureAt(bytes, end, 5, 6) || end + kEmptyArchiveBytes > bytes.size())
            continue;
        const auto count = qsizetype(little(bytes, end + 10, 2));
        const auto size = qsizetype(little(bytes, end + 12, 4));
        const auto offset = qsizetype(little(bytes, end + 16, 4));
        if (signatureAt(bytes, end - 20, 6, 7) || count == 0xFFFF || size == qsizetype(0xFFFFFFFF) ||
            offset == qsizetype(0xFFFFFFFF) || offset > end || size > end - offset)
            continue;
        std::vector<DirectoryRecordPlace> places;
        places.reserve(std::size_t(count));
        qsizetype at = offset;
        const qsizetype directoryEnd = offset + size;
        for (qsizetype k = 0; k < count; ++k) {
            if (at < 0 || at + kDirectoryRecordBytes > directoryEnd || !signatureAt(bytes, at, 1, 2))
                break;
            const auto nameLength = qsizetype(little(bytes, at + 28, 2));
            const qsizetype next = at + kDirectoryRecordBytes + nameLength +
                                   qsizetype(little(bytes, at + 30, 2)) +
                                   qsizetype(little(bytes, at + 32, 2));
            if (next > directoryEnd)
                break;
            places.push_back({qint64(little(bytes, at + 42, 4)),
                              QByteArrayView(bytes.constData() + at + kDirectoryRecordBytes, nameLength)});
            at = next;
        }
        if (qsizetype(places.size()) == count && at == directoryEnd)
            return places;
    }
    return {};
}

// Builds the tree from a ZIP archive held in memory. Returns "" when the
// file is taken (its damaged entries noted in the tree), otherwise why it
// is refused.
class Reader
{
public:
    Reader(Tree& tree, const SessionContainer::Limits& limits, const SessionContainer::GoOn& goOn)
        : m_tree(tree), m_limits(limits), m_goOn(goOn)
    {
    }

    QString read(const QByteArray& bytes)
    {
        if (bytes.isEmpty())
            return QStringLiteral("the file is empty");
        if (bytes.size() < kEmptyArchiveBytes)
            return QStringLiteral("the file is too short to be a ZIP archive");
        if (bytes.size() > m_limits.maxFileBytes)
            return QStringLiteral("the file is too large");

        // The archive around its directory; where libzip cannot take it (a
        // directory damaged or missing), the entries found by their local
        // headers.
        const std::function<bool()> stillWanted = [this] { return goOn(); };
        const DirectoryFinder finder(bytes, m_limits, stillWanted);
        QString repaired;
        QList<SessionContainerDamage> dropped;
        QByteArray archive = finder.archive(&repaired, dropped);
        OpenArchive zip;
        QString refused = archive.isNull() ? QStringLiteral("not a ZIP archive (%1)").arg(noZipText())
                                           : openZip(archive, zip);
        if (!refused.isEmpty() && refused != kTooMany) {
            if (zip.source)
                zip_source_free(zip.source); // libzip keeps it when it refuses the archive
            zip.source = nullptr;
            dropped.clear();
            repaired.clear();
            archive = finder.fromLocalHeaders(&repaired, dropped);
            if (m_cancelled)
                return cancelledText();
            if (archive.isNull())
                return refused;
            refused = openZip(archive, zip);
        }
        if (!refused.isEmpty())
            return refused;
        if (!repaired.isEmpty())
            App::debugLog(QStringLiteral("a session file's archive is read around its damage: ") + repaired);
        for (const SessionContainerDamage& d : dropped)
            m_tree.notTaken.append(d);

        const zip_int64_t count = zip_get_num_entries(zip.archive, 0);
        if (count < 0 || count > m_limits.maxEntries)
            return QStringLiteral("too many entries (%1)").arg(count);
        m_places = directoryRecordPlaces(archive);
        if (qsizetype(m_places.size()) != count)
            m_places.clear();
        for (zip_int64_t i = 0; i < count; ++i) {
            if (!goOn())
                return cancelledText();
            const QString problem = readEntry(zip.archive, static_cast<zip_uint64_t>(i));
            if (!problem.isEmpty())
                return problem;
        }
        m_tree.totalBytes = m_totalBytes;
        return QString();
    }

private:
    static inline const QString kTooMany = QStringLiteral("too many entries");

    static QString noZipText()
    {
        zip_error_t error;
        zip_error_init_with_code(&error, ZIP_ER_NOZIP);
        const QString text = zipErrorText(&error);
        zip_error_fini(&error);
        return text;
    }

    // Opens `archive` (which must outlive `zip`) in libzip; "" when it is
    // taken, otherwise why not.
    QString openZip(const QByteArray& archive, OpenArchive& zip) const
    {
        // A count rebuilt from the directory is within the limit; one that
        // libzip would read from the file itself is checked here.
        const QString counted = checkEntryCounts(archive);
        if (!counted.isEmpty())
            return counted;
        zip_error_t error;
        zip_error_init(&error);
        zip.source = zip_source_buffer_create(archive.constData(), static_cast<zip_uint64_t>(archive.size()),
                                              0, &error);
        if (!zip.source) {
            const QString text = zipErrorText(&error);
            zip_error_fini(&error);
            return text;
        }
        // Without ZIP_CHECKCONS: local headers that differ from the
        // directory (a time stamp, flags, an extra field) do not make the
        // archive unreadable, and overlapping or misplaced entries fail
        // their own checks when they are read.
        zip.archive = zip_open_from_source(zip.source, ZIP_RDONLY, &error);
        if (!zip.archive) {
            const QString text = QStringLiteral("not a ZIP archive (%1)").arg(zipErrorText(&error));
            zip_error_fini(&error);
            return text;
        }
        zip_error_fini(&error);
        return QString();
    }

    // libzip sizes its tables by the entry counts of the end records before
    // any entry is looked at, so the counts are checked first, on every
    // record that could be taken for the end of the archive.
    QString checkEntryCounts(const QByteArray& bytes) const
    {
        const quint64 most = static_cast<quint64>(m_limits.maxEntries);
        const qsizetype last = bytes.size() - kEmptyArchiveBytes;
        const qsizetype first = std::max<qsizetype>(0, last - 0xFFFF);
        for (qsizetype at = last; at >= first; --at) {
            if (!signatureAt(bytes, at, 5, 6))
                continue;
            if (little(bytes, at + 8, 2) > most || little(bytes, at + 10, 2) > most)
                return kTooMany;
            if (at < 20)
                continue;
            const qsizetype locator = at - 20;
            if (!signatureAt(bytes, locator, 6, 7))
                continue;
            const quint64 record = little(bytes, locator + 8, 8);
            if (bytes.size() < 56 || record > static_cast<quint64>(bytes.size() - 56))
                continue;
            const auto r = static_cast<qsizetype>(record);
            if (signatureAt(bytes, r, 6, 6) &&
                (little(bytes, r + 24, 8) > most || little(bytes, r + 32, 8) > most))
                return kTooMany;
        }
        return QString();
    }

    void notTaken(const QString& entry, const QString& reason)
    {
        m_tree.notTaken.append({shownName(entry), reason});
    }

    // Reads the entry at `index` into the tree, or notes why it is not
    // there. Returns why the whole file is refused, or "".
    QString readEntry(zip_t* archive, zip_uint64_t index)
    {
        zip_stat_t st;
        zip_stat_init(&st);
        const zip_uint64_t needed =
            ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
        // Names as stored: they are UTF-8 as the writer writes them, or
        // they are not taken.
        if (zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &st) != 0 || (st.valid & needed) != needed ||
            !st.name) {
            notTaken(QStringLiteral("entry %1").arg(index + 1), QStringLiteral("its record cannot be read"));
            return QString();
        }

        QStringDecoder decode(QStringDecoder::Utf8);
        const QString fullName = decode(QByteArrayView(st.name));
        if (decode.hasError()) {
            notTaken(fullName, QStringLiteral("its name is not UTF-8"));
            return QString();
        }
        const bool isFolder = fullName.endsWith(u'/');
        const QString name = isFolder ? fullName.chopped(1) : fullName;
        if (name.startsWith(u'/')) {
            notTaken(fullName, QStringLiteral("its name is absolute"));
            return QString();
        }
        const QStringList path = name.split(u'/');
        for (const QString& part : path) {
            if (part.isEmpty() || part == u"." || part == u"..") {
                notTaken(fullName, QStringLiteral("its name leaves its folder"));
                return QString();
            }
            if (SessionContainerItem::acceptableName(part) != part) {
                notTaken(fullName, QStringLiteral("its name cannot be used"));
                return QString();
            }
        }
        const int folderDepth = static_cast<int>(path.size()) - (isFolder ? 0 : 1);
        if (folderDepth > m_limits.maxDepth) {
            notTaken(fullName, QStringLiteral("it is nested too deeply"));
            return QString();
        }

        Node* parent = &m_tree.root;
        for (qsizetype k = 0; k + 1 < path.size(); ++k) {
            parent = folderIn(parent, path.at(k), path.mid(0, k + 1).join(u'/'));
            if (!parent)
                return QStringLiteral("too many entries");
        }
        if (isFolder) {
            if (!folderIn(parent, path.last(), name))
                return QStringLiteral("too many entries");
            if (st.size != 0)
                notTaken(fullName, QStringLiteral("it is a folder entry that holds data"));
            return QString();
        }

        Node* existing = parent->find(path.last());
        if (existing && existing->folder) {
            notTaken(fullName, QStringLiteral("it is stored both as a text item and as a folder"));
            return QString();
        }
        const Copy copy{st.size, (st.valid & ZIP_STAT_CRC) != 0, st.crc};
        if (existing) {
            // Stored twice: a copy recorded with the size and checksum of a
            // first copy that is whole is no loss, and is not read again;
            // otherwise neither copy is taken for the other. Nothing is
            // inflated to tell: a small file may name one large entry
            // thousands of times.
            const auto first = m_copies.constFind(existing);
            if (existing->problem.isEmpty() && first != m_copies.cend() && first->hasCrc && copy.hasCrc &&
                first->size == copy.size && first->crc == copy.crc)
                return QString();
            m_totalBytes -= existing->data.size();
            existing->data.clear();
            existing->problem =
                QStringLiteral("it is stored more than once, and its copies are not the same");
            return QString();
        }

        QByteArray data;
        QString problem;
        // Records of other names that point at the local header of an
        // entry read whole name its data many times over: it is not read
        // again, and the record keeps its place as an item that cannot be
        // read.
        if (sharesLocalHeader(index, st.name))
            problem = QStringLiteral("its record points at the data of another entry");
        else if (st.encryption_method != ZIP_EM_NONE)
            problem = QStringLiteral("it is encrypted");
        else if (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE)
            problem = QStringLiteral("it uses an unknown compression");
        else if (st.size > static_cast<zip_uint64_t>(m_limits.maxItemBytes))
            problem = QStringLiteral("it is too large (%1 bytes)").arg(st.size);
        // Every byte inflated counts, that of entries found damaged too.
        else if (m_inflated + static_cast<qint64>(st.size) > m_limits.maxTotalBytes)
            return QStringLiteral("the entries are too large together");
        else
            problem = readData(archive, index, st.size, data);
        if (m_cancelled)
            return cancelledText();

        Node* item = addNode(parent, path.last(), false);
        if (!item)
            return QStringLiteral("too many entries");
        m_copies.insert(item, copy);
        item->problem = problem;
        if (problem.isEmpty() && index < m_places.size())
            m_readHeaders.insert(m_places[index].localHeader, index);
        if (problem.isEmpty()) {
            item->data = data;
            m_totalBytes += data.size();
        }
        return QString();
    }

    // Whether the record at `index` (named `rawName`) points at the local
    // header of an entry of another name read whole before; false when the
    // place of its header is not known. A record of the same name is a copy
    // recorded as the first, compared as copies are.
    bool sharesLocalHeader(zip_uint64_t index, const char* rawName) const
    {
        if (index >= m_places.size() || m_places[index].name != QByteArrayView(rawName))
            return false;
        const auto first = m_readHeaders.constFind(m_places[index].localHeader);
        return first != m_readHeaders.cend() && m_places[*first].name != m_places[index].name;
    }

    // Asks the caller whether to go on, with the bytes inflated so far.
    bool goOn()
    {
        if (!m_cancelled && m_goOn && !m_goOn(m_inflated))
            m_cancelled = true;
        return !m_cancelled;
    }

    static QString cancelledText() { return QStringLiteral("the reading was cancelled"); }

    // The folder of that name in parent, made when missing (also for the
    // folders that an archive names only through the paths of its files).
    // A text item of that name (`where`: its path) gives way to the folder:
    // what the folder holds is more than the item could be. nullptr past
    // the entry limit.
    Node* folderIn(Node* parent, const QString& name, const QString& where)
    {
        if (Node* existing = parent->find(name)) {
            if (!existing->folder) {
                notTaken(where, QStringLiteral("it is stored both as a text item and as a folder"));
                m_totalBytes -= existing->data.size();
                existing->data.clear();
                existing->problem.clear();
                existing->folder = true;
            }
            return existing;
        }
        return addNode(parent, name, true);
    }

    Node* addNode(Node* parent, const QString& name, bool folder)
    {
        if (m_tree.entries >= m_limits.maxEntries)
            return nullptr;
        ++m_tree.entries;
        return parent->addChild(name, folder);
    }

    // Reads an entry through to its end, so that libzip checks its
    // checksum; "" when it is whole, otherwise what is wrong with it. It is
    // inflated a chunk at a time, each counted, and the caller is asked
    // between chunks whether to go on.
    QString readData(zip_t* archive, zip_uint64_t index, zip_uint64_t size, QByteArray& data)
    {
        zip_file_t* file = zip_fopen_index(archive, index, 0);
        if (!file)
            return QStringLiteral("its data cannot be found");
        const auto failure = [file]() {
            return zip_error_code_zip(zip_file_get_error(file)) == ZIP_ER_CRC
                       ? QStringLiteral("its checksum is wrong")
                       : QStringLiteral("its data is damaged");
        };
        QString problem;
        data.resize(static_cast<qsizetype>(size));
        zip_uint64_t got = 0;
        while (got < size && problem.isEmpty()) {
            const zip_uint64_t want = std::min(size - got, kInflatedChunk);
            const zip_int64_t n = zip_fread(file, data.data() + got, want);
            if (n < 0) {
                // As much as was asked may have been inflated before the
                // damage showed.
                m_inflated += static_cast<qint64>(want);
                problem = failure();
            } else if (n == 0) {
                problem = QStringLiteral("its data is shorter than its recorded size");
            } else {
                got += static_cast<zip_uint64_t>(n);
                m_inflated += n;
                if (!goOn())
                    problem = cancelledText();
            }
        }
        // The recorded size must be the whole of the data, and the checksum
        // (checked at the end of the data) right.
        if (problem.isEmpty()) {
            char extra = 0;
            const zip_int64_t n = zip_fread(file, &extra, 1);
            if (n < 0)
                problem = failure();
            else if (n > 0)
                problem = QStringLiteral("its data is longer than its recorded size");
            m_inflated += n < 0 ? 1 : n;
        }
        if (zip_fclose(file) != 0 && problem.isEmpty())
            problem = QStringLiteral("its data is damaged");
        if (!problem.isEmpty())
            data.clear();
        return problem;
    }

    // What a text item's first copy was recorded with.
    struct Copy
    {
        zip_uint64_t size = 0;
        bool hasCrc = false;
        zip_uint32_t crc = 0;
    };

    Tree& m_tree;
    const SessionContainer::Limits& m_limits;
    const SessionContainer::GoOn& m_goOn;
    qint64 m_totalBytes = 0; // of the text items in the tree
    qint64 m_inflated = 0;   // every byte inflated, whatever became of it
    bool m_cancelled = false;
    std::vector<DirectoryRecordPlace> m_places; // by index, when known
    QHash<qint64, zip_uint64_t> m_readHeaders;  // local header -> the record read whole from it
    QHash<const Node*, Copy> m_copies;
};

// The deflate level of every entry written (zlib's 1 to 9).
constexpr zip_uint32_t kDeflateLevel = 1;

// Adds the nodes below `node` to the archive, depth first in stored order.
bool addToArchive(zip_t* archive, const Node& node, const QString& prefix, QString& problem)
{
    for (const auto& child : node.children) {
        // An item that could not be read has nothing to write.
        if (!child->folder && !child->problem.isEmpty())
            continue;
        const QString path = prefix + child->name;
        const QByteArray name = path.toUtf8();
        if (child->folder) {
            if (zip_dir_add(archive, name.constData(), ZIP_FL_ENC_UTF_8) < 0) {
                problem = QString::fromUtf8(zip_strerror(archive));
                return false;
            }
            if (!addToArchive(archive, *child, path + u'/', problem))
                return false;
            continue;
        }
        // The tree outlives zip_close, so the data is not copied.
        zip_source_t* source = zip_source_buffer(archive, child->data.constData(),
                                                 static_cast<zip_uint64_t>(child->data.size()), 0);
        const zip_int64_t index =
            source ? zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (source)
                zip_source_free(source);
            problem = QString::fromUtf8(zip_strerror(archive));
            return false;
        }
        // Plain deflate, as every reader of these files expects, at the
        // level that saves fastest: the best level takes several times as
        // long for a file a fifth smaller.
        if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                     kDeflateLevel) != 0) {
            problem = QString::fromUtf8(zip_strerror(archive));
            return false;
        }
    }
    return true;
}

QByteArray buildArchive(const Tree& tree, QString& problem)
{
    if (std::all_of(tree.root.children.begin(), tree.root.children.end(),
                    [](const auto& child) { return !child->folder && !child->problem.isEmpty(); })) {
        // libzip writes nothing at all for an archive without entries.
        QByteArray empty(kEmptyArchiveBytes, '\0');
        empty[0] = 'P';
        empty[1] = 'K';
        empty[2] = 5;
        empty[3] = 6;
        return empty;
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) {
        problem = zipErrorText(&error);
        zip_error_fini(&error);
        return QByteArray();
    }
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        problem = zipErrorText(&error);
        zip_error_fini(&error);
        zip_source_free(buffer);
        return QByteArray();
    }
    zip_error_fini(&error);
    zip_source_keep(buffer); // read back after zip_close
    if (!addToArchive(archive, tree.root, QString(), problem)) {
        zip_discard(archive);
        zip_source_free(buffer);
        return QByteArray();
    }
    if (zip_close(archive) != 0) {
        problem = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        zip_source_free(buffer);
        return QByteArray();
    }
    QByteArray bytes;
    bool ok = zip_source_open(buffer) == 0;
    if (ok) {
        ok = zip_source_seek(buffer, 0, SEEK_END) == 0;
        const zip_int64_t size = ok ? zip_source_tell(buffer) : -1;
        ok = ok && size >= 0 && zip_source_seek(buffer, 0, SEEK_SET) == 0;
        if (ok) {
            bytes.resize(static_cast<qsizetype>(size));
            ok = zip_source_read(buffer, bytes.data(), static_cast<zip_uint64_t>(size)) == size;
        }
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    if (!ok) {
        problem = QStringLiteral("the archive cannot be read back from memory");
        return QByteArray();
    }
    return bytes;
}

} // namespace

QString SessionContainer::openFailureMessage()
{
    return QStringLiteral("Error opening session file. File may be busy or damaged");
}

SessionContainer::SessionContainer(std::shared_ptr<Tree> tree, QString path)
    : m_tree(std::move(tree)), m_path(std::move(path))
{
}

SessionContainer::~SessionContainer() = default;

std::unique_ptr<SessionContainer> SessionContainer::create(const QString& path, const Limits& limits)
{
    auto tree = std::make_shared<Tree>();
    tree->limits = limits;
    return std::unique_ptr<SessionContainer>(new SessionContainer(std::move(tree), path));
}

std::unique_ptr<SessionContainer> SessionContainer::open(const QString& path, QString* error, QString* detail,
                                                         const Limits& limits, const GoOn& goOn)
{
    // Before opening: open() on a pipe waits for a writer that may never come.
    if (const QString why = FileChecks::notARegularFile(path); !why.isEmpty()) {
        setText(error, openFailureMessage());
        setText(detail, QStringLiteral("It %1.").arg(why));
        App::debugLog(QStringLiteral("refused the session file \"%1\": it %2").arg(path, why));
        return nullptr;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setText(error, openFailureMessage());
        setText(detail, file.errorString());
        App::debugLog(
            QStringLiteral("cannot open the session file \"%1\": %2").arg(path, file.errorString()));
        return nullptr;
    }
    if (file.size() > limits.maxFileBytes) {
        setText(error, openFailureMessage());
        setText(detail, QStringLiteral("the file is too large"));
        App::debugLog(QStringLiteral("refused the session file \"%1\": it is too large").arg(path));
        return nullptr;
    }
    // Read straight into one buffer, never holding more than one byte beyond
    // the limit: first the size the file had when opened and one byte more
    // (which tells a file that grew meanwhile), then in chunks.
    const qint64 expected = std::min(file.size(), limits.maxFileBytes) + 1;
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(expected));
    bool readFailed = false;
    while (bytes.size() <= limits.maxFileBytes) {
        const qsizetype at = bytes.size();
        const qint64 room = at < expected ? expected - at : qint64(1) << 16;
        // In chunks, so that a slow disk's read can be cancelled.
        const qint64 want = std::min<qint64>({room, limits.maxFileBytes + 1 - at, qint64(kReadChunk)});
        bytes.resize(at + static_cast<qsizetype>(want));
        const qint64 got = file.read(bytes.data() + at, want);
        bytes.resize(at + static_cast<qsizetype>(std::max<qint64>(got, 0)));
        if (got <= 0) {
            readFailed = got < 0;
            break;
        }
        if (goOn && !goOn(0)) {
            setText(error, openFailureMessage());
            setText(detail, QStringLiteral("the reading was cancelled"));
            App::debugLog(QStringLiteral("reading the session file \"%1\" was cancelled").arg(path));
            return nullptr;
        }
    }
    if (readFailed || file.error() != QFileDevice::NoError) {
        setText(error, openFailureMessage());
        setText(detail, file.errorString());
        App::debugLog(
            QStringLiteral("cannot read the session file \"%1\": %2").arg(path, file.errorString()));
        return nullptr;
    }
    auto container = openBytes(bytes, error, detail, limits, goOn);
    if (container)
        container->m_path = path;
    else
        App::debugLog(QStringLiteral("refused the session file \"%1\"").arg(path));
    return container;
}

std::unique_ptr<SessionContainer> SessionContainer::openBytes(const QByteArray& bytes, QString* error,
                                                              QString* detail, const Limits& limits,
                                                              const GoOn& goOn)
{
    auto tree = std::make_shared<Tree>();
    tree->limits = limits;
    const QString problem = Reader(*tree, limits, goOn).read(bytes);
    if (!problem.isEmpty()) {
        setText(error, openFailureMessage());
        setText(detail, problem);
        App::debugLog(QStringLiteral("not a session file: ") + problem);
        return nullptr;
    }
    return std::unique_ptr<SessionContainer>(new SessionContainer(std::move(tree), QString()));
}

QList<SessionContainerDamage> SessionContainer::damagedEntries() const
{
    QList<SessionContainerDamage> damage;
    const std::function<void(const Node&, const QString&)> walk = [&](const Node& node,
                                                                      const QString& prefix) {
        for (const auto& child : node.children) {
            if (child->folder)
                walk(*child, prefix + child->name + u'/');
            else if (!child->problem.isEmpty())
                damage.append({shownName(prefix + child->name), child->problem});
        }
    };
    walk(m_tree->root, QString());
    damage += m_tree->notTaken;
    return damage;
}

SessionContainerItem SessionContainer::root() const
{
    return SessionContainerItem(m_tree, QStringList());
}

QByteArray SessionContainer::toBytes(QString* error) const
{
    QString problem;
    QByteArray bytes = buildArchive(*m_tree, problem);
    if (bytes.isEmpty()) {
        setText(error, QStringLiteral("Cannot build the session file: %1").arg(problem));
        return bytes;
    }
    if (bytes.size() > m_tree->limits.maxFileBytes) {
        setText(error, QStringLiteral("Cannot build the session file: it would be too large"));
        return QByteArray();
    }
    return bytes;
}

bool SessionContainer::commit(QString* error) const
{
    const QByteArray bytes = toBytes(error);
    if (bytes.isEmpty())
        return false;
    if (m_path.isEmpty()) {
        setText(error, QStringLiteral("Cannot write the session file: it has no file"));
        return false;
    }
    return SafeFileWriter::writeFile(m_path, bytes, error);
}
