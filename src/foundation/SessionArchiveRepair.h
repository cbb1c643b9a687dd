// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The repair of a session container's archive before libzip sees it: its
// central directory and end record found from their own bytes
// (DirectoryFinder), and, where the directory is damaged or missing, its
// entries found by their local headers (LocalEntryFinder). Every field read
// from the file is hostile and checked against the buffer it indexes.

#include "foundation/SessionContainer.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <zip.h>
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

// The work of one read of a file and its Cancel. Every stage of a read
// counts what it is about to look at through step() before it looks: the
// search for the end record and the directory, the search by local headers,
// and libzip's own reading, whose every byte comes through an
// ArchiveSource. So the rule that bounds a read is one for all its stages:
// Cancel is asked after each kAskEvery bytes of work, and once Cancel has
// answered "stop" (or the work passed its cap) step() answers false at
// once, without asking again, and no stage starts anything more.
//
// The work a read may cause follows the file's size. Work on the file's own
// bytes (its headers, records and names, looked at, compared, hashed or
// copied, each folder of a name looked up, and what libzip reads to open
// it) stops at kWorkPerFileByte times the file's size and the limits'
// workAllowance (kWorkAllowance), however small the file. Work on what its
// entries hold may go on besides to twice what a container holds,
// 2 x min(maxTotalBytes,
// kMostInflatedPerByte x the file's size), and past that it counts as work
// on the file's bytes. Twice the container's total, not its item limit,
// as a hostile file may make each of two stages work through a whole
// container's worth of data, in entries each within the item limit: the
// search by local headers, which inflates or searches entries' data up to
// maxTotalBytes in all, and libzip's reading of the entries, whose data the
// reader takes up to maxTotalBytes in all. Never more than what the file's
// bytes can inflate to (kMostInflatedPerByte each) for either, so that a
// small file is held to a small bound. What is inflated is bounded and
// asked about by the reader of the entries besides.
class ReadMeter
{
public:
    static constexpr qint64 kAskEvery = qint64(1) << 20;
    static constexpr qint64 kWorkPerFileByte = 8;
    // The allowance a container's limits give by default (workAllowance).
    static constexpr qint64 kWorkAllowance = SessionContainer::Limits().workAllowance;
    // Deflate's largest ratio: 258 bytes from two bits.
    static constexpr qint64 kMostInflatedPerByte = 1032;
    enum class Work { File, Data };

    ReadMeter(qint64 fileBytes, const SessionContainer::Limits& limits, std::function<bool()> goOn);

    // Counts `bytes` of work about to be done; false when it must not be
    // done: the read was cancelled or has worked too long.
    bool step(qint64 bytes, Work work = Work::File);
    bool stopped() const { return m_cancelled || m_overCap; }
    bool cancelled() const { return m_cancelled; }
    qint64 work() const { return m_work; }

private:
    std::function<bool()> m_goOn;
    qint64 m_fileCap; // of the work on the file's own bytes
    qint64 m_dataCap; // of the work on what its entries hold
    qint64 m_work = 0;
    qint64 m_dataWork = 0;
    qint64 m_sinceAsked = 0;
    bool m_cancelled = false;
    bool m_overCap = false;
};

// The first `needle` (4 bytes) at or after `from` (and starting before
// `until`, when given), searched a chunk at a time, each counted by `meter`;
// -1 when there is none or the meter stopped.
qsizetype findSignature(const QByteArray& bytes, const char* needle, qsizetype from, ReadMeter& meter,
                        qsizetype until = -1);

// Where a record of the handed directory says its local header is, and its
// name as stored, in the directory's order (libzip's indices). Where the
// record and the whole local header it points at give two names, `name` is
// the one NameEvidence gives it, `otherName` the other, `byHeader` says
// whether `name` is the header's, and `ownNameAlone` whether the two differ
// in the entry's own name alone (then `name` is taken by that rule, not
// confirmed by the rest of the file). `fieldsFromHeader`: its flags and
// compression method are its header's, the record's being ones the reader
// cannot read by.
struct RecordPlace
{
    qint64 localHeader = 0;
    QByteArray name;
    QByteArray otherName; // null unless the record and its header disagree
    bool byHeader = false;
    bool fieldsFromHeader = false;
    bool ownNameAlone = false;
    bool headerShared = false; // the header's name is another disputed entry's header's too
};

// The names of an archive that two of its fields agree on (a directory
// record and the local header it points at), which decide between the two
// names a record and its whole local header may give one entry. One
// garbled byte cannot tell which of the two is right, so neither field is
// trusted for itself: a name is confirmed when the rest of the file holds
// it up and it takes no other entry's place. That is, when it is no agreed
// name itself (it would be a second copy of another entry), every folder on
// its path holds agreed entries, and a folder entry's own folder does; and
// a text item's own name (the last part of its path), where the two names
// differ in it, stands for an agreed text item in another folder too
// ("prefsFile" beside the sets of each run folder, a set's file where
// another run holds the same set); "prefsFile", the settings every folder of
// a session holds, always stands for one. Where exactly one of the two names is
// confirmed, the entry takes it and is named as read otherwise; where
// neither or both are, it is named and left out (byOwnNameAlone() aside).
// So a name that one damaged field alone gives never makes a folder of its
// own, a second copy of another entry, or moves an entry into another
// folder.
//
// A name longer than the container takes, or nested in more folders, is no
// entry's: never taken in nor confirmed. What is kept grows with the names
// taken in, never with the square of one: the names are the file's own
// bytes, not copied (they must outlive this), and each folder is kept once,
// as its own name in the folder that holds it, hashed once. Every byte taken
// in or looked up is counted by the meter.
//
// decide() is the one place that says which name such an entry is read by:
// both roads ask it, the directory's (DirectoryFinder::archive) and the
// local headers' (DirectoryFinder::fromLocalHeaders), each with the names
// its record and header agree on (add) and the names of every whole record
// of the file (addRecord), so that the same file reads the same whichever
// way its entries are found.
class NameEvidence
{
public:
    enum class Choice { Record, Header, Neither, Both };

    // An entry whose whole directory record and whole local header give it
    // two names; `sameContents`: the header gives the record's checksum and
    // sizes (or leaves them to a data descriptor).
    struct Dispute
    {
        QByteArrayView recordName;
        QByteArrayView headerName;
        bool sameContents = true;
    };
    // Which name it is read by: Record or Header; Neither or Both when it
    // is named by both and left out. `ownNameAlone`: by the rule of an own
    // name alone. `apart`: the two fields give other contents, and neither
    // name is confirmed alone: they are not taken for one entry's, and each
    // road reads what it found (the record, or the header) as it is.
    // `headerShared`: its header's name is another such entry's header's
    // too, and was no evidence; `recordShared` the same of its record's.
    struct Decision
    {
        Choice chosen = Choice::Neither;
        bool ownNameAlone = false;
        bool apart = false;
        bool headerShared = false;
        bool recordShared = false;
    };

    NameEvidence(ReadMeter& meter, const SessionContainer::Limits& limits);
    // A name that a whole record and its whole local header agree on.
    void add(QByteArrayView name);
    // The name of a whole directory record, whatever its header says.
    void addRecord(QByteArrayView name);
    // The name the whole local header of an entry gives where its whole
    // record gives another: every such entry's, before any is decided.
    void addDisputedHeader(QByteArrayView name);
    // The name the whole record of such an entry gives: every such entry's,
    // before any is decided.
    void addDisputedRecord(QByteArrayView name);
    // The rule, for one entry, in this order. A header of other contents
    // may be another entry's: its name is taken only where it alone is
    // confirmed and no other record gives it. A header whose name another
    // whole record gives is never taken: the record's name is, where it is
    // confirmed. Otherwise the name the file confirms (choose), and where
    // neither or both are, the rule of an own name alone (byOwnNameAlone).
    // Never a name that another entry's whole record gives, an agreed
    // name, or an agreed folder. A name that the headers of two such
    // entries give is neither's evidence (the bytes cannot tell which of
    // them it belongs to, and the order they stand in is no evidence):
    // each is judged as if its header's name were none it can take, by its
    // record's name alone, which it takes where the file confirms it, or by
    // the rule of an own name alone; otherwise it is left out. So each of
    // them reads the same whatever order they stand in. The same holds of a
    // name that the records of two such entries give: each is judged by its
    // header's name alone, which it takes where the file confirms it and no
    // other record gives it, or by the rule of an own name alone; otherwise
    // it is left out. Neither is read by the name the two records give, so
    // neither road reads the one that stands first (in the directory, in
    // the file) by it. An entry whose two names are both shared so is left
    // out.
    Decision decide(const Dispute& dispute) const;
    // Whether `name` is confirmed where an entry's other name is `other`.
    bool confirms(QByteArrayView name, QByteArrayView other) const;
    // Which of an entry's two names is confirmed.
    Choice choose(QByteArrayView recordName, QByteArrayView headerName) const;
    // Where the two names of one entry (its record gives its header's
    // checksum and sizes) agree on every folder and differ in the entry's
    // own name alone, neither being an agreed name (a set's file, whose
    // name no other entry holds): which it is read by; nullopt otherwise.
    // Both fields put its data in that one folder, and no other entry's
    // place is taken, so it is read whole under one of the names, and both
    // are named: the local header's, as the entry is read by its header
    // wherever the directory fails (the same file reads the same, whichever
    // way its entries are found), or the record's where the header's cannot
    // be this entry's: no name an entry can have (not UTF-8, a control
    // character, a separator) or an agreed folder's. Where the record's
    // cannot be either, nullopt.
    // `headerTakes` false: the header's name is none this entry can take;
    // `recordTakes` false, the same of the record's.
    std::optional<Choice> byOwnNameAlone(QByteArrayView recordName, QByteArrayView headerName,
                                         bool headerTakes = true, bool recordTakes = true) const;

private:
    // A name, a folder's own name in the folder (its number) that holds it,
    // or a text item's own name, with its hash.
    struct Key
    {
        QByteArrayView bytes;
        size_t hash = 0;
        quint32 folder = 0;
        friend bool operator==(const Key& a, const Key& b) noexcept
        {
            return a.hash == b.hash && a.folder == b.folder && a.bytes == b.bytes;
        }
        friend size_t qHash(const Key& key, size_t seed) noexcept { return key.hash ^ seed; }
    };

    bool takes(QByteArrayView name) const;
    Key keyOf(QByteArrayView bytes, quint32 folder = 0) const;
    quint32 folderOf(QByteArrayView name) const;
    bool isAgreedFolder(QByteArrayView name) const;

    ReadMeter& m_meter;
    qsizetype m_longest;
    qsizetype m_deepest;
    size_t m_seed;
    QSet<Key> m_names;
    QHash<Key, quint32> m_folders; // every folder on an agreed name's path, numbered from 1
    QSet<Key> m_itemNames;         // the last part of every agreed text item's path
    QSet<Key> m_recordNames;       // every whole record's name
    QSet<Key> m_disputedHeaders;   // the header's name of every entry whose record names it otherwise
    QSet<Key> m_sharedHeaders;     // of those, the names two or more such headers give
    QSet<Key> m_disputedRecords;   // the record's name of every entry whose header names it otherwise
    QSet<Key> m_sharedRecords;     // of those, the names two or more such records give
};

// The archive handed to libzip, made without copying the file: `leading`
// zero bytes, the file's bytes [from, to), `gap` zero bytes, and `tail`, a
// directory of plain records (no extra field, no comment) and its end
// record (no comment), written here. The gap keeps what came before the
// directory out of the last 64 KiB, where libzip looks for end records: so
// that the archive holds one end record where libzip looks, the one
// written here. libzip is never handed the file as it is. Null when nothing
// is handed on.
struct HandedArchive
{
    bool null = true;
    qsizetype leading = 0;
    qsizetype from = 0;
    qsizetype to = 0;
    qsizetype gap = 0;
    QByteArray tail;
    std::vector<RecordPlace> places; // of the records in `tail`
    // Entries whose record and local header give two names and that are
    // left out (neither name decided), by where their header is and their
    // record's name: another entry's record may give that name too.
    std::vector<std::pair<qint64, QByteArray>> undecided;

    qint64 size() const { return qint64(leading) + (to - from) + gap + tail.size(); }
};

// A libzip source that reads a HandedArchive, each read counted by the
// meter (a chunk of at most ReadMeter::kAskEvery at a time) and failed once
// the meter stops, so that no stage of libzip runs on after Cancel. Until
// setLimit() lifts it, it serves at most twice the archive and
// kOpenAllowance: what libzip's open may read, however many end records it
// is shown.
class ArchiveSource
{
public:
    static constexpr qint64 kOpenAllowance = qint64(1) << 20;

    ArchiveSource(const QByteArray& file, const HandedArchive& archive, ReadMeter& meter);
    ArchiveSource(const ArchiveSource&) = delete;
    ArchiveSource& operator=(const ArchiveSource&) = delete;

    // A libzip source on this object, which must outlive it; nullptr (and
    // *error set) when it cannot be made.
    zip_source_t* make(zip_error_t* error);
    // At most `bytes` more are served; -1: no limit.
    void setLimit(qint64 bytes);
    qint64 served() const { return m_served; }
    bool refusedOverLimit() const { return m_overLimit; }

private:
    static zip_int64_t callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command);
    zip_int64_t read(char* out, zip_uint64_t length);
    void copy(char* out, qint64 at, qint64 length) const;

    const QByteArray& m_file;
    const HandedArchive& m_archive;
    ReadMeter& m_meter;
    qint64 m_position = 0;
    qint64 m_served = 0;
    qint64 m_limit;
    bool m_overLimit = false;
    zip_error_t m_error{};
};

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
    // `meter` counts what is inflated or searched; when it stops the
    // budget is spent and the search ends.
    LocalEntryFinder(const QByteArray& bytes, const SessionContainer::Limits& limits, ReadMeter& meter);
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

    const QByteArray& m_bytes;
    const SessionContainer::Limits& m_limits;
    ReadMeter& m_meter;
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
// named in `dropped`. A record whose name differs from that of the local
// header it points at carries the header's name in what is handed on,
// where that name holds no NUL and is no other record's (nor another such
// header's) and no other record points at that header: one garbled byte in
// a record's name then does not rename a whole entry. Its place keeps the record's name for the reader.
class DirectoryFinder
{
public:
    DirectoryFinder(const QByteArray& bytes, const SessionContainer::Limits& limits, ReadMeter& meter);

    // The archive to open: the file rebuilt around its directory, with one
    // end record and no comment (then *repaired says how the file differed
    // from it, for the log). Null when no end record closes a directory
    // (none is found, or only ones of the 64-bit format, which no session
    // needs), when the file holds a directory whose names libzip must not
    // see, or the meter stopped: the entries are then found by their local
    // headers.
    //
    // The end record is the last record that looks like one whose
    // directory's chain of records ends right at it: a comment made of end
    // records, or end records inside the records' extra fields, cost one
    // look each, and a chain of records is walked once however many end
    // records name it.
    HandedArchive archive(QString* repaired, QList<SessionContainerDamage>& dropped) const;

    // The archive rebuilt from the entries found by their local headers,
    // with a directory made for those that are whole; null when none is.
    // What cannot be read is named in `lost`, the directory itself last: as
    // read (repaired) where every byte before what is left of it belongs to
    // an entry found whole, otherwise as lost. Found once, however often it
    // is asked for.
    HandedArchive fromLocalHeaders(QString* repaired, QList<SessionContainerDamage>& lost) const;
    // Whether archive() found an end record that counts more entries than
    // the limit: the file is then refused as a whole.
    bool tooMany() const { return m_tooMany; }

private:
    struct ChainEnd
    {
        qsizetype end = -1; // the first place after the chain where no record starts
        qint64 length = -1; // its records; -1 when more than may be read
    };

    struct LocalRead
    {
        HandedArchive handed;
        QString repaired;
        QList<SessionContainerDamage> lost;
    };

    HandedArchive readByLocalHeaders(QString* repaired, QList<SessionContainerDamage>& lost) const;
    qsizetype afterRecord(qsizetype at, qsizetype end) const;
    const std::vector<std::pair<qsizetype, qsizetype>>& wholeRecordsAnywhere() const;
    ChainEnd chainFrom(qsizetype start) const;
    qint64 chainLength(qsizetype start, qsizetype end) const;
    qsizetype longestChainTo(qsizetype end, qint64& length) const;
    int headersFound(qsizetype start, qsizetype end, qint64 shift) const;
    bool rebuildAround(qsizetype end, HandedArchive& handed, QString* repaired,
                       QList<SessionContainerDamage>& dropped) const;

    const QByteArray& m_bytes;
    const SessionContainer::Limits& m_limits;
    ReadMeter& m_meter;
    int m_maxEntries;
    qsizetype m_most; // directory records looked at, at most
    mutable std::optional<std::vector<std::pair<qsizetype, qsizetype>>> m_wholeRecords;
    mutable QHash<qsizetype, ChainEnd> m_chains;
    mutable qsizetype m_chainSteps = 0;
    mutable bool m_tooMany = false;
    mutable std::optional<LocalRead> m_byLocalHeaders;
};

} // namespace SessionArchiveRepair
