// SPDX-License-Identifier: GPL-3.0-or-later
// A session file is small, what it inflates to need not be: whatever a
// hostile file names, and however often, the reading inflates no more than
// the caps allow, and it stops when it is cancelled. Checked with the
// program's own caps, by the bytes inflated, never by the time taken.
#include "foundation/SessionArchiveRepair.h"
#include "foundation/SessionContainer.h"
#include "foundation/SessionContainerItem.h"

#include "HostileSessionFiles.h"
#include "ZipBuilder.h"
#include "support/HeapInUse.h"
#include "support/TestWait.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

const SessionContainer::Limits kLimits;
// One text item as large as the caps allow: 64 MB of zeros, deflated to
// about 64 KB.
const qint64 kBig = kLimits.maxItemBytes;

struct Bomb
{
    QByteArray deflated;
    quint32 crc = 0;
};

const Bomb& bomb()
{
    static const Bomb made = [] {
        const QByteArray zeros(static_cast<qsizetype>(kBig), '\0');
        return Bomb{ZipBuilder::rawDeflate(zeros),
                    static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(zeros.constData()),
                                               static_cast<uInt>(zeros.size())))};
    }();
    return made;
}

// The fields a local header and a directory record share, from the version
// needed on.
void putCommonFields(QByteArray& out, quint32 crc, qsizetype nameLength)
{
    using ZipBuilder::put16;
    using ZipBuilder::put32;
    put16(out, 20);
    put16(out, 0x0800); // UTF-8 names
    put16(out, 8);      // deflated
    put16(out, 0);      // time
    put16(out, 0x21);   // date 1980-01-01
    put32(out, crc);
    put32(out, static_cast<quint32>(bomb().deflated.size()));
    put32(out, static_cast<quint32>(kBig));
    put16(out, static_cast<quint32>(nameLength));
    put16(out, 0);
}

// An archive of `headers` local headers, the k-th holding the bomb under
// headerName(k) (with a wrong checksum when `wrongCrc`), and `records`
// directory records, the k-th named recordName(k) and pointing at the local
// header headerOf(k).
QByteArray hostileArchive(int headers, const std::function<QByteArray(int)>& headerName, int records,
                          const std::function<QByteArray(int)>& recordName,
                          const std::function<int(int)>& headerOf, bool wrongCrc = false)
{
    const quint32 crc = bomb().crc ^ (wrongCrc ? 1u : 0u);
    QByteArray out;
    std::vector<quint32> offsets;
    for (int k = 0; k < headers; ++k) {
        offsets.push_back(static_cast<quint32>(out.size()));
        const QByteArray name = headerName(k);
        out.append("PK\x03\x04", 4);
        putCommonFields(out, crc, name.size());
        out.append(name);
        out.append(bomb().deflated);
    }
    const auto directoryOffset = static_cast<quint32>(out.size());
    for (int k = 0; k < records; ++k) {
        const QByteArray name = recordName(k);
        out.append("PK\x01\x02", 4);
        ZipBuilder::put16(out, 20); // made by
        putCommonFields(out, crc, name.size());
        ZipBuilder::put16(out, 0); // comment
        ZipBuilder::put16(out, 0); // disk
        ZipBuilder::put16(out, 0); // internal attributes
        ZipBuilder::put32(out, 0); // external attributes
        ZipBuilder::put32(out, offsets.at(static_cast<std::size_t>(headerOf(k))));
        out.append(name);
    }
    out.append(ZipBuilder::endRecord(static_cast<quint32>(records),
                                     static_cast<quint32>(out.size()) - directoryOffset, directoryOffset));
    return out;
}

QByteArray numbered(int k)
{
    return QByteArray("bomb") + QByteArray::number(10000 + k);
}

// What one reading of a file inflated.
struct Reading
{
    std::unique_ptr<SessionContainer> container;
    QString detail;
    qint64 inflated = 0;
};

// Opens `bytes` with the program's caps, counting the bytes inflated. The
// reading is cancelled once it inflates more than the caps could let any
// file inflate, so that a reader that does not keep to them fails at once
// instead of running for hours.
Reading openCounting(const QByteArray& bytes)
{
    Reading r;
    const qint64 runaway = kLimits.maxTotalBytes + kBig;
    r.container =
        SessionContainer::openBytes(bytes, nullptr, &r.detail, kLimits, [&r, runaway](qint64 inflated) {
            r.inflated = std::max(r.inflated, inflated);
            return inflated <= runaway;
        });
    return r;
}

bool holdsTheBomb(const SessionContainerItem& item)
{
    QByteArray read;
    return item.read(read) && read.size() == kBig && read.count('\0') == kBig;
}

} // namespace

// One entry named by many directory records. Records of other names that
// point at one local header are damage: the first is read, the others
// named and not read. Copies of one name, at one local header or in local
// headers of their own, are compared by the size and checksum recorded,
// not inflated again. Entries of other
// names are inflated each, and all that is inflated counts against the
// total cap.
TEST(SessionContainerInflation, aFileNamingOneLargeEntryManyTimesInflatesItOnce)
{
    const auto same = [](int) { return QByteArray("bomb"); };
    const auto first = [](int) { return 0; };
    const auto own = [](int k) { return k; };
    struct Case
    {
        const char* what;
        int count;
        std::function<QByteArray()> bytes;
        bool opens;
        qint64 inflated; // exactly, give or take a byte an entry
        int sharing;     // records named for pointing at another's data
        int bombs;       // whole text items holding the bomb
    };
    const auto sharedHeader = [&](int n, bool sameName) {
        return [=] {
            return hostileArchive(1, same, n, sameName ? std::function<QByteArray(int)>(same) : numbered,
                                  first);
        };
    };
    const auto copies = [&](int n) { return [=] { return hostileArchive(n, same, n, same, own); }; };
    const auto distinct = [&](int n, bool wrongCrc) {
        return [=] { return hostileArchive(n, numbered, n, numbered, own, wrongCrc); };
    };
    const Case cases[] = {
        {"records of one name at one local header", 2, sharedHeader(2, true), true, kBig, 0, 1},
        {"records of one name at one local header", 20, sharedHeader(20, true), true, kBig, 0, 1},
        {"records of one name at one local header", 200, sharedHeader(200, true), true, kBig, 0, 1},
        {"records of one name at one local header", 9999, sharedHeader(9999, true), true, kBig, 0, 1},
        {"records of other names at one local header", 2, sharedHeader(2, false), true, kBig, 1, 1},
        {"records of other names at one local header", 200, sharedHeader(200, false), true, kBig, 199, 1},
        {"records of other names at one local header", 9999, sharedHeader(9999, false), true, kBig, 9998, 1},
        {"copies of one name, each in a local header of its own", 2, copies(2), true, kBig, 0, 1},
        {"copies of one name, each in a local header of its own", 20, copies(20), true, kBig, 0, 1},
        {"copies of one name, each in a local header of its own", 200, copies(200), true, kBig, 0, 1},
        {"copies of one name, each in a local header of its own", 1000, copies(1000), true, kBig, 0, 1},
        {"entries of other names up to the total cap", 4, distinct(4, false), true, 4 * kBig, 0, 4},
        {"entries of other names one past the total cap", 5, distinct(5, false), false, 4 * kBig, 0, 0},
        {"entries of other names far past the total cap", 200, distinct(200, false), false, 4 * kBig, 0, 0},
        // A byte more is counted for each, where the damage shows.
        {"damaged entries of other names past the total cap", 200, distinct(200, true), false, 3 * kBig, 0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(c.count));
        const Reading r = openCounting(c.bytes());
        EXPECT_GE(r.inflated, c.inflated);
        EXPECT_LE(r.inflated, c.inflated + c.count);
        EXPECT_EQ(bool(r.container), c.opens) << qPrintable(r.detail);
        if (bool(r.container) != c.opens)
            continue;
        if (!c.opens) {
            EXPECT_TRUE(r.detail.contains(QStringLiteral("too large together"))) << qPrintable(r.detail);
            continue;
        }
        const QList<SessionContainerDamage> damage = r.container->damagedEntries();
        EXPECT_EQ(damage.size(), c.sharing)
            << qPrintable(damage.isEmpty() ? QString() : damage.front().reason);
        for (const SessionContainerDamage& d : damage)
            EXPECT_TRUE(d.reason.contains(QStringLiteral("points at the data of another entry")))
                << qPrintable(d.entry + QStringLiteral(": ") + d.reason);
        int bombs = 0;
        for (const SessionContainerItem& item : r.container->root().children())
            bombs += holdsTheBomb(item);
        EXPECT_EQ(bombs, c.bombs);
    }
}

// The reading is cancelled from another thread while it inflates a large
// entry: it stops at once (no chunk is inflated after the cancel was
// seen), opens nothing, and says why.
TEST(SessionContainerInflation, cancellingStopsTheReadingInsideAnEntry)
{
    const QByteArray bytes = hostileArchive(4, numbered, 4, numbered, [](int k) { return k; });
    std::mutex mutex;
    std::condition_variable changed;
    bool reached = false;
    bool cancel = false;
    qint64 atCancel = -1;
    qint64 last = 0;
    std::unique_ptr<SessionContainer> container;
    QString detail;

    TestWait::Thread reader([&] {
        container = SessionContainer::openBytes(bytes, nullptr, &detail, kLimits, [&](qint64 inflated) {
            std::unique_lock lock(mutex);
            last = std::max(last, inflated);
            // Held a while in the middle of the second entry, for the
            // cancel to come from the other thread.
            if (!reached && inflated >= kBig + kBig / 2) {
                reached = true;
                changed.notify_all();
                changed.wait_for(lock, std::chrono::milliseconds(TestWait::kHungMs), [&] { return cancel; });
            }
            if (cancel && atCancel < 0)
                atCancel = inflated;
            return !cancel;
        });
    });
    {
        std::unique_lock lock(mutex);
        EXPECT_TRUE(
            changed.wait_for(lock, std::chrono::milliseconds(TestWait::kHungMs), [&] { return reached; }));
        cancel = true;
        changed.notify_all();
    }
    reader.join();

    EXPECT_FALSE(container);
    EXPECT_TRUE(detail.contains(QStringLiteral("cancelled"))) << qPrintable(detail);
    EXPECT_GE(atCancel, kBig + kBig / 2);
    EXPECT_LT(atCancel, 2 * kBig) << "seen inside the entry";
    EXPECT_EQ(last, atCancel) << "nothing inflated after the cancel was seen";
}

// A file that has lost its directory is read by its local headers, which
// for entries followed by a data descriptor means inflating each to find
// where it ends: that search is cancelled too, before anything is read.
TEST(SessionContainerInflation, cancellingStopsTheSearchOfAFileWithoutItsDirectory)
{
    const QByteArray zeros(static_cast<qsizetype>(kBig), '\0');
    QList<ZipBuilder::Entry> entries;
    for (int k = 0; k < 3; ++k)
        entries.append(ZipBuilder::Entry{
            "item" + QByteArray::number(k), zeros, true, {}, {}, ZipBuilder::Descriptor::Signed});
    ZipBuilder::Layout layout;
    const QByteArray whole = ZipBuilder::archive(entries, &layout);
    const QByteArray cut = whole.left(layout.directory); // no directory, no end record

    // Uncancelled, it opens whole from its local headers.
    const auto opened = SessionContainer::openBytes(cut, nullptr, nullptr, kLimits);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->root().count(), 3);

    // Asked before anything was inflated for the tree: only the search
    // asks then more than once.
    int askedBeforeReading = 0;
    QString detail;
    const auto container = SessionContainer::openBytes(cut, nullptr, &detail, kLimits, [&](qint64 inflated) {
        if (inflated == 0)
            ++askedBeforeReading;
        return askedBeforeReading < 2;
    });
    EXPECT_FALSE(container);
    EXPECT_TRUE(detail.contains(QStringLiteral("cancelled"))) << qPrintable(detail);
    EXPECT_EQ(askedBeforeReading, 2);
}

// The work of a read, and Cancel, bound every stage of it: the search for
// the end record and the directory, the search by local headers and
// libzip's own reading. Files whose frame would make a reader look again
// and again (end records in an archive's comment or in its records' extra
// fields, files made of signatures) are read with work in proportion to
// their size, Cancel is asked after every megabyte of it, and once Cancel
// answers "stop" it is never asked again and the read ends.
namespace {

using SessionArchiveRepair::ReadMeter;

// 9,999 stored one-byte entries run0/x00000.txt ...; `commentCopies`
// copies of the end record in its comment; with `endRecordsInExtras`, each
// directory record's extra field holds an end record of the records before
// it.
QByteArray endRecordsEverywhere(int commentCopies, bool endRecordsInExtras)
{
    using ZipBuilder::put16;
    using ZipBuilder::put32;
    const int count = 9999;
    QList<ZipBuilder::Entry> entries;
    for (int k = 0; k < count; ++k)
        entries.append(ZipBuilder::Entry{
            QByteArray("run0/x") + QByteArray::number(k).rightJustified(5, '0') + ".txt", "a", false, {}});
    ZipBuilder::Layout layout;
    QByteArray whole = ZipBuilder::archive(entries, &layout);
    QByteArray out = whole.left(layout.directory);
    QByteArray directory;
    for (int k = 0; k < count; ++k) {
        const auto& e = layout.entries.at(k);
        QByteArray record = whole.mid(e.central, e.centralSize);
        if (endRecordsInExtras) {
            QByteArray extra;
            put16(extra, 0x9999);
            put16(extra, 22);
            extra += ZipBuilder::endRecord(quint32(k), quint32(directory.size()), quint32(layout.directory));
            ZipBuilder::set16(record, 30, quint32(extra.size()));
            record += extra;
        }
        directory += record;
    }
    const QByteArray end =
        ZipBuilder::endRecord(quint32(count), quint32(directory.size()), quint32(layout.directory));
    QByteArray last = end;
    ZipBuilder::set16(last, 20, quint32(commentCopies * end.size()));
    return out + directory + last + end.repeated(commentCopies);
}

struct Asked
{
    int beforeInflating = 0; // asked with nothing inflated yet
    int all = 0;
};

} // namespace

TEST(SessionContainerBoundedWork, endRecordsInTheCommentOrTheRecordsAreLookedAtOnce)
{
    for (const auto& [copies, inExtras] :
         {std::pair{0, false}, {1, false}, {100, false}, {2978, false}, {0, true}, {2978, true}}) {
        SCOPED_TRACE(testing::Message() << copies << " copies in the comment, in extras " << inExtras);
        const QByteArray bytes = endRecordsEverywhere(copies, inExtras);

        // The repair's own work: a few times the file (every byte it
        // looks at, compares, hashes or copies), one end record handed on
        // and no comment.
        ReadMeter meter(bytes.size(), kLimits, [] { return true; });
        QString repaired;
        QList<SessionContainerDamage> dropped;
        const SessionArchiveRepair::DirectoryFinder finder(bytes, kLimits, meter);
        const auto handed = finder.archive(&repaired, dropped);
        ASSERT_FALSE(handed.null);
        EXPECT_FALSE(handed.tail.isEmpty()) << "rebuilt around its directory";
        EXPECT_EQ(handed.tail.count(QByteArrayView("PK\x05\x06", 4)), 1);
        EXPECT_TRUE(handed.tail.endsWith(QByteArray(2, '\0'))) << "no comment";
        EXPECT_EQ(handed.places.size(), 9999u);
        EXPECT_LE(meter.work(), ReadMeter::kWorkPerFileByte * bytes.size());

        // The whole open: Cancel is asked once a megabyte of work, so
        // before the first entry is inflated it is asked a few times only.
        Asked asked;
        const auto container =
            SessionContainer::openBytes(bytes, nullptr, nullptr, kLimits, [&](qint64 inflated) {
                ++asked.all;
                asked.beforeInflating += inflated == 0 ? 1 : 0;
                return true;
            });
        ASSERT_TRUE(container);
        EXPECT_EQ(container->root().child(QStringLiteral("run0")).count(), 9999);
        EXPECT_TRUE(container->damagedEntries().isEmpty());
        EXPECT_LE(asked.beforeInflating,
                  1 + ReadMeter::kWorkPerFileByte * bytes.size() / ReadMeter::kAskEvery);
    }
}

// Files at the caps made of signatures: each stage's work is counted, and
// the question is asked after every megabyte of it.
TEST(SessionContainerBoundedWork, filesOfSignaturesAreWorkedThroughInProportionToTheirSize)
{
    const qsizetype size = qsizetype(64) << 20;
    QByteArray descriptors;
    for (int k = 0; k < 4; ++k) {
        ZipBuilder::Layout layout;
        QByteArray header = ZipBuilder::archive(
            {ZipBuilder::Entry{
                QByteArray(1, char('a' + k)), "", false, {}, {}, ZipBuilder::Descriptor::Signed}},
            &layout);
        header = header.left(layout.entries.at(0).data);
        descriptors += header + QByteArray("PK\x07\x08", 4).repeated((size / 4 - header.size()) / 4);
    }
    const std::vector<std::pair<const char*, QByteArray>> files{
        {"zeros", QByteArray(size, '\0')},
        {"descriptor signatures after stored headers without sizes", descriptors},
        {"end-record signatures", QByteArray("PK\x05\x06", 4).repeated(size / 4)},
        {"empty end records", ZipBuilder::endRecord(0, 0, 0).repeated(size / 22)},
        {"directory-record signatures", QByteArray("PK\x01\x02", 4).repeated(size / 4)},
        {"local-header signatures", QByteArray("PK\x03\x04", 4).repeated(size / 4)},
    };
    for (const auto& [what, bytes] : files) {
        SCOPED_TRACE(what);
        qint64 asked = 0;
        ReadMeter meter(bytes.size(), kLimits, [&] {
            ++asked;
            return true;
        });
        QString repaired;
        QList<SessionContainerDamage> lost;
        const SessionArchiveRepair::DirectoryFinder finder(bytes, kLimits, meter);
        finder.archive(&repaired, lost);
        finder.fromLocalHeaders(&repaired, lost);
        EXPECT_LE(meter.work(), ReadMeter::kWorkPerFileByte * bytes.size() + 2 * kLimits.maxTotalBytes);
        EXPECT_GE(meter.work(), bytes.size()) << "every byte looked at is counted";
        EXPECT_GE(asked, meter.work() / ReadMeter::kAskEvery - 1) << "asked after every megabyte";

        // Cancelled at its first question, the open asks no more (a file
        // read with less than a megabyte of work may never ask).
        int questions = 0;
        QString detail;
        const bool opened = SessionContainer::openBytes(bytes, nullptr, &detail, kLimits, [&](qint64) {
                                ++questions;
                                return false;
                            }) != nullptr;
        if (questions > 0) {
            EXPECT_FALSE(opened);
            EXPECT_EQ(questions, 1);
            EXPECT_TRUE(detail.contains(QStringLiteral("cancelled"))) << qPrintable(detail);
        }
    }
}

// Cancel at any question of an open, whatever stage it is in: the open
// ends cancelled and Cancel is not asked again.
TEST(SessionContainerBoundedWork, onceCancelledNoStageAsksOrStartsAgain)
{
    ZipBuilder::Layout layout;
    const QByteArray withComment = endRecordsEverywhere(2978, false);
    QByteArray cut = withComment.left(withComment.size() / 2); // no directory: read by local headers
    for (const auto& [what, bytes] :
         {std::pair{"end records in the comment", withComment}, std::pair{"cut in the middle", cut}}) {
        int total = 0;
        ASSERT_TRUE(SessionContainer::openBytes(bytes, nullptr, nullptr, kLimits, [&](qint64) {
            ++total;
            return true;
        }));
        for (const int k : {1, 2, 3, total / 2, total}) {
            SCOPED_TRACE(testing::Message() << what << ", cancelled at question " << k << " of " << total);
            int questions = 0;
            QString detail;
            EXPECT_FALSE(SessionContainer::openBytes(bytes, nullptr, &detail, kLimits,
                                                     [&](qint64) { return ++questions < k; }));
            EXPECT_EQ(questions, k);
            EXPECT_TRUE(detail.contains(QStringLiteral("cancelled"))) << qPrintable(detail);
        }
    }
}

// Files made to cost far more than one reading of them (end records by the
// thousand where libzip looks, one of them of the 64-bit look; a directory
// no end record closes; local headers close together under names of 64
// KiB; such names after a header cut short; names at the length cap made of
// hundreds of folders, by local headers alone and with their directory):
// libzip is handed only a view
// rebuilt around one end record, what the repair works through and keeps is
// in proportion to the file, what the open holds at any question of Cancel
// too, and Cancel at its first question ends the open.
TEST(SessionContainerBoundedWork, costlyFilesAreReadInWorkAndMemoryInProportionToTheirSize)
{
    using namespace HostileSessionFiles;
    const std::vector<std::pair<const char*, QByteArray>> files{
        {"end records in the tail, the last of the 64-bit look", endRecordsInTheTail()},
        {"end records in the tail, a zero byte before the first",
         endRecordsInTheTail(700, 1480, false, true)},
        {"headers named otherwise than their records", headersNamedOtherwiseThanTheirRecords()},
        {"long-named headers without sizes", longNamedHeadersWithoutSizes()},
        {"long names after a header cut short", longNamesAfterAHeaderCutShort(qsizetype(4) << 20)},
        {"800 headers under names of 640 folders", slashedNames(800, false)},
        {"420 entries under names of 640 folders, with their directory", slashedNames(420, true)},
    };
    for (const auto& [what, bytes] : files) {
        SCOPED_TRACE(what);
        ReadMeter meter(bytes.size(), kLimits, [] { return true; });
        QString repaired;
        QList<SessionContainerDamage> damage;
        const SessionArchiveRepair::DirectoryFinder finder(bytes, kLimits, meter);
        SessionArchiveRepair::HandedArchive handed = finder.archive(&repaired, damage);
        if (handed.null)
            handed = finder.fromLocalHeaders(&repaired, damage);
        EXPECT_FALSE(meter.stopped());
        EXPECT_LE(meter.work(), ReadMeter::kWorkPerFileByte * bytes.size() + ReadMeter::kWorkAllowance);
        if (!handed.null) {
            EXPECT_EQ(handed.tail.count(QByteArrayView("PK\x05\x06", 4)), 1)
                << "one end record, written anew";
            EXPECT_EQ(handed.tail.count(QByteArrayView("PK\x06\x06", 4)), 0);
            // A record of 46 bytes at most for each local header of 30 and
            // the same name, and the end record.
            EXPECT_LE(handed.tail.size(), bytes.size() * 46 / 30 + 22);
        }

        const qint64 before = heapInUse();
        qint64 most = 0;
        int questions = 0;
        QString detail;
        {
            const auto container = SessionContainer::openBytes(bytes, nullptr, &detail, kLimits, [&](qint64) {
                ++questions;
                most = std::max(most, heapInUse() - before);
                return true;
            });
            most = std::max(most, heapInUse() - before);
            EXPECT_FALSE(detail.contains(QStringLiteral("too much work"))) << qPrintable(detail);
        }
        EXPECT_LE(most, 16 * bytes.size() + (qint64(32) << 20)) << "bytes held at most";

        int asked = 0;
        const bool opened = SessionContainer::openBytes(bytes, nullptr, &detail, kLimits, [&](qint64) {
                                ++asked;
                                return false;
                            }) != nullptr;
        if (questions > 0) {
            EXPECT_FALSE(opened);
            EXPECT_EQ(asked, 1);
            EXPECT_TRUE(detail.contains(QStringLiteral("cancelled"))) << qPrintable(detail);
        }
    }
}

// Names nested deeper than the container takes are no entry's: their
// folders are never looked up nor kept, so that names of 1,024 bytes made of
// 640 folders each cost what names of one folder cost, as the meter counts
// every folder a name's folders are looked up or kept for.
TEST(SessionContainerBoundedWork, namesDeeperThanTheContainerTakesCostWhatShallowNamesCost)
{
    using namespace HostileSessionFiles;
    const auto workOf = [](const QByteArray& bytes) {
        ReadMeter meter(bytes.size(), kLimits, [] { return true; });
        QString repaired;
        QList<SessionContainerDamage> damage;
        const SessionArchiveRepair::DirectoryFinder finder(bytes, kLimits, meter);
        SessionArchiveRepair::HandedArchive handed = finder.archive(&repaired, damage);
        if (handed.null)
            handed = finder.fromLocalHeaders(&repaired, damage);
        EXPECT_FALSE(meter.stopped());
        return meter.work();
    };
    const QByteArray deep = slashedNames(800, false);
    const QByteArray shallow = slashedNames(800, false, 0, 1024, 1);
    ASSERT_EQ(deep.size(), shallow.size());
    const qint64 deepWork = workOf(deep);
    const qint64 shallowWork = workOf(shallow);
    EXPECT_LE(deepWork, shallowWork * 5 / 4) << deepWork << " against " << shallowWork;
}

// The work a read may cause follows the file's size: work on the file's own
// bytes stops at kWorkPerFileByte times its size and the allowance, however
// small the file; work on its entries' data may go on besides to twice what
// a container holds, or what the file's bytes inflate to at most, whichever
// is less, and counts as work on the file's bytes past that.
TEST(SessionContainerBoundedWork, theWorkAReadMayCauseFollowsTheFileSize)
{
    for (const qint64 size : {qint64(1000), qint64(843) << 10, qint64(64) << 20}) {
        SCOPED_TRACE(size);
        const qint64 own = ReadMeter::kWorkPerFileByte * size + ReadMeter::kWorkAllowance;
        ReadMeter meter(size, kLimits, [] { return true; });
        EXPECT_TRUE(meter.step(own));
        EXPECT_FALSE(meter.step(1));
        EXPECT_TRUE(meter.stopped());
        EXPECT_FALSE(meter.cancelled());

        const qint64 data = 2 * std::min(kLimits.maxTotalBytes, 1032 * size);
        ReadMeter withData(size, kLimits, [] { return true; });
        EXPECT_TRUE(withData.step(data, ReadMeter::Work::Data));
        EXPECT_TRUE(withData.step(own));
        EXPECT_FALSE(withData.step(1, ReadMeter::Work::Data));
    }
}

// The meter's caps, pinned with files read whole: each file opens with its
// caps at the work it takes, and is refused with "too much work" one unit of
// work below, also where the cap is reached in its last entry's data. Work
// on the file's own bytes stops at kWorkPerFileByte times its size and the
// limits' allowance: a small session, and a hostile file of headers named
// otherwise than their records, need some of the allowance (libzip's look
// for the end record alone is more than eight bytes of work per byte of a
// small file), and no more than every read has. Work on the entries' data
// is not counted against that cap up to twice the container's total: where
// the total is below the megabyte the search by local headers may search
// all the same, an entry searched to the end of the file and an item
// searched and read open with a total of half that work, and are refused
// with one byte less.
TEST(SessionContainerBoundedWork, filesJustWithinTheMetersCapsOpenAndFilesJustBeyondAreRefused)
{
    const auto refusal = [](const QByteArray& bytes, const SessionContainer::Limits& limits) {
        QString detail;
        const bool opened = SessionContainer::openBytes(bytes, nullptr, &detail, limits) != nullptr;
        return opened ? QString() : detail;
    };
    // The least value in (low, high] at which `opens`, given that it is
    // refused at `low` and opens at `high`.
    const auto least = [](qint64 low, qint64 high, const std::function<bool(qint64)>& opens) {
        while (high - low > 1) {
            const qint64 mid = low + (high - low) / 2;
            (opens(mid) ? high : low) = mid;
        }
        return high;
    };
    const auto withAllowance = [](qint64 allowance, qint64 total = kLimits.maxTotalBytes) {
        SessionContainer::Limits limits;
        limits.workAllowance = allowance;
        limits.maxTotalBytes = total;
        return limits;
    };
    const QString tooMuch = QStringLiteral("the file takes too much work to read");

    struct File
    {
        const char* what;
        QByteArray bytes;
        qint64 leastAllowance; // the allowance it needs lies in (leastAllowance, mostAllowance]
        qint64 mostAllowance;
    };
    const QList<ZipBuilder::Entry> session = {
        {"prefsFile", "runNum0\r1\r", false, {}},
        {"run0/", {}, false, {}},
        {"run0/prefsFile", "runName\rA\r", false, {}},
        {"run0/measureSet0/", {}, false, {}},
        {"run0/measureSet0/a.txt", QByteArray("CMYK 100 0 0 0\n").repeated(20), true, {}},
    };
    const QByteArray hostile = HostileSessionFiles::headersNamedOtherwiseThanTheirRecords(1000);
    const File files[] = {
        {"a small session", ZipBuilder::archive(session), 0, ReadMeter::kWorkAllowance},
        {"headers named otherwise than their records", hostile, 0, ReadMeter::kWorkAllowance},
    };
    for (const File& f : files) {
        SCOPED_TRACE(f.what);
        const qint64 size = f.bytes.size();
        ASSERT_EQ(refusal(f.bytes, kLimits), QString()) << "opens with the program's own limits";
        const qint64 low = -ReadMeter::kWorkPerFileByte * size;
        ASSERT_EQ(refusal(f.bytes, withAllowance(low)), tooMuch) << "refused with no work at all";
        const qint64 needed = least(low, ReadMeter::kWorkAllowance,
                                    [&](qint64 a) { return refusal(f.bytes, withAllowance(a)).isEmpty(); });
        EXPECT_GT(needed, f.leastAllowance);
        EXPECT_LE(needed, f.mostAllowance);
        EXPECT_EQ(refusal(f.bytes, withAllowance(needed)), QString());
        EXPECT_EQ(refusal(f.bytes, withAllowance(needed - 1)), tooMuch);
    }

    {
        // Below a megabyte of total the search by local headers may search
        // a megabyte all the same (for the end of entries without sizes),
        // more than twice the total: past that, it counts as work on the
        // file's bytes. A settings item of 32 KiB without sizes, then an
        // entry without sizes cut short, whose 512 KiB are searched to the
        // end of the file for a descriptor.
        SCOPED_TRACE("an entry without sizes searched to the end of the file");
        const qsizetype item = 32 << 10;
        const qsizetype searched = 512 << 10;
        ZipBuilder::Layout layout;
        const QByteArray whole = ZipBuilder::archive(
            {{"prefsFile", QByteArray(item, 'p'), false, {}, {}, ZipBuilder::Descriptor::Signed},
             {"run0/prefsFile", QByteArray(searched, 'q'), false, {}, {}, ZipBuilder::Descriptor::Signed}},
            &layout);
        const QByteArray bytes = whole.left(layout.entries.at(1).data + searched);
        const qint64 low = -ReadMeter::kWorkPerFileByte * bytes.size();
        // The work on its own bytes, its data's under its cap.
        const qint64 own = least(low, ReadMeter::kWorkAllowance,
                                 [&](qint64 a) { return refusal(bytes, withAllowance(a)).isEmpty(); });
        EXPECT_LE(own, 0) << "no allowance needed: within eight bytes of work per byte";
        const auto opens = [&](qint64 total) { return refusal(bytes, withAllowance(own, total)).isEmpty(); };
        ASSERT_TRUE(opens(searched + 2 * item));
        ASSERT_EQ(refusal(bytes, withAllowance(own, item)), tooMuch);
        const qint64 total = least(item, searched + 2 * item, opens);
        // The work on its data: the item searched and read, the entry cut
        // short searched.
        EXPECT_GE(2 * total, 2 * item + searched);
        EXPECT_LE(2 * total, 2 * item + searched + (qint64(16) << 10));
        QString detail;
        const auto container = SessionContainer::openBytes(bytes, nullptr, &detail, withAllowance(own, total));
        ASSERT_TRUE(container) << qPrintable(detail);
        QByteArray settings;
        EXPECT_TRUE(container->root().child(QStringLiteral("prefsFile")).read(settings));
        EXPECT_EQ(settings, QByteArray(item, 'p'));
        EXPECT_EQ(refusal(bytes, withAllowance(own, total - 1)), tooMuch);
    }
}

// libzip reads the archive handed to it through a source that counts every
// byte it serves (so Cancel is asked during libzip's own work and ends it)
// and that, while libzip opens the archive, serves no more than twice the
// archive and a little: however many end records libzip is shown, each of
// which makes it read their directory again.
TEST(SessionContainerBoundedWork, libzipReadsThroughACountedAndBoundedSource)
{
    using SessionArchiveRepair::ArchiveSource;
    using SessionArchiveRepair::HandedArchive;
    {
        SCOPED_TRACE("an archive of three megabytes, read and cancelled");
        QList<ZipBuilder::Entry> entries;
        for (int k = 0; k < 3; ++k)
            entries.append(ZipBuilder::Entry{QByteArray("run0/x") + QByteArray::number(k),
                                             QByteArray(qsizetype(1) << 20, char('a' + k)),
                                             false,
                                             {}});
        const QByteArray bytes = ZipBuilder::archive(entries);
        for (const bool cancel : {false, true}) {
            int questions = 0;
            ReadMeter meter(bytes.size(), kLimits, [&] {
                ++questions;
                return !cancel;
            });
            QString repaired;
            QList<SessionContainerDamage> dropped;
            const SessionArchiveRepair::DirectoryFinder finder(bytes, kLimits, meter);
            const HandedArchive handed = finder.archive(&repaired, dropped);
            ASSERT_FALSE(handed.null);
            const qint64 before = meter.work();
            ArchiveSource reading(bytes, handed, meter);
            zip_error_t error;
            zip_error_init(&error);
            zip_source_t* source = reading.make(&error);
            ASSERT_TRUE(source);
            zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
            ASSERT_TRUE(archive);
            reading.setLimit(-1);
            QByteArray data(qsizetype(1) << 20, '\0');
            qint64 got = 0;
            for (zip_uint64_t k = 0; k < 3; ++k) {
                zip_file_t* file = zip_fopen_index(archive, k, 0);
                if (!file)
                    break;
                const zip_int64_t n = zip_fread(file, data.data(), zip_uint64_t(data.size()));
                got += std::max<zip_int64_t>(n, 0);
                zip_fclose(file);
            }
            zip_discard(archive);
            zip_error_fini(&error);
            EXPECT_GE(meter.work() - before, reading.served()) << "every byte served is counted";
            if (cancel) {
                EXPECT_EQ(questions, 1);
                EXPECT_LT(got, 3 << 20);
            } else {
                EXPECT_GE(reading.served(), 3 << 20);
                EXPECT_EQ(got, 3 << 20);
                EXPECT_GE(questions, 3);
            }
        }
    }
    {
        SCOPED_TRACE("a directory outside libzip's last 64 KiB, named by 2,900 end records");
        QByteArray directory;
        for (int k = 0; directory.size() < (200 << 10); ++k)
            directory += HostileSessionFiles::directoryRecord(QByteArray("run0/x") + QByteArray::number(k), 1,
                                                              0xE8B7BE43, 0);
        const int records = int(directory.count(QByteArrayView("PK\x01\x02", 4)));
        HandedArchive handed;
        handed.null = false;
        handed.tail = directory;
        const int copies = 2900;
        for (int k = 0; k < copies; ++k) {
            QByteArray end = ZipBuilder::endRecord(quint32(records), quint32(directory.size()), 0);
            ZipBuilder::set16(end, 20, quint32((copies - 1 - k) * 22));
            handed.tail += end;
        }
        ReadMeter meter(handed.size(), kLimits, [] { return true; });
        const QByteArray none;
        ArchiveSource reading(none, handed, meter);
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = reading.make(&error);
        ASSERT_TRUE(source);
        zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
        if (archive)
            zip_discard(archive);
        else
            zip_source_free(source);
        zip_error_fini(&error);
        EXPECT_LE(reading.served(), 2 * handed.size() + ArchiveSource::kOpenAllowance);
        EXPECT_LE(meter.work(), 2 * handed.size() + ArchiveSource::kOpenAllowance);
    }
}

TEST(SessionArchiveRepair, aFieldIsReadOnlyWhereAllItsBytesAre)
{
    const QByteArray bytes("\x01\x02\x03\x04", 4);
    EXPECT_EQ(SessionArchiveRepair::little(bytes, 0, 4), 0x04030201u);
    EXPECT_EQ(SessionArchiveRepair::little(bytes, 2, 2), 0x0403u);
    for (const auto& [at, width] : {std::pair{3, 2}, {4, 1}, {-1, 2}, {0, 5}, {1, 4}})
        EXPECT_EQ(SessionArchiveRepair::little(bytes, at, width), 0u) << at << " " << width;
}
