// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/SessionArchiveRepair.h"

#include <QByteArrayView>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <limits>

namespace SessionArchiveRepair {

namespace {

// How far from the end of the file its end record is looked for: the
// longest comment and more, for bytes added after the archive.
constexpr qsizetype kEndRecordSearch = qsizetype(1) << 20;
// How many records that look like end records are tried.
constexpr int kEndRecordTries = 8;
// A name shown in a message is cut to this many characters.
constexpr qsizetype kShownNameLength = 255;

} // namespace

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

namespace {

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

} // namespace

// `goOn` is asked now and then while data is inflated or searched; when
// it answers false the budget is spent and the search ends.
LocalEntryFinder::LocalEntryFinder(const QByteArray& bytes, const SessionContainer::Limits& limits,
                                   const std::function<bool()>& goOn)
    : m_bytes(bytes), m_limits(limits), m_goOn(goOn),
      m_budget(std::max<qint64>(limits.maxTotalBytes, 1 << 20))
{
}
LocalEntryFinder::~LocalEntryFinder()
{
    if (m_inflating)
        inflateEnd(&m_z);
}

// The entry whose local header is at `at`, or nullopt when no header
// with a name is there.
std::optional<LocalEntry> LocalEntryFinder::entryAt(qsizetype at)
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

// The data descriptor at `at` when it states these sizes: its checksum
// is taken, and the entry ends after it.
bool LocalEntryFinder::descriptorAt(qsizetype at, quint64 storedSize, quint64 size, LocalEntry& e) const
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

void LocalEntryFinder::inflatedEnd(qsizetype dataAt, LocalEntry& e)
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
void LocalEntryFinder::storedEnd(qsizetype dataAt, LocalEntry& e)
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

DirectoryFinder::DirectoryFinder(const QByteArray& bytes, const SessionContainer::Limits& limits,
                                 const std::function<bool()>& goOn)
    : m_bytes(bytes), m_limits(limits), m_goOn(goOn), m_maxEntries(std::min(limits.maxEntries, 0xFFFF))
{
}

// The bytes to open: `m_bytes` itself, or the archive rebuilt around
// its directory (then *repaired says how it differed, for the log).
// Null when the file holds a directory whose names libzip must not see.
QByteArray DirectoryFinder::archive(QString* repaired, QList<SessionContainerDamage>& dropped) const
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
QByteArray DirectoryFinder::fromLocalHeaders(QString* repaired, QList<SessionContainerDamage>& lost) const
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

// Where the record at `at` ends, or -1 when no record is there that
// ends by `end`.
qsizetype DirectoryFinder::afterRecord(qsizetype at, qsizetype end) const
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
std::vector<std::pair<qsizetype, qsizetype>> DirectoryFinder::wholeRecordsAnywhere() const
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
bool DirectoryFinder::anyRecordNameHoldsNul() const
{
    const auto records = wholeRecordsAnywhere();
    return std::any_of(records.begin(), records.end(), [this](const auto& record) {
        return holdsNul(m_bytes, record.first + kDirectoryRecordBytes,
                        qsizetype(little(m_bytes, record.first + 28, 2)));
    });
}

// The number of records from `start` that end exactly at `end`, or -1.
qint64 DirectoryFinder::chainLength(qsizetype start, qsizetype end) const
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
qsizetype DirectoryFinder::longestChainTo(qsizetype end, qint64& length) const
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
int DirectoryFinder::headersFound(qsizetype start, qsizetype end, qint64 shift) const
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
bool DirectoryFinder::rebuildAround(qsizetype end, QByteArray& rebuilt, QString* repaired,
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

} // namespace SessionArchiveRepair
