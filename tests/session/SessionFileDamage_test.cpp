// SPDX-License-Identifier: GPL-3.0-or-later
// A saved session file damaged at random (its counts and keys, the names of
// its folders, entries added to it, a set made unreadable), then opened,
// saved over and opened again. What the damaged file still holds of the
// session is judged here by a reader of its own, from the names alone: a
// run is a root folder "run<n>", a set a folder "measureSet<n>" in it whose
// first file is a set written by the session, any letter case, <n> in
// decimal without leading zeros.
#include "SessionFakes.h"

#include "foundation/PrefFile.h"
#include "foundation/SessionContainer.h"
#include "foundation/SessionContainerItem.h"
#include "measurement/QVcolorList.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <limits>
#include <random>

namespace {

using Target = TargetPrinter::PrintedTarget;

struct DamageItem
{
    QString path; // "run0/measureSet1/s01.txt"
    QByteArray bytes;
};

void collectItems(const SessionContainerItem& folder, const QString& prefix, std::vector<DamageItem>& items)
{
    for (const SessionContainerItem& item : folder.children()) {
        const QString path = prefix.isEmpty() ? item.name() : prefix + u'/' + item.name();
        if (item.isFolder()) {
            collectItems(item, path, items);
        } else {
            QByteArray bytes;
            EXPECT_TRUE(item.read(bytes)) << qPrintable(path);
            items.push_back({path, bytes});
        }
    }
}

// The index in a name "<prefix><n>" as the writer writes it, or -1.
qint64 damageIndex(const QString& name, const char* prefix)
{
    const QRegularExpression re(QStringLiteral("^%1(0|[1-9][0-9]{0,9})$").arg(QLatin1String(prefix)),
                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(name);
    if (!m.hasMatch())
        return -1;
    const qint64 n = m.captured(1).toLongLong();
    return n <= std::numeric_limits<std::int32_t>::max() ? n : -1;
}

// What the file holds of a session, by its names: each run's name with its
// readable sets' file names, in the order of their numbers, and every entry
// that is no part of a session.
struct DamageOracle
{
    QStringList runs;           // "<run name>: <set>, <set>"
    QStringList notTaken;       // paths in the file
    bool unreadableSet = false; // a set's first file is no set
};

DamageOracle judge(const std::vector<DamageItem>& items, const QSet<QByteArray>& setTexts)
{
    DamageOracle oracle;
    QMap<qint64, QString> runNames;                   // by run number
    QMap<qint64, QMap<qint64, QString>> sets;         // run number -> set number -> set
    QMap<QString, QString> firstInSetFolder;          // set folder path -> its first item's path
    QSet<QString> noted;
    const auto note = [&](const QString& path) {
        if (!noted.contains(path.toCaseFolded())) {
            noted.insert(path.toCaseFolded());
            oracle.notTaken.append(path);
        }
    };
    for (const DamageItem& item : items) {
        const QStringList parts = item.path.split(u'/');
        if (parts.size() == 1) {
            if (parts[0].compare(u"prefsFile", Qt::CaseInsensitive) != 0)
                note(parts[0]);
            continue;
        }
        const qint64 run = damageIndex(parts[0], "run");
        if (run < 0) {
            note(parts[0]);
            continue;
        }
        if (!runNames.contains(run))
            runNames.insert(run, QString());
        if (parts.size() == 2) {
            if (parts[1].compare(u"prefsFile", Qt::CaseInsensitive) == 0) {
                cPrefFile keys;
                if (keys.readText(item.bytes))
                    runNames[run] = keys.value(u"runName", QString());
            } else {
                note(parts[0] + u'/' + parts[1]);
            }
            continue;
        }
        const qint64 set = damageIndex(parts[1], "measureSet");
        if (set < 0) {
            note(parts[0] + u'/' + parts[1]);
            continue;
        }
        // A set's folder holds its file first; whatever comes after is no
        // part of the set.
        const QString folder = parts[0] + u'/' + parts[1];
        const QString child = folder + u'/' + parts[2];
        if (const auto first = firstInSetFolder.constFind(folder); first != firstInSetFolder.cend()) {
            if (first.value() != child)
                note(child);
            continue;
        }
        firstInSetFolder.insert(folder, child);
        if (parts.size() == 3 && setTexts.contains(item.bytes))
            sets[run].insert(set, parts[2]);
        else
            oracle.unreadableSet = true;
    }
    for (auto run = runNames.cbegin(); run != runNames.cend(); ++run)
        oracle.runs.append(run.value() + QStringLiteral(": ") + sets.value(run.key()).values().join(u", "));
    return oracle;
}

QStringList runsAndSets(const cSuperSessionDoc& session)
{
    QStringList runs;
    for (const auto& run : session.mySessRunDocs) {
        QStringList sets;
        for (const auto& set : run->measLists)
            sets.append(set->name);
        runs.append(run->name + QStringLiteral(": ") + sets.join(u", "));
    }
    return runs;
}

// A count's text as a damaged or hand-edited file may hold it.
QString damagedCount(std::mt19937& random)
{
    static const char* const texts[] = {"-1", "0", "1", "2", "7", "abc", "", "2.5", "1e300", "-5",
                                        "2147483647", "9223372036854775806", "9223372036854775807",
                                        "9223372036854775808", "-9223372036854775808",
                                        "99999999999999999999999"};
    return QString::fromLatin1(texts[random() % std::size(texts)]);
}

// One damage of the file's items, chosen by `random`.
void damageOnce(std::vector<DamageItem>& items, std::mt19937& random)
{
    const auto pick = [&random](qsizetype size) { return qsizetype(random() % std::uint32_t(size)); };
    std::vector<std::size_t> keyEntries;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].path.endsWith(u"prefsFile"))
            keyEntries.push_back(i);
    switch (random() % 5) {
    case 0: { // a stored count, or a set's "selected" key
        DamageItem& entry = items[keyEntries[std::size_t(pick(qsizetype(keyEntries.size())))]];
        cPrefFile keys;
        if (!keys.readText(entry.bytes))
            return;
        const bool root = entry.path == u"prefsFile";
        const QString key = root ? QStringLiteral("runNum0")
                                 : (random() % 2 ? QStringLiteral("measureSetNum")
                                                 : QStringLiteral("measureSet%1selected").arg(random() % 3));
        if (random() % 8 == 0)
            keys.remove(key);
        else
            keys.setValue(key, damagedCount(random));
        entry.bytes = keys.toText();
        break;
    }
    case 1:
    case 2: { // a run's or a set's folder renamed
        const bool set = random() % 2;
        const QString& somePath = items[std::size_t(pick(qsizetype(items.size())))].path;
        const QStringList parts = somePath.split(u'/');
        if (parts.size() < (set ? 3 : 2))
            return;
        const char* prefix = set ? "measureSet" : "run";
        const QString old = parts[set ? 1 : 0];
        const qint64 index = damageIndex(old, prefix);
        if (index < 0)
            return;
        const QString name = random() % 3 == 0 ? QString::fromLatin1(prefix).toUpper() : QString::fromLatin1(prefix);
        const QString number = QString::number(index);
        const QString forms[] = {name + u'0' + number, name + u'-' + number, name + QStringLiteral("99999999999"),
                                 name + number + u'x', name + QString::number(index + 5), name + u' ' + number};
        QString renamed = forms[random() % std::size(forms)];
        const QString upper = QString::fromLatin1(prefix).toUpper();
        if (random() % 4 == 0)
            renamed = upper + QString::number(index); // only its case changed: still read
        const QString from = set ? parts[0] + u'/' + old + u'/' : old + u'/';
        const QString to = set ? parts[0] + u'/' + renamed + u'/' : renamed + u'/';
        for (const DamageItem& item : items)
            if (item.path.startsWith(to, Qt::CaseInsensitive))
                return; // that name is taken
        for (DamageItem& item : items)
            if (item.path.startsWith(from))
                item.path = to + item.path.mid(from.size());
        break;
    }
    case 3: { // an entry added after what is there
        const QString& somePath = items[std::size_t(pick(qsizetype(items.size())))].path;
        const QStringList parts = somePath.split(u'/');
        const QString folder = parts.mid(0, pick(parts.size())).join(u'/');
        const QString name = random() % 2 ? QStringLiteral("extra.txt") : QStringLiteral("run0x/prefsFile");
        const QString path = folder.isEmpty() ? name : folder + u'/' + name;
        for (const DamageItem& item : items)
            if (item.path.compare(path, Qt::CaseInsensitive) == 0 ||
                item.path.startsWith(path + u'/', Qt::CaseInsensitive))
                return;
        items.push_back({path, "stray\n"});
        break;
    }
    default: { // a set's file that is no set
        std::vector<std::size_t> sets;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].path.count(u'/') == 2 && !items[i].bytes.startsWith("stray"))
                sets.push_back(i);
        if (!sets.empty())
            items[sets[std::size_t(pick(qsizetype(sets.size())))]].bytes = "no measurements\n";
        break;
    }
    }
}

} // namespace

class SessionFileDamage : public SessionFixture
{
};

// Every set readable in the damaged file is in the session it opens as, and
// after a save over the file and a second opening; no run and no set is
// made that the file does not hold; every entry left out is named when the
// file opens, and saving over the file asks first.
TEST_F(SessionFileDamage, whatTheFileHoldsSurvivesASaveAndNothingIsInvented)
{
    // Three runs: two sets, one set, none.
    const QString original = path(QStringLiteral("original.sess2"));
    QSet<QByteArray> setTexts;
    {
        auto session = cSuperSessionDoc::create();
        session->display();
        const auto first = session->mySessRunDocs.front();
        const auto second = session->newSession();
        session->newSession();
        ASSERT_TRUE(first->addMeasurementFile(printedFile(QStringLiteral("s00.txt"), Target::P2P25)));
        ASSERT_TRUE(first->addMeasurementFile(printedFile(QStringLiteral("s01.txt"), Target::P2P23)));
        ASSERT_TRUE(second->addMeasurementFile(printedFile(QStringLiteral("s10.txt"), Target::P2P25)));
        session->filespec = original;
        ASSERT_TRUE(session->saveSessionDocument());
        session->close();
    }
    std::vector<DamageItem> saved;
    {
        const auto container = SessionContainer::open(original);
        ASSERT_TRUE(container);
        collectItems(container->root(), QString(), saved);
    }
    for (const DamageItem& item : saved)
        if (item.path.count(u'/') == 2)
            setTexts.insert(item.bytes);
    ASSERT_FALSE(setTexts.isEmpty());

    const QString file = path(QStringLiteral("damaged.sess2"));
    int asked = 0;
    for (std::uint32_t seed = 1; seed <= 120; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 random(seed);
        std::vector<DamageItem> items = saved;
        for (std::uint32_t n = 1 + random() % 3; n > 0; --n)
            damageOnce(items, random);
        QFile::remove(file);
        std::vector<std::pair<QString, QByteArray>> entries;
        for (const DamageItem& item : items)
            entries.push_back({item.path, item.bytes});
        ASSERT_TRUE(writeContainer(file, entries));
        const DamageOracle oracle = judge(items, setTexts);
        const bool asks = !oracle.notTaken.isEmpty() || oracle.unreadableSet;
        QStringList describe;
        for (const DamageItem& item : items)
            describe.append(item.path);
        SCOPED_TRACE(qPrintable(describe.join(u' ')));

        messages.clear();
        const auto session = cSuperSessionDoc::openSessionFile(file);
        ASSERT_TRUE(session);
        EXPECT_EQ(runsAndSets(*session), oracle.runs);
        const QString told = messages.messageTexts().join(u'\n');
        for (const QString& entry : oracle.notTaken)
            EXPECT_TRUE(told.contains(u'"' + entry + u'"')) << qPrintable(entry) << "\n" << qPrintable(told);
        EXPECT_EQ(session->isDamaged(), asks);

        messages.clear();
        messages.queueAnswer(UserMessages::Answer::Yes);
        session->setDirty(true);
        ASSERT_TRUE(session->saveSessionDocument());
        ASSERT_EQ(messages.questions().size(), asks ? 1 : 0);
        for (const QString& entry : oracle.notTaken)
            EXPECT_TRUE(messages.questions().front().contains(u'"' + entry + u'"')) << qPrintable(entry);
        asked += asks ? 1 : 0;
        session->close();

        messages.clear();
        const auto reopened = cSuperSessionDoc::openSessionFile(file);
        ASSERT_TRUE(reopened);
        EXPECT_EQ(runsAndSets(*reopened), oracle.runs);
        EXPECT_TRUE(messages.messageTexts().isEmpty()) << qPrintable(messages.messageTexts().join(u'\n'));
        EXPECT_FALSE(reopened->isDamaged());
        reopened->close();
    }
    // The seeds reach both kinds of file.
    EXPECT_GT(asked, 12);
    EXPECT_LT(asked, 108);
}
