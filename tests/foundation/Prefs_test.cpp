// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/PrefFile.h"
#include "foundation/REALEasyPrefs.h"

#include "support/RecordingUserMessages.h"
#include "support/TestPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

using namespace REALEasyPrefs;
using namespace Qt::Literals::StringLiterals;

namespace {

// A file that can't be opened reads as a marker text rather than as empty bytes, so a missing file
// never matches an expected empty one.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// An entry that can be read from but never written.
class UnwritableItem final : public TextItem
{
public:
    QString name() const override { return QStringLiteral("prefsFile"); }
    bool exists() const override { return true; }
    // Reading succeeds with no content, so a load from this entry sees an empty store.
    bool read(QByteArray& bytes, QString*) const override
    {
        bytes.clear();
        return true;
    }
    // Every write fails and, when asked, reports "disk full"; the test of failed writes expects
    // that text to come back from closing a document store.
    bool write(const QByteArray&, QString* error) override
    {
        if (error)
            *error = QStringLiteral("disk full");
        return false;
    }
};

// Every test starts with a fresh application store in its own folder.
class Prefs : public ::testing::Test
{
protected:
    // Each test gets the application store in its own temporary folder, so values set by one test
    // can't be seen by another.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QString error;
        ASSERT_TRUE(InitPrefFileIn(dir.path(), QStringLiteral("Tonvale 2 Prefs"), &error))
            << qPrintable(error);
    }
    QString prefsPath() const { return dir.filePath(QStringLiteral("Tonvale 2 Prefs")); }
    // The entry only names a path in the temporary folder; the file is not created here.
    std::shared_ptr<FileTextItem> entry(const QString& name) const
    {
        return std::make_shared<FileTextItem>(dir.filePath(name));
    }

    // The temporary folder and everything written into it are deleted when the fixture ends.
    QTemporaryDir dir;
};

} // namespace

TEST_F(Prefs, anyValueReadsBackExactly)
{
    // The values cover carriage returns and line feeds, backslashes placed before n, t and r, a
    // trailing backslash, an empty string, non-ASCII text, and leading and trailing blanks. Each
    // must come back unchanged.
    const QStringList values = {
        QStringLiteral("a\rb"),
        QStringLiteral("line one\nline two\r\n"),
        QStringLiteral("C:\\new\\table"),       // backslash before n and t
        QStringLiteral("\\r is not a CR here"), // backslash before r
        QStringLiteral("ends in a backslash\\"),
        QStringLiteral("\\\\"),
        QString(),
        QStringLiteral("Grüße, 50 % – Δ€ 日本"),
        QStringLiteral("  blanks, commas,  "),
    };
    for (qsizetype i = 0; i < values.size(); ++i)
        SetPrefString(QStringLiteral("key%1").arg(i), values[i]);
    ASSERT_TRUE(WritePrefsFile());

    const QByteArray bytes = fileBytes(prefsPath());
    // Every name and every value takes exactly one LF-ended line, so any CR or LF inside a value
    // must be escaped rather than written raw.
    EXPECT_EQ(bytes.count('\n'), 2 * values.size()); // two lines per entry, nothing else
    EXPECT_FALSE(bytes.contains('\r'));
    // The CR in "a\rb" is written as a backslash followed by r.
    EXPECT_TRUE(bytes.startsWith("key0\na\\rb\nkey1\n"));

    // Initialising again reads the written file. Looking up "KEY0" for "key0" relies on
    // case-insensitive keys.
    ASSERT_TRUE(InitPrefFileIn(dir.path(), QStringLiteral("Tonvale 2 Prefs")));
    for (qsizetype i = 0; i < values.size(); ++i)
        EXPECT_EQ(GetPrefString(QStringLiteral("KEY%1").arg(i), QStringLiteral("absent")), values[i]) << i;
}

// A file of the older form: CR line ends, only CR escaped, a repeated key,
// a raw LF inside a value and a last name without a value.
TEST(PrefFileText, olderFormWithDuplicates)
{
    QFile fixture(TestPaths::testData(QStringLiteral("foundation/prefs-older-form.txt")));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    cPrefFile store;
    ASSERT_TRUE(store.readText(fixture.readAll()));

    // When read, duplicate names that differ only in case are kept as separate entries, in file
    // order.
    EXPECT_EQ(store.prefNames(), (QStringList{QStringLiteral("Tonvale 2"), QStringLiteral("lastFolder"),
                                              QStringLiteral("jobNote"), QStringLiteral("TONVALE 2"),
                                              QStringLiteral("emptyValue"), QStringLiteral("lastName")}));
    // A case-insensitive lookup returns the first matching entry, whose value is "2.0".
    EXPECT_EQ(store.value(u"tonvale 2", {}), QStringLiteral("2.0"));
    EXPECT_EQ(store.value(u"lastFolder", {}), QStringLiteral("C:\\new\\table")); // backslashes stand
    // In the older form, CR ends lines, so a raw LF stays inside the value and the escaped CRs
    // become real ones.
    EXPECT_EQ(store.value(u"jobNote", {}), QStringLiteral("first\rsecond\rthird\nfourth"));
    // A name with an empty value, and a final name with no value line, are both present and give
    // "" rather than the fallback "x".
    EXPECT_EQ(store.value(u"emptyValue", QStringLiteral("x")), QString());
    EXPECT_EQ(store.value(u"lastName", QStringLiteral("x")), QString());

    // Setting a duplicated key changes only the first match: entry 3 keeps "1.0".
    store.setValue(QStringLiteral("tonvale 2"), QStringLiteral("2.1"));
    EXPECT_EQ(store.prefItems()[0], QStringLiteral("2.1"));
    EXPECT_EQ(store.prefItems()[3], QStringLiteral("1.0"));
    // Removal drops every case-insensitive match: two of the six entries go, leaving four.
    store.remove(u"Tonvale 2");
    EXPECT_EQ(store.indexOf(u"tonvale 2"), -1);
    EXPECT_EQ(store.count(), 4);

    // Rewritten in the current form, every value survives.
    cPrefFile again;
    ASSERT_TRUE(again.readText(store.toText()));
    EXPECT_EQ(again, store);
}

TEST(PrefFileText, linesAndLimits)
{
    struct Case
    {
        const char* text;
        QStringList names;
        QStringList values;
    };
    // In the last row, the text "a", CR, "\\r\R", CR is in the older form. There the first
    // backslash is kept as is, and each of \r and \R becomes a CR, so the value is a backslash
    // followed by two CRs.
    const Case cases[] = {
        {"", {}, {}},
        {"a\n1\nb\n", {u"a"_s, u"b"_s}, {u"1"_s, u""_s}},   // ends after a name
        {"a\n\nb\n2\n", {u"a"_s, u"b"_s}, {u""_s, u"2"_s}}, // an empty line is an empty value
        {"a\\nb\nx\\\\y\n", {u"a\nb"_s}, {u"x\\y"_s}},      // names unescape too
        {"a\nx\\qy\\\n", {u"a"_s}, {u"x\\qy\\"_s}},         // a lone backslash stands
        {"a\nx\\Ry\\Nz\n", {u"a"_s}, {u"x\ry\nz"_s}},       // \R and \N are \r and \n here too
        {"a\r\\\\r\\R\r", {u"a"_s}, {u"\\\r\r"_s}},         // older form: only \r and \R are escapes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        cPrefFile store;
        ASSERT_TRUE(store.readText(QByteArrayView(c.text)));
        EXPECT_EQ(store.prefNames(), c.names);
        EXPECT_EQ(store.prefItems(), c.values);
    }

    cPrefFile store;
    store.setValue(QStringLiteral("a"), QStringLiteral("1"));
    QString error;
    // Text one byte over the limit is refused. The entry set before the call is gone afterwards,
    // and an error message is given.
    EXPECT_FALSE(store.readText(QByteArray(cPrefFile::maxTextSize + 1, 'x'), &error));
    EXPECT_EQ(store.count(), 0);
    EXPECT_FALSE(error.isEmpty());
}

// A later set that differs only in case replaces the value but keeps the first spelling of the
// name, so the file holds "Tonvale 2" with 2.1.
TEST_F(Prefs, keysIgnoreCaseAndKeepTheirFirstName)
{
    SetPrefString(QStringLiteral("Tonvale 2"), QStringLiteral("2.0"));
    SetPrefString(QStringLiteral("tonvale 2"), QStringLiteral("2.1"));
    EXPECT_EQ(GetPrefString(u"TONVALE 2", {}), QStringLiteral("2.1"));
    ASSERT_TRUE(WritePrefsFile());
    EXPECT_EQ(fileBytes(prefsPath()), QByteArray("Tonvale 2\n2.1\n"));

    DeletePref(u"absent"); // changes nothing
    DeletePref(u"TONVALE 2");
    EXPECT_EQ(GetPrefString(u"Tonvale 2", QStringLiteral("gone")), QStringLiteral("gone"));
}

TEST_F(Prefs, typedGettersOnMalformedText)
{
    struct Case
    {
        const char* stored;
        std::int32_t number;
        double real;
        bool flag;
        RGBColor color;
        WindowBounds window;
    };
    // A present but malformed value never gives the default. Numbers take the leading numeric
    // part, with −3.9 truncated to −3 and 1e10 clamped to the int32 maximum. Only "true" in any
    // case counts as true. Colours take up to three comma-separated fields, each clamped to
    // 0..255, so 300 → 255, −5 → 0 and 7.9 → 7, while blank or bad fields give 0. Windows take
    // four unclamped integers.
    const Case cases[] = {
        {"12abc", 12, 12.0, false, {12, 0, 0}, {12, 0, 0, 0}},
        {"abc", 0, 0.0, false, {0, 0, 0}, {0, 0, 0, 0}},
        {"", 0, 0.0, false, {0, 0, 0}, {0, 0, 0, 0}},
        {"-3.9", -3, -3.9, false, {0, 0, 0}, {-3, 0, 0, 0}},
        {"1e10", std::numeric_limits<std::int32_t>::max(), 1e10, false, {255, 0, 0}, {2147483647, 0, 0, 0}},
        {"TRUE", 0, 0.0, true, {0, 0, 0}, {0, 0, 0, 0}},
        {"10,20", 10, 10.0, false, {10, 20, 0}, {10, 20, 0, 0}},
        {"300,-5,7.9,1", 300, 300.0, false, {255, 0, 7}, {300, -5, 7, 1}},
        {" 4 , x,5", 4, 4.0, false, {4, 0, 5}, {4, 0, 5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        SetPrefString(QStringLiteral("k"), QString::fromUtf8(c.stored));
        EXPECT_EQ(GetPrefNumber(u"k", 99), c.number);
        EXPECT_EQ(GetPrefDouble(u"k", 99), c.real);
        EXPECT_EQ(GetPrefBoolean(u"k", true), c.flag);
        EXPECT_EQ(GetPrefColor(u"k", RGBColor{1, 2, 3}), c.color);
        WindowBounds bounds{1, 2, 3, 4};
        GetPrefWindow(u"k", bounds);
        EXPECT_EQ(bounds, c.window);
    }

    const QDateTime fallback = QDateTime::fromSecsSinceEpoch(1000, Qt::UTC);
    // A stored "0", text that isn't a number, an empty value and a far too large number all give
    // the fallback date.
    for (const char* stored : {"0", "abc", "", "1e300"}) {
        SetPrefString(QStringLiteral("d"), QString::fromUtf8(stored));
        EXPECT_EQ(GetPrefDate(u"d", fallback), fallback) << stored;
    }
}

TEST_F(Prefs, typedValuesReadBackAndAbsentKeysGiveDefaults)
{
    // Doubles must read back bit for bit, including a value of 1/3, a tiny negative one and the
    // largest finite double.
    for (double x : {0.1, 1.0 / 3.0, -1e-300, 1.7976931348623157e308, 150.0}) {
        SetPrefDouble(QStringLiteral("x"), x);
        EXPECT_EQ(GetPrefDouble(u"x", 0), x);
    }
    SetPrefNumber(QStringLiteral("n"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(GetPrefString(u"n", {}), QStringLiteral("-2147483648"));
    EXPECT_EQ(GetPrefNumber(u"n", 0), std::numeric_limits<std::int32_t>::min());
    SetPrefBoolean(QStringLiteral("b"), true);
    EXPECT_EQ(GetPrefString(u"b", {}), QStringLiteral("true"));
    SetPrefColor(QStringLiteral("c"), RGBColor{255, 128, 0});
    EXPECT_EQ(GetPrefString(u"c", {}), QStringLiteral("255,128,0"));
    SetPrefWindow(QStringLiteral("w"), WindowBounds{-20, 40, 800, 600});
    EXPECT_EQ(GetPrefString(u"w", {}), QStringLiteral("-20,40,800,600"));
    // The date keeps its milliseconds through the round trip. An invalid date is stored as "0",
    // which the previous test showed reads back as the fallback.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC);
    SetPrefDate(QStringLiteral("d"), when);
    EXPECT_EQ(GetPrefDate(u"d", QDateTime()), when);
    SetPrefDate(QStringLiteral("d"), QDateTime());
    EXPECT_EQ(GetPrefString(u"d", {}), QStringLiteral("0"));
    SetPrefFolderItem(QStringLiteral("f"), dir.path());
    EXPECT_EQ(GetPrefFolderItem(u"f", {}), dir.path());
    // A relative item is taken in the current folder, its first character whatever it is.
    SetPrefFolderItem(QStringLiteral("f"), QStringLiteral(":x"));
    EXPECT_EQ(GetPrefFolderItem(u"f", {}), QDir::currentPath() + QStringLiteral("/:x"));

    // Absent keys.
    EXPECT_EQ(GetPrefDouble(u"none", 0.1), 0.1);
    EXPECT_EQ(GetPrefNumber(u"none", -7), -7);
    EXPECT_TRUE(GetPrefBoolean(u"none", true));
    EXPECT_EQ(GetPrefColor(u"none", RGBColor{1, 2, 3}), (RGBColor{1, 2, 3}));
    EXPECT_FALSE(GetPrefDate(u"none", QDateTime()).isValid());
    EXPECT_EQ(GetPrefFolderItem(u"none", QStringLiteral("/tmp")), QStringLiteral("/tmp"));
    EXPECT_EQ(GetPrefFolderItem(u"none", QStringLiteral("relative/path")), QString());
    // Qt counts a name of the built-in files as absolute; it is no folder item.
    EXPECT_EQ(GetPrefFolderItem(u"none", QStringLiteral(":/ui")), QString());
    EXPECT_EQ(GetPrefFolderItem(u"none", QStringLiteral(":x")), QString());
    // Reading an absent window leaves the caller's bounds untouched.
    WindowBounds unchanged{5, 6, 7, 8};
    GetPrefWindow(u"none", unchanged);
    EXPECT_EQ(unchanged, (WindowBounds{5, 6, 7, 8}));

    // No item or no window removes the key.
    SetPrefFolderItem(QStringLiteral("f"), QString());
    EXPECT_EQ(GetPrefString(u"f", QStringLiteral("gone")), QStringLiteral("gone"));
    SetPrefWindow(QStringLiteral("w"), std::nullopt);
    EXPECT_EQ(GetPrefString(u"w", QStringLiteral("gone")), QStringLiteral("gone"));
}

// Opening a document store for saving creates the entry empty at once and makes a fresh empty
// store current, which hides the application keys. Closing it writes the entry and brings back the
// application store. Loading makes the entry's values current until swapBack2GlobalPrefs. A CR in
// a value survives the save and the load.
TEST_F(Prefs, documentStoresSaveAndLoadBesideTheApplicationStore)
{
    SetPrefString(QStringLiteral("appKey"), QStringLiteral("app"));
    const auto item = entry(QStringLiteral("prefsFile"));

    // Saving: the entry exists, empty, as soon as the bracket opens.
    ASSERT_TRUE(setup2ndPrefsFile(item));
    EXPECT_TRUE(item->exists());
    EXPECT_EQ(fileBytes(item->path()), QByteArray());
    EXPECT_EQ(GetPrefString(u"appKey", QStringLiteral("absent")), QStringLiteral("absent"));
    SetPrefString(QStringLiteral("runName"), QStringLiteral("Run 1\r- Calibration"));
    ASSERT_TRUE(close2ndPrefsFile());
    EXPECT_EQ(GetPrefString(u"runName", QStringLiteral("absent")), QStringLiteral("absent"));
    EXPECT_EQ(GetPrefString(u"appKey", {}), QStringLiteral("app"));

    // Loading.
    open2ndPrefsFile(item);
    EXPECT_EQ(GetPrefString(u"RUNNAME", {}), QStringLiteral("Run 1\r- Calibration"));
    swapBack2GlobalPrefs();
    EXPECT_EQ(GetPrefString(u"appKey", {}), QStringLiteral("app"));

    // A missing entry loads as an empty store; an empty store saves an empty entry.
    open2ndPrefsFile(entry(QStringLiteral("missing")));
    EXPECT_EQ(GetPrefString(u"appKey", QStringLiteral("absent")), QStringLiteral("absent"));
    swapBack2GlobalPrefs();
    ASSERT_TRUE(setup2ndPrefsFile(item));
    ASSERT_TRUE(close2ndPrefsFile());
    EXPECT_EQ(fileBytes(item->path()), QByteArray());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing"))));
}

TEST_F(Prefs, anExceptionInsideABracketLeavesTheApplicationStoreCurrent)
{
    SetPrefString(QStringLiteral("appKey"), QStringLiteral("app"));
    // If an exception leaves either kind of bracket, the application store is current again, and
    // the document key is in neither store.
    for (auto mode : {ScopedDocumentPrefs::Mode::Saving, ScopedDocumentPrefs::Mode::Loading}) {
        const auto item = entry(QStringLiteral("prefsFile"));
        EXPECT_THROW(
            {
                ScopedDocumentPrefs scope(mode, item);
                SetPrefString(QStringLiteral("docKey"), QStringLiteral("doc"));
                throw std::runtime_error("reading the session failed");
            },
            std::runtime_error);
        EXPECT_EQ(GetPrefString(u"appKey", {}), QStringLiteral("app"));
        EXPECT_EQ(GetPrefString(u"docKey", QStringLiteral("absent")), QStringLiteral("absent"));
    }
    // Nothing of the abandoned save reached the entry.
    EXPECT_EQ(fileBytes(dir.filePath(QStringLiteral("prefsFile"))), QByteArray());

    {
        ScopedDocumentPrefs scope(ScopedDocumentPrefs::Mode::Saving, entry(QStringLiteral("prefsFile")));
        ASSERT_TRUE(scope.ok());
        SetPrefString(QStringLiteral("docKey"), QStringLiteral("doc"));
        // The first close writes the entry and returns true; a second close on the same bracket
        // returns false.
        EXPECT_TRUE(scope.close());
        EXPECT_FALSE(scope.close());
    }
    EXPECT_EQ(fileBytes(dir.filePath(QStringLiteral("prefsFile"))), QByteArray("docKey\ndoc\n"));
    EXPECT_EQ(GetPrefString(u"appKey", {}), QStringLiteral("app"));
}

TEST_F(Prefs, failedWritesAreReported)
{
    RecordingUserMessages messages;
    ScopedUserMessages installed(messages);

    // A document entry that cannot be written: the save fails with a reason
    // and the application store is current again.
    SetPrefString(QStringLiteral("appKey"), QStringLiteral("app"));
    QString error;
    // Opening the unwritable entry already fails. Closing also fails, passing on the item's "disk
    // full" message, and the document key doesn't leak into the application store.
    EXPECT_FALSE(setup2ndPrefsFile(std::make_shared<UnwritableItem>(), &error));
    SetPrefString(QStringLiteral("docKey"), QStringLiteral("doc"));
    EXPECT_FALSE(close2ndPrefsFile(&error));
    EXPECT_EQ(error, QStringLiteral("disk full"));
    EXPECT_EQ(GetPrefString(u"appKey", {}), QStringLiteral("app"));
    EXPECT_EQ(GetPrefString(u"docKey", QStringLiteral("absent")), QStringLiteral("absent"));

    // The preferences file cannot be replaced: the user hears of it once
    // until a write succeeds again, and the old file stays.
    ASSERT_TRUE(WritePrefsFile());
    // The store is pointed at a subfolder, its file is removed, and a folder is put in its place,
    // so every later write of the preferences file fails.
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    ASSERT_TRUE(QDir().mkpath(blocked));
    ASSERT_TRUE(InitPrefFileIn(blocked, QStringLiteral("sub")));
    ASSERT_TRUE(QFile::remove(blocked + QStringLiteral("/sub")));
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/sub/x"))); // a folder where the file should be
    SetPrefString(QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_FALSE(WritePrefsFile());
    EXPECT_FALSE(WritePrefsFile());
    // Two failed writes in a row produce only one message for the user.
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_TRUE(
        messages.messageTexts()[0].startsWith(QStringLiteral("Error: The preferences could not be saved.")));
}

// With only a name given, the store lives in a subfolder of the system's generic configuration
// location. The process id in the name keeps parallel runs apart, and the file is removed at the
// end because this test writes outside any temporary folder.
TEST(PrefsLocation, applicationStoreLivesInTheMakersConfigFolder)
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Quorvex");
    const QString name = QStringLiteral("Tonvale 2 Prefs test %1").arg(QCoreApplication::applicationPid());
    QString error;
    ASSERT_TRUE(InitPrefFile(name, &error)) << qPrintable(error);
    EXPECT_EQ(QVTprefsFolder(), folder);
    // Initialising creates the file, empty, before any write.
    EXPECT_TRUE(QFile::exists(folder + u'/' + name)); // made empty at once
    SetPrefString(QStringLiteral("Tonvale 2"), QStringLiteral("2.0"));
    EXPECT_TRUE(WritePrefsFile());
    EXPECT_EQ(fileBytes(folder + u'/' + name), QByteArray("Tonvale 2\n2.0\n"));
    QFile::remove(folder + u'/' + name);
}
