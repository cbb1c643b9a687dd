// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/SessionContainer.h"

#include "foundation/FileChecks.h"
#include "foundation/Log.h"
#include "foundation/SafeFileWriter.h"
#include "foundation/SessionArchiveRepair.h"
#include "foundation/SessionContainerItem.h"
#include "foundation/SessionContainerTree.h"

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
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

using SessionContainerTree::Node;
using SessionContainerTree::Tree;

using SessionArchiveRepair::ArchiveSource;
using SessionArchiveRepair::DirectoryFinder;
using SessionArchiveRepair::HandedArchive;
using SessionArchiveRepair::kDirectoryRecordBytes;
using SessionArchiveRepair::kEmptyArchiveBytes;
using SessionArchiveRepair::little;
using SessionArchiveRepair::ReadMeter;
using SessionArchiveRepair::RecordPlace;
using SessionArchiveRepair::shownName;
using SessionArchiveRepair::signatureAt;

namespace {

void setText(QString* out, const QString& text)
{
    if (out)
        *out = text;
}

QString zipErrorText(zip_error_t* error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

// Closes what the reader opened on every path.
struct OpenArchive
{
    HandedArchive handed;
    std::unique_ptr<ArchiveSource> reading; // outlives the source on it
    zip_source_t* source = nullptr;
    zip_t* archive = nullptr;
    ~OpenArchive() { close(); }
    void close()
    {
        if (archive)
            zip_discard(archive); // also frees the source
        else if (source)
            zip_source_free(source);
        archive = nullptr;
        source = nullptr;
    }
};

// An entry is inflated in chunks of this size, and its reading can be
// cancelled between them.
constexpr zip_uint64_t kInflatedChunk = zip_uint64_t(1) << 20;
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
        // headers. Every stage, libzip's included, works through one
        // meter (see ReadMeter): Cancel is asked after every megabyte of
        // work, and once it says stop nothing more starts.
        ReadMeter meter(bytes.size(), m_limits, [this] { return goOn(); });
        m_meter = &meter;
        const DirectoryFinder finder(bytes, m_limits, meter);
        std::unique_ptr<OpenArchive> localZip; // closed before the meter goes
        m_bytes = &bytes;
        m_finder = &finder;
        m_localZip = &localZip;
        QString repaired;
        QList<SessionContainerDamage> dropped;
        OpenArchive zip;
        zip.handed = finder.archive(&repaired, dropped);
        QString refused = finder.tooMany()  ? kTooMany
                          : zip.handed.null ? QStringLiteral("not a ZIP archive (%1)").arg(noZipText())
                                            : openZip(bytes, zip);
        if (!refused.isEmpty() && refused != kTooMany && !meter.stopped()) {
            zip.close();
            dropped.clear();
            repaired.clear();
            zip.handed = finder.fromLocalHeaders(&repaired, dropped);
            m_byLocalHeaders = true;
            if (!zip.handed.null)
                refused = openZip(bytes, zip);
        }
        if (meter.cancelled() || m_cancelled)
            return cancelledText();
        if (meter.stopped())
            return QStringLiteral("the file takes too much work to read");
        if (!refused.isEmpty())
            return refused;
        if (!repaired.isEmpty())
            App::debugLog(QStringLiteral("a session file's archive is read around its damage: ") + repaired);
        for (const SessionContainerDamage& d : dropped)
            m_tree.notTaken.append(d);

        const zip_int64_t count = zip_get_num_entries(zip.archive, 0);
        if (count < 0 || count > m_limits.maxEntries)
            return QStringLiteral("too many entries (%1)").arg(count);
        m_places = zip.handed.places;
        if (qsizetype(m_places.size()) != count)
            m_places.clear();
        // The names that the records of two entries (at two local headers)
        // give, where a header names one of them otherwise: either road
        // hands the same entries on with the same two names, so both mark
        // the same ones, whatever order they stand in.
        {
            struct Given
            {
                QSet<qint64> headers;
                bool disputed = false;
            };
            QHash<QByteArray, Given> byRecord;
            for (const RecordPlace& p : m_places) {
                Given& given = byRecord[!p.otherName.isNull() && p.byHeader ? p.otherName : p.name];
                given.headers.insert(p.localHeader);
                given.disputed = given.disputed || !p.otherName.isNull();
            }
            for (const auto& [header, recordName] : zip.handed.undecided) {
                Given& given = byRecord[recordName];
                given.headers.insert(header);
                given.disputed = true;
            }
            for (auto it = byRecord.cbegin(); it != byRecord.cend(); ++it)
                if (it->disputed && it->headers.size() > 1)
                    m_contested.insert(it.key());
        }
        // The entries in the order they stand in the file, as the local
        // headers find them: a folder's items then stand in one order on
        // both roads, whatever order the directory gives its records in.
        std::vector<zip_uint64_t> order(static_cast<std::size_t>(count));
        for (zip_int64_t i = 0; i < count; ++i)
            order[std::size_t(i)] = zip_uint64_t(i);
        if (!m_places.empty())
            std::stable_sort(order.begin(), order.end(), [this](zip_uint64_t a, zip_uint64_t b) {
                return m_places[a].localHeader < m_places[b].localHeader;
            });
        for (const zip_uint64_t i : order) {
            if (!goOn() || meter.stopped())
                return meter.stopped() && !meter.cancelled()
                           ? QStringLiteral("the file takes too much work to read")
                           : cancelledText();
            const QString problem = readEntry(zip.archive, i);
            if (!problem.isEmpty())
                return problem;
        }
        zip.close();
        localZip.reset();
        m_localZip = nullptr;
        const QString reread = readAgainByLocalHeaders(bytes, finder);
        if (!reread.isEmpty())
            return reread;
        // A read stopped at its cap in the last entry's data is refused as
        // any other, not taken as that entry's damage.
        if (meter.stopped())
            return meter.cancelled() ? cancelledText() : QStringLiteral("the file takes too much work to read");
        m_tree.totalBytes = m_totalBytes;
        return QString();
    }

    // Items that the directory's records could not read, read again by
    // their own local headers: a record that libzip takes but that is wrong
    // (a checksum, a size, an offset, entries moved) loses nothing that is
    // whole under its own header. An item read so is still named, so that
    // Save asks. Returns why the whole file is refused, or "".
    QString readAgainByLocalHeaders(const QByteArray& bytes, const DirectoryFinder& finder)
    {
        if (m_byLocalHeaders || m_retry.empty())
            return QString();
        QList<SessionContainerDamage> ignored;
        OpenArchive zip;
        zip.handed = finder.fromLocalHeaders(nullptr, ignored);
        if (!zip.handed.null && openZip(bytes, zip).isEmpty()) {
            for (const Retry& r : m_retry) {
                if (r.node->folder || r.node->problem != r.problem)
                    continue;
                const zip_int64_t index = zip_name_locate(zip.archive, r.rawName.constData(), ZIP_FL_ENC_RAW);
                zip_stat_t st;
                zip_stat_init(&st);
                if (index < 0 || zip_stat_index(zip.archive, zip_uint64_t(index), ZIP_FL_ENC_RAW, &st) != 0 ||
                    !(st.valid & ZIP_STAT_SIZE) || st.size > zip_uint64_t(m_limits.maxItemBytes) ||
                    m_inflated + qint64(st.size) > m_limits.maxTotalBytes)
                    continue;
                QByteArray data;
                const QString problem = readData(zip.archive, zip_uint64_t(index), st.size, data);
                if (m_cancelled)
                    return cancelledText();
                if (!problem.isEmpty())
                    continue;
                r.node->problem.clear();
                r.node->data = data;
                m_totalBytes += data.size();
                m_copies.insert(r.node, Copy{st.size, (st.valid & ZIP_STAT_CRC) != 0, st.crc});
                readOtherwise(r.fullName, QStringLiteral("its directory record does not agree with its local "
                                                         "header: it was read by its local header"));
            }
        }
        if (m_cancelled)
            return cancelledText();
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
    QString openZip(const QByteArray& bytes, OpenArchive& zip) const
    {
        zip_error_t error;
        zip_error_init(&error);
        zip.reading = std::make_unique<ArchiveSource>(bytes, zip.handed, *m_meter);
        zip.source = zip.reading->make(&error);
        if (!zip.source) {
            const QString text = zipErrorText(&error);
            zip_error_fini(&error);
            return text;
        }
        // libzip reads the tail of the archive and its directory once for
        // each end record it is shown: the archive handed on holds one, and
        // what the open may read is bounded besides by the source, whatever
        // the file holds. Its entries are read without that bound.
        // Without ZIP_CHECKCONS: local headers that differ from the
        // directory (a time stamp, flags, an extra field) do not make the
        // archive unreadable, and overlapping or misplaced entries fail
        // their own checks when they are read.
        zip.archive = zip_open_from_source(zip.source, ZIP_RDONLY, &error);
        zip.reading->setLimit(-1);
        if (!zip.archive) {
            const QString text = QStringLiteral("not a ZIP archive (%1)").arg(zipErrorText(&error));
            zip_error_fini(&error);
            return text;
        }
        zip_error_fini(&error);
        return QString();
    }

    void notTaken(const QString& entry, const QString& reason)
    {
        m_tree.notTaken.append({shownName(entry), reason});
    }

    // An entry that is in the tree, whole, though its record did not say so.
    void readOtherwise(const QString& entry, const QString& reason)
    {
        m_tree.notTaken.append({shownName(entry), reason, true});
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

        // A record whose name is not its local header's is handed on by the
        // one of the two names that the rest of the file confirms, or by the
        // rule for two names that differ in the entry's own name alone (see
        // NameEvidence); one whose method and flags the reader cannot read
        // by, by its header's. Such an entry is in the tree and named as
        // read otherwise when its data reads whole (by its record, or else
        // by its own header); otherwise it is an item that cannot be read,
        // under the confirmed name. Either way the data is read once.
        const RecordPlace* place = index < m_places.size() && m_places[index].name == QByteArrayView(st.name)
                                       ? &m_places[index]
                                       : nullptr;
        const bool disputed = place && !place->otherName.isNull();
        bool readOtherwiseWhole = false;
        std::optional<std::pair<QString, QByteArray>> readBefore; // problem, data
        if (disputed || (place && place->fieldsFromHeader)) {
            QString chosen;
            const bool usable = nameProblem(st.name, chosen).isEmpty();
            // Named by both its names: the other may be the one no other
            // entry is read by.
            if (usable && alreadyInTree(chosen)) {
                notTaken(chosen,
                         disputed ? QStringLiteral("its directory record and its local header name it "
                                                   "otherwise (\"%1\"), and the name it would be read by is "
                                                   "another entry's")
                                        .arg(shownName(QString::fromUtf8(place->otherName)))
                                  : QStringLiteral("its directory record and its local header name it "
                                                   "otherwise, and the name it would be read by is another "
                                                   "entry's"));
                return QString();
            }
            if (usable && st.encryption_method == ZIP_EM_NONE &&
                (st.comp_method == ZIP_CM_STORE || st.comp_method == ZIP_CM_DEFLATE) &&
                st.size <= static_cast<zip_uint64_t>(m_limits.maxItemBytes) &&
                m_inflated + static_cast<qint64>(st.size) <= m_limits.maxTotalBytes) {
                QByteArray data;
                const QString problem = readData(archive, index, st.size, data);
                if (m_cancelled)
                    return cancelledText();
                readOtherwiseWhole = problem.isEmpty();
                readBefore.emplace(problem, data);
                // The record's other fields may be what is wrong: the
                // header is read by itself.
                if (!readOtherwiseWhole && !m_byLocalHeaders) {
                    zip_stat_t own;
                    if (readByOwnHeader(st.name, own, data)) {
                        if (m_cancelled)
                            return cancelledText();
                        readOtherwiseWhole = true;
                        readBefore.emplace(QString(), data);
                        const char* name = st.name;
                        st = own;
                        st.name = name;
                    }
                }
                if (m_cancelled)
                    return cancelledText();
            }
        }

        QString fullName;
        const QString badName = nameProblem(st.name, fullName);
        if (!badName.isEmpty()) {
            notTaken(fullName, badName);
            return QString();
        }
        if (readOtherwiseWhole && disputed && place->ownNameAlone)
            readOtherwise(
                fullName,
                (place->byHeader
                     ? QStringLiteral("its directory record does not agree with its local header on "
                                      "its own name alone: it was read by its local header's (its "
                                      "record names it \"%1\")")
                     : place->headerShared
                         ? QStringLiteral("its directory record does not agree with its local header on "
                                          "its own name alone: it was read by its record's, as another "
                                          "entry's local header gives its local header's too (\"%1\")")
                         : QStringLiteral("its directory record does not agree with its local header on "
                                          "its own name alone: it was read by its record's, as its local "
                                          "header's is no name this entry can take (\"%1\")"))
                    .arg(shownName(QString::fromUtf8(place->otherName))));
        else if (readOtherwiseWhole && disputed)
            readOtherwise(
                fullName,
                QStringLiteral("its directory record does not agree with its local header: it was read by "
                               "the name the rest of the file confirms (its %1 names it \"%2\")")
                    .arg(place->byHeader ? QStringLiteral("record") : QStringLiteral("local header"),
                         shownName(QString::fromUtf8(place->otherName))));
        else if (readOtherwiseWhole)
            readOtherwise(fullName,
                          QStringLiteral("its directory record does not agree with its local header: "
                                         "its compression method and flags were read from its local "
                                         "header"));
        const bool isFolder = fullName.endsWith(u'/');
        const QString name = isFolder ? fullName.chopped(1) : fullName;
        const QStringList path = name.split(u'/');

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
        // Read already, and counted.
        else if (readBefore)
            std::tie(problem, data) = *readBefore;
        // Every byte inflated counts, that of entries found damaged too.
        else if (m_inflated + static_cast<qint64>(st.size) > m_limits.maxTotalBytes)
            return QStringLiteral("the entries are too large together");
        else
            problem = readData(archive, index, st.size, data);
        if (m_cancelled)
            return cancelledText();
        // What the record could not read may be whole under its own local
        // header, where the record disagrees with it.
        const bool mayBeWholeElsewhere = !problem.isEmpty() && st.encryption_method == ZIP_EM_NONE &&
                                         st.size <= static_cast<zip_uint64_t>(m_limits.maxItemBytes);

        Node* item = addNode(parent, path.last(), false);
        if (!item)
            return QStringLiteral("too many entries");
        if (place && !m_contested.isEmpty()) {
            const QByteArray& recordName =
                !place->otherName.isNull() && place->byHeader ? place->otherName : place->name;
            if (m_contested.contains(recordName))
                item->contested = shownName(QString::fromUtf8(recordName));
        }
        m_copies.insert(item, copy);
        item->problem = problem;
        if (mayBeWholeElsewhere)
            m_retry.push_back({item, QByteArray(st.name), fullName, problem});
        if (problem.isEmpty() && index < m_places.size())
            m_readHeaders.insert(m_places[index].localHeader, index);
        if (problem.isEmpty()) {
            item->data = data;
            m_totalBytes += data.size();
        }
        return QString();
    }

    // Reads the entry of the stored name `raw` in the archive rebuilt from
    // the local headers (opened on first need): true when it is there and
    // whole, with its data in `data` and its stat in `st` (whose name lives
    // as long as that archive).
    bool readByOwnHeader(const char* raw, zip_stat_t& st, QByteArray& data)
    {
        if (!m_localZip || !m_bytes || !m_finder || m_meter->stopped())
            return false;
        if (!*m_localZip && !m_localTried) {
            m_localTried = true;
            auto zip = std::make_unique<OpenArchive>();
            QList<SessionContainerDamage> ignored;
            zip->handed = m_finder->fromLocalHeaders(nullptr, ignored);
            if (!zip->handed.null && openZip(*m_bytes, *zip).isEmpty())
                *m_localZip = std::move(zip);
        }
        if (!*m_localZip)
            return false;
        zip_t* archive = (*m_localZip)->archive;
        const zip_int64_t index = zip_name_locate(archive, raw, ZIP_FL_ENC_RAW);
        zip_stat_init(&st);
        const zip_uint64_t needed =
            ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
        if (index < 0 || zip_stat_index(archive, zip_uint64_t(index), ZIP_FL_ENC_RAW, &st) != 0 ||
            (st.valid & needed) != needed || !st.name || st.encryption_method != ZIP_EM_NONE ||
            (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE) ||
            st.size > zip_uint64_t(m_limits.maxItemBytes) ||
            m_inflated + qint64(st.size) > m_limits.maxTotalBytes)
            return false;
        return readData(archive, zip_uint64_t(index), st.size, data).isEmpty();
    }

    // Why an entry of the stored name `raw` cannot be taken, or "" when
    // it can; `fullName` gets the name decoded.
    QString nameProblem(const char* raw, QString& fullName) const
    {
        QStringDecoder decode(QStringDecoder::Utf8);
        fullName = decode(QByteArrayView(raw));
        if (decode.hasError())
            return QStringLiteral("its name is not UTF-8");
        const bool isFolder = fullName.endsWith(u'/');
        const QString name = isFolder ? fullName.chopped(1) : fullName;
        if (name.startsWith(u'/'))
            return QStringLiteral("its name is absolute");
        const QStringList path = name.split(u'/');
        for (const QString& part : path) {
            if (part.isEmpty() || part == u"." || part == u"..")
                return QStringLiteral("its name leaves its folder");
            if (SessionContainerItem::acceptableName(part) != part)
                return QStringLiteral("its name cannot be used");
        }
        const int folderDepth = static_cast<int>(path.size()) - (isFolder ? 0 : 1);
        if (folderDepth > m_limits.maxDepth)
            return QStringLiteral("it is nested too deeply");
        return QString();
    }

    // Whether an item or folder of the (usable) name `fullName`, or a text
    // item where it needs a folder, is in the tree already.
    bool alreadyInTree(const QString& fullName) const
    {
        const QStringList path = (fullName.endsWith(u'/') ? fullName.chopped(1) : fullName).split(u'/');
        const Node* node = &m_tree.root;
        for (const QString& part : path) {
            node = node->find(part);
            if (!node)
                return false;
            if (!node->folder)
                return true;
        }
        return true;
    }

    // Whether the record at `index` (named `rawName`) points at the local
    // header of an entry of another name read whole before; false when the
    // place of its header is not known. A record of the same name is a copy
    // recorded as the first, compared as copies are.
    bool sharesLocalHeader(zip_uint64_t index, const char* rawName) const
    {
        if (index >= m_places.size() || (m_places[index].name != QByteArrayView(rawName) &&
                                         m_places[index].otherName != QByteArrayView(rawName)))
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
    ReadMeter* m_meter = nullptr; // of the read under way
    // Of the read under way: the file, its finder, and the archive rebuilt
    // from its local headers once one is needed.
    const QByteArray* m_bytes = nullptr;
    const DirectoryFinder* m_finder = nullptr;
    std::unique_ptr<OpenArchive>* m_localZip = nullptr;
    bool m_localTried = false;
    bool m_byLocalHeaders = false; // the entries were found by their local headers
    // Items that the directory's records could not read.
    struct Retry
    {
        Node* node = nullptr;
        QByteArray rawName;
        QString fullName;
        QString problem; // what the record left; an item found otherwise since (a copy) is not read again
    };
    std::vector<Retry> m_retry;
    qint64 m_totalBytes = 0; // of the text items in the tree
    qint64 m_inflated = 0;   // every byte inflated, whatever became of it
    bool m_cancelled = false;
    std::vector<RecordPlace> m_places;         // by index, when known
    QSet<QByteArray> m_contested;              // names two records give (see read)
    QHash<qint64, zip_uint64_t> m_readHeaders; // local header -> the record read whole from it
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
    // The file is read whole, in chunks that ask Cancel, never more than one
    // byte beyond the limit; a pipe or other special file is refused before
    // it is opened.
    QString why;
    const std::optional<FileChecks::WholeFile> whole =
        FileChecks::readWholeFile(path, limits.maxFileBytes, &why, [&goOn] { return !goOn || goOn(0); });
    if (!whole) {
        setText(error, openFailureMessage());
        setText(detail, why);
        App::debugLog(QStringLiteral("cannot read the session file \"%1\": %2").arg(path, why));
        return nullptr;
    }
    auto container = openBytes(whole->bytes, error, detail, limits, goOn);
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
