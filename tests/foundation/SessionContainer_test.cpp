// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/SessionArchiveRepair.h"
#include "foundation/SessionContainer.h"
#include "foundation/SessionContainerItem.h"

#include "ZipBuilder.h"
#include "support/TestWait.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <functional>

#include <gtest/gtest.h>

namespace {

QByteArray bytesOfFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeBytesToFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray textOf(const SessionContainerItem& item)
{
    QByteArray bytes;
    EXPECT_TRUE(item.read(bytes)) << qPrintable(item.name());
    return bytes;
}

// The layout a session writes: its settings entry, and per run a folder with
// the run's settings entry and one folder per measurement set.
void fillSession(const SessionContainerItem& root)
{
    SessionContainerItem prefs = root.child(QStringLiteral("prefsFile"));
    ASSERT_TRUE(prefs.write("preftype\rTonvale2\rrunNum0\r1\r"));
    for (int run = 0; run < 2; ++run) {
        SessionContainerItem folder = root.child(QStringLiteral("run%1").arg(run));
        ASSERT_TRUE(folder.createFolder());
        SessionContainerItem runPrefs = folder.child(QStringLiteral("prefsFile"));
        ASSERT_TRUE(runPrefs.write(QByteArray("saveName\rrun") + QByteArray::number(run) + '\r'));
        SessionContainerItem set = folder.child(QStringLiteral("measureSet0"));
        ASSERT_TRUE(set.createFolder());
        SessionContainerItem measurements = set.child(QStringLiteral("Proof %1.txt").arg(run));
        ASSERT_TRUE(measurements.write("CGATS.17\nBEGIN_DATA\n1 50 0 0 0\nEND_DATA\n"));
    }
    // An empty folder must survive the round trip too.
    ASSERT_TRUE(root.child(QStringLiteral("empty")).createFolder());
}

} // namespace

TEST(SessionContainer, treeOfFoldersAndTextItemsSurvivesCommitAndOpen)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Job.sess2"));
    {
        auto container = SessionContainer::create(path);
        fillSession(container->root());
        EXPECT_FALSE(QFile::exists(path)) << "nothing is written before commit";
        QString error;
        ASSERT_TRUE(container->commit(&error)) << qPrintable(error);
    }
    QString error;
    auto container = SessionContainer::open(path, &error);
    ASSERT_TRUE(container) << qPrintable(error);
    const SessionContainerItem root = container->root();
    EXPECT_EQ(root.count(), 4);
    EXPECT_EQ(textOf(root.child(QStringLiteral("prefsFile"))),
              QByteArray("preftype\rTonvale2\rrunNum0\r1\r"));
    EXPECT_TRUE(root.child(QStringLiteral("empty")).isFolder());
    for (int run = 0; run < 2; ++run) {
        const SessionContainerItem folder = root.child(QStringLiteral("run%1").arg(run));
        ASSERT_TRUE(folder.isFolder());
        EXPECT_EQ(textOf(folder.child(QStringLiteral("prefsFile"))),
                  QByteArray("saveName\rrun") + QByteArray::number(run) + '\r');
        // The reader of a set takes the first item of its folder, whatever its name.
        const SessionContainerItem first = folder.child(QStringLiteral("measureSet0")).firstItem();
        EXPECT_EQ(first.name(), QStringLiteral("Proof %1.txt").arg(run));
        EXPECT_EQ(textOf(first), QByteArray("CGATS.17\nBEGIN_DATA\n1 50 0 0 0\nEND_DATA\n"));
    }
}

TEST(SessionContainer, itemsCanBeTestedWrittenRewrittenAndDeleted)
{
    auto container = SessionContainer::create(QString());
    SessionContainerItem root = container->root();
    SessionContainerItem missingFolder = root.child(QStringLiteral("run3"));
    SessionContainerItem inMissing = missingFolder.child(QStringLiteral("prefsFile"));
    EXPECT_FALSE(missingFolder.exists());
    EXPECT_FALSE(inMissing.exists());
    EXPECT_FALSE(missingFolder.firstItem().exists());
    QByteArray bytes("untouched");
    QString error;
    EXPECT_FALSE(inMissing.read(bytes, &error));
    EXPECT_EQ(bytes, QByteArray("untouched"));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(inMissing.write("x", &error)) << "a text item needs an existing folder";
    EXPECT_FALSE(inMissing.createFolder());

    SessionContainerItem entry = root.child(QStringLiteral("prefsFile"));
    ASSERT_TRUE(entry.write(QByteArray()));
    EXPECT_TRUE(entry.exists());
    EXPECT_EQ(textOf(entry), QByteArray());
    ASSERT_TRUE(entry.write("second"));
    EXPECT_EQ(textOf(entry), QByteArray("second"));
    EXPECT_FALSE(entry.createFolder()) << "a text item is not a folder";
    EXPECT_FALSE(entry.child(QStringLiteral("x")).write("y")) << "nor can it hold items";

    ASSERT_TRUE(missingFolder.createFolder());
    EXPECT_FALSE(missingFolder.write("data")) << "a folder is not a text item";
    EXPECT_FALSE(missingFolder.read(bytes));
    ASSERT_TRUE(inMissing.write("run"));
    ASSERT_TRUE(missingFolder.remove());
    EXPECT_FALSE(missingFolder.exists());
    EXPECT_FALSE(inMissing.exists());
    EXPECT_TRUE(missingFolder.remove()) << "nothing to delete is no failure";
    EXPECT_FALSE(root.remove());
    EXPECT_FALSE(SessionContainerItem().exists());
}

TEST(SessionContainer, itemsBindAsTextItems)
{
    auto container = SessionContainer::create(QString());
    SessionContainerItem item = container->root().child(QStringLiteral("prefsFile"));
    TextItem& asText = item;
    EXPECT_FALSE(asText.exists());
    ASSERT_TRUE(asText.write("name\rvalue\r"));
    QByteArray bytes;
    ASSERT_TRUE(asText.read(bytes));
    EXPECT_EQ(bytes, QByteArray("name\rvalue\r"));
    EXPECT_EQ(asText.name(), QStringLiteral("prefsFile"));
    // A handle outlives its container object and still reaches the tree.
    container.reset();
    EXPECT_TRUE(item.exists());
}

TEST(SessionContainer, unacceptableNamesAreMadeSafeAndStillRoundTrip)
{
    struct Case
    {
        QString given;
        QString stored;
    };
    const Case cases[] = {
        {QStringLiteral("../x"), QStringLiteral(".._x")},
        {QStringLiteral("/etc/passwd"), QStringLiteral("_etc_passwd")},
        {QStringLiteral("C:\\x"), QStringLiteral("C__x")},
        {QStringLiteral(".."), QStringLiteral("__")},
        {QStringLiteral("."), QStringLiteral("_")},
        {QString(), QStringLiteral("_")},
        {QStringLiteral("tab\there"), QStringLiteral("tab_here")},
        {QStringLiteral("Proof 12:30 1/2"), QStringLiteral("Proof 12_30 1_2")},
        {QStringLiteral("Grün…"), QStringLiteral("Grün…")},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("names.sess2"));
    auto container = SessionContainer::create(path);
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.given));
        EXPECT_EQ(SessionContainerItem::acceptableName(c.given), c.stored);
        SessionContainerItem item = container->root().child(c.given);
        ASSERT_TRUE(item.write(c.stored.toUtf8()));
        EXPECT_EQ(item.name(), c.stored);
    }
    const QString longName(300, u'é');
    EXPECT_EQ(SessionContainerItem::acceptableName(longName).toUtf8().size(), 254);
    ASSERT_TRUE(container->root().child(longName).write("long"));
    ASSERT_TRUE(container->commit());

    auto reopened = SessionContainer::open(path);
    ASSERT_TRUE(reopened);
    for (const Case& c : cases)
        EXPECT_EQ(textOf(reopened->root().child(c.stored)), c.stored.toUtf8());
    EXPECT_EQ(textOf(reopened->root().child(longName)), QByteArray("long"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("names.sess2")});
}

TEST(SessionContainer, longNamesAreCutToWholeCharactersWithin255Bytes)
{
    // UTF-8 widths: "a" 1 byte, "é" 2, "€" 3, U+1F600 4 (a surrogate pair).
    const QString emoji = QStringLiteral("\U0001F600");
    struct Case
    {
        QString given;
        QString stored;
    };
    const Case cases[] = {
        {QString(255, u'a'), QString(255, u'a')},
        {QString(256, u'a'), QString(255, u'a')},
        {QString(252, u'a') + u'€', QString(252, u'a') + u'€'}, // 255 bytes
        {QString(253, u'a') + u'€', QString(253, u'a')},        // 256 bytes: the "€" goes whole
        {QString(251, u'a') + emoji, QString(251, u'a') + emoji},
        {QString(252, u'a') + emoji, QString(252, u'a')}, // the pair is never split
        {QString(127, u'é') + u'a' + u'b', QString(127, u'é') + u'a'},
    };
    for (const Case& c : cases) {
        const QString stored = SessionContainerItem::acceptableName(c.given);
        EXPECT_EQ(stored, c.stored) << c.given.size();
        EXPECT_LE(stored.toUtf8().size(), 255);
    }

    // A name of a megabyte (a hostile archive can carry names of 64 KiB in
    // thousands of entries) is cut in one pass, not one character at a time
    // (one at a time would outlast the test's time-out).
    EXPECT_EQ(SessionContainerItem::acceptableName(QString(1 << 20, u'€')), QString(85, u'€'));
    // Such an entry is named, not read, and named shortly.
    const QByteArray longEntry(65000, 'x');
    QString detail;
    const auto container = SessionContainer::openBytes(
        ZipBuilder::archive({ZipBuilder::Entry{longEntry, "x", false, {}}}), nullptr, &detail);
    ASSERT_TRUE(container) << qPrintable(detail);
    EXPECT_EQ(container->root().count(), 0);
    const QList<SessionContainerDamage> damage = container->damagedEntries();
    ASSERT_EQ(damage.size(), 1);
    EXPECT_TRUE(damage.front().reason.contains(QStringLiteral("name"))) << qPrintable(damage.front().reason);
    EXPECT_TRUE(damage.front().entry.startsWith(QStringLiteral("xxxx")));
    EXPECT_LE(damage.front().entry.size(), 300);
}

TEST(SessionContainer, aFolderOfManyLongNamesOpensAndIsWalkedQuickly)
{
    // As many entries as a file may hold, with names that differ only at
    // their end: searching a folder by comparing every name would take
    // minutes to open such a file and to walk it.
    const SessionContainer::Limits limits;
    const QByteArray prefix(240, 'x');
    QList<ZipBuilder::Entry> entries;
    for (int i = 0; i < limits.maxEntries - 1; ++i)
        entries.append({prefix + QByteArray::number(1000000 + i), "", false, {}});
    entries.append({"\xC3\x84rger", "A", false, {}}); // "Ärger"
    const QByteArray bytes = ZipBuilder::archive(entries);

    QString detail;
    auto container = SessionContainer::openBytes(bytes, nullptr, &detail);
    ASSERT_TRUE(container) << qPrintable(detail);
    const SessionContainerItem root = container->root();
    int textItems = 0;
    for (const SessionContainerItem& item : root.children())
        textItems += !item.isFolder() && item.name().startsWith(u'x');
    EXPECT_EQ(textItems, limits.maxEntries - 1);
    EXPECT_TRUE(root.child(QString::fromLatin1(prefix) + QStringLiteral("1000042")).exists());
    EXPECT_EQ(textOf(root.child(QStringLiteral("\u00c4rger"))), QByteArray("A"));
    EXPECT_FALSE(root.child(QStringLiteral("\u00e4RGER")).exists()) << "names are exact";
}

TEST(SessionContainer, unzipListsAndVerifiesTheWrittenArchive)
{
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    ASSERT_FALSE(unzip.isEmpty()) << "unzip is needed (scripts/setup installs it)";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Job.sess2"));
    auto container = SessionContainer::create(path);
    fillSession(container->root());
    ASSERT_TRUE(container->commit());

    QProcess list;
    list.start(unzip, {QStringLiteral("-l"), path});
    ASSERT_TRUE(list.waitForFinished(TestWait::kHungMs));
    EXPECT_EQ(list.exitCode(), 0);
    const QString listing = QString::fromUtf8(list.readAllStandardOutput());
    for (const char* name : {"prefsFile", "run0/", "run0/prefsFile", "run0/measureSet0/Proof 0.txt",
                             "run1/measureSet0/Proof 1.txt", "empty/"})
        EXPECT_TRUE(listing.contains(QString::fromLatin1(name))) << name << "\n" << qPrintable(listing);
    EXPECT_TRUE(listing.contains(QStringLiteral("10 files"))) << qPrintable(listing);

    QProcess test;
    test.start(unzip, {QStringLiteral("-tq"), path});
    ASSERT_TRUE(test.waitForFinished(TestWait::kHungMs));
    EXPECT_EQ(test.exitCode(), 0) << qPrintable(QString::fromUtf8(test.readAllStandardOutput()));
}

TEST(SessionContainer, emptyContainerRoundTrips)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.sess2"));
    ASSERT_TRUE(SessionContainer::create(path)->commit());
    EXPECT_GT(QFile(path).size(), 0);
    auto container = SessionContainer::open(path);
    ASSERT_TRUE(container);
    EXPECT_EQ(container->root().count(), 0);
    EXPECT_FALSE(container->root().child(QStringLiteral("prefsFile")).exists());
}

TEST(SessionContainer, filesWithoutAWholeEntryAreRefusedWithTheOpeningMessage)
{
    using ZipBuilder::Entry;
    const QByteArray whole = ZipBuilder::archive(
        {Entry{"prefsFile", "runNum0\r0\r", true, {}}, Entry{"run0/prefsFile", "runName\rA\r", true, {}}});
    const ZipBuilder::Layout layout = ZipBuilder::layoutOf(whole);
    // Local headers whose data the file does not hold whole.
    QByteArray noneWhole = whole.left(layout.directory);
    ZipBuilder::set32(noneWhole, layout.entries.at(0).local + 18, 5000);
    ZipBuilder::set32(noneWhole, layout.entries.at(1).local + 18, 5000);
    // A local header whose flags say a data descriptor follows its deflated
    // data, which is not deflate.
    QByteArray badHeaders = whole.left(layout.entries.at(0).data);
    ZipBuilder::set16(badHeaders, 6, 0x0808);
    badHeaders += QByteArray(6, '\xFF');
    struct Case
    {
        const char* what;
        QByteArray bytes;
        const char* reason; // part of the logged reason
    };
    const Case cases[] = {
        {"0-byte file", QByteArray(), "empty"},
        {"text file", QByteArray("CGATS.17\nBEGIN_DATA\nEND_DATA\n"), "not a ZIP"},
        {"end record only, cut short", QByteArray("PK\x05\x06", 4), "too short"},
        {"cut inside its first entry", whole.left(layout.entries.at(0).data + 2), "not a ZIP"},
        {"no directory, no entry whole", noneWhole, "not a ZIP"},
        {"a megabyte of end records", ZipBuilder::endRecord(1, 0, 0).repeated(50000), "not a ZIP"},
        {"a megabyte of local headers without sizes, their data damaged", badHeaders.repeated(30000),
         "not a ZIP"},
        {"entry count beyond the limit", ZipBuilder::endRecord(60000, 0, 0), "too many"},
        {"entries counted in an empty directory", ZipBuilder::endRecord(3, 0, 0), "not a ZIP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        QString detail;
        EXPECT_FALSE(SessionContainer::openBytes(c.bytes, &error, &detail));
        EXPECT_EQ(error, QStringLiteral("Error opening session file. File may be busy or damaged"));
        EXPECT_TRUE(detail.contains(QString::fromLatin1(c.reason), Qt::CaseInsensitive))
            << qPrintable(detail);
    }
    EXPECT_TRUE(SessionContainer::openBytes(whole));
}

namespace {

// An archive laid out as the program writes a session: folder entries
// before what they hold, the settings deflated, one set's file stored.
QList<ZipBuilder::Entry> damageBase()
{
    using ZipBuilder::Entry;
    QByteArray set = "CGATS.17\nBEGIN_DATA\n";
    for (int i = 0; i < 40; ++i)
        set += QByteArray::number(i) + " 50 0 0 0\n";
    set += "END_DATA\n";
    return {Entry{"prefsFile", "runNum0\r0\r", true, {}},
            Entry{"run0/", {}, false, {}},
            Entry{"run0/prefsFile", "runName\rA\rmeasureSetNum\r1\r", true, {}},
            Entry{"run0/measureSet0/", {}, false, {}},
            Entry{"run0/measureSet0/a.txt", set, true, {}},
            Entry{"run0/measureSet1/", {}, false, {}},
            Entry{"run0/measureSet1/b.txt", set + "stored\n", false, {}}};
}

// Indices into damageBase().
constexpr qsizetype kRootKeys = 0, kRunFolder = 1, kRunKeys = 2, kSetA = 4, kSetB = 6;

void xor16(QByteArray& bytes, qsizetype at, quint32 bits)
{
    ZipBuilder::set16(bytes, at, ZipBuilder::get16(bytes, at) ^ bits);
}

} // namespace

// Damage to the archive's frame (bytes before or after it, its end record,
// the local headers) loses nothing; an entry whose data cannot be read
// whole, or that is stored twice over with other contents, is named with
// the reason, and everything else is read. Nothing the file does not hold
// whole is made up.
TEST(SessionContainer, aDamagedArchiveIsReadAsFarAsItIsWhole)
{
    using ZipBuilder::Entry;
    using ZipBuilder::Layout;
    using Damage = std::function<void(QByteArray&, const Layout&)>;
    struct Named
    {
        QByteArray entry;   // the start of the name given
        const char* reason; // part of the reason given
    };
    // A record that libzip takes but that disagrees with its entry's whole
    // local header: the entry is read by its header, and named.
    static constexpr const char* kReadByLocalHeader = "read by its local header";
    struct Case
    {
        const char* what;
        std::function<void(QList<Entry>&)> prepare; // entries added or changed before writing
        Damage damage;
        QList<Named> named;
        QList<QByteArray> replaced = {}; // text items whose name a folder took
    };
    const auto noEntries = [](QList<Entry>&) {};
    const auto noDamage = [](QByteArray&, const Layout&) {};
    const auto entry = [](const Layout& l, qsizetype i) { return l.entries.at(i); };
    const auto setOffsetBy = [](QByteArray& b, const Layout& l, qsizetype by) {
        for (const Layout::Record& r : l.entries)
            ZipBuilder::set32(b, r.central + 42, ZipBuilder::get32(b, r.central + 42) + quint32(by));
        ZipBuilder::set32(b, l.end + 16, ZipBuilder::get32(b, l.end + 16) + quint32(by));
    };
    const Case cases[] = {
        // The frame.
        {"three bytes after the end", noEntries, [](QByteArray& b, const Layout&) { b += "abc"; }, {}},
        {"bytes before the archive",
         noEntries,
         [](QByteArray& b, const Layout&) { b.prepend(QByteArray(40, 'X')); },
         {}},
        {"bytes before the archive, offsets moved with them",
         noEntries,
         [&](QByteArray& b, const Layout& l) {
             setOffsetBy(b, l, 40);
             b.prepend(QByteArray(40, 'X'));
         },
         {}},
        {"a comment length beyond the file",
         noEntries,
         [](QByteArray& b, const Layout& l) { ZipBuilder::set16(b, l.end + 20, 5); },
         {}},
        {"a comment length short of the comment",
         noEntries,
         [](QByteArray& b, const Layout& l) {
             ZipBuilder::set16(b, l.end + 20, 2);
             b += "a comment";
         },
         {}},
        {"fewer entries counted than the directory holds",
         noEntries,
         [](QByteArray& b, const Layout& l) {
             ZipBuilder::set16(b, l.end + 8, 5);
             ZipBuilder::set16(b, l.end + 10, 5);
         },
         {}},
        {"more entries counted than the directory holds",
         noEntries,
         [](QByteArray& b, const Layout& l) { ZipBuilder::set16(b, l.end + 10, 9); },
         {}},
        {"more entries counted than a file may hold",
         noEntries,
         [](QByteArray& b, const Layout& l) {
             ZipBuilder::set16(b, l.end + 8, 60000);
             ZipBuilder::set16(b, l.end + 10, 60000);
         },
         {}},
        {"a directory size that is wrong",
         noEntries,
         [](QByteArray& b, const Layout& l) {
             ZipBuilder::set32(b, l.end + 12, ZipBuilder::get32(b, l.end + 12) + 10);
         },
         {}},
        {"a directory offset that is wrong",
         noEntries,
         [](QByteArray& b, const Layout& l) { ZipBuilder::set32(b, l.end + 16, 3); },
         {}},
        // Local headers that differ from the directory.
        {"another time stamp in a local header",
         noEntries,
         [&](QByteArray& b, const Layout& l) { xor16(b, entry(l, kRunKeys).local + 10, 0x5A5A); },
         {}},
        {"other flags in a local header",
         noEntries,
         [&](QByteArray& b, const Layout& l) {
             xor16(b, entry(l, kSetA).local + 6, 0x0009);
             xor16(b, entry(l, kRunKeys).local + 6, 0x0800);
         },
         {}},
        {"another version in a local header",
         noEntries,
         [&](QByteArray& b, const Layout& l) { ZipBuilder::set16(b, entry(l, kSetB).local + 4, 63); },
         {}},
        {"an extra field in a local header alone",
         [](QList<Entry>& e) { e[kSetA].localExtra = QByteArray("\x7A\x7A\x04\x00wxyz", 8); },
         noDamage,
         {}},
        // Names stored twice.
        {"a folder entry stored twice",
         noEntries,
         [](QByteArray& b, const Layout& l) { b = ZipBuilder::withRecordTwice(b, l, kRunFolder); },
         {}},
        {"a folder stored twice",
         [](QList<Entry>& e) {
             e.insert(kSetB, Entry{"run0/measureSet0/", {}, false, {}});
         },
         noDamage,
         {}},
        {"a file entry stored twice",
         noEntries,
         [](QByteArray& b, const Layout& l) { b = ZipBuilder::withRecordTwice(b, l, kSetA); },
         {}},
        {"a file stored twice with the same contents",
         [](QList<Entry>& e) {
             e.append(Entry{"run0/prefsFile", e[kRunKeys].data, false, {}});
         },
         noDamage,
         {}},
        {"a file stored twice with other contents",
         [](QList<Entry>& e) {
             e.append(Entry{"run0/measureSet0/a.txt", "other\n", false, {}});
         },
         noDamage,
         {{"run0/measureSet0/a.txt", "more than once"}}},
        // A second copy recorded as the first, which is whole, is no loss:
        // it is not read, its damage not seen.
        {"a file stored twice, the second copy damaged",
         [](QList<Entry>& e) {
             e.append(Entry{"prefsFile", e[kRootKeys].data, false, {}});
         },
         [](QByteArray& b, const Layout& l) { b[l.entries.last().data] = '#'; },
         {}},
        {"a file stored twice, the first copy damaged",
         [](QList<Entry>& e) {
             e.append(Entry{"prefsFile", e[kRootKeys].data, false, {}});
         },
         [](QByteArray& b, const Layout& l) { b[l.entries.first().data + 2] = '#'; },
         {{"prefsFile", "more than once"}}},
        {"a text item and then a folder of its name",
         [](QList<Entry>& e) {
             e.prepend(Entry{"run1", "text", false, {}});
             e.append(Entry{"run1/prefsFile", "runName\rB\r", false, {}});
         },
         noDamage,
         {{"run1", "folder"}},
         {"run1"}},
        {"a folder and then a text item of its name",
         [](QList<Entry>& e) {
             e.append(Entry{"run0", {}, false, {}});
         },
         noDamage,
         {{"run0", "folder"}},
         {"run0"}},
        {"a folder entry that holds data",
         [](QList<Entry>& e) {
             e.append(Entry{"run2/", "data", false, {}});
         },
         noDamage,
         {{"run2/", "holds data"}}},
        // Entries whose data is not whole.
        {"a wrong checksum",
         noEntries,
         [&](QByteArray& b, const Layout& l) {
             xor16(b, entry(l, kSetB).central + 16, 1);
             xor16(b, entry(l, kSetB).local + 14, 1);
         },
         {{"run0/measureSet1/b.txt", "checksum"}}},
        // A directory that libzip takes but that disagrees with whole
        // local headers.
        {"a wrong checksum in the record alone",
         noEntries,
         [&](QByteArray& b, const Layout& l) { xor16(b, entry(l, kSetB).central + 16, 0x0100); },
         {{"run0/measureSet1/b.txt", kReadByLocalHeader}}},
        {"two local entries swapped",
         noEntries,
         [&](QByteArray& b, const Layout& l) {
             const qsizetype a = entry(l, kSetA).local, folder = entry(l, kSetA + 1).local,
                             after = entry(l, kSetB).local;
             b = b.left(a) + b.mid(folder, after - folder) + b.mid(a, folder - a) + b.mid(after);
         },
         {{"run0/measureSet0/a.txt", kReadByLocalHeader}}},
        {"a changed byte of stored data",
         noEntries,
         [&](QByteArray& b, const Layout& l) { b[entry(l, kSetB).data + 30] = '#'; },
         {{"run0/measureSet1/b.txt", "checksum"}}},
        {"a changed byte of deflated data",
         noEntries,
         [&](QByteArray& b, const Layout& l) {
             b[entry(l, kSetA).data + 3] = char(b[entry(l, kSetA).data + 3] ^ 0x55);
         },
         {{"run0/measureSet0/a.txt", ""}}},
        {"deflated data cut short",
         noEntries,
         [&](QByteArray& b, const Layout& l) {
             ZipBuilder::set32(b, entry(l, kSetA).central + 20, quint32(entry(l, kSetA).storedSize - 6));
         },
         {{"run0/measureSet0/a.txt", kReadByLocalHeader}}},
        {"a stored size that is too small",
         noEntries,
         [&](QByteArray& b, const Layout& l) { ZipBuilder::set32(b, entry(l, kSetB).central + 24, 3); },
         {{"run0/measureSet1/b.txt", kReadByLocalHeader}}},
        {"a stored size that is too large",
         noEntries,
         [&](QByteArray& b, const Layout& l) { ZipBuilder::set32(b, entry(l, kRunKeys).central + 24, 300); },
         {{"run0/prefsFile", kReadByLocalHeader}}},
        {"an entry beyond the end of the file",
         noEntries,
         [&](QByteArray& b, const Layout& l) {
             ZipBuilder::set32(b, entry(l, kRunKeys).central + 42, 0x7FFFFF);
         },
         {{"run0/prefsFile", kReadByLocalHeader}}},
        {"two entries over the same data",
         noEntries,
         [&](QByteArray& b, const Layout& l) {
             ZipBuilder::set32(b, entry(l, kSetB).central + 42, quint32(entry(l, kSetA).local));
         },
         {{"run0/measureSet1/b.txt", kReadByLocalHeader}}},
        {"an entry pointing into another's data",
         noEntries,
         [&](QByteArray& b, const Layout& l) {
             ZipBuilder::set32(b, entry(l, kRunKeys).central + 42, quint32(entry(l, kSetB).data + 8));
         },
         {{"run0/prefsFile", kReadByLocalHeader}}},
        // Entries that cannot be taken as they are.
        {"a name with a control character",
         [](QList<Entry>& e) {
             e.append(Entry{"run0/measureSet1/c\x01.txt", "x", false, {}});
         },
         noDamage,
         {{"run0/measureSet1/c", "name"}}},
        {"a name that leaves its folder",
         [](QList<Entry>& e) {
             e.append(Entry{"run0/../../x", "evil", false, {}});
         },
         noDamage,
         {{"run0/../../x", "leaves its folder"}}},
        {"an absolute name",
         [](QList<Entry>& e) {
             e.append(Entry{"/tmp/x", "evil", false, {}});
         },
         noDamage,
         {{"/tmp/x", "absolute"}}},
        {"a name with a backslash",
         [](QList<Entry>& e) {
             e.append(Entry{"..\\x", "evil", false, {}});
         },
         noDamage,
         {{"..\\x", "name"}}},
        {"an empty name component",
         [](QList<Entry>& e) {
             e.append(Entry{"run0//x", "evil", false, {}});
         },
         noDamage,
         {{"run0//x", "leaves its folder"}}},
        {"a declared size beyond the item limit",
         [](QList<Entry>& e) {
             e.append(Entry{"big", "small", true, 0xFFFFFFF0u});
         },
         noDamage,
         {{"big", "too large"}}},
        {"data that inflates beyond the item limit",
         [](QList<Entry>& e) {
             e.append(Entry{"bomb", QByteArray(2 << 20, '\0'), true, {}});
         },
         noDamage,
         {{"bomb", "too large"}}},
    };

    SessionContainer::Limits limits;
    limits.maxItemBytes = 1 << 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QList<Entry> entries = damageBase();
        c.prepare(entries);
        Layout layout;
        QByteArray bytes = ZipBuilder::archive(entries, &layout);
        c.damage(bytes, layout);

        QString error;
        QString detail;
        const auto container = SessionContainer::openBytes(bytes, &error, &detail, limits);
        ASSERT_TRUE(container) << qPrintable(detail);
        const QList<SessionContainerDamage> damage = container->damagedEntries();
        QStringList told;
        for (const SessionContainerDamage& d : damage)
            told.append(d.entry + QStringLiteral(": ") + d.reason);
        ASSERT_EQ(damage.size(), c.named.size()) << qPrintable(told.join(u'\n'));
        for (qsizetype i = 0; i < c.named.size(); ++i) {
            EXPECT_TRUE(damage[i].entry.startsWith(QString::fromUtf8(c.named[i].entry)))
                << qPrintable(told[i]);
            EXPECT_TRUE(damage[i].reason.contains(QString::fromLatin1(c.named[i].reason)))
                << qPrintable(told[i]);
        }

        // A file that is named is not there or cannot be read; every other
        // file reads back whole.
        for (const Entry& e : entries) {
            const QString name = QString::fromUtf8(e.name);
            if (name.endsWith(u'/') || c.replaced.contains(e.name))
                continue;
            bool isNamed = false;
            for (const Named& n : c.named) {
                const QString named = QString::fromUtf8(n.entry);
                // An entry read by its own local header is named and
                // read whole.
                isNamed = isNamed || (name.startsWith(named) && !name.mid(named.size()).startsWith(u'/') &&
                                      std::strcmp(n.reason, kReadByLocalHeader) != 0);
            }
            SessionContainerItem item = container->root();
            for (const QString& part : name.split(u'/'))
                item = item.child(part);
            QByteArray read;
            if (isNamed) {
                EXPECT_FALSE(item.exists() && item.read(read)) << e.name.constData();
                continue;
            }
            ASSERT_TRUE(item.read(read)) << e.name.constData();
            EXPECT_EQ(read, e.data) << e.name.constData();
        }
        for (const QByteArray& name : c.replaced)
            EXPECT_TRUE(container->root().child(QString::fromUtf8(name)).isFolder()) << name.constData();
        EXPECT_TRUE(container->root().child(QStringLiteral("run0")).isFolder());
        EXPECT_FALSE(container->root().child(QStringLiteral("..")).exists());
        EXPECT_FALSE(container->root().child(QStringLiteral("tmp")).exists());
    }
}

namespace {

// Whatever opens from hostile bytes is a tree that writes an archive which
// opens again to the same items, less those named as damaged.
void expectRoundTrip(const SessionContainer& container)
{
    const QByteArray rebuilt = container.toBytes();
    ASSERT_FALSE(rebuilt.isEmpty());
    const auto again = SessionContainer::openBytes(rebuilt);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->damagedEntries().isEmpty());
}

QStringList damageTold(const SessionContainer& container)
{
    QStringList told;
    for (const SessionContainerDamage& d : container.damagedEntries())
        told.append(d.entry + QStringLiteral(": ") + d.reason);
    return told;
}

// A central directory record of `name` whose extra field holds `extra`,
// pointing at a local header at `offset`.
QByteArray directoryRecord(const QByteArray& name, const QByteArray& extra, quint32 offset, quint32 flags)
{
    QByteArray out("PK\x01\x02", 4);
    ZipBuilder::put16(out, 20);
    ZipBuilder::put16(out, 20);
    ZipBuilder::put16(out, flags);
    for (int i = 0; i < 4; ++i)
        ZipBuilder::put16(out, 0); // method, time, date, half of the checksum
    for (int i = 0; i < 5; ++i)
        ZipBuilder::put16(out, 0); // checksum, sizes
    ZipBuilder::put16(out, quint32(name.size()));
    ZipBuilder::put16(out, quint32(extra.size()));
    for (int i = 0; i < 4; ++i)
        ZipBuilder::put16(out, 0); // comment, disk, internal attributes, half of the external
    ZipBuilder::put16(out, 0);
    ZipBuilder::put32(out, offset);
    return out + name + extra;
}

// A local header of `name` with no data, as 30 bytes and the name.
QByteArray fakeLocalHeader(const QByteArray& name)
{
    QByteArray out("PK\x03\x04", 4);
    out += QByteArray(22, '\0');
    ZipBuilder::put16(out, quint32(name.size()));
    ZipBuilder::put16(out, 0);
    return out + name;
}

// Files made of directory records whose extra fields hold what looks like
// the frame of another archive: local headers, end records, directory
// records. Each opens as far as it is whole or is refused; nothing is read
// or written outside a buffer. The same files are in the session fuzz
// corpora (fuzz/hostile_directories.py writes them).
QList<std::pair<QByteArray, QByteArray>> hostileDirectories()
{
    QList<std::pair<QByteArray, QByteArray>> files;
    const auto withEnd = [](const QByteArray& directory, quint32 count, quint32 offset) {
        return directory + ZipBuilder::endRecord(count, quint32(directory.size()), offset);
    };
    // A one-byte name 0xFF said to be UTF-8 (a record that must be rebuilt),
    // its extra field a local header for a one-byte name, after padding.
    for (const int padding : {0, 4000, 60000}) {
        const QByteArray extra = QByteArray(padding, '\0') + fakeLocalHeader(QByteArray(1, '\0'));
        files.append({"fake local header after " + QByteArray::number(padding) + " bytes",
                      withEnd(directoryRecord("\xFF", extra, 0, 0x0800), 1, 0)});
    }
    const QByteArray before =
        ZipBuilder::archive({ZipBuilder::Entry{"prefsFile", "runNum0\r0\r", false, {}}});
    const ZipBuilder::Layout layout = ZipBuilder::layoutOf(before);
    const QByteArray entries = before.left(layout.directory);
    const QByteArray record = before.mid(layout.directory, layout.end - layout.directory);
    for (const quint32 flags : {0u, 0x0800u}) {
        const QByteArray tag = flags ? " (UTF-8 flag)" : "";
        // A fake header of the record's own name, in front of a real entry.
        for (const int padding : {0, 40, 4000}) {
            const QByteArray extra = QByteArray(padding, 'x') + fakeLocalHeader("\xFE");
            const QByteArray directory = directoryRecord("\xFE", extra, 0, flags) + record;
            files.append({"record with a fake local header and a real entry" + tag,
                          withEnd(entries + directory, 2, quint32(entries.size()))});
        }
        // A fake end record in a record's extra field, counting many entries
        // or pointing before the file.
        for (const quint32 count : {1u, 9999u, 65535u}) {
            const QByteArray extra = ZipBuilder::endRecord(count, 0xFFFFFF, 0xFFFFFFF0u);
            const QByteArray directory = directoryRecord("e", extra, 0, flags) + record;
            files.append({"record with a fake end record" + tag,
                          withEnd(entries + directory, 2, quint32(entries.size()))});
        }
        // A fake directory record in a record's extra field, pointing at the
        // real entry and beyond the file.
        for (const quint32 offset : {0u, 0x7FFFFFFFu}) {
            const QByteArray extra = directoryRecord("prefsFile", fakeLocalHeader("x"), offset, flags);
            const QByteArray directory = directoryRecord("\xFD", extra, 0, flags) + record;
            files.append({"record with a fake directory record" + tag,
                          withEnd(entries + directory, 2, quint32(entries.size()))});
            files.append({"record with a fake directory record, no end record" + tag, entries + directory});
        }
    }
    return files;
}

} // namespace

// A local header found inside a directory record (its extra field) must
// not move the archive: a shift larger than a record's place would put
// that record before the start of the rebuilt archive.
TEST(SessionContainer, framesInsideDirectoryRecordsReachNothingOutsideTheFile)
{
    const QByteArray smallest = QByteArray::fromBase64("UEsBAhQAFAAACAAAAAAAAAAAAAAAAAAAAAAAAAEAHwAAAAAAAAAAA"
                                                       "AAAAAAAAP9QSwMEAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAEAAAAAU"
                                                       "EsFBgAAAAABAAEATgAAAAAAAAAAAA==");
    ASSERT_EQ(smallest.size(), 100);
    const auto files = hostileDirectories();
    ASSERT_EQ(files.front().second, smallest);
    for (const auto& [what, bytes] : files) {
        SCOPED_TRACE(what.constData());
        QString error;
        QString detail;
        const auto container = SessionContainer::openBytes(bytes, &error, &detail);
        if (!container) {
            EXPECT_EQ(error, SessionContainer::openFailureMessage());
            continue;
        }
        expectRoundTrip(*container);
        // Nothing is taken from a fake header.
        EXPECT_FALSE(container->root().child(QStringLiteral("x")).exists());
    }
    // The files of the smallest kind hold no whole entry: the fake header
    // is no entry, and the record's extra field is not well formed.
    for (qsizetype i = 0; i < 3; ++i) {
        QString detail;
        EXPECT_FALSE(SessionContainer::openBytes(files.at(i).second, nullptr, &detail))
            << files.at(i).first.constData();
        EXPECT_TRUE(detail.startsWith(QStringLiteral("not a ZIP archive"))) << qPrintable(detail);
    }
}

// A local header inside the directory's own records (here in a well-formed
// extra field) would, taken as the first header, move the archive's start
// past its directory: such a move is never tried, and nothing is read from
// it.
TEST(SessionContainer, aLocalHeaderInsideTheDirectoryMovesNothing)
{
    using ZipBuilder::put16;
    using ZipBuilder::put32;
    QByteArray local("PK\x03\x04", 4);
    put16(local, 20);
    put16(local, 0);
    put16(local, 0);
    put16(local, 0);
    put16(local, 0x21);
    put32(local, 0xD8932AAC); // CRC-32 of "hi"
    put32(local, 2);
    put32(local, 2);
    put16(local, 1);
    put16(local, 0);
    local += "ahi";
    QByteArray extra;
    put16(extra, 0x7A7A);
    put16(extra, quint32(local.size()));
    extra += local;
    QByteArray record("PK\x01\x02", 4);
    put16(record, 20);
    put16(record, 20);
    put16(record, 0);
    put16(record, 0);
    put16(record, 0);
    put16(record, 0x21);
    put32(record, 0xD8932AAC);
    put32(record, 2);
    put32(record, 2);
    put16(record, 1);
    put16(record, quint32(extra.size()));
    put16(record, 0);
    put16(record, 0);
    put16(record, 0);
    put32(record, 0);
    put32(record, 0); // its local header at the start of the file
    record += "a" + extra;
    const QByteArray bytes = record + ZipBuilder::endRecord(1, quint32(record.size()), 0);

    // The archive handed on starts at or before its directory.
    const SessionContainer::Limits limits;
    SessionArchiveRepair::ReadMeter meter(bytes.size(), limits, {});
    QString repaired;
    QList<SessionContainerDamage> dropped;
    const auto handed =
        SessionArchiveRepair::DirectoryFinder(bytes, limits, meter).archive(&repaired, dropped);
    EXPECT_LE(handed.from, handed.to);
    EXPECT_GE(handed.size(), qint64(handed.tail.size()));

    const auto container = SessionContainer::openBytes(bytes);
    QByteArray read;
    EXPECT_FALSE(container && container->root().child(QStringLiteral("a")).read(read)) << read.constData();
}

// A name holding a NUL cannot be used: libzip would cut it there, and
// "a\0b.txt" would be read as "a", the first item of the set's folder in
// place of the set's file. It is named and not read, wherever it stands.
TEST(SessionContainer, aNameHoldingANulIsNamedAndTakesNoOtherEntrysPlace)
{
    using ZipBuilder::Entry;
    const QByteArray nulName("run0/measureSet0/a\0b.txt", 24);
    struct Case
    {
        const char* what;
        qsizetype at; // where the entry of that name is stored
        bool cutDirectory;
    };
    const Case cases[] = {
        {"before the set's file", kSetA, false},
        {"after the set's file", kSetA + 1, false},
        {"first of all", 0, false},
        {"before the set's file, the directory cut", kSetA, true},
        {"after the set's file, the directory cut", kSetA + 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QList<Entry> entries = damageBase();
        const QByteArray set = entries[kSetA].data;
        entries.insert(c.at, Entry{nulName, "x", false, {}});
        ZipBuilder::Layout layout;
        QByteArray bytes = ZipBuilder::archive(entries, &layout);
        if (c.cutDirectory)
            bytes = bytes.left(layout.directory);
        const auto container = SessionContainer::openBytes(bytes);
        ASSERT_TRUE(container);
        const SessionContainerItem folder =
            container->root().child(QStringLiteral("run0")).child(QStringLiteral("measureSet0"));
        EXPECT_EQ(folder.count(), 1);
        EXPECT_EQ(folder.firstItem().name(), QStringLiteral("a.txt"));
        EXPECT_EQ(textOf(folder.firstItem()), set);
        EXPECT_FALSE(folder.child(QStringLiteral("a")).exists());
        const QStringList told = damageTold(*container);
        ASSERT_EQ(told.size(), c.cutDirectory ? 2 : 1) << qPrintable(told.join(u'\n'));
        EXPECT_EQ(told.front(), QStringLiteral("run0/measureSet0/a\uFFFDb.txt: its name holds a NUL"));
        expectRoundTrip(*container);
    }
}

// Where the central directory is damaged or missing (a record garbled, the
// file cut short), the entries are found by their local headers: those
// that are whole are read (libzip still checks each one's checksum), the
// directory's whole records are used, and what cannot be read is named,
// the directory itself last, so that saving over the file asks first: as
// repaired where every byte before it belongs to an entry found whole, as
// lost where some belong to none (a header lost) or the file ends inside an
// entry.
TEST(SessionContainer, aDamagedOrMissingDirectoryIsReadFromTheLocalHeaders)
{
    using ZipBuilder::Descriptor;
    using ZipBuilder::Entry;
    using ZipBuilder::Layout;
    struct Named
    {
        QByteArray entry;
        const char* reason;
    };
    struct Case
    {
        const char* what;
        std::function<void(QList<Entry>&)> prepare;
        std::function<void(QByteArray&, const Layout&)> damage;
        QList<Named> named;          // before the directory, which is named last
        QList<QByteArray> lost = {}; // entries not read
        // The directory told as repaired: every byte before it belongs to
        // an entry found whole. Otherwise told as lost.
        bool directoryRepaired = true;
    };
    const auto noEntries = [](QList<Entry>&) {};
    const auto garble = [](qsizetype i) {
        return [i](QByteArray& b, const Layout& l) {
            b[l.entries.at(i).central + 3] = char(b[l.entries.at(i).central + 3] ^ 0x40);
        };
    };
    const auto cutAt = [](const std::function<qsizetype(const Layout&)>& at) {
        return [at](QByteArray& b, const Layout& l) { b = b.left(at(l)); };
    };
    const auto descriptors = [](QList<Entry>& e) {
        e[kRunKeys].descriptor = Descriptor::Signed;
        e[kSetA].descriptor = Descriptor::Unsigned;
        e[kSetB].descriptor = Descriptor::Signed;
        e[kRunFolder].descriptor = Descriptor::Signed;
    };
    const Case cases[] = {
        {"a garbled signature of the first record", noEntries, garble(kRootKeys), {}},
        {"a garbled signature of a middle record", noEntries, garble(kSetA), {}},
        {"a garbled signature of the last record", noEntries, garble(kSetB), {}},
        {"a record's name length that overruns the directory",
         noEntries,
         [](QByteArray& b, const Layout& l) { b[l.entries.at(kRunKeys).central + 28] = char(200); },
         {{"run0/prefsFile", "NUL"}}},
        {"cut at the start of the directory",
         noEntries,
         cutAt([](const Layout& l) { return l.directory; }),
         {}},
        {"cut inside the directory",
         noEntries,
         cutAt([](const Layout& l) { return l.entries.at(kSetA).central + 10; }),
         {}},
        {"cut inside the end record", noEntries, cutAt([](const Layout& l) { return l.end + 10; }), {}},
        {"the end record missing", noEntries, cutAt([](const Layout& l) { return l.end; }), {}},
        {"cut inside the last entry's data",
         noEntries,
         cutAt([](const Layout& l) { return l.entries.at(kSetB).data + 30; }),
         {{"run0/measureSet1/b.txt", "ends inside its data"}},
         {"run0/measureSet1/b.txt"},
         false},
        {"cut inside the last entry's header",
         noEntries,
         cutAt([](const Layout& l) { return l.entries.at(kSetB).local + 30 + 18; }),
         {{"run0/measureSet1/b", "ends inside its header"}},
         {"run0/measureSet1/b.txt"},
         false},
        {"cut inside an early entry",
         noEntries,
         cutAt([](const Layout& l) { return l.entries.at(kRunKeys).data + 3; }),
         {{"run0/prefsFile", "ends inside its data"}},
         {"run0/prefsFile", "run0/measureSet0/", "run0/measureSet0/a.txt", "run0/measureSet1/",
          "run0/measureSet1/b.txt"},
         false},
        {"data descriptors, cut at the start of the directory",
         descriptors,
         cutAt([](const Layout& l) { return l.directory; }),
         {}},
        {"data descriptors, a garbled record", descriptors, garble(kSetA), {}},
        {"data descriptors, cut inside deflated data",
         descriptors,
         cutAt([](const Layout& l) { return l.entries.at(kSetA).data + 20; }),
         {{"run0/measureSet0/a.txt", "ends inside its data"}},
         {"run0/measureSet0/a.txt", "run0/measureSet1/", "run0/measureSet1/b.txt"},
         false},
        {"data descriptors, cut inside stored data",
         descriptors,
         cutAt([](const Layout& l) { return l.entries.at(kSetB).data + 20; }),
         {{"run0/measureSet1/b.txt", "end of its data"}},
         {"run0/measureSet1/b.txt"},
         false},
        {"stored data holding local headers, cut at the directory",
         [](QList<Entry>& e) {
             Layout inner;
             const QByteArray archive = ZipBuilder::archive(
                 {Entry{"run0/prefsFile", "evil", false, {}}, Entry{"x", "evil", false, {}}}, &inner);
             e.append(Entry{"run0/measureSet1/c.txt", archive.left(inner.directory), false, {}});
         },
         cutAt([](const Layout& l) { return l.directory; }),
         {}},
        {"a wrong checksum, cut at the directory",
         noEntries,
         [](QByteArray& b, const Layout& l) {
             b[l.entries.at(kSetB).data + 5] = '#';
             b = b.left(l.directory);
         },
         {{"run0/measureSet1/b.txt", "checksum"}},
         {"run0/measureSet1/b.txt"}},
        {"a local header whose size runs past the end, a garbled record",
         noEntries,
         [](QByteArray& b, const Layout& l) {
             ZipBuilder::set32(b, l.entries.at(kRunKeys).local + 18, 0x7FFFFFF);
             b[l.entries.at(kRootKeys).central + 3] = char(b[l.entries.at(kRootKeys).central + 3] ^ 0x40);
         },
         {{"run0/prefsFile", "ends inside its data"}},
         {"run0/prefsFile"},
         false},
        {"a record whose checksum disagrees with its entry's whole header, a garbled record",
         noEntries,
         [](QByteArray& b, const Layout& l) {
             b[l.entries.at(kSetB).central + 16] = char(b[l.entries.at(kSetB).central + 16] ^ 0x01);
             b[l.entries.at(kSetA).central + 3] = char(b[l.entries.at(kSetA).central + 3] ^ 0x40);
         },
         {}},
        {"a record whose sizes disagree with its entry's whole header, a garbled record",
         noEntries,
         [](QByteArray& b, const Layout& l) {
             ZipBuilder::set32(b, l.entries.at(kRunKeys).central + 24, 300);
             b[l.entries.at(kSetA).central + 3] = char(b[l.entries.at(kSetA).central + 3] ^ 0x40);
         },
         {}},
        {"a directory record whose entry is lost, a garbled record",
         noEntries,
         [](QByteArray& b, const Layout& l) {
             b[l.entries.at(kSetB).local + 2] = 'X';
             b[l.entries.at(kSetA).central + 3] = char(b[l.entries.at(kSetA).central + 3] ^ 0x40);
         },
         {{"run0/measureSet1/b.txt", "not whole"}},
         {"run0/measureSet1/b.txt"},
         false},
    };

    SessionContainer::Limits limits;
    limits.maxItemBytes = 1 << 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QList<Entry> entries = damageBase();
        c.prepare(entries);
        Layout layout;
        QByteArray bytes = ZipBuilder::archive(entries, &layout);
        c.damage(bytes, layout);

        QString detail;
        const auto container = SessionContainer::openBytes(bytes, nullptr, &detail, limits);
        ASSERT_TRUE(container) << qPrintable(detail);
        const QList<SessionContainerDamage> damage = container->damagedEntries();
        const QStringList told = damageTold(*container);
        QList<Named> named = c.named;
        named.append(Named{"the directory of the archive", "damaged or cut short"});
        ASSERT_EQ(damage.size(), named.size()) << qPrintable(told.join(u'\n'));
        EXPECT_EQ(damage.last().read, c.directoryRepaired) << qPrintable(told.last());
        for (qsizetype i = 0; i < named.size(); ++i) {
            EXPECT_TRUE(damage[i].entry.startsWith(QString::fromUtf8(named[i].entry))) << qPrintable(told[i]);
            EXPECT_TRUE(damage[i].reason.contains(QString::fromLatin1(named[i].reason)))
                << qPrintable(told[i]);
        }
        for (const Entry& e : entries) {
            const QString name = QString::fromUtf8(e.name);
            SessionContainerItem item = container->root();
            for (const QString& part : name.split(u'/', Qt::SkipEmptyParts))
                item = item.child(part);
            if (c.lost.contains(e.name)) {
                QByteArray read;
                EXPECT_FALSE(item.exists() && (item.isFolder() || item.read(read))) << e.name.constData();
            } else if (name.endsWith(u'/')) {
                EXPECT_TRUE(item.isFolder()) << e.name.constData();
            } else {
                EXPECT_EQ(textOf(item), e.data) << e.name.constData();
            }
        }
        EXPECT_FALSE(container->root().child(QStringLiteral("x")).exists());
        expectRoundTrip(*container);
    }
}

// Names are exact: entries whose names differ only in letter case are other
// items, each read whole and written back; none stands for another, at any
// level, and a name is found only as it is spelt.
TEST(SessionContainer, namesThatDifferOnlyInLetterCaseAreOtherItems)
{
    using ZipBuilder::Entry;
    const QByteArray bytes = ZipBuilder::archive({
        Entry{"prefsFile", "root\n", true, {}},
        Entry{"run1/prefsFile", "first\n", false, {}},
        Entry{"run1/measureSet0/a.txt", "a\n", true, {}},
        Entry{"Run1/", {}, false, {}},
        Entry{"Run1/prefsFile", "second\n", false, {}},
        Entry{"run1/measureSet0/A.TXT", "A\n", false, {}},
        Entry{"run1/MEASURESET0/a.txt", "other a\n", false, {}},
        Entry{"PREFSFILE", "root\n", false, {}},
        Entry{"RUN1", "a text item\n", false, {}},
    });
    const auto check = [](const SessionContainer& container) {
        EXPECT_TRUE(container.damagedEntries().isEmpty());
        const SessionContainerItem root = container.root();
        QStringList names;
        for (const SessionContainerItem& item : root.children())
            names.append(item.name());
        EXPECT_EQ(names,
                  QStringList({QStringLiteral("prefsFile"), QStringLiteral("run1"), QStringLiteral("Run1"),
                               QStringLiteral("PREFSFILE"), QStringLiteral("RUN1")}));
        const SessionContainerItem first = root.child(QStringLiteral("run1"));
        const SessionContainerItem second = root.child(QStringLiteral("Run1"));
        EXPECT_EQ(textOf(first.child(QStringLiteral("prefsFile"))), "first\n");
        EXPECT_EQ(textOf(second.child(QStringLiteral("prefsFile"))), "second\n");
        EXPECT_EQ(second.count(), 1);
        EXPECT_EQ(textOf(first.child(QStringLiteral("measureSet0")).child(QStringLiteral("a.txt"))), "a\n");
        EXPECT_EQ(textOf(first.child(QStringLiteral("measureSet0")).child(QStringLiteral("A.TXT"))), "A\n");
        EXPECT_EQ(textOf(first.child(QStringLiteral("MEASURESET0")).child(QStringLiteral("a.txt"))),
                  "other a\n");
        EXPECT_EQ(textOf(root.child(QStringLiteral("RUN1"))), "a text item\n");
        EXPECT_FALSE(root.child(QStringLiteral("rUN1")).exists());
        EXPECT_FALSE(first.child(QStringLiteral("PrefsFile")).exists());
        EXPECT_FALSE(first.child(QStringLiteral("measureSet0")).child(QStringLiteral("A.txt")).exists());
    };
    const auto container = SessionContainer::openBytes(bytes);
    ASSERT_TRUE(container);
    check(*container);
    const auto again = SessionContainer::openBytes(container->toBytes());
    ASSERT_TRUE(again);
    check(*again);

    // Made by the program, too: each spelling is an item of its own.
    const auto made = SessionContainer::create(QStringLiteral("/never written.sess2"));
    ASSERT_TRUE(made);
    SessionContainerItem root = made->root();
    ASSERT_TRUE(root.child(QStringLiteral("run0")).createFolder());
    ASSERT_TRUE(root.child(QStringLiteral("Run0")).createFolder());
    ASSERT_TRUE(root.child(QStringLiteral("run0")).child(QStringLiteral("prefsFile")).write("a"));
    ASSERT_TRUE(root.child(QStringLiteral("run0")).child(QStringLiteral("PREFSFILE")).write("b"));
    EXPECT_EQ(root.count(), 2);
    EXPECT_EQ(root.child(QStringLiteral("run0")).count(), 2);
    EXPECT_EQ(root.child(QStringLiteral("Run0")).count(), 0);
    EXPECT_EQ(textOf(root.child(QStringLiteral("run0")).child(QStringLiteral("prefsFile"))), "a");
    ASSERT_TRUE(root.child(QStringLiteral("run0")).child(QStringLiteral("PREFSFILE")).remove());
    EXPECT_EQ(textOf(root.child(QStringLiteral("run0")).child(QStringLiteral("prefsFile"))), "a");
    EXPECT_EQ(root.child(QStringLiteral("run0")).count(), 1);
}

// An entry that is unreadable in the file stays in its folder as an item
// that cannot be read, so that what follows it is not taken in its place
// (a set's folder holds its file first), and it is written to no archive.
TEST(SessionContainer, anUnreadableEntryKeepsItsPlaceAndIsNotWrittenBack)
{
    using ZipBuilder::Entry;
    ZipBuilder::Layout layout;
    QByteArray bytes =
        ZipBuilder::archive({Entry{"set/", {}, false, {}}, Entry{"set/first.txt", "first", false, {}},
                             Entry{"set/second.txt", "second", false, {}}},
                            &layout);
    bytes[layout.entries.at(1).data] = '#';
    const auto container = SessionContainer::openBytes(bytes);
    ASSERT_TRUE(container);
    const SessionContainerItem set = container->root().child(QStringLiteral("set"));
    const SessionContainerItem first = set.firstItem();
    EXPECT_EQ(first.name(), QStringLiteral("first.txt"));
    EXPECT_TRUE(first.exists());
    EXPECT_TRUE(first.isDamaged());
    EXPECT_FALSE(first.isFolder());
    QByteArray read("untouched");
    QString error;
    EXPECT_FALSE(first.read(read, &error));
    EXPECT_EQ(read, QByteArray("untouched"));
    EXPECT_TRUE(error.contains(QStringLiteral("set/first.txt"))) << qPrintable(error);
    EXPECT_EQ(set.count(), 2);
    EXPECT_FALSE(set.child(QStringLiteral("second.txt")).isDamaged());

    const auto rebuilt = SessionContainer::openBytes(container->toBytes());
    ASSERT_TRUE(rebuilt);
    EXPECT_TRUE(rebuilt->damagedEntries().isEmpty());
    EXPECT_EQ(rebuilt->root().child(QStringLiteral("set")).count(), 1);
    EXPECT_EQ(textOf(rebuilt->root().child(QStringLiteral("set")).firstItem()), QByteArray("second"));

    // Written again, it is whole.
    SessionContainerItem again = first;
    ASSERT_TRUE(again.write("new"));
    EXPECT_FALSE(first.isDamaged());
    EXPECT_EQ(textOf(first), QByteArray("new"));
}

TEST(SessionContainer, hostileNamesExtractNothing)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("inner"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/hostile.sess2");
    ASSERT_TRUE(
        writeBytesToFile(path, ZipBuilder::archive({ZipBuilder::Entry{"../escaped", "evil", false, {}},
                                                    ZipBuilder::Entry{"/tmp/escaped", "evil", false, {}}})));
    QString error;
    const auto hostile = SessionContainer::open(path, &error);
    ASSERT_TRUE(hostile) << qPrintable(error);
    EXPECT_EQ(hostile->root().count(), 0);
    EXPECT_EQ(hostile->damagedEntries().size(), 2);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("escaped"))));
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("hostile.sess2")});
    EXPECT_FALSE(SessionContainer::open(dir.filePath(QStringLiteral("missing.sess2")), &error));
    EXPECT_EQ(error, SessionContainer::openFailureMessage());
    EXPECT_FALSE(SessionContainer::open(folder, &error)) << "a folder is no session file";

    // Too large to be read at all.
    SessionContainer::Limits small;
    small.maxFileBytes = 100;
    const QString big = dir.filePath(QStringLiteral("big.sess2"));
    auto container = SessionContainer::create(big);
    ASSERT_TRUE(container->root().child(QStringLiteral("prefsFile")).write(QByteArray(200, 'x')));
    ASSERT_TRUE(container->commit());
    QString detail;
    EXPECT_FALSE(SessionContainer::open(big, &error, &detail, small));
    EXPECT_TRUE(detail.contains(QStringLiteral("too large"))) << qPrintable(detail);
    EXPECT_TRUE(SessionContainer::open(big));
}

TEST(SessionContainer, limitsApplyToWritingAsToReading)
{
    SessionContainer::Limits limits;
    limits.maxItemBytes = 10;
    limits.maxTotalBytes = 15;
    limits.maxEntries = 3;
    limits.maxDepth = 2;
    auto container = SessionContainer::create(QString(), limits);
    SessionContainerItem root = container->root();
    EXPECT_FALSE(root.child(QStringLiteral("big")).write(QByteArray(11, 'x')));
    ASSERT_TRUE(root.child(QStringLiteral("a")).write(QByteArray(10, 'x')));
    EXPECT_FALSE(root.child(QStringLiteral("b")).write(QByteArray(6, 'x'))) << "total limit";
    ASSERT_TRUE(root.child(QStringLiteral("a")).write(QByteArray(4, 'x'))) << "rewriting frees the old size";
    ASSERT_TRUE(root.child(QStringLiteral("b")).write(QByteArray(6, 'x')));
    ASSERT_TRUE(root.child(QStringLiteral("f")).createFolder());
    EXPECT_FALSE(root.child(QStringLiteral("g")).createFolder()) << "entry limit";
    ASSERT_TRUE(root.child(QStringLiteral("b")).remove());
    ASSERT_TRUE(root.child(QStringLiteral("f")).child(QStringLiteral("g")).createFolder());
    EXPECT_FALSE(
        root.child(QStringLiteral("f")).child(QStringLiteral("g")).child(QStringLiteral("h")).createFolder())
        << "depth limit";

    const QByteArray bytes = container->toBytes();
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_TRUE(SessionContainer::openBytes(bytes, nullptr, nullptr, limits));
    limits.maxEntries = 2;
    EXPECT_FALSE(SessionContainer::openBytes(bytes, nullptr, nullptr, limits));
}

TEST(SessionContainer, failedCommitLeavesTheFileAsItWas)
{
    QTemporaryDir dir;
    // A path whose folder is a plain file: nothing can be created there, for
    // any user.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    ASSERT_TRUE(writeBytesToFile(blocker, "not a folder"));
    auto container = SessionContainer::create(blocker + QStringLiteral("/Job.sess2"));
    fillSession(container->root());
    QString error;
    EXPECT_FALSE(container->commit(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(bytesOfFile(blocker), QByteArray("not a folder"));

    // Replacing an existing archive: the old one stays readable until the
    // new one is complete, and afterwards only the new one is there.
    const QString path = dir.filePath(QStringLiteral("Job.sess2"));
    auto first = SessionContainer::create(path);
    ASSERT_TRUE(first->root().child(QStringLiteral("prefsFile")).write("old"));
    ASSERT_TRUE(first->commit());
    auto second = SessionContainer::open(path);
    ASSERT_TRUE(second);
    ASSERT_TRUE(second->root().child(QStringLiteral("prefsFile")).write("new"));
    ASSERT_TRUE(second->commit());
    EXPECT_EQ(textOf(SessionContainer::open(path)->root().child(QStringLiteral("prefsFile"))),
              QByteArray("new"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("blocker"), QStringLiteral("Job.sess2")}));
}

namespace {

// Every item and folder under `item`, as "a/b" and "a/".
QStringList pathsUnder(const SessionContainerItem& item, const QString& prefix = QString())
{
    QStringList paths;
    for (const SessionContainerItem& child : item.children()) {
        const QString path = prefix + child.name();
        if (child.isFolder()) {
            paths.append(path + u'/');
            paths += pathsUnder(child, path + u'/');
        } else {
            paths.append(path);
        }
    }
    return paths;
}

} // namespace

// A record whose name is not that of the whole local header it points at:
// the entry takes the one of the two names that the rest of the file
// confirms (its folders hold other entries; a text item's own name stands
// for another entry's elsewhere, where the two differ in it), and the
// disagreement is named. One garbled byte anywhere in any record's or
// header's name then renames nothing; where neither name is confirmed and
// the two differ in a folder (the slash before a text item's own name,
// found nowhere else, garbled) the entry is named and left out. A header whose data is damaged is not read,
// and is named as any such entry, under the confirmed name.
TEST(SessionContainer, aRecordNamedOtherwiseThanItsLocalHeaderTakesTheNameTheFileConfirms)
{
    using ZipBuilder::Entry;
    using ZipBuilder::Layout;
    const QList<Entry> entries = {
        Entry{"prefsFile", "runNum0\r2\r", true, {}}, Entry{"run2/", {}, false, {}},
        Entry{"run2/prefsFile", "runName\rB\rmeasureSetNum\r1\r", true, {}},
        Entry{"run2/set/", {}, false, {}},
        Entry{"run2/set/a.txt", "CGATS.17\nBEGIN_DATA\n1 50 0 0 0\nEND_DATA\n", false, {}}};
    QStringList allPaths;
    for (const Entry& e : entries)
        allPaths.append(QString::fromUtf8(e.name));
    allPaths.sort();
    Layout layout;
    const QByteArray whole = ZipBuilder::archive(entries, &layout);

    const auto expectAllRead = [&](const SessionContainer& container) {
        QStringList paths = pathsUnder(container.root());
        paths.sort();
        EXPECT_EQ(paths.join(u' '), allPaths.join(u' '));
        for (const Entry& e : entries) {
            if (e.name.endsWith('/'))
                continue;
            SessionContainerItem item = container.root();
            for (const QString& part : QString::fromUtf8(e.name).split(u'/'))
                item = item.child(part);
            EXPECT_EQ(textOf(item), e.data) << e.name.constData();
        }
    };

    // A garbled byte at every place of every record's name, two ways; with
    // the directory taken as it is, and with another record's signature
    // garbled too, so that the entries are found by their local headers.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Layout::Record& r = layout.entries.at(i);
        for (qsizetype k = 0; k < r.name.size(); ++k) {
            for (const int how : {0, 1}) {
                for (const bool refused : {false, true}) {
                    QByteArray bytes = whole;
                    char& c = bytes[r.central + 46 + k];
                    c = how == 0 ? char(c ^ 0x01) : char(0xFF);
                    if (refused) {
                        const qsizetype other = layout.entries.at((i + 1) % entries.size()).central + 3;
                        bytes[other] = char(bytes[other] ^ 0x40);
                    }
                    const QByteArray garbled = bytes.mid(r.central + 46, r.name.size());
                    SCOPED_TRACE(garbled.toPercentEncoding().toStdString() + (refused ? ", refused" : ""));
                    QString detail;
                    const auto container = SessionContainer::openBytes(bytes, nullptr, &detail);
                    ASSERT_TRUE(container) << qPrintable(detail);
                    const QList<SessionContainerDamage> damage = container->damagedEntries();
                    const QStringList told = damageTold(*container);
                    ASSERT_EQ(damage.size(), refused ? 2 : 1) << qPrintable(told.join(u'\n'));
                    // "a.txt" is the one text item's name no other entry
                    // holds: with the slash before it garbled, or a byte
                    // after it garbled to a slash, the two names differ in a
                    // folder too, and neither is confirmed. Otherwise they
                    // differ in its own name alone: it is read under its
                    // local header's.
                    const qsizetype slash = r.name.lastIndexOf('/');
                    const bool ownNameAlone = garbled.first(slash + 1) == r.name.first(slash + 1) &&
                                              garbled.lastIndexOf('/') == slash;
                    if (i == entries.size() - 1 && k >= slash && !ownNameAlone) {
                        EXPECT_FALSE(damage[0].read);
                        EXPECT_EQ(damage[0].entry,
                                  SessionArchiveRepair::shownName(QString::fromUtf8(garbled)));
                        EXPECT_TRUE(damage[0].reason.contains(QStringLiteral("confirms neither name")))
                            << qPrintable(told[0]);
                        EXPECT_FALSE(container->root()
                                         .child(QStringLiteral("run2"))
                                         .child(QStringLiteral("set"))
                                         .child(QStringLiteral("a.txt"))
                                         .exists());
                        EXPECT_EQ(pathsUnder(container->root()).size(), allPaths.size() - 1);
                        continue;
                    }
                    expectAllRead(*container);
                    // Named as read by the name the file confirms; with the
                    // directory's damage when refused, in either order.
                    const qsizetype named =
                        refused && damage[0].entry == QStringLiteral("the directory of the archive");
                    EXPECT_TRUE(damage[named].read);
                    EXPECT_EQ(damage[named].entry, QString::fromUtf8(r.name));
                    EXPECT_TRUE(
                        damage[named].reason.contains(QStringLiteral("does not agree with its local header")))
                        << qPrintable(told[named]);
                    if (refused) {
                        EXPECT_EQ(damage[1 - named].entry, QStringLiteral("the directory of the archive"));
                    }
                    expectRoundTrip(*container);
                }
            }
        }
    }

    {
        SCOPED_TRACE("the last record's name garbled, the entries filling the total a file may hold");
        SessionContainer::Limits limits;
        limits.maxTotalBytes = 0;
        for (const Entry& e : entries)
            limits.maxTotalBytes += e.data.size();
        QByteArray bytes = whole;
        bytes[layout.entries.last().central + 46] = '(';
        QString detail;
        const auto container = SessionContainer::openBytes(bytes, nullptr, &detail, limits);
        ASSERT_TRUE(container) << qPrintable(detail);
        expectAllRead(*container);
        EXPECT_EQ(container->damagedEntries().size(), 1);
    }
    const Layout::Record& middle = layout.entries.at(2);
    for (const qsizetype field : {16, 20}) {
        SCOPED_TRACE(field == 16 ? "a garbled record's name and checksum"
                                 : "a garbled record's name and size");
        QByteArray bytes = whole;
        bytes[middle.central + 46] = '(';
        bytes[middle.central + field] = char(bytes[middle.central + field] ^ 0x04);
        const auto container = SessionContainer::openBytes(bytes);
        ASSERT_TRUE(container);
        expectAllRead(*container);
        const QStringList told = damageTold(*container);
        ASSERT_EQ(told.size(), 1) << qPrintable(told.join(u'\n'));
        EXPECT_TRUE(told[0].startsWith(QStringLiteral("run2/prefsFile: its directory record does not agree")))
            << qPrintable(told[0]);
        expectRoundTrip(*container);
    }
    // The damage on the other side: the local header's name garbled, its
    // record whole. The record's name is the one the file confirms; a
    // garbled folder or a name of no other entry is never taken.
    for (const auto& [at, to] : {std::pair{qsizetype(0), '('}, {3, '7'}, {5, 'q'}, {4, '.'}}) {
        SCOPED_TRACE(testing::Message() << "the local header's name garbled at " << at << " to " << to);
        QByteArray bytes = whole;
        bytes[middle.local + 30 + at] = to;
        const QString garbled = QString::fromUtf8(bytes.mid(middle.local + 30, middle.name.size()));
        const auto container = SessionContainer::openBytes(bytes);
        ASSERT_TRUE(container);
        expectAllRead(*container);
        const QList<SessionContainerDamage> damage = container->damagedEntries();
        const QStringList told = damageTold(*container);
        ASSERT_EQ(told.size(), 1) << qPrintable(told.join(u'\n'));
        EXPECT_TRUE(damage[0].read);
        EXPECT_TRUE(told[0].startsWith(QStringLiteral("run2/prefsFile: ")) && told[0].contains(garbled))
            << qPrintable(told[0]);
        EXPECT_EQ(pathsUnder(container->root()).size(), allPaths.size());
        expectRoundTrip(*container);
    }
    {
        SCOPED_TRACE("a garbled record's name, its entry's data damaged");
        QByteArray bytes = whole;
        bytes[middle.central + 46] = '(';
        bytes[middle.data + 2] = char(bytes[middle.data + 2] ^ 0x10);
        const auto container = SessionContainer::openBytes(bytes);
        ASSERT_TRUE(container);
        const QStringList told = damageTold(*container);
        ASSERT_EQ(told.size(), 1) << qPrintable(told.join(u'\n'));
        EXPECT_TRUE(told[0].startsWith(QStringLiteral("run2/prefsFile: its data")) ||
                    told[0].startsWith(QStringLiteral("run2/prefsFile: its checksum")))
            << qPrintable(told[0]);
        EXPECT_FALSE(container->root().child(QStringLiteral("(un2")).exists());
        QByteArray read;
        EXPECT_FALSE(
            container->root().child(QStringLiteral("run2")).child(QStringLiteral("prefsFile")).read(read));
        EXPECT_EQ(textOf(container->root()
                             .child(QStringLiteral("run2"))
                             .child(QStringLiteral("set"))
                             .child(QStringLiteral("a.txt"))),
                  entries.at(4).data);
        expectRoundTrip(*container);
    }
}

// The branches of the rule by which an entry whose directory record and
// local header give two names takes one, in a session's layout: a name
// that is another entry's is no name to take (the entry keeps its own
// place, the other its data); where both names are confirmed in two folders
// the entry is left out, not moved; where the two agree on every folder and
// differ in the entry's own name alone (a set's file), it is read under its
// local header's name, or its record's where the header's is no name an
// entry can have, and both names are told. Through the directory, and
// through the local headers with the end record cut off.
TEST(SessionContainer, anEntryGivenTwoNamesTakesTheOneItsRuleGives)
{
    using ZipBuilder::Entry;
    using ZipBuilder::Layout;
    const QList<Entry> entries = {
        Entry{"prefsFile", "runNum0\r3\r", false, {}},
        Entry{"run0/", {}, false, {}},
        Entry{"run0/prefsFile", "runName\rA\r", false, {}},
        Entry{"run0/measureSet0/", {}, false, {}},
        Entry{"run0/measureSet0/a.txt", "set a of run 0", false, {}},
        Entry{"run0/measureSet1/", {}, false, {}},
        Entry{"run0/measureSet1/b.txt", "set b of run 0", false, {}},
        Entry{"run1/", {}, false, {}},
        Entry{"run1/prefsFile", "runName\rB\r", false, {}},
        Entry{"run1/measureSet0/", {}, false, {}},
        Entry{"run1/measureSet0/a.txt", "set a of run 1", false, {}},
        Entry{"run1/measureSet1/", {}, false, {}},
        Entry{"run1/measureSet1/c.txt", "set c of run 1", false, {}},
        Entry{"run3/", {}, false, {}},
        Entry{"run3/prefsFile", "runName\rRun 3 -Verification2\r", false, {}},
        Entry{"run3/measureSet0/", {}, false, {}},
        Entry{"run3/measureSet0/Verification2.txt", "set of run 3", false, {}},
    };
    Layout layout;
    const QByteArray whole = ZipBuilder::archive(entries, &layout);
    struct Case
    {
        const char* what;
        qsizetype entry; // whose name is garbled
        bool inHeader;   // in its local header, else in its record
        qsizetype at;    // which byte of its name
        char to;
        const char* readAs; // where its data is then; nullptr: left out
    };
    const Case cases[] = {
        {"the set's own name garbled in its record", 16, false, 17, 'W',
         "run3/measureSet0/Verification2.txt"},
        {"the set's own name garbled in its local header", 16, true, 17, 'W',
         "run3/measureSet0/Werification2.txt"},
        {"the header's own name made a control character", 16, true, 17, '\x01',
         "run3/measureSet0/Verification2.txt"},
        {"the header's own name made no UTF-8", 16, true, 17, '\xFF', "run3/measureSet0/Verification2.txt"},
        {"the record named as another run's set of that name", 10, false, 3, '0', "run1/measureSet0/a.txt"},
        {"the record named in another run's set folder", 6, false, 3, '1', nullptr},
        {"the record named in another set folder of its run", 6, false, 15, '0', nullptr},
    };
    for (const bool byLocalHeaders : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << c.what << (byLocalHeaders ? ", read by the local headers" : ""));
            const Layout::Record& r = layout.entries.at(c.entry);
            QByteArray bytes = whole;
            const qsizetype name = c.inHeader ? r.local + 30 : r.central + 46;
            bytes[name + c.at] = c.to;
            const QByteArray garbled = bytes.mid(name, r.name.size());
            const QByteArray recordName = c.inHeader ? r.name : garbled;
            const QByteArray otherName = c.readAs && garbled == c.readAs ? r.name : garbled;
            if (byLocalHeaders)
                bytes.truncate(layout.end);
            QString detail;
            const auto container = SessionContainer::openBytes(bytes, nullptr, &detail);
            ASSERT_TRUE(container) << qPrintable(detail);

            // Every other entry in its place with its data; this one where
            // the rule puts it, or nowhere.
            QStringList expected;
            for (qsizetype i = 0; i < entries.size(); ++i)
                if (i != c.entry)
                    expected.append(QString::fromUtf8(entries.at(i).name));
            if (c.readAs)
                expected.append(QString::fromUtf8(c.readAs));
            expected.sort();
            QStringList paths = pathsUnder(container->root());
            paths.sort();
            EXPECT_EQ(paths.join(u' ').toStdString(), expected.join(u' ').toStdString());
            const auto itemAt = [&container](const QByteArray& path) {
                SessionContainerItem item = container->root();
                for (const QString& part : QString::fromUtf8(path).split(u'/'))
                    item = item.child(part);
                return item;
            };
            for (qsizetype i = 0; i < entries.size(); ++i) {
                if (entries.at(i).name.endsWith('/') || (i == c.entry && !c.readAs))
                    continue;
                EXPECT_EQ(textOf(itemAt(i == c.entry ? QByteArray(c.readAs) : entries.at(i).name)),
                          entries.at(i).data)
                    << entries.at(i).name.constData();
            }

            // Told once, by both its names: as read, or as left out.
            QList<SessionContainerDamage> damage;
            for (const SessionContainerDamage& d : container->damagedEntries())
                if (d.entry != QStringLiteral("the directory of the archive"))
                    damage.append(d);
            ASSERT_EQ(damage.size(), 1) << qPrintable(damageTold(*container).join(u'\n'));
            EXPECT_EQ(damage[0].read, c.readAs != nullptr);
            EXPECT_EQ(damage[0].entry, SessionArchiveRepair::shownName(
                                           QString::fromUtf8(c.readAs ? QByteArray(c.readAs) : recordName)));
            const QByteArray told = c.readAs ? otherName : r.name;
            EXPECT_TRUE(damage[0].reason.contains(SessionArchiveRepair::shownName(QString::fromUtf8(told))))
                << qPrintable(damage[0].reason);
            EXPECT_EQ(damage[0].reason.contains(QStringLiteral("confirms both names")), !c.readAs)
                << qPrintable(damage[0].reason);
            expectRoundTrip(*container);
        }
    }
}

// Which name an entry whose whole record and whole local header give two
// names is read by is decided in one place, which both roads ask: the same
// file reads the same through its directory and with its end record cut
// off (every record still whole). Each case takes a condition of the rule
// from a side where it decides: never a name that another entry's whole
// record gives, an agreed name or an agreed folder; a folder told by its
// own parent (the set folders of one run are not another's); the rule of an
// own name alone where both names are confirmed as well as neither; the
// record's name where the header's cannot be the entry's; a name the
// headers of two entries give, which neither takes, whatever order they
// stand in. Every entry left out or read by one of its two names is told
// once, by both.
TEST(SessionContainer, theNameRulesReadAFileAlikeOnBothRoads)
{
    using ZipBuilder::Entry;
    using ZipBuilder::Layout;
    const QList<Entry> session = {
        {"prefsFile", "runNum0\r3\r", false, {}},
        {"run0/", {}, false, {}},
        {"run0/prefsFile", "runName\rA\r", false, {}},
        {"run0/measureSet0/", {}, false, {}},
        {"run0/measureSet1/", {}, false, {}},
        {"run0/measureSet1/b.txt", "set b of run 0", false, {}}, // 5
        {"run0/measureSet0/a.txt", "set a of run 0", false, {}}, // 6
        {"run1/", {}, false, {}},
        {"run1/prefsFile", "runName\rB\r", false, {}},
        {"run1/measureSet0/", {}, false, {}},
        {"run1/measureSet0/a.txt", "set a of run 1", false, {}}, // 10
        {"run3/", {}, false, {}},
        {"run3/prefsFile", "runName\rC\r", false, {}},
        {"run3/measureSet0/", {}, false, {}},
        {"run3/measureSet0/abc", "set of run 3", false, {}}, // 14
        {"run3/measureSet0/sub/", {}, false, {}},
        {"run3/measureSet1/", {}, false, {}},
        {"run3/measureSet1/p.txt", "set p of run 3", false, {}}, // 17
        {"run3/measureSet1/r.txt", "set r of run 3", false, {}}, // 18
    };
    // The same, p.txt and r.txt in the other order.
    QList<Entry> swapped = session;
    swapped.swapItemsAt(17, 18);
    const QList<Entry> settingsAlone = {
        {"prefsFile", "runNum0\r0\r", false, {}},
        {"run0/", {}, false, {}},
        {"run0/measureSet0/", {}, false, {}},
        {"run0/measureSet0/a.txt", "set a of run 0", false, {}},
    };
    struct Named
    {
        qsizetype entry;
        QByteArray record; // the same length as its name
        QByteArray header;
    };
    struct Case
    {
        const char* what;
        const QList<Entry>* entries;
        QList<Named> names;
        QList<std::pair<QByteArray, qsizetype>> readAs; // where a named entry's data is
        QList<QByteArray> told;                         // in what is told of them, in one line each
    };
    const Case cases[] = {
        {"two sets whose records and headers swap their names: the header of another record's name is "
         "never taken, a record's name where the file confirms it",
         &session,
         {{5, "run0/measureSet1/b.txt", "run0/measureSet0/a.txt"},
          {6, "run0/measureSet0/a.txt", "run0/measureSet1/b.txt"}},
         {{"run0/measureSet0/a.txt", 6}},
         {"run0/measureSet1/b.txt: its directory record and its local header name it otherwise "
          "(\"run0/measureSet0/a.txt\"), and the file confirms neither name",
          "run0/measureSet0/a.txt: its directory record does not agree with its local header: it was "
          "read by the name the rest of the file confirms (its local header names it "
          "\"run0/measureSet1/b.txt\")"}},
        {"a set whose header names it as an agreed folder: its record's free name is taken",
         &session,
         {{14, "run3/measureSet0/abc", "run3/measureSet0/sub"}},
         {{"run3/measureSet0/abc", 14}},
         {"run3/measureSet0/abc: its directory record does not agree with its local header on its own "
          "name alone: it was read by its record's, as its local header's is no name this entry can take "
          "(\"run3/measureSet0/sub\")"}},
        {"two entries whose headers give one own name: neither takes it, each takes its record's",
         &session,
         {{17, "run3/measureSet1/p.txt", "run3/measureSet1/q.txt"},
          {18, "run3/measureSet1/r.txt", "run3/measureSet1/q.txt"}},
         {{"run3/measureSet1/p.txt", 17}, {"run3/measureSet1/r.txt", 18}},
         {"run3/measureSet1/p.txt: its directory record does not agree with its local header on its own "
          "name alone: it was read by its record's, as another entry's local header gives its local "
          "header's too (\"run3/measureSet1/q.txt\")",
          "run3/measureSet1/r.txt: its directory record does not agree with its local header on its own "
          "name alone: it was read by its record's, as another entry's local header gives its local "
          "header's too (\"run3/measureSet1/q.txt\")"}},
        {"the same two entries in the other order: the same reading",
         &swapped,
         {{17, "run3/measureSet1/r.txt", "run3/measureSet1/q.txt"},
          {18, "run3/measureSet1/p.txt", "run3/measureSet1/q.txt"}},
         {{"run3/measureSet1/p.txt", 18}, {"run3/measureSet1/r.txt", 17}},
         {"run3/measureSet1/p.txt: its directory record does not agree with its local header on its own "
          "name alone: it was read by its record's, as another entry's local header gives its local "
          "header's too (\"run3/measureSet1/q.txt\")",
          "run3/measureSet1/r.txt: its directory record does not agree with its local header on its own "
          "name alone: it was read by its record's, as another entry's local header gives its local "
          "header's too (\"run3/measureSet1/q.txt\")"}},
        {"two entries whose headers give one name, one record's name in a folder the file does not hold: "
         "that entry is left out, told by both its names, the other takes its record's",
         &session,
         {{17, "run3/measureSet1/p.txt", "run3/measureSet1/q.txt"},
          {18, "run9/measureSet1/r.txt", "run3/measureSet1/q.txt"}},
         {{"run3/measureSet1/p.txt", 17}},
         {"run3/measureSet1/p.txt: its directory record does not agree with its local header on its own "
          "name alone: it was read by its record's, as another entry's local header gives its local "
          "header's too (\"run3/measureSet1/q.txt\")",
          "run9/measureSet1/r.txt: its directory record and its local header name it otherwise "
          "(\"run3/measureSet1/q.txt\"), another entry's local header gives that name too, and the file "
          "does not confirm its record's"}},
        {"two entries whose records give one name, which the file confirms: neither takes it, each its "
         "header's by the rule of an own name alone",
         &session,
         {{17, "run3/measureSet1/a.txt", "run3/measureSet1/p.txt"},
          {18, "run3/measureSet1/a.txt", "run3/measureSet1/r.txt"}},
         {{"run3/measureSet1/p.txt", 17}, {"run3/measureSet1/r.txt", 18}},
         {"run3/measureSet1/p.txt: its directory record does not agree with its local header on its own "
          "name alone: it was read by its local header's (its record names it \"run3/measureSet1/a.txt\")",
          "run3/measureSet1/r.txt: its directory record does not agree with its local header on its own "
          "name alone: it was read by its local header's (its record names it \"run3/measureSet1/a.txt\")"}},
        {"the same two entries in the other order: the same reading",
         &swapped,
         {{17, "run3/measureSet1/a.txt", "run3/measureSet1/r.txt"},
          {18, "run3/measureSet1/a.txt", "run3/measureSet1/p.txt"}},
         {{"run3/measureSet1/p.txt", 18}, {"run3/measureSet1/r.txt", 17}},
         {"run3/measureSet1/p.txt: its directory record does not agree with its local header on its own "
          "name alone: it was read by its local header's (its record names it \"run3/measureSet1/a.txt\")",
          "run3/measureSet1/r.txt: its directory record does not agree with its local header on its own "
          "name alone: it was read by its local header's (its record names it \"run3/measureSet1/a.txt\")"}},
        {"two entries whose records give one name, one header's in a folder the file does not hold: that "
         "entry is left out, told by both its names, the other takes its header's",
         &session,
         {{17, "run3/measureSet1/a.txt", "run3/measureSet1/p.txt"},
          {18, "run3/measureSet1/a.txt", "run9/measureSet1/r.txt"}},
         {{"run3/measureSet1/p.txt", 17}},
         {"run3/measureSet1/p.txt: its directory record does not agree with its local header on its own "
          "name alone: it was read by its local header's (its record names it \"run3/measureSet1/a.txt\")",
          "run9/measureSet1/r.txt: its local header and its directory record name it otherwise "
          "(\"run3/measureSet1/a.txt\"), another entry's directory record gives that name too, and the file "
          "does not confirm its local header's"}},
        {"a set of one run whose record gives another run's set's name, which the record of that set "
         "gives too: neither takes it, and that set is not read with the other's data whatever stands "
         "first; the other is left out, told by both its names",
         &session,
         {{10, "run3/measureSet1/a.txt", "run1/measureSet0/a.txq"},
          {17, "run3/measureSet1/a.txt", "run3/measureSet1/p.txt"}},
         {{"run3/measureSet1/p.txt", 17}},
         {"run3/measureSet1/p.txt: its directory record does not agree with its local header on its own "
          "name alone: it was read by its local header's (its record names it \"run3/measureSet1/a.txt\")",
          "run1/measureSet0/a.txq: its local header and its directory record name it otherwise "
          "(\"run3/measureSet1/a.txt\"), another entry's directory record gives that name too, and the file "
          "does not confirm its local header's"}},
        {"a record of an agreed name: the rule of an own name alone does not take the header's",
         &session,
         {{17, "run3/measureSet1/r.txt", "run3/measureSet1/p.txt"}},
         {},
         {"run3/measureSet1/r.txt: its directory record and its local header name it otherwise "
          "(\"run3/measureSet1/p.txt\"), and the file confirms neither name"}},
        {"both own names stand for agreed sets elsewhere: the rule of an own name alone reads it",
         &session,
         {{10, "run1/measureSet0/a.txt", "run1/measureSet0/b.txt"}},
         {{"run1/measureSet0/b.txt", 10}},
         {"run1/measureSet0/b.txt: its directory record does not agree with its local header on its own "
          "name alone: it was read by its local header's (its record names it \"run1/measureSet0/a.txt\")"}},
        {"a set's folder garbled in its header to one only another run holds",
         &session,
         {{10, "run1/measureSet0/a.txt", "run1/measureSet1/a.txt"}},
         {{"run1/measureSet0/a.txt", 10}},
         {"run1/measureSet0/a.txt: its directory record does not agree with its local header: it was read "
          "by the name the rest of the file confirms (its local header names it "
          "\"run1/measureSet1/a.txt\")"}},
        {"the settings garbled in their header's own name, no other settings in the file",
         &settingsAlone,
         {{0, "prefsFile", "prefsFilf"}},
         {{"prefsFile", 0}},
         {"prefsFile: its directory record does not agree with its local header: it was read by the name "
          "the rest of the file confirms (its local header names it \"prefsFilf\")"}},
    };
    for (const Case& c : cases) {
        Layout layout;
        const QByteArray whole = ZipBuilder::archive(*c.entries, &layout);
        QByteArray named = whole;
        QSet<qsizetype> disputed;
        for (const Named& n : c.names) {
            const Layout::Record& r = layout.entries.at(n.entry);
            ASSERT_EQ(n.record.size(), r.name.size());
            ASSERT_EQ(n.header.size(), r.name.size());
            named.replace(r.central + 46, r.name.size(), n.record);
            named.replace(r.local + 30, r.name.size(), n.header);
            disputed.insert(n.entry);
        }
        QStringList expected;
        for (qsizetype i = 0; i < c.entries->size(); ++i)
            if (!disputed.contains(i))
                expected.append(QString::fromUtf8(c.entries->at(i).name));
        for (const auto& [path, entry] : c.readAs)
            expected.append(QString::fromUtf8(path));
        expected.sort();
        // The same records in the directory in the other order: which
        // stands first there is no evidence either.
        QByteArray reordered = named.left(layout.directory);
        for (qsizetype i = layout.entries.size() - 1; i >= 0; --i)
            reordered += named.mid(layout.entries[i].central, layout.entries[i].centralSize);
        reordered += named.mid(layout.end);
        ASSERT_EQ(reordered.size(), named.size());
        for (const int road : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << c.what
                                            << (road == 1   ? ", by the local headers"
                                                : road == 2 ? ", its directory in the other order"
                                                            : ""));
            const QByteArray bytes = road == 1 ? named.left(layout.end) : road == 2 ? reordered : named;
            QString detail;
            const auto container = SessionContainer::openBytes(bytes, nullptr, &detail);
            ASSERT_TRUE(container) << qPrintable(detail);
            QStringList paths = pathsUnder(container->root());
            paths.sort();
            EXPECT_EQ(paths.join(u' ').toStdString(), expected.join(u' ').toStdString());
            for (const auto& [path, entry] : c.readAs) {
                SessionContainerItem item = container->root();
                for (const QString& part : QString::fromUtf8(path).split(u'/'))
                    item = item.child(part);
                EXPECT_EQ(textOf(item), c.entries->at(entry).data) << path.constData();
            }
            QStringList told;
            for (const QString& line : damageTold(*container))
                if (!line.startsWith(QStringLiteral("the directory of the archive")))
                    told.append(line);
            EXPECT_EQ(told.size(), c.told.size()) << qPrintable(told.join(u'\n'));
            for (const QByteArray& line : c.told)
                EXPECT_TRUE(told.contains(QString::fromUtf8(line))) << line.constData() << "\n"
                                                                    << qPrintable(told.join(u'\n'));
        }
    }
}

// Two whole directory records that give one name, at two local headers of
// which one names its entry otherwise: every entry of them read into the
// tree, by whatever name, carries that name as contested, on both roads and
// in every order of directory and file; and nothing else does (a record
// stored twice for one header, an entry whose two names are its own).
TEST(SessionContainer, aNameTwoRecordsGiveIsContestedOnBothRoads)
{
    using ZipBuilder::Entry;
    using ZipBuilder::Layout;
    const QList<Entry> base = {
        {"s/", {}, false, {}},
        {"s/a.txt", "the first set", false, {}},
        {"t/", {}, false, {}},
        {"t/b.txt", "another set", false, {}},
        {"s/a.txt", "a set of another folder", false, {}},
    };
    // The last letter of the headers of entries 1 and 4 ('t': as recorded),
    // and the record of entry 3 twice, or its header named otherwise.
    struct Case
    {
        char first;
        char second;
        bool contested;
    };
    const Case cases[] = {{'1', '2', true}, {'t', '2', true}, {'1', 't', true}};
    const auto collect = [](const SessionContainerItem& folder, QMap<QString, QString>& seen, auto& self) -> void {
        for (const SessionContainerItem& item : folder.children()) {
            if (item.isFolder())
                self(item, seen, self);
            else
                seen.insert(folder.name() + u'/' + item.name(), item.contestedName());
        }
    };
    for (const Case& c : cases) {
        for (const bool swapped : {false, true}) {
            SCOPED_TRACE(testing::Message() << "headers ." << c.first << " ." << c.second
                                            << (swapped ? ", records swapped" : ""));
            Layout layout;
            QByteArray bytes = ZipBuilder::archive(base, &layout);
            bytes[layout.entries[1].local + 30 + 6] = c.first;
            bytes[layout.entries[4].local + 30 + 6] = c.second;
            if (swapped) {
                QByteArray directory;
                for (const qsizetype e : {0, 4, 2, 3, 1})
                    directory += bytes.mid(layout.entries[e].central, layout.entries[e].centralSize);
                bytes.replace(layout.directory, directory.size(), directory);
            }
            QList<QMap<QString, QString>> roads;
            for (const bool withEnd : {true, false}) {
                const auto container = SessionContainer::openBytes(withEnd ? bytes : bytes.left(layout.end));
                ASSERT_TRUE(container);
                QMap<QString, QString> seen;
                collect(container->root(), seen, collect);
                roads.append(seen);
                EXPECT_EQ(seen.value(QStringLiteral("t/b.txt"), QStringLiteral("missing")), QString());
                bool any = false;
                for (auto it = seen.cbegin(); it != seen.cend(); ++it)
                    if (it.key().startsWith(u"s/")) {
                        EXPECT_EQ(it.value(), QStringLiteral("s/a.txt")) << qPrintable(it.key());
                        any = true;
                    }
                EXPECT_TRUE(any);
            }
            EXPECT_EQ(roads.value(0), roads.value(1));
        }
    }
    // A folder's items stand in file order on both roads, whatever order
    // the directory gives their records in.
    {
        Layout layout;
        QByteArray bytes = ZipBuilder::archive(base.mid(0, 4), &layout);
        QByteArray directory;
        for (const qsizetype e : {3, 2, 1, 0})
            directory += bytes.mid(layout.entries[e].central, layout.entries[e].centralSize);
        bytes.replace(layout.directory, directory.size(), directory);
        for (const bool withEnd : {true, false}) {
            const auto container = SessionContainer::openBytes(withEnd ? bytes : bytes.left(layout.end));
            ASSERT_TRUE(container);
            QStringList names;
            for (const SessionContainerItem& folder : container->root().children())
                names.append(folder.name());
            EXPECT_EQ(names, QStringList({QStringLiteral("s"), QStringLiteral("t")})) << withEnd;
        }
    }
    // Refused: a record stored twice for one header, and one entry whose
    // record and header differ in its own name alone.
    {
        Layout layout;
        const QByteArray once = ZipBuilder::archive(base.mid(0, 4), &layout);
        const QByteArray twice = ZipBuilder::withRecordTwice(once, layout, 1);
        QByteArray renamed = once;
        renamed[layout.entries[1].local + 30 + 6] = 'x';
        for (const QByteArray& bytes : {twice, renamed}) {
            const auto container = SessionContainer::openBytes(bytes);
            ASSERT_TRUE(container);
            QMap<QString, QString> seen;
            collect(container->root(), seen, collect);
            EXPECT_FALSE(seen.isEmpty());
            for (auto it = seen.cbegin(); it != seen.cend(); ++it)
                EXPECT_EQ(it.value(), QString()) << qPrintable(it.key());
        }
    }
}
