// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/SessionArchiveRepair.h"

#include "foundation/SessionContainerItem.h"

#include <QByteArrayView>
#include <QHash>
#include <QHashSeed>
#include <QSet>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>

namespace SessionArchiveRepair {

namespace {

// How far from the end of the file its end record is looked for: the
// longest comment and more, for bytes added after the archive.
constexpr qsizetype kEndRecordSearch = qsizetype(1) << 20;
// The search for the end record counts its work in steps of this many
// bytes.
constexpr qsizetype kEndRecordScanChunk = qsizetype(1) << 16;
// How far from the end of an archive libzip looks for its end record (the
// longest comment, the end record and the 64-bit format's locator): the
// zero bytes put before a rebuilt directory, so that libzip finds there no
// end record but the one written after it.
constexpr qsizetype kLibzipLooks = 0xFFFF + kEmptyArchiveBytes + 20;
// A name shown in a message is cut to this many characters.
constexpr qsizetype kShownNameLength = 255;
// How many times the rebuilding of a directory looks at each of its bytes,
// at most: its records' names, extra fields and comments are checked, the
// local headers they point at compared, and the records handed on copied.
constexpr int kDirectoryPasses = 4;

} // namespace

// The little-endian number of `width` bytes at `at`; 0 when any of them
// lies outside `bytes`, so that a field read from a file's bytes never
// reaches beyond them. Each caller checks its own bounds first, so no file
// reaches this check through them (a defence in depth, kept for the next
// caller); the test aFieldIsReadOnlyWhereAllItsBytesAre reaches it
// directly.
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

ReadMeter::ReadMeter(qint64 fileBytes, const SessionContainer::Limits& limits, std::function<bool()> goOn)
    : m_goOn(std::move(goOn)),
      m_fileCap(kWorkPerFileByte * std::max<qint64>(fileBytes, 0) + limits.workAllowance),
      m_dataCap(2 * std::min(std::max<qint64>(limits.maxTotalBytes, 0),
                             kMostInflatedPerByte * std::max<qint64>(fileBytes, 0)))
{
}

bool ReadMeter::step(qint64 bytes, Work work)
{
    if (stopped())
        return false;
    bytes = std::max<qint64>(bytes, 0);
    m_work += bytes;
    if (work == Work::Data)
        m_dataWork += bytes;
    m_sinceAsked += bytes;
    if (m_work - std::min(m_dataWork, m_dataCap) > m_fileCap) {
        m_overCap = true;
        return false;
    }
    // Once for each megabyte worked through.
    while (m_sinceAsked >= kAskEvery) {
        m_sinceAsked -= kAskEvery;
        if (m_goOn && !m_goOn()) {
            m_cancelled = true;
            return false;
        }
    }
    return true;
}

namespace {

// The first "PK", third, fourth that starts in [from, to) of `data` (whose
// `size` bytes may be read), or -1. memchr skips what holds no 'P'; where
// 'P's stand close together a plain loop goes on, so that bytes made of
// near-signatures cost little more than others.
qsizetype nextSignature(const char* data, qsizetype size, qsizetype from, qsizetype to, char third,
                        char fourth)
{
    // A signature's four bytes lie within `size`, whatever range a caller
    // asks for: nothing past them is ever looked at.
    to = std::min(to, size - 3);
    for (qsizetype p = std::max<qsizetype>(from, 0); p < to;) {
        const void* hit = std::memchr(data + p, 'P', std::size_t(to - p));
        if (!hit)
            return -1;
        p = static_cast<const char*>(hit) - data;
        const qsizetype near = std::min(to, p + 64);
        for (; p < near; ++p)
            if (data[p] == 'P' && p <= size - 4 && data[p + 1] == 'K' && data[p + 2] == third &&
                data[p + 3] == fourth)
                return p;
    }
    return -1;
}

} // namespace

qsizetype findSignature(const QByteArray& bytes, const char* needle, qsizetype from, ReadMeter& meter,
                        qsizetype until)
{
    const qsizetype stop = until < 0 ? bytes.size() : std::min(until, bytes.size());
    const char* data = bytes.constData();
    for (qsizetype at = std::max<qsizetype>(from, 0); at < stop;) {
        // A chunk of a megabyte at most is looked at, then counted as far
        // as it was looked at. A signature may start in this chunk and end
        // in the next.
        if (meter.stopped())
            return -1;
        const qsizetype chunkEnd = at + std::min<qsizetype>(stop - at, ReadMeter::kAskEvery);
        const qsizetype found = nextSignature(data, bytes.size(), at, chunkEnd, needle[2], needle[3]);
        if (!meter.step(found >= 0 ? found - at + 4 : chunkEnd - at))
            return -1;
        if (found >= 0)
            return found;
        at = chunkEnd;
    }
    return -1;
}

namespace {

// How many times a name taken in or looked up is gone through: its folders
// found, its parts and itself hashed, and compared where a hash matches.
constexpr qint64 kNamePasses = 3;
// The work of looking up, or keeping, one folder of a name (a hash table's
// lookup), counted as that many bytes.
constexpr qint64 kFolderWork = 32;
// No folder of that name.
constexpr quint32 kNoFolder = 0xFFFFFFFF;
// The own name of a session folder's settings (the session's, a run's).
constexpr QByteArrayView kSettingsItem("prefsFile");

QByteArrayView lastPart(QByteArrayView name)
{
    return name.sliced(name.lastIndexOf('/') + 1);
}

// Whether `part` is a name the container takes for an entry's own: UTF-8,
// and a name an item can have.
bool nameAnEntryCanHave(QByteArrayView part)
{
    QStringDecoder decode(QStringDecoder::Utf8);
    const QString name = decode(part);
    return !decode.hasError() && SessionContainerItem::acceptableName(name) == name;
}

} // namespace

NameEvidence::NameEvidence(ReadMeter& meter, const SessionContainer::Limits& limits)
    : m_meter(meter), m_longest(limits.maxNameBytes), m_deepest(limits.maxDepth),
      m_seed(QHashSeed::globalSeed())
{
    // The settings item every folder of a session holds, its own and each
    // run's: a name that its reader takes, whatever else the file holds.
    m_itemNames.insert(keyOf(kSettingsItem));
}

// Whether `name` may be an entry's: no longer, and in no more folders, than
// the container takes. Counts the work of what is done with it.
bool NameEvidence::takes(QByteArrayView name) const
{
    if (name.isEmpty() || name.size() > m_longest || !m_meter.step(kNamePasses * name.size()))
        return false;
    // Each of its folders is looked up, or kept, once: work that grows with
    // the folders, not with the bytes of the name.
    const auto folders = qint64(std::count(name.begin(), name.end(), '/'));
    return folders <= m_deepest && m_meter.step(kFolderWork * folders);
}

NameEvidence::Key NameEvidence::keyOf(QByteArrayView bytes, quint32 folder) const
{
    return Key{bytes, qHash(bytes, m_seed) ^ (size_t(folder) * size_t(0x9E3779B97F4A7C15ULL)), folder};
}

// The number of the folder that holds `name` (its path up to its last '/'):
// 0 for the top, kNoFolder where a folder on its path holds no agreed entry.
quint32 NameEvidence::folderOf(QByteArrayView name) const
{
    quint32 folder = 0;
    qsizetype from = 0;
    for (qsizetype slash = name.indexOf('/'); slash >= 0; slash = name.indexOf('/', from)) {
        const auto found = m_folders.constFind(keyOf(name.sliced(from, slash - from), folder));
        if (found == m_folders.cend())
            return kNoFolder;
        folder = *found;
        from = slash + 1;
    }
    return folder;
}

void NameEvidence::add(QByteArrayView name)
{
    if (!takes(name))
        return;
    m_names.insert(keyOf(name));
    quint32 folder = 0;
    qsizetype from = 0;
    for (qsizetype slash = name.indexOf('/'); slash >= 0; slash = name.indexOf('/', from)) {
        const Key part = keyOf(name.sliced(from, slash - from), folder);
        auto found = m_folders.constFind(part);
        if (found == m_folders.cend())
            found = m_folders.insert(part, quint32(m_folders.size() + 1));
        folder = *found;
        from = slash + 1;
    }
    if (from < name.size())
        m_itemNames.insert(keyOf(name.sliced(from)));
}

bool NameEvidence::confirms(QByteArrayView name, QByteArrayView other) const
{
    // Each folder on its path, and a folder entry's own, holds agreed
    // entries.
    if (!takes(name) || m_names.contains(keyOf(name)))
        return false;
    const quint32 folder = folderOf(name);
    if (folder == kNoFolder)
        return false;
    if (name.endsWith('/'))
        return true;
    // A text item's name is no agreed folder's; its own name stands for an
    // agreed one elsewhere, unless it is the other name's too (then only
    // the folders tell the two apart).
    return !m_folders.contains(keyOf(lastPart(name), folder)) &&
           ((!other.endsWith('/') && lastPart(name) == lastPart(other)) ||
            m_itemNames.contains(keyOf(lastPart(name))));
}

NameEvidence::Choice NameEvidence::choose(QByteArrayView recordName, QByteArrayView headerName) const
{
    const bool record = confirms(recordName, headerName);
    const bool header = confirms(headerName, recordName);
    return record && header ? Choice::Both
           : record         ? Choice::Record
           : header         ? Choice::Header
                            : Choice::Neither;
}

void NameEvidence::addRecord(QByteArrayView name)
{
    if (takes(name))
        m_recordNames.insert(keyOf(name));
}

// Whether `name` (a text item's) is a folder that agreed names hold.
bool NameEvidence::isAgreedFolder(QByteArrayView name) const
{
    const quint32 folder = folderOf(name);
    return folder != kNoFolder && m_folders.contains(keyOf(lastPart(name), folder));
}

void NameEvidence::addDisputedHeader(QByteArrayView name)
{
    if (!takes(name))
        return;
    const Key key = keyOf(name);
    if (m_disputedHeaders.contains(key))
        m_sharedHeaders.insert(key);
    else
        m_disputedHeaders.insert(key);
}

void NameEvidence::addDisputedRecord(QByteArrayView name)
{
    if (!takes(name))
        return;
    const Key key = keyOf(name);
    if (m_disputedRecords.contains(key))
        m_sharedRecords.insert(key);
    else
        m_disputedRecords.insert(key);
}

std::optional<NameEvidence::Choice> NameEvidence::byOwnNameAlone(QByteArrayView recordName,
                                                                 QByteArrayView headerName,
                                                                 bool headerTakes, bool recordTakes) const
{
    if (!takes(recordName) || !takes(headerName) || recordName.endsWith('/') || headerName.endsWith('/'))
        return std::nullopt;
    const qsizetype slash = headerName.lastIndexOf('/');
    if (recordName.lastIndexOf('/') != slash || recordName.first(slash + 1) != headerName.first(slash + 1) ||
        m_names.contains(keyOf(recordName)) || m_names.contains(keyOf(headerName)))
        return std::nullopt;
    const auto canBe = [this, slash](QByteArrayView name) {
        return nameAnEntryCanHave(name.sliced(slash + 1)) && !isAgreedFolder(name);
    };
    if (headerTakes && canBe(headerName))
        return Choice::Header;
    if (recordTakes && canBe(recordName))
        return Choice::Record;
    return std::nullopt;
}

NameEvidence::Decision NameEvidence::decide(const Dispute& dispute) const
{
    const QByteArrayView record = dispute.recordName;
    const QByteArrayView header = dispute.headerName;
    const bool headerIsAnotherRecords = takes(header) && m_recordNames.contains(keyOf(header));
    const bool recordShared = takes(record) && m_sharedRecords.contains(keyOf(record));
    const bool headerShared = takes(header) && m_sharedHeaders.contains(keyOf(header));
    if (recordShared && headerShared)
        return {Choice::Neither, false, !dispute.sameContents, true, true};
    if (recordShared) {
        // Judged as where its record's name is none it can take: by its
        // header's, where the file confirms it and no other record gives
        // it, or by the rule of an own name alone.
        if (!headerIsAnotherRecords && confirms(header, record))
            return {Choice::Header, false, false, false, true};
        if (dispute.sameContents && !headerIsAnotherRecords) {
            if (byOwnNameAlone(record, header, true, false))
                return {Choice::Header, true, false, false, true};
        }
        return {Choice::Neither, false, !dispute.sameContents, false, true};
    }
    if (headerShared) {
        // Judged as where its header's name is none it can take: by its
        // record's, where the file confirms it or by the rule of an own
        // name alone.
        if (confirms(record, header))
            return {Choice::Record, false, false, true};
        if (dispute.sameContents && !headerIsAnotherRecords) {
            if (byOwnNameAlone(record, header, false))
                return {Choice::Record, true, false, true};
        }
        return {Choice::Neither, false, !dispute.sameContents, true};
    }
    const Choice confirmed = choose(record, header);
    if (!dispute.sameContents) {
        if (confirmed == Choice::Header && !headerIsAnotherRecords)
            return {Choice::Header, false, false};
        if (confirmed == Choice::Record)
            return {Choice::Record, false, false};
        return {Choice::Neither, false, true};
    }
    if (headerIsAnotherRecords)
        return {confirms(record, header) ? Choice::Record : Choice::Neither, false, false};
    if (confirmed == Choice::Neither || confirmed == Choice::Both) {
        if (const std::optional<Choice> own = byOwnNameAlone(record, header))
            return {*own, true, false};
    }
    return {confirmed, false, false};
}

ArchiveSource::ArchiveSource(const QByteArray& file, const HandedArchive& archive, ReadMeter& meter)
    : m_file(file), m_archive(archive), m_meter(meter), m_limit(2 * archive.size() + kOpenAllowance)
{
    zip_error_init(&m_error);
}

zip_source_t* ArchiveSource::make(zip_error_t* error)
{
    return zip_source_function_create(&ArchiveSource::callback, this, error);
}

void ArchiveSource::setLimit(qint64 bytes)
{
    m_limit = bytes < 0 ? -1 : m_served + bytes;
}

void ArchiveSource::copy(char* out, qint64 at, qint64 length) const
{
    // The four parts in turn: zeros, the file's bytes, zeros, the tail.
    const qint64 fileBytes = m_archive.to - m_archive.from;
    const qint64 parts[4] = {m_archive.leading, fileBytes, m_archive.gap, m_archive.tail.size()};
    qint64 start = 0;
    for (int k = 0; k < 4 && length > 0; ++k) {
        const qint64 partEnd = start + parts[k];
        if (at < partEnd) {
            const qint64 n = std::min(length, partEnd - at);
            const qint64 inPart = at - start;
            if (k == 1)
                std::memcpy(out, m_file.constData() + m_archive.from + inPart, std::size_t(n));
            else if (k == 3)
                std::memcpy(out, m_archive.tail.constData() + inPart, std::size_t(n));
            else
                std::memset(out, 0, std::size_t(n));
            out += n;
            at += n;
            length -= n;
        }
        start = partEnd;
    }
}

zip_int64_t ArchiveSource::read(char* out, zip_uint64_t length)
{
    const qint64 size = m_archive.size();
    const qint64 wanted = std::min<qint64>(qint64(std::min<zip_uint64_t>(length, zip_uint64_t(size))),
                                           std::max<qint64>(size - m_position, 0));
    qint64 done = 0;
    while (done < wanted) {
        const qint64 n = std::min(wanted - done, ReadMeter::kAskEvery);
        if (m_limit >= 0 && m_served + n > m_limit) {
            m_overLimit = true;
            zip_error_set(&m_error, ZIP_ER_READ, 0);
            return -1;
        }
        // While libzip opens the archive it reads what the file's bytes
        // are; after, its entries' data.
        if (!m_meter.step(n, m_limit >= 0 ? ReadMeter::Work::File : ReadMeter::Work::Data)) {
            zip_error_set(&m_error, m_meter.cancelled() ? ZIP_ER_CANCELLED : ZIP_ER_READ, 0);
            return -1;
        }
        copy(out + done, m_position, n);
        m_position += n;
        m_served += n;
        done += n;
    }
    return done;
}

zip_int64_t ArchiveSource::callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* self = static_cast<ArchiveSource*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        self->m_position = 0;
        return 0;
    case ZIP_SOURCE_READ:
        return self->read(static_cast<char*>(data), length);
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &self->m_error);
        if (!st)
            return -1;
        zip_stat_init(st);
        st->size = zip_uint64_t(self->m_archive.size());
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&self->m_error, data, length);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&self->m_error);
        zip_error_init(&self->m_error);
        return 0;
    case ZIP_SOURCE_SEEK: {
        const zip_int64_t to = zip_source_seek_compute_offset(zip_uint64_t(self->m_position),
                                                              zip_uint64_t(self->m_archive.size()), data,
                                                              length, &self->m_error);
        if (to < 0)
            return -1;
        self->m_position = to;
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return self->m_position;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, -1);
    default:
        zip_error_set(&self->m_error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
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

// Whether the extra field of `length` bytes at `at` is a chain of fields
// (each an id, a length and that many bytes) that fills it, but for up to
// three zero bytes at its end: libzip refuses a directory whose record has
// any other.
bool extraFieldWellFormed(const QByteArray& bytes, qsizetype at, qsizetype length)
{
    const qsizetype end = at + length;
    while (end - at >= 4) {
        const qsizetype field = 4 + qsizetype(little(bytes, at + 2, 2));
        if (field > end - at)
            return false;
        at += field;
    }
    for (; at < end; ++at)
        if (bytes.at(at) != 0)
            return false;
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

// Whether the reader can read an entry by these flags and compression
// method: stored or deflated, not encrypted.
bool readableBy(quint64 flags, quint64 method)
{
    return (method == 0 || method == 8) && !(flags & 0x41);
}

// Whether the local header at `header` gives the checksum and sizes of the
// directory record at `record`, or leaves them to a data descriptor.
bool sameContents(const QByteArray& bytes, qsizetype record, qsizetype header)
{
    return header >= 0 && header <= bytes.size() - 30 &&
           ((little(bytes, header + 6, 2) & 0x08) ||
            (little(bytes, record + 16, 4) == little(bytes, header + 14, 4) &&
             little(bytes, record + 20, 4) == little(bytes, header + 18, 4) &&
             little(bytes, record + 24, 4) == little(bytes, header + 22, 4)));
}

// Whether the directory record at `record` takes its flags and compression
// method from the local header at `header`: where the reader cannot read
// the entry by the record's and can by the header's, and the header gives
// the record's checksum and sizes (or leaves them to a data descriptor).
// A garbled method or flag in a record then costs nothing of an entry that
// is whole under its own header, as a garbled checksum or size does not;
// one garbled in the header alone is not looked at, as libzip reads by the
// record.
bool takesHeaderFields(const QByteArray& bytes, qsizetype record, qsizetype header)
{
    return sameContents(bytes, record, header) &&
           !readableBy(little(bytes, record + 8, 2), little(bytes, record + 10, 2)) &&
           readableBy(little(bytes, header + 6, 2), little(bytes, header + 8, 2));
}

// libzip refuses a whole archive for a record of the AES method (99)
// without its extra field, which a handed-on record never has: such a
// record is handed on with a method libzip takes and the reader names as
// unknown, so that it costs its own entry only.
constexpr quint64 kAesMethod = 99;
constexpr quint64 kUnknownMethod = 0xFFFF;
void handOnMethod(QByteArray& directory, qsizetype record)
{
    if (little(directory, record + 10, 2) == kAesMethod) {
        directory[record + 10] = char(kUnknownMethod & 0xFF);
        directory[record + 11] = char(kUnknownMethod >> 8);
    }
}

// A stored name as a message shows it: no more of it is decoded than is
// shown.
QString storedName(const QByteArray& bytes, qsizetype at, qsizetype length)
{
    if (at < 0 || length <= 0 || at > bytes.size())
        return QString();
    const qsizetype decoded = std::min({length, bytes.size() - at, 4 * kShownNameLength + 4});
    QString shown = shownName(QString::fromUtf8(QByteArrayView(bytes).sliced(at, decoded)));
    if (decoded < length && !shown.endsWith(u'\u2026'))
        shown += u'\u2026';
    return shown;
}

// Why an entry whose record and local header give two names (the header's
// `other`) is left out: the file confirms neither, or both; or the header's
// is another such entry's header's too, and the file does not confirm the
// record's. An entry whose record's name is another such entry's record's
// too is named by its header's name, and `other` is its record's.
QString undecidedReason(const QString& other, NameEvidence::Choice chosen, bool headerShared = false,
                        bool recordShared = false)
{
    // Named by its header's name (its record's is another entry's too),
    // `other` its record's.
    if (recordShared && headerShared)
        return QStringLiteral("its local header and its directory record name it otherwise (\"%1\"), and "
                              "other entries' local headers and directory records give these names too")
            .arg(other);
    if (recordShared)
        return QStringLiteral("its local header and its directory record name it otherwise (\"%1\"), "
                              "another entry's directory record gives that name too, and the file does not "
                              "confirm its local header's")
            .arg(other);
    if (headerShared)
        return QStringLiteral("its directory record and its local header name it otherwise (\"%1\"), "
                              "another entry's local header gives that name too, and the file does not "
                              "confirm its record's")
            .arg(other);
    return QStringLiteral("its directory record and its local header name it otherwise (\"%1\"), and the "
                          "file confirms %2")
        .arg(other, chosen == NameEvidence::Choice::Both ? QStringLiteral("both names, in two folders")
                                                         : QStringLiteral("neither name"));
}

// The `length` bytes of a name stored at `at`, as far as the file holds
// them, without copying them: valid while the file's bytes are.
QByteArray nameAt(const QByteArray& bytes, qsizetype at, qsizetype length)
{
    if (at < 0 || at > bytes.size() || length <= 0)
        return QByteArray();
    return QByteArray::fromRawData(bytes.constData() + at, std::min(length, bytes.size() - at));
}

} // namespace

LocalEntryFinder::LocalEntryFinder(const QByteArray& bytes, const SessionContainer::Limits& limits,
                                   ReadMeter& meter)
    : m_bytes(bytes), m_limits(limits), m_meter(meter),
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
    // The name is the file's own bytes, never copied: a name longer than any
    // entry's is damage, and what follows it is not looked at.
    e.name = nameAt(m_bytes, at + 30, nameLength > m_limits.maxNameBytes ? kShownNameLength : nameLength);
    if (nameLength > m_limits.maxNameBytes) {
        e.problem = QStringLiteral("its name is longer than any entry's");
        return e;
    }
    const qsizetype dataAt = at + 30 + nameLength + extraLength;
    if (dataAt > m_bytes.size()) {
        e.problem = QStringLiteral("the file ends inside its header");
        e.cutShort = true;
        return e;
    }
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
        if (!m_meter.step(qint64(z.total_in + z.total_out - before), ReadMeter::Work::Data))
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
    // Each signature is looked at where it stands, a chunk at a time, and
    // only one that states its own distance from the data is read as a
    // descriptor: a file made of signatures costs a few steps a signature.
    const qsizetype last = std::min<qsizetype>(m_bytes.size(), dataAt + qsizetype(m_limits.maxItemBytes));
    const char* data = m_bytes.constData();
    const auto at32 = [this, data](qsizetype at) {
        return at >= 0 && at <= m_bytes.size() - 4
                   ? quint32(quint8(data[at])) | quint32(quint8(data[at + 1])) << 8 |
                         quint32(quint8(data[at + 2])) << 16 | quint32(quint8(data[at + 3])) << 24
                   : quint32(0xFFFFFFFF);
    };
    for (qsizetype at = dataAt; at <= last && m_budget >= 0;) {
        const qsizetype chunkEnd = std::min<qsizetype>(last + 1, at + ReadMeter::kAskEvery);
        for (qsizetype p = at; (p = nextSignature(data, m_bytes.size(), p, chunkEnd, 7, 8)) >= 0; ++p) {
            const auto distance = quint32(p - dataAt);
            if (((at32(p + 8) == distance && at32(p + 12) == distance) ||
                 (at32(p + 4) == distance && at32(p + 8) == distance)) &&
                descriptorAt(p, quint64(p - dataAt), quint64(p - dataAt), e)) {
                m_budget -= p - at + 1;
                m_meter.step(p - at + 1, ReadMeter::Work::Data);
                return;
            }
        }
        m_budget -= chunkEnd - at;
        if (!m_meter.step(chunkEnd - at, ReadMeter::Work::Data))
            m_budget = -1;
        at = chunkEnd;
    }
    e.problem = QStringLiteral("the end of its data cannot be found");
    e.cutShort = last < dataAt + qsizetype(m_limits.maxItemBytes) && m_budget >= 0;
}

DirectoryFinder::DirectoryFinder(const QByteArray& bytes, const SessionContainer::Limits& limits,
                                 ReadMeter& meter)
    : m_bytes(bytes), m_limits(limits), m_meter(meter), m_maxEntries(std::min(limits.maxEntries, 0xFFFF)),
      m_most(4 * qsizetype(m_maxEntries) + 16)
{
}

HandedArchive DirectoryFinder::archive(QString* repaired, QList<SessionContainerDamage>& dropped) const
{
    const qsizetype last = m_bytes.size() - kEmptyArchiveBytes;
    const qsizetype first = std::max<qsizetype>(0, last - kEndRecordSearch);
    // Every record that looks like an end record is tried, the last first,
    // each at the cost of a few lookups: the chains of records it could
    // close are walked once for all of them.
    for (qsizetype end = last; end >= first; --end) {
        if ((last - end) % kEndRecordScanChunk == 0 && !m_meter.step(kEndRecordScanChunk))
            return HandedArchive();
        if (!signatureAt(m_bytes, end, 5, 6))
            continue;
        // A session never needs the 64-bit format within its caps: an end
        // record that looks like one of it (its locator before it, a count,
        // size or offset that leaves the real one to the 64-bit record) is
        // no end record of a session, and libzip never sees it.
        if (signatureAt(m_bytes, end - 20, 6, 7) || little(m_bytes, end + 8, 2) == 0xFFFF ||
            little(m_bytes, end + 10, 2) == 0xFFFF || little(m_bytes, end + 12, 4) == 0xFFFFFFFF ||
            little(m_bytes, end + 16, 4) == 0xFFFFFFFF)
            continue;
        HandedArchive handed;
        if (rebuildAround(end, handed, repaired, dropped))
            return handed;
        // A file that says it holds more entries than a session may, and
        // whose directory is not found within that many, is refused as a
        // whole.
        if (!m_meter.stopped() && (little(m_bytes, end + 8, 2) > quint64(m_limits.maxEntries) ||
                                   little(m_bytes, end + 10, 2) > quint64(m_limits.maxEntries))) {
            m_tooMany = true;
            return HandedArchive();
        }
        if (m_meter.stopped())
            return HandedArchive();
    }
    // No end record closes a directory: the entries are found by their
    // local headers. The file is never handed to libzip as it is.
    return HandedArchive();
}

// Found once for a file, however often it is asked for.
HandedArchive DirectoryFinder::fromLocalHeaders(QString* repaired, QList<SessionContainerDamage>& lost) const
{
    if (!m_byLocalHeaders) {
        LocalRead read;
        read.handed = readByLocalHeaders(&read.repaired, read.lost);
        m_byLocalHeaders = std::move(read);
    }
    if (repaired)
        *repaired = m_byLocalHeaders->repaired;
    lost += m_byLocalHeaders->lost;
    return m_byLocalHeaders->handed;
}

// The archive rebuilt from the entries found by their local headers,
// with a directory made for those that are whole; null when none is.
// What cannot be read is named in `lost`.
HandedArchive DirectoryFinder::readByLocalHeaders(QString* repaired,
                                                  QList<SessionContainerDamage>& lost) const
{
    // The records of the directory that are whole, wherever they are:
    // a local header inside one is no entry.
    const std::vector<std::pair<qsizetype, qsizetype>>& wholeRecords = wholeRecordsAnywhere();
    if (m_meter.stopped())
        return HandedArchive();

    // Where the whole records say local headers are, as recorded and as
    // moved by whatever came before the archive, and the names they give:
    // after an entry cut short (whose data, as its header tells, runs over
    // all that follows) only a header at such a place, or of such a name
    // (its record's offset may be what is damaged), is taken.
    QSet<qint64> vouched;
    QSet<QByteArray> vouchedNames; // the file's own bytes, not copies
    NameEvidence evidence(m_meter, m_limits);
    for (const auto& record : wholeRecords) {
        const auto nameLength = qsizetype(little(m_bytes, record.first + 28, 2));
        if (nameLength <= m_limits.maxNameBytes && m_meter.step(nameLength))
            vouchedNames.insert(nameAt(m_bytes, record.first + kDirectoryRecordBytes, nameLength));
    }
    {
        qint64 lowest = std::numeric_limits<qint64>::max();
        for (const auto& record : wholeRecords)
            lowest = std::min<qint64>(lowest, qint64(little(m_bytes, record.first + 42, 4)));
        const qsizetype firstHeader =
            wholeRecords.empty() ? -1 : findSignature(m_bytes, "PK\x03\x04", 0, m_meter);
        for (const auto& record : wholeRecords) {
            const auto offset = qint64(little(m_bytes, record.first + 42, 4));
            vouched.insert(offset);
            if (firstHeader >= 0)
                vouched.insert(offset + qint64(firstHeader) - lowest);
        }
    }

    LocalEntryFinder finder(m_bytes, m_limits, m_meter);
    std::vector<LocalEntry> locals;
    QHash<qsizetype, std::size_t> localAt;
    std::size_t inRecord = 0; // the first record that does not end before `at`
    bool afterCut = false;    // an entry before `at` was cut short
    for (qsizetype at = 0; qsizetype(locals.size()) < m_maxEntries;) {
        at = findSignature(m_bytes, "PK\x03\x04", at, m_meter);
        if (at < 0)
            break;
        while (inRecord < wholeRecords.size() && wholeRecords[inRecord].second <= at)
            ++inRecord;
        if (inRecord < wholeRecords.size() && wholeRecords[inRecord].first <= at) {
            at = wholeRecords[inRecord].second;
            continue;
        }
        if (afterCut && !vouched.contains(at)) {
            // Looked up where it stands, its hashing counted.
            const auto nameLength = qsizetype(little(m_bytes, at + 26, 2));
            if (nameLength > m_limits.maxNameBytes || !m_meter.step(nameLength + 30) ||
                !vouchedNames.contains(nameAt(m_bytes, at + 30, nameLength))) {
                at += 4;
                continue;
            }
        }
        std::optional<LocalEntry> e = finder.entryAt(at);
        if (m_meter.stopped())
            return HandedArchive();
        if (!e) {
            at += 4;
            continue;
        }
        localAt.insert(at, locals.size());
        locals.push_back(*e);
        afterCut = afterCut || e->cutShort;
        at = e->problem.isEmpty() ? std::max(e->end, at + 4) : at + 4;
    }
    if (m_meter.stopped())
        return HandedArchive();

    // Those records outside the entries' data, each matched to the
    // local header it names.
    std::vector<qsizetype> recordOf(locals.size(), -1);
    std::vector<bool> nameMatched(locals.size(), false); // a record of its own name points at it
    std::vector<QByteArray> unmatched;
    std::vector<std::pair<std::size_t, QByteArray>> disagreeing; // an entry, the name its record gives
    std::vector<qsizetype> disagreeingRecord;                    // and that record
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
        const QByteArray name = nameAt(m_bytes, at + kDirectoryRecordBytes, nameLength);
        // Each header it may name is compared with it.
        if (!m_meter.step(3 * (nameLength + kDirectoryRecordBytes)))
            return HandedArchive();
        if (nameLength > m_limits.maxNameBytes) {
            unmatched.push_back(name);
            continue;
        }
        if (!name.contains('\0'))
            evidence.addRecord(name);
        const auto offset = qint64(little(m_bytes, at + 42, 4));
        std::optional<std::size_t> match;
        std::optional<std::size_t> otherName; // a header of another name where the record points
        for (const qint64 s : {qint64(0), shift}) {
            const auto found = localAt.constFind(qsizetype(offset + s));
            if (offset + s >= 0 && found != localAt.cend() && locals[*found].name == name) {
                match = *found;
                break;
            }
            if (offset + s >= 0 && found != localAt.cend() && !otherName)
                otherName = *found;
        }
        if (!match) {
            // The entry is read by its header's name, where that header is
            // whole: the record is named as disagreeing with it.
            if (otherName && locals[*otherName].problem.isEmpty() &&
                !locals[*otherName].name.contains('\0') && !name.contains('\0')) {
                disagreeing.push_back({*otherName, name});
                disagreeingRecord.push_back(at);
            } else
                unmatched.push_back(name);
            continue;
        }
        nameMatched[*match] = true;
        // A record is taken only where it agrees with what the entry's
        // header and data show: libzip reads the data by the record.
        const LocalEntry& e = locals[*match];
        if (recordOf[*match] < 0 && little(m_bytes, at + 16, 4) == e.crc &&
            little(m_bytes, at + 20, 4) == e.storedSize && little(m_bytes, at + 24, 4) == e.size)
            recordOf[*match] = at;
    }

    // Where a record names a whole entry otherwise than its header, the
    // name the rest of the file confirms (NameEvidence): the names of the
    // other entries found whole, by their headers, are what it holds.
    std::vector<int> disputedBy(locals.size(), -1); // index into `disagreeing`
    for (std::size_t k = 0; k < disagreeing.size(); ++k)
        if (disputedBy[disagreeing[k].first] < 0 && !nameMatched[disagreeing[k].first])
            disputedBy[disagreeing[k].first] = int(k);
    for (std::size_t i = 0; i < locals.size(); ++i)
        if (locals[i].problem.isEmpty() && disputedBy[i] < 0 && !locals[i].name.contains('\0'))
            evidence.add(locals[i].name);
    for (std::size_t i = 0; i < locals.size(); ++i)
        if (disputedBy[i] >= 0) {
            evidence.addDisputedHeader(locals[i].name);
            evidence.addDisputedRecord(disagreeing[std::size_t(disputedBy[i])].second);
        }
    using Choice = NameEvidence::Choice;
    std::vector<Choice> chosen(locals.size(), Choice::Header); // Neither or Both: left out
    std::vector<bool> ownNamed(locals.size(), false);          // by the rule of an own name alone
    std::vector<bool> sharedHeader(locals.size(), false);      // its header's name is another's too
    std::vector<bool> sharedRecord(locals.size(), false);      // its record's name is another's too
    for (std::size_t i = 0; i < locals.size(); ++i) {
        if (disputedBy[i] >= 0) {
            const auto k = std::size_t(disputedBy[i]);
            // An entry whose record gives other contents, and that the rule
            // does not give the record's name, is read by its header's, as
            // any header.
            const bool same = sameContents(m_bytes, disagreeingRecord[k], locals[i].at);
            const NameEvidence::Decision decision =
                evidence.decide({disagreeing[k].second, locals[i].name, same});
            chosen[i] = decision.apart ? Choice::Header : decision.chosen;
            ownNamed[i] = decision.ownNameAlone;
            sharedHeader[i] = decision.headerShared;
            sharedRecord[i] = decision.recordShared;
            if (!same && chosen[i] == Choice::Header)
                disputedBy[i] = -2; // no dispute: the record is named as not whole
        }
    }
    if (m_meter.stopped())
        return HandedArchive();

    // The new directory: each whole entry's record, its offset where
    // its header is; an entry with no whole record gets one made from
    // its header.
    QByteArray directory;
    std::vector<RecordPlace> places;
    std::vector<std::pair<qint64, QByteArray>> undecidedNames;
    std::vector<bool> handedOn(locals.size(), false);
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
        // Its name is looked at, hashed and copied, and its record made.
        if (!m_meter.step(4 * e.name.size() + 2 * kDirectoryRecordBytes))
            return HandedArchive();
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
        if (chosen[i] == Choice::Neither || chosen[i] == Choice::Both) {
            const QByteArray& recordName = disagreeing[std::size_t(disputedBy[i])].second;
            undecidedNames.emplace_back(qint64(e.at), recordName);
            if (sharedRecord[i])
                nameLost(e.name, undecidedReason(storedName(recordName, 0, recordName.size()), chosen[i],
                                                 sharedHeader[i], true));
            else
                nameLost(recordName,
                         undecidedReason(storedName(e.name, 0, e.name.size()), chosen[i], sharedHeader[i]));
            continue;
        }
        const QByteArray& name =
            chosen[i] == Choice::Record ? disagreeing[std::size_t(disputedBy[i])].second : e.name;
        const qsizetype record = recordOf[i];
        const qsizetype recordAt = directory.size();
        const qsizetype flags = recordAt + 8;
        directory.append("PK\x01\x02", 4);
        if (record >= 0) {
            directory.append(m_bytes.mid(record + 4, 24));
            // The data read is the header's: so are its flags and method,
            // where the reader can read by them.
            if (readableBy(little(m_bytes, e.at + 6, 2), little(m_bytes, e.at + 8, 2)))
                directory.replace(flags, 4, QByteArrayView(m_bytes).sliced(e.at + 6, 4));
        } else {
            putLittle(directory, 20, 2);                 // made by
            directory.append(m_bytes.mid(e.at + 4, 10)); // needed, flags, method, time, date
            putLittle(directory, e.crc, 4);
            putLittle(directory, e.storedSize, 4);
            putLittle(directory, e.size, 4);
        }
        handOnMethod(directory, recordAt);
        putLittle(directory, quint64(name.size()), 2);
        putLittle(directory, 0, 2); // no extra field
        putLittle(directory, 0, 2); // no comment
        putLittle(directory, 0, 2); // disk
        putLittle(directory, record >= 0 ? little(m_bytes, record + 36, 2) : 0, 2);
        putLittle(directory,
                  record >= 0 ? little(m_bytes, record + 38, 4) : (e.name.endsWith('/') ? 0x10 : 0), 4);
        putLittle(directory, quint64(e.at), 4);
        directory.append(name);
        RecordPlace place{qint64(e.at), name, QByteArray(), false, false, false};
        if (disputedBy[i] >= 0) {
            place.otherName =
                chosen[i] == Choice::Record ? e.name : disagreeing[std::size_t(disputedBy[i])].second;
            place.byHeader = chosen[i] == Choice::Header;
            place.ownNameAlone = ownNamed[i];
            place.headerShared = sharedHeader[i];
        }
        places.push_back(std::move(place));
        handedOn[i] = true;
        if ((little(directory, flags, 2) & 0x0800) && !libzipTakesAsUtf8(name, 0, name.size()))
            directory[flags + 1] = char(directory.at(flags + 1) & ~0x08);
        ++taken;
        dataEnd = std::max(dataEnd, e.end);
    }
    // Those handed on by one of their two names are named when they are
    // read; the others here.
    for (std::size_t k = 0; k < disagreeing.size(); ++k) {
        const auto& [i, recordName] = disagreeing[k];
        if (disputedBy[i] != int(k))
            nameLost(recordName, QStringLiteral("its record points at the data of another entry"));
        else if (!handedOn[i] && chosen[i] != Choice::Neither && chosen[i] != Choice::Both)
            nameLost(recordName, QStringLiteral("its entry is not whole in the file"));
    }
    for (const QByteArray& n : unmatched)
        nameLost(n, n.size() > m_limits.maxNameBytes ? QStringLiteral("its name is longer than any entry's")
                    : n.contains('\0')               ? QStringLiteral("its name holds a NUL")
                                                     : QStringLiteral("its entry is not whole in the file"));
    if (taken == 0 || dataEnd + kLibzipLooks + directory.size() > qsizetype(0xFFFFFFFF))
        return HandedArchive();

    // The directory itself is told as repaired where every byte of the file
    // before what is left of it belongs to an entry found whole: then no
    // entry can be missing whose header is lost. Where the file ends inside
    // an entry, or some bytes belong to no entry found whole (a header lost
    // there, or the data of an entry that is not whole; bytes before the
    // archive, or records amid its entries, are counted too), it is told as
    // lost, with what may be missing. What is left of it is the first whole
    // record after the last entry (and before it, records whose lengths
    // fill the space up to it exactly: their signature is what is garbled),
    // or a record or end record that starts right there, or nothing.
    qsizetype covered = 0;
    qint64 astray = 0;
    bool cutInside = false;
    for (const LocalEntry& e : locals) {
        astray += std::max<qsizetype>(e.at - covered, 0);
        cutInside = cutInside || e.cutShort;
        covered = std::max(covered, e.problem.isEmpty() ? e.end : e.at + 4);
    }
    qsizetype directoryAt = m_bytes.size();
    const auto after = std::lower_bound(wholeRecords.begin(), wholeRecords.end(), covered,
                                        [](const auto& record, qsizetype at) { return record.first < at; });
    if (after != wholeRecords.end()) {
        directoryAt = after->first;
        qsizetype at = covered;
        while (at < directoryAt && directoryAt - at >= kDirectoryRecordBytes &&
               m_meter.step(kDirectoryRecordBytes))
            at += kDirectoryRecordBytes + qsizetype(little(m_bytes, at + 28, 2)) +
                  qsizetype(little(m_bytes, at + 30, 2)) + qsizetype(little(m_bytes, at + 32, 2));
        if (at == directoryAt)
            directoryAt = covered;
    }
    if (signatureAt(m_bytes, covered, 1, 2) || signatureAt(m_bytes, covered, 5, 6))
        directoryAt = covered;
    astray += std::max<qsizetype>(directoryAt - covered, 0);
    const bool nothingMissing = !cutInside && astray == 0;
    lost.append(
        {QStringLiteral("the directory of the archive"),
         nothingMissing ? QStringLiteral("it is damaged or cut short: it was made again from the entries' "
                                         "own local headers, and every byte before it belongs to an "
                                         "entry found whole")
         : cutInside    ? QStringLiteral("it is damaged or cut short: the file ends inside an entry, and "
                                            "any entry that came after it is missing")
                        : QStringLiteral("it is damaged or cut short: the entries were read from their "
                                            "own local headers, and %1 bytes of the file belong to none of "
                                            "them: any entry whose header is lost there is missing")
                           .arg(astray),
         nothingMissing, nothingMissing, true});
    if (repaired)
        *repaired = QStringLiteral("its directory is damaged or missing; %1 of %2 entries found by "
                                   "their local headers are whole")
                        .arg(taken)
                        .arg(locals.size());
    HandedArchive handed;
    handed.null = false;
    handed.to = dataEnd;
    handed.gap = kLibzipLooks;
    handed.tail = directory;
    appendEndRecord(handed.tail, quint64(taken), quint64(directory.size()), quint64(dataEnd + handed.gap));
    handed.places = std::move(places);
    handed.undecided = std::move(undecidedNames);
    return handed;
}

// Where the record at `at` ends, or -1 when no record is there that
// ends by `end`.
qsizetype DirectoryFinder::afterRecord(qsizetype at, qsizetype end) const
{
    if (at < 0 || end > m_bytes.size() || at + kDirectoryRecordBytes > end || !signatureAt(m_bytes, at, 1, 2))
        return -1;
    const qsizetype next = at + kDirectoryRecordBytes + qsizetype(little(m_bytes, at + 28, 2)) +
                           qsizetype(little(m_bytes, at + 30, 2)) + qsizetype(little(m_bytes, at + 32, 2));
    return next <= end ? next : -1;
}

// Where each directory record that is whole starts and ends, wherever
// it stands in the file, from the first on; a bounded number of them,
// found once.
const std::vector<std::pair<qsizetype, qsizetype>>& DirectoryFinder::wholeRecordsAnywhere() const
{
    if (m_wholeRecords)
        return *m_wholeRecords;
    std::vector<std::pair<qsizetype, qsizetype>> records;
    for (qsizetype at = 0; qsizetype(records.size()) < m_most;) {
        at = findSignature(m_bytes, "PK\x01\x02", at, m_meter);
        if (at < 0)
            break;
        const qsizetype after = afterRecord(at, m_bytes.size());
        if (after >= 0)
            records.emplace_back(at, after);
        at = after >= 0 ? after : at + 4;
    }
    m_wholeRecords = std::move(records);
    return *m_wholeRecords;
}

// Where the chain of records from `start` ends, and its length. Each place
// is walked once for all the end records that name it, and no more than
// m_most records are walked in all: an end record whose chain is not known
// by then is no end record.
DirectoryFinder::ChainEnd DirectoryFinder::chainFrom(qsizetype start) const
{
    std::vector<qsizetype> path;
    ChainEnd found;
    for (qsizetype at = start;;) {
        if (const auto known = m_chains.constFind(at); known != m_chains.cend()) {
            found = *known;
            break;
        }
        const qsizetype next = afterRecord(at, m_bytes.size());
        if (next < 0) {
            found = {at, 0};
            m_chains.insert(at, found);
            break;
        }
        if (m_chainSteps >= m_most || !m_meter.step(kDirectoryRecordBytes))
            return ChainEnd();
        ++m_chainSteps;
        path.push_back(at);
        at = next;
    }
    for (auto at = path.rbegin(); at != path.rend(); ++at) {
        found.length = found.length < 0 || found.length >= m_maxEntries ? -1 : found.length + 1;
        m_chains.insert(*at, found);
    }
    return found;
}

// The number of records from `start` that end exactly at `end`, or -1.
// `end` holds an end record, where no directory record starts: a chain
// that reaches it ends there.
qint64 DirectoryFinder::chainLength(qsizetype start, qsizetype end) const
{
    if (start < 0 || start > end)
        return -1;
    const ChainEnd chain = chainFrom(start);
    return chain.end == end ? chain.length : -1;
}

// The earliest start of a chain of whole records that ends at `end`,
// among the records found from the start of the file; -1 when none.
qsizetype DirectoryFinder::longestChainTo(qsizetype end, qint64& length) const
{
    const auto& records = wholeRecordsAnywhere();
    // The records found run on from one to the next; the run that ends
    // at `end` is the chain.
    const auto last = std::lower_bound(records.begin(), records.end(), end,
                                       [](const auto& record, qsizetype at) { return record.second < at; });
    if (last == records.end() || last->second != end)
        return -1;
    auto first = last;
    while (first != records.begin() && std::prev(first)->second == first->first)
        --first;
    length = qint64(last - first) + 1;
    if (length > m_maxEntries)
        return -1;
    return first->first;
}

// How many of the records from `start` find a local header of their
// name where their offset, moved by `shift`, points.
int DirectoryFinder::headersFound(qsizetype start, qsizetype end, qint64 shift) const
{
    int found = 0;
    for (qsizetype at = start; at >= 0 && at < end; at = afterRecord(at, end)) {
        const qint64 local = qint64(little(m_bytes, at + 42, 4)) + shift;
        const qsizetype nameLength = qsizetype(little(m_bytes, at + 28, 2));
        if (local >= 0 && local + 30 + nameLength <= end && signatureAt(m_bytes, qsizetype(local), 3, 4) &&
            little(m_bytes, qsizetype(local) + 26, 2) == quint64(nameLength))
            ++found;
    }
    return found;
}

// Rebuilds the archive around the directory that ends at the end record
// at `end`; false when none does. *repaired is left alone when the
// archive agrees with its end record in every field.
bool DirectoryFinder::rebuildAround(qsizetype end, HandedArchive& handed, QString* repaired,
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
        const qsizetype firstHeader = findSignature(m_bytes, "PK\x03\x04", 0, m_meter);
        if (firstHeader >= 0)
            shifts.append(qint64(firstHeader) - lowest);
    }
    // A shift is no candidate when it would put a record before the
    // start of the rebuilt archive (bytes that look like a local header
    // inside a record), or its directory's offset beyond what the end
    // record can say. `s <= start` is reached by a local header inside a
    // record's extra field when no header comes before the directory
    // (the test aLocalHeaderInsideTheDirectoryMovesNothing): without it the
    // file's part of the archive handed on would start after its end.
    for (const qint64 s : shifts) {
        const bool fits =
            s != 0 && s <= qint64(start) && -s <= m_bytes.size() && qint64(start) - s <= qint64(0xFFFFFFFF);
        const int f = fits ? headersFound(start, end, s) : -1;
        if (f > found) {
            found = f;
            shift = s;
        }
    }

    // Records whose name holds a NUL, which are left out.
    // The passes below look at each record's name, extra field and comment
    // a few times over, and the records handed on are copied: counted here
    // for all of them.
    if (!m_meter.step(qint64(kDirectoryPasses) * (end - start)))
        return false;
    QSet<qsizetype> nulNamed; // and names longer than any entry's: left out
    NameEvidence evidence(m_meter, m_limits);
    const qsizetype droppedBefore = dropped.size();
    for (qsizetype at = start; at >= 0 && at < end; at = afterRecord(at, end)) {
        const qsizetype nameLength = qsizetype(little(m_bytes, at + 28, 2));
        if (nameLength > m_limits.maxNameBytes) {
            nulNamed.insert(at);
            dropped.append({storedName(m_bytes, at + kDirectoryRecordBytes, nameLength),
                            QStringLiteral("its name is longer than any entry's")});
            continue;
        }
        if (holdsNul(m_bytes, at + kDirectoryRecordBytes, nameLength)) {
            nulNamed.insert(at);
            dropped.append({storedName(m_bytes, at + kDirectoryRecordBytes, nameLength),
                            QStringLiteral("its name holds a NUL")});
            continue;
        }
        // A record libzip would refuse for its extra field makes the
        // directory no directory, as it would be handed on whole.
        if (!extraFieldWellFormed(m_bytes, at + kDirectoryRecordBytes + nameLength,
                                  qsizetype(little(m_bytes, at + 30, 2)))) {
            dropped.resize(droppedBefore);
            return false;
        }
        evidence.addRecord(QByteArrayView(m_bytes).sliced(at + kDirectoryRecordBytes, nameLength));
    }

    // The local header each record points at, where it is the only record
    // that does (which of several would own it is not known), and the names
    // that a record and its header agree on; then, for each record whose
    // whole header names it otherwise, the name the rest of the file
    // confirms (NameEvidence): the record's, the header's, or neither, when
    // the entry is named and left out.
    QHash<qint64, int> recordsAtHeader;
    for (qsizetype at = start; at >= 0 && at < end; at = afterRecord(at, end))
        if (!nulNamed.contains(at))
            ++recordsAtHeader[qint64(little(m_bytes, at + 42, 4))];
    QHash<qsizetype, qsizetype> headerOf;
    std::vector<std::pair<qsizetype, QByteArray>> disputed; // a record, its header's name
    for (qsizetype at = start; at >= 0 && at < end; at = afterRecord(at, end)) {
        if (nulNamed.contains(at))
            continue;
        const qsizetype nameLength = qsizetype(little(m_bytes, at + 28, 2));
        const qint64 local = qint64(little(m_bytes, at + 42, 4)) + shift;
        if (recordsAtHeader.value(qint64(little(m_bytes, at + 42, 4))) != 1 || local < 0 ||
            local > qint64(m_bytes.size()) - 30 || !signatureAt(m_bytes, qsizetype(local), 3, 4))
            continue;
        // A header's name longer than any entry's is no name to take.
        const auto localNameLength = qsizetype(little(m_bytes, qsizetype(local) + 26, 2));
        if (localNameLength <= 0 || localNameLength > m_limits.maxNameBytes ||
            localNameLength > m_bytes.size() - local - 30 || !m_meter.step(nameLength + localNameLength))
            continue;
        headerOf.insert(at, qsizetype(local));
        const QByteArrayView recordName =
            QByteArrayView(m_bytes).sliced(at + kDirectoryRecordBytes, nameLength);
        const QByteArrayView headerName =
            QByteArrayView(m_bytes).sliced(qsizetype(local) + 30, localNameLength);
        if (recordName == headerName)
            evidence.add(recordName);
        else if (!headerName.contains('\0'))
            disputed.emplace_back(at, headerName.toByteArray());
    }
    QHash<qsizetype, QByteArray> headerNamed; // a record handed on by its header's name
    QHash<qsizetype, QByteArray> recordNamed; // by its own, the header's differing
    QSet<qsizetype> ownNamed;                 // of those, by the rule of an own name alone
    QSet<qsizetype> sharedHeader;             // whose header's name is another's header's too
    QSet<qsizetype> undecided;
    std::vector<std::pair<qint64, QByteArray>> undecidedNames;
    using Choice = NameEvidence::Choice;
    for (const auto& [at, headerName] : disputed) {
        evidence.addDisputedHeader(headerName);
        evidence.addDisputedRecord(
            QByteArrayView(m_bytes).sliced(at + kDirectoryRecordBytes, qsizetype(little(m_bytes, at + 28, 2))));
    }
    for (const auto& [at, headerName] : disputed) {
        const QByteArray recordName =
            nameAt(m_bytes, at + kDirectoryRecordBytes, qsizetype(little(m_bytes, at + 28, 2)));
        // A record whose header gives other contents, and that the rule
        // does not give the header's name, is read by its own, as any
        // record.
        const bool same = sameContents(m_bytes, at, headerOf.value(at));
        const NameEvidence::Decision decision = evidence.decide({recordName, headerName, same});
        const Choice chosen = decision.chosen;
        if (decision.apart || (chosen == Choice::Record && !same))
            continue;
        if (decision.ownNameAlone)
            ownNamed.insert(at);
        if (decision.headerShared)
            sharedHeader.insert(at);
        if (chosen == Choice::Header) {
            headerNamed.insert(at, headerName);
        } else if (chosen == Choice::Record) {
            recordNamed.insert(at, headerName);
        } else {
            undecided.insert(at);
            undecidedNames.emplace_back(qint64(little(m_bytes, at + 42, 4)), recordName);
            if (decision.recordShared)
                dropped.append({storedName(headerName, 0, headerName.size()),
                                undecidedReason(storedName(recordName, 0, recordName.size()), chosen,
                                                decision.headerShared, true)});
            else
                dropped.append({storedName(recordName, 0, recordName.size()),
                                undecidedReason(storedName(headerName, 0, headerName.size()), chosen,
                                                decision.headerShared)});
        }
    }
    const auto leftOut = [&nulNamed, &undecided](qsizetype at) {
        return nulNamed.contains(at) || undecided.contains(at);
    };
    // Then the records whose name (as handed on) or comment is not UTF-8
    // as they say.
    std::vector<qsizetype> notUtf8;
    for (qsizetype at = start; at >= 0 && at < end; at = afterRecord(at, end)) {
        if (leftOut(at))
            continue;
        const qsizetype nameLength = qsizetype(little(m_bytes, at + 28, 2));
        const auto named = headerNamed.constFind(at);
        const bool nameUtf8 = named != headerNamed.cend()
                                  ? libzipTakesAsUtf8(*named, 0, named->size())
                                  : libzipTakesAsUtf8(m_bytes, at + kDirectoryRecordBytes, nameLength);
        const qsizetype commentAt =
            at + kDirectoryRecordBytes + nameLength + qsizetype(little(m_bytes, at + 30, 2));
        if ((little(m_bytes, at + 8, 2) & 0x0800) &&
            (!nameUtf8 || !libzipTakesAsUtf8(m_bytes, commentAt, qsizetype(little(m_bytes, at + 32, 2)))))
            notUtf8.push_back(at);
    }

    const bool agrees = shift == 0 && start == offset && end - start == size && n == count &&
                        n == countOnDisk && end + kEmptyArchiveBytes + commentLength == m_bytes.size() &&
                        little(m_bytes, end + 4, 4) == 0 && notUtf8.empty() && nulNamed.isEmpty() &&
                        headerNamed.isEmpty() && recordNamed.isEmpty() && undecided.isEmpty();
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
    if (!disputed.empty())
        how.append(QStringLiteral("%1 records whose name is not their local header's").arg(disputed.size()));
    if (end + kEmptyArchiveBytes + commentLength != m_bytes.size())
        how.append(QStringLiteral("%1 bytes after its end record where its comment takes %2")
                       .arg(m_bytes.size() - end - kEmptyArchiveBytes)
                       .arg(commentLength));
    if (repaired && !agrees)
        *repaired = how.join(QStringLiteral("; "));

    // The archive from its first byte, as its offsets count, to the
    // start of its directory (nothing when it has no entry), never
    // before the first byte; the gap; then its records, less those left
    // out, each without its extra field and comment; then an end record
    // that agrees with them.
    handed = HandedArchive();
    handed.null = false;
    handed.undecided = std::move(undecidedNames);
    if (n > 0) {
        handed.leading = shift >= 0 ? 0 : qsizetype(-shift);
        handed.from = shift >= 0 ? qsizetype(shift) : 0;
        handed.to = start;
        handed.gap = kLibzipLooks;
    }
    const qint64 directoryAt = handed.size();
    if (directoryAt > qint64(0xFFFFFFFF))
        return false;
    qint64 kept = 0;
    for (qsizetype at = start; at >= 0 && at < end;) {
        const qsizetype next = afterRecord(at, end);
        if (next < 0)
            break;
        if (!leftOut(at)) {
            const qsizetype nameLength = qsizetype(little(m_bytes, at + 28, 2));
            const QByteArray recordName = nameAt(m_bytes, at + kDirectoryRecordBytes, nameLength);
            const auto named = headerNamed.constFind(at);
            const auto ownName = recordNamed.constFind(at);
            const QByteArray& name = named != headerNamed.cend() ? *named : recordName;
            const qsizetype record = handed.tail.size();
            handed.tail += QByteArrayView(m_bytes).sliced(at, 28);
            putLittle(handed.tail, quint64(name.size()), 2);
            putLittle(handed.tail, 0, 2); // no extra field
            putLittle(handed.tail, 0, 2); // no comment
            handed.tail += QByteArrayView(m_bytes).sliced(at + 34, 12);
            handed.tail += name;
            const auto header = headerOf.constFind(at);
            const bool fieldsFromHeader =
                header != headerOf.cend() && takesHeaderFields(m_bytes, at, *header);
            if (fieldsFromHeader)
                handed.tail.replace(record + 8, 4, QByteArrayView(m_bytes).sliced(*header + 6, 4));
            handOnMethod(handed.tail, record);
            if (std::binary_search(notUtf8.begin(), notUtf8.end(), at))
                handed.tail[record + 9] = char(handed.tail.at(record + 9) & ~0x08);
            RecordPlace place{qint64(little(m_bytes, at + 42, 4)),
                              name,
                              QByteArray(),
                              false,
                              fieldsFromHeader,
                              ownNamed.contains(at)};
            if (named != headerNamed.cend()) {
                place.otherName = recordName;
                place.byHeader = true;
            } else if (ownName != recordNamed.cend()) {
                place.otherName = *ownName;
                place.headerShared = sharedHeader.contains(at);
            }
            handed.places.push_back(std::move(place));
            ++kept;
        }
        at = next;
    }
    const auto directorySize = quint64(handed.tail.size());
    appendEndRecord(handed.tail, quint64(kept), directorySize, quint64(directoryAt));
    return true;
}

} // namespace SessionArchiveRepair
