// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The repair of a session container's archive before libzip sees it: its
// central directory and end record found from their own bytes
// (DirectoryFinder), and, where the directory is damaged or missing, its
// entries found by their local headers (LocalEntryFinder). Every field read
// from the file is hostile and checked against the buffer it indexes.

#include "foundation/SessionContainer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <zlib.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace SessionArchiveRepair {

// The smallest ZIP archive: an end-of-central-directory record alone.
constexpr qsizetype kEmptyArchiveBytes = 22;
// A central directory record without its name, extra field and comment.
constexpr qsizetype kDirectoryRecordBytes = 46;

// The little-endian number of `width` bytes at `at`; 0 when any of them
// lies outside `bytes`, so that a field read from a file's bytes never
// reaches beyond them (each caller still checks its own bounds).
quint64 little(const QByteArray& bytes, qsizetype at, int width);
void putLittle(QByteArray& out, quint64 v, int width);
// Appends an end record, without a comment, for a directory of `count`
// records and `size` bytes that starts at `offset`.
void appendEndRecord(QByteArray& out, quint64 count, quint64 size, quint64 offset);
// Whether "PK", third, fourth stands at `at`.
bool signatureAt(const QByteArray& bytes, qsizetype at, char third, char fourth);
// An entry's name as a message shows it: control characters made visible,
// a long name cut.
QString shownName(const QString& name);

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
                     const std::function<bool()>& goOn);
    ~LocalEntryFinder();
    LocalEntryFinder(const LocalEntryFinder&) = delete;
    LocalEntryFinder& operator=(const LocalEntryFinder&) = delete;

    // The entry whose local header is at `at`, or nullopt when no header
    // with a name is there.
    std::optional<LocalEntry> entryAt(qsizetype at);

private:
    bool descriptorAt(qsizetype at, quint64 storedSize, quint64 size, LocalEntry& e) const;
    void inflatedEnd(qsizetype dataAt, LocalEntry& e);
    void storedEnd(qsizetype dataAt, LocalEntry& e);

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
                    const std::function<bool()>& goOn);

    // The bytes to open: `m_bytes` itself, or the archive rebuilt around
    // its directory (then *repaired says how it differed, for the log).
    // Null when the file holds a directory whose names libzip must not see.
    QByteArray archive(QString* repaired, QList<SessionContainerDamage>& dropped) const;

    // The archive rebuilt from the entries found by their local headers,
    // with a directory made for those that are whole; null when none is.
    // What cannot be read is named in `lost`.
    QByteArray fromLocalHeaders(QString* repaired, QList<SessionContainerDamage>& lost) const;

private:
    qsizetype afterRecord(qsizetype at, qsizetype end) const;
    std::vector<std::pair<qsizetype, qsizetype>> wholeRecordsAnywhere() const;
    bool anyRecordNameHoldsNul() const;
    qint64 chainLength(qsizetype start, qsizetype end) const;
    qsizetype longestChainTo(qsizetype end, qint64& length) const;
    int headersFound(qsizetype start, qsizetype end, qint64 shift) const;
    bool rebuildAround(qsizetype end, QByteArray& rebuilt, QString* repaired,
                       QList<SessionContainerDamage>& dropped) const;

    const QByteArray& m_bytes;
    const SessionContainer::Limits& m_limits;
    const std::function<bool()>& m_goOn;
    int m_maxEntries;
};

} // namespace SessionArchiveRepair
