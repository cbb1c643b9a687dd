// SPDX-License-Identifier: GPL-3.0-or-later
// A saved session file damaged at random (its counts and keys, the names of
// its folders, entries added to it, a set made unreadable, and its archive:
// bytes around it, its end record, local headers, entries stored twice,
// checksums, data, sizes and offsets, names), then opened, saved over and
// opened again. What the damaged file still holds of the session is judged
// here by a reader of its own, from the names and from which entries the
// damage left whole: a run is a root folder "run<n>", a set a folder
// "measureSet<n>" in it whose first file is a set written by the session,
// any letter case, <n> in decimal without leading zeros.
#include "SessionFakes.h"

#include "foundation/PrefFile.h"
#include "foundation/SessionContainer.h"
#include "foundation/SessionContainerItem.h"
#include "foundation/ZipBuilder.h"
#include "measurement/QVcolorList.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/TestPaths.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <limits>
#include <random>
#include <set>

namespace {

using Target = TargetPrinter::PrintedTarget;

// The file made anew (a file of its own, not the one a session opened
// before) holding `bytes`.
bool writeFileAnew(const QString& file, const QByteArray& bytes)
{
    QFile::remove(file);
    QFile out(file);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

struct DamageItem
{
    QString path; // "run0/measureSet1/s01.txt"
    QByteArray bytes;
    // Damage to its entry in the archive: not whole, it cannot be read; with
    // a damaged name it is not in the file's tree at all, and is named so.
    bool whole = true;
    QString damagedName = {};
    // A second entry of a name that differs from another's only in letter
    // case: never taken for the first, named.
    bool secondSpelling = false;
    // Damage to its directory record alone (a checksum, a size, an offset):
    // it is read by its own local header, and named.
    bool recordOnly = false;
    // Its directory record points at no local header of its own (beyond
    // the end, or at another entry's).
    bool pointsElsewhere = false;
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
    QStringList runs;           // "<run name>: <set>, <set>"; kUnknownRun for a run whose keys are lost
    QStringList notTaken;       // paths in the file
    bool unreadableSet = false; // a set's first file is no set
};

// The name of a run whose own entry could not be read: a new run's.
const QString kUnknownRun = QStringLiteral("(a new run's name)");

DamageOracle judge(const std::vector<DamageItem>& items, const QSet<QByteArray>& setTexts)
{
    DamageOracle oracle;
    QMap<qint64, QString> runNames;           // by run number
    QMap<qint64, QMap<qint64, QString>> sets; // run number -> set number -> set
    QMap<QString, QString> firstInSetFolder;  // set folder path -> its first item's path
    QMap<qint64, QString> runFolders;         // run number -> its folder's name
    QSet<QString> noted;
    QSet<QString> damagedInArchive; // named whatever becomes of their folder
    const auto note = [&](const QString& path) {
        if (!noted.contains(path)) {
            noted.insert(path);
            oracle.notTaken.append(path);
        }
    };
    for (const DamageItem& item : items) {
        if (const qint64 run = damageIndex(item.path.section(u'/', 0, 0), "run");
            run >= 0 && item.path.contains(u'/'))
            runFolders.insert(run, item.path.section(u'/', 0, 0));
        // A name damaged in its directory record alone (in its own name,
        // the last part of its path) is read by its local header's name
        // where the rest of the file confirms that name alone (another
        // entry, not so damaged, holds the same own name in another folder;
        // the damaged name never is), and where the record agrees with the
        // header in all but the name: the two names differ in its own name
        // alone. It is named, and an entry whose data is damaged too is an
        // item that cannot be read under that name. Otherwise (a record that
        // points elsewhere, or whose checksum or sizes are not the header's)
        // named, and not in the file's tree: what follows takes its place.
        const QString ownName = item.path.section(u'/', -1);
        const bool headerConfirmed = std::any_of(items.begin(), items.end(), [&](const DamageItem& other) {
            return &other != &item && other.damagedName.isEmpty() && other.path.section(u'/', -1) == ownName;
        });
        const bool readByHeaderName =
            !item.damagedName.isEmpty() && (headerConfirmed || !item.recordOnly) && !item.pointsElsewhere;
        if (readByHeaderName)
            note(item.path);
        if (!item.damagedName.isEmpty() && !readByHeaderName) {
            note(item.damagedName);
            damagedInArchive.insert(item.damagedName);
            const QStringList parts = item.path.split(u'/');
            const qint64 run = damageIndex(parts[0], "run");
            if (parts.size() == 2 && run >= 0 && !runNames.contains(run))
                runNames.insert(run, kUnknownRun);
            else if (parts.size() == 2 && run >= 0 &&
                     parts[1].compare(u"prefsFile", Qt::CaseInsensitive) == 0)
                runNames[run] = kUnknownRun;
            continue;
        }
        if (!item.whole || item.recordOnly) {
            note(item.path);
            damagedInArchive.insert(item.path);
        }
        const QStringList parts = item.path.split(u'/');
        if (parts.size() == 1) {
            if (item.secondSpelling || parts[0].compare(u"prefsFile", Qt::CaseInsensitive) != 0)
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
            if (item.secondSpelling) {
                note(item.path);
            } else if (parts[1].compare(u"prefsFile", Qt::CaseInsensitive) == 0) {
                cPrefFile keys;
                if (!item.whole)
                    runNames[run] = kUnknownRun;
                else if (keys.readText(item.bytes))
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
        if (parts.size() == 3 && item.whole && setTexts.contains(item.bytes))
            sets[run].insert(set, parts[2]);
        else
            oracle.unreadableSet = true;
    }
    for (auto run = runNames.cbegin(); run != runNames.cend(); ++run) {
        // A folder whose keys are lost and that holds no set that can be
        // read is no run: it is named, and not what it holds.
        if (run.value() == kUnknownRun && sets.value(run.key()).isEmpty()) {
            const QString folder = runFolders.value(run.key());
            oracle.notTaken.removeIf([&](const QString& path) {
                return path.startsWith(folder + u'/') && !damagedInArchive.contains(path);
            });
            oracle.notTaken.append(folder);
            continue;
        }
        oracle.runs.append(run.value() + QStringLiteral(": ") + sets.value(run.key()).values().join(u", "));
    }
    return oracle;
}

// The runs as runsAndSets gives them, with the name of each run the oracle
// cannot name replaced by kUnknownRun.
QStringList asJudged(QStringList runs, const DamageOracle& oracle)
{
    for (qsizetype i = 0; i < std::min(runs.size(), oracle.runs.size()); ++i)
        if (oracle.runs[i].startsWith(kUnknownRun + QStringLiteral(": ")))
            runs[i] = kUnknownRun + runs[i].mid(runs[i].indexOf(QStringLiteral(": ")));
    return runs;
}

// A count's text as a damaged or hand-edited file may hold it.
QString damagedCount(std::mt19937& random)
{
    static const char* const texts[] = {"-1",
                                        "0",
                                        "1",
                                        "2",
                                        "7",
                                        "abc",
                                        "",
                                        "2.5",
                                        "1e300",
                                        "-5",
                                        "2147483647",
                                        "9223372036854775806",
                                        "9223372036854775807",
                                        "9223372036854775808",
                                        "-9223372036854775808",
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
        const QString name =
            random() % 3 == 0 ? QString::fromLatin1(prefix).toUpper() : QString::fromLatin1(prefix);
        const QString number = QString::number(index);
        const QString forms[] = {name + u'0' + number,
                                 name + u'-' + number,
                                 name + QStringLiteral("99999999999"),
                                 name + number + u'x',
                                 name + QString::number(index + 5),
                                 name + u' ' + number};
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

// One damage of the archive's structure, chosen by `random`. Damage to an
// entry is recorded in its item.
enum class ArchiveDamage {
    Trailing,        // bytes after the end record
    Leading,         // bytes before the archive, its offsets as they were
    LeadingMoved,    // bytes before the archive, its offsets moved with them
    CommentLength,   // a comment length beyond or short of the file's end
    EntryCounts,     // counts in the end record that disagree with the directory
    DirectoryFields, // a directory size or offset in the end record that is wrong
    LocalFields,     // a local header's time, flags or version unlike the directory's
    LocalExtra,      // an extra field in a local header alone
    FolderTwice,     // a folder entry's record stored twice
    FileTwice,       // a file entry's record stored twice
    FileTwiceSame,   // a file stored twice with the same contents
    FileTwiceOther,  // a file stored twice with other contents
    FileOtherCase,   // a second file of a file's name in capitals
    Checksum,        // a wrong checksum
    DataByte,        // a byte of stored data changed
    CutShort,        // a stored size smaller than the data
    BeyondTheEnd,    // an entry whose header lies beyond the end of the file
    Overlapping,     // an entry over another entry's data
    Name,            // a control character in a name in the directory
    Count
};

struct ArchivePlan
{
    QList<ZipBuilder::Entry> entries;
    std::vector<qsizetype> itemOf; // per entry: its item, or -1 for a folder entry
};

// The archive of the items as the program lays one out: a folder entry
// before the first item in each folder, then the item.
ArchivePlan planArchive(const std::vector<DamageItem>& items, std::mt19937& random)
{
    ArchivePlan plan;
    QSet<QString> folders;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const QStringList parts = items[i].path.split(u'/');
        for (qsizetype k = 1; k < parts.size(); ++k) {
            const QString folder = parts.mid(0, k).join(u'/') + u'/';
            if (folders.contains(folder.toCaseFolded()))
                continue;
            folders.insert(folder.toCaseFolded());
            plan.entries.append({folder.toUtf8(), {}, false, {}});
            plan.itemOf.push_back(-1);
        }
        plan.entries.append({items[i].path.toUtf8(), items[i].bytes, random() % 3 != 0, {}});
        plan.itemOf.push_back(qsizetype(i));
    }
    return plan;
}

// The bytes of the damaged archive, `first` and maybe one kind more of
// damage; the items learn which of them the damage leaves unreadable. The
// kinds of damage chosen are added to `kinds`.
QByteArray damagedArchive(std::vector<DamageItem>& items, std::mt19937& random,
                          std::set<ArchiveDamage>& kinds, ArchiveDamage first)
{
    using ZipBuilder::Layout;
    ArchivePlan plan = planArchive(items, random);
    std::vector<ArchiveDamage> damages;
    damages.push_back(first);
    for (std::uint32_t n = random() % 2; n > 0; --n)
        damages.push_back(ArchiveDamage(random() % std::uint32_t(ArchiveDamage::Count)));
    kinds.insert(damages.begin(), damages.end());
    const auto has = [&damages](ArchiveDamage d) { return std::count(damages.begin(), damages.end(), d); };
    const auto pickEntry = [&plan, &random](bool file) -> qsizetype {
        std::vector<qsizetype> candidates;
        for (qsizetype e = 0; e < plan.entries.size(); ++e)
            if (plan.itemOf[std::size_t(e)] == -1 ? !file : plan.itemOf[std::size_t(e)] >= 0 && file)
                candidates.push_back(e);
        return candidates.empty() ? -1 : candidates[random() % candidates.size()];
    };
    const auto itemAt = [&](qsizetype e) -> DamageItem& {
        return items[std::size_t(plan.itemOf[std::size_t(e)])];
    };

    // What changes the entries themselves. An entry stored twice keeps its
    // name (a damaged one would leave the copy to stand for it).
    std::set<qsizetype> copied;
    for (qsizetype k = has(ArchiveDamage::LocalExtra); k > 0; --k)
        if (const qsizetype e = pickEntry(random() % 2); e >= 0)
            plan.entries[e].localExtra = QByteArray("\x7A\x7A\x04\x00"
                                                    "abcd",
                                                    8);
    for (qsizetype k = has(ArchiveDamage::FileTwiceSame) + has(ArchiveDamage::FileTwiceOther); k > 0; --k) {
        const qsizetype e = pickEntry(true);
        const bool other = k > has(ArchiveDamage::FileTwiceSame);
        copied.insert(e);
        ZipBuilder::Entry copy = plan.entries[e];
        if (other) {
            copy.data += "changed\n";
            itemAt(e).whole = false;
        }
        plan.entries.append(copy);
        plan.itemOf.push_back(-2); // no item of its own
    }
    for (qsizetype k = has(ArchiveDamage::FileOtherCase); k > 0; --k) {
        const qsizetype e = pickEntry(true);
        ZipBuilder::Entry copy = plan.entries[e];
        const qsizetype slash = copy.name.lastIndexOf('/');
        copy.name = copy.name.left(slash + 1) + copy.name.mid(slash + 1).toUpper();
        if (copy.name == plan.entries[e].name)
            continue;
        copied.insert(e);
        plan.entries.append(copy);
        plan.itemOf.push_back(-2);
        DamageItem second{QString::fromUtf8(copy.name), copy.data};
        second.secondSpelling = true;
        items.push_back(second);
    }
    Layout layout;
    QByteArray bytes = ZipBuilder::archive(plan.entries, &layout);

    // What changes fields in place.
    for (const ArchiveDamage d : damages) {
        const bool onFile = d == ArchiveDamage::Checksum || d == ArchiveDamage::DataByte ||
                            d == ArchiveDamage::CutShort || d == ArchiveDamage::BeyondTheEnd ||
                            d == ArchiveDamage::Overlapping || d == ArchiveDamage::Name;
        if (!onFile && d != ArchiveDamage::LocalFields)
            continue;
        const qsizetype e = pickEntry(onFile || random() % 2);
        if (e < 0)
            continue;
        const Layout::Record& r = layout.entries[e];
        switch (d) {
        case ArchiveDamage::LocalFields: {
            static const quint32 flags[] = {0x0001, 0x0008, 0x0800, 0x0006};
            const qsizetype at = r.local + (random() % 3 == 0 ? 4 : random() % 2 ? 6 : 10);
            const quint32 change = at == r.local + 6 ? flags[random() % 4] : 1 + random() % 0xFFFE;
            ZipBuilder::set16(bytes, at, ZipBuilder::get16(bytes, at) ^ change);
            break;
        }
        case ArchiveDamage::Checksum: {
            const quint32 change = 1u << (random() % 32);
            ZipBuilder::set32(bytes, r.central + 16, ZipBuilder::get32(bytes, r.central + 16) ^ change);
            if (random() % 2) {
                ZipBuilder::set32(bytes, r.local + 14, ZipBuilder::get32(bytes, r.local + 14) ^ change);
                itemAt(e).whole = false;
            } else {
                itemAt(e).recordOnly = true;
            }
            break;
        }
        case ArchiveDamage::DataByte:
            if (r.storedSize == 0)
                break;
            bytes[r.data + qsizetype(random() % std::uint32_t(r.storedSize))] ^= char(1 + random() % 255);
            itemAt(e).whole = false;
            break;
        case ArchiveDamage::CutShort:
            ZipBuilder::set32(bytes, r.central + 20, quint32(r.storedSize / 2));
            itemAt(e).recordOnly = true;
            break;
        case ArchiveDamage::BeyondTheEnd:
            ZipBuilder::set32(bytes, r.central + 42, quint32(bytes.size() + 100 + random() % 100000));
            itemAt(e).recordOnly = true;
            itemAt(e).pointsElsewhere = true;
            break;
        case ArchiveDamage::Overlapping: {
            const qsizetype other = pickEntry(true);
            if (other == e || plan.entries[other].data == plan.entries[e].data)
                break;
            ZipBuilder::set32(bytes, r.central + 42, quint32(layout.entries[other].local));
            itemAt(e).recordOnly = true;
            itemAt(e).pointsElsewhere = true;
            break;
        }
        case ArchiveDamage::Name: {
            if (copied.count(e))
                break;
            DamageItem& item = itemAt(e);
            const qsizetype slash = r.name.lastIndexOf('/');
            const qsizetype at = slash + 1 + qsizetype(random() % std::uint32_t(r.name.size() - slash - 1));
            bytes[r.central + 46 + at] = '\x01';
            if (item.damagedName.isEmpty()) {
                QString shown = item.path;
                shown[at] = QChar(0xFFFD);
                item.damagedName = shown;
            }
            break;
        }
        default:
            break;
        }
    }

    // What moves the directory and the end record.
    for (qsizetype k = has(ArchiveDamage::FolderTwice) + has(ArchiveDamage::FileTwice); k > 0; --k) {
        const qsizetype e = pickEntry(k > has(ArchiveDamage::FileTwice));
        if (e < 0)
            continue;
        bytes = ZipBuilder::withRecordTwice(bytes, layout, e);
        layout = ZipBuilder::layoutOf(bytes);
    }
    const qsizetype end = layout.end;
    if (has(ArchiveDamage::EntryCounts)) {
        const quint32 count = ZipBuilder::get16(bytes, end + 10);
        const quint32 wrong =
            random() % 2 ? count + 1 + random() % 5 : random() % std::max<quint32>(count, 1);
        ZipBuilder::set16(bytes, end + 10, wrong);
        if (random() % 2)
            ZipBuilder::set16(bytes, end + 8, wrong);
    }
    if (has(ArchiveDamage::DirectoryFields)) {
        const qsizetype field = end + (random() % 2 ? 12 : 16);
        ZipBuilder::set32(bytes, field, ZipBuilder::get32(bytes, field) + 1 + random() % 1000);
    }
    if (has(ArchiveDamage::CommentLength)) {
        const quint32 declared = 1 + random() % 300;
        ZipBuilder::set16(bytes, end + 20, declared);
        bytes += QByteArray(qsizetype(random() % declared), 'c');
    }
    if (has(ArchiveDamage::LeadingMoved)) {
        const qsizetype by = 1 + random() % 4000;
        for (const Layout::Record& r : layout.entries)
            ZipBuilder::set32(bytes, r.central + 42, ZipBuilder::get32(bytes, r.central + 42) + quint32(by));
        ZipBuilder::set32(bytes, end + 16, ZipBuilder::get32(bytes, end + 16) + quint32(by));
        bytes.prepend(QByteArray(by, 'L'));
    }
    if (has(ArchiveDamage::Leading))
        bytes.prepend(QByteArray(1 + random() % 4000, 'P'));
    if (has(ArchiveDamage::Trailing)) {
        QByteArray tail;
        for (std::uint32_t n = 1 + random() % 64; n > 0; --n)
            tail += char(random() % 256);
        bytes += tail;
    }
    return bytes;
}

// A settings text with a key's stored value replaced (a line of its name,
// a line of its value).
QByteArray withValue(QByteArray text, const QByteArray& key, const QByteArray& value)
{
    const qsizetype line = text.startsWith(key + '\n') ? 0 : text.indexOf('\n' + key + '\n');
    EXPECT_GE(line, 0) << key.constData();
    const qsizetype at = line <= 0 ? 0 : line + 1;
    const qsizetype from = at + key.size() + 1;
    return text.replace(from, text.indexOf('\n', from) - from, value);
}

} // namespace

class SessionFileDamage : public SessionFixture
{
protected:
    // A session of four runs written to `file` by the program: two sheets in
    // the first run, one in each other, each run's curves based on the one
    // before.
    void writeFourRuns(const QString& file)
    {
        auto session = cSuperSessionDoc::create();
        session->display();
        std::vector<std::shared_ptr<cSessionDocCurve>> runs{session->mySessRunDocs.front()};
        for (int k = 1; k < 4; ++k)
            runs.push_back(session->newSession());
        ASSERT_TRUE(runs[0]->addMeasurementFile(printedFile(QStringLiteral("a0.txt"), Target::P2P25)));
        ASSERT_TRUE(runs[0]->addMeasurementFile(printedFile(QStringLiteral("a1.txt"), Target::P2P23)));
        for (int k = 1; k < 4; ++k) {
            ASSERT_TRUE(runs[std::size_t(k)]->addMeasurementFile(
                printedFile(QStringLiteral("b%1.txt").arg(k), Target::P2P25)));
            runs[std::size_t(k)]->setSourceCurves(runs[std::size_t(k) - 1]);
        }
        session->filespec = file;
        ASSERT_TRUE(session->saveSessionDocument());
        session->close();
    }

    // The entries of a session file's bytes in the writer's order, their
    // texts read.
    static void readEntries(const QByteArray& bytes, QList<ZipBuilder::Entry>& entries)
    {
        const auto container = SessionContainer::openBytes(bytes);
        ASSERT_TRUE(container);
        for (const ZipBuilder::Layout::Record& r : ZipBuilder::layoutOf(bytes).entries) {
            ZipBuilder::Entry e{r.name, {}, !r.name.endsWith('/'), {}};
            if (e.deflate) {
                SessionContainerItem item = container->root();
                for (const QString& part : QString::fromUtf8(r.name).split(u'/'))
                    item = item.child(part);
                ASSERT_TRUE(item.read(e.data)) << r.name.constData();
            }
            entries.append(e);
        }
    }

    // The session of writeFourRuns saved as `name`, its entries in the
    // writer's order with their texts read.
    void saveFourRuns(const QString& name, QList<ZipBuilder::Entry>& entries)
    {
        const QString saved = path(name);
        ASSERT_NO_FATAL_FAILURE(writeFourRuns(saved));
        ASSERT_NO_FATAL_FAILURE(readEntries(fileBytes(saved), entries));
        ASSERT_EQ(entries.size(), 1 + 4 * 2 + 5 * 2) << "the session's, the runs', the sets' entries";
    }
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
    int archivesDamaged = 0;
    int archivesLosingNothing = 0; // damaged in the archive, every entry still whole
    std::set<ArchiveDamage> kindsSeen;
    for (std::uint32_t seed = 1; seed <= 120; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 random(seed);
        std::vector<DamageItem> items = saved;
        for (std::uint32_t n = 1 + random() % 3; n > 0; --n)
            damageOnce(items, random);
        QFile::remove(file);
        if (random() % 3 == 0) {
            std::vector<std::pair<QString, QByteArray>> entries;
            for (const DamageItem& item : items)
                entries.push_back({item.path, item.bytes});
            ASSERT_TRUE(writeContainer(file, entries));
        } else {
            // Each kind first in turn: every kind is met.
            const QByteArray bytes = damagedArchive(
                items, random, kindsSeen, ArchiveDamage(archivesDamaged % int(ArchiveDamage::Count)));
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
            ++archivesDamaged;
            archivesLosingNothing += std::all_of(items.begin(), items.end(), [](const DamageItem& item) {
                return item.whole && item.damagedName.isEmpty() && !item.secondSpelling;
            });
        }
        const DamageOracle oracle = judge(items, setTexts);
        const bool asks = !oracle.notTaken.isEmpty() || oracle.unreadableSet;
        QStringList describe;
        for (const DamageItem& item : items)
            describe.append(item.path + (item.whole ? QString() : QStringLiteral("(damaged)")) +
                            (item.damagedName.isEmpty() ? QString() : QStringLiteral("(name damaged)")) +
                            (item.secondSpelling ? QStringLiteral("(second spelling)") : QString()) +
                            (item.recordOnly ? QStringLiteral("(record damaged)") : QString()));
        SCOPED_TRACE(qPrintable(describe.join(u' ')));

        messages.clear();
        const auto session = cSuperSessionDoc::openSessionFile(file);
        ASSERT_TRUE(session);
        const QString told = messages.messageTexts().join(u'\n');
        EXPECT_EQ(asJudged(runsAndSets(*session), oracle), oracle.runs)
            << qPrintable(asJudged(runsAndSets(*session), oracle).join(u'\n')) << "\n"
            << qPrintable(oracle.runs.join(u'\n')) << "\n"
            << qPrintable(told);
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
        EXPECT_EQ(asJudged(runsAndSets(*reopened), oracle), oracle.runs);
        EXPECT_TRUE(messages.messageTexts().isEmpty()) << qPrintable(messages.messageTexts().join(u'\n'));
        EXPECT_FALSE(reopened->isDamaged());
        reopened->close();
    }
    // The seeds reach both kinds of file, and archives damaged in their
    // frame alone as well as in their entries.
    EXPECT_GT(asked, 12);
    EXPECT_LT(asked, 116);
    EXPECT_GT(archivesDamaged, 60);
    EXPECT_GT(archivesLosingNothing, 15);
    EXPECT_LT(archivesLosingNothing, archivesDamaged - 15);
    QStringList missing;
    for (int kind = 0; kind < int(ArchiveDamage::Count); ++kind)
        if (!kindsSeen.count(ArchiveDamage(kind)))
            missing.append(QString::number(kind));
    EXPECT_TRUE(missing.isEmpty()) << "every kind of damage to the archive; not seen: "
                                   << qPrintable(missing.join(QStringLiteral(", ")));
}

// A set whose directory record and local header differ in its own file
// name alone ("Run 3 -Verification2" holds one set, of a name no other entry
// has) is read whole, under its local header's name; the run keeps its set,
// and the message names both names and loses nothing.
TEST_F(SessionFileDamage, aSetWhoseOwnNameAloneIsInDoubtIsReadAndBothNamesAreTold)
{
    const QByteArray original =
        fileBytes(TestPaths::testData(QStringLiteral("session/previous/four runs.sess2")));
    const ZipBuilder::Layout layout = ZipBuilder::layoutOf(original);
    const auto set = std::find_if(layout.entries.begin(), layout.entries.end(),
                                  [](const auto& r) { return r.name == "run2/measureSet0/flat press.txt"; });
    ASSERT_NE(set, layout.entries.end());
    const QString file = path(QStringLiteral("own name.sess2"));
    for (const bool inHeader : {false, true}) {
        SCOPED_TRACE(inHeader ? "in its local header" : "in its record");
        QByteArray bytes = original;
        const qsizetype name = inHeader ? set->local + 30 : set->central + 46;
        bytes[name + 17] = 'g'; // "flat press.txt" -> "glat press.txt"
        ASSERT_TRUE(writeFileAnew(file, bytes));
        messages.clear();
        const auto session = cSuperSessionDoc::openSessionFile(file);
        ASSERT_TRUE(session);
        const auto run =
            std::find_if(session->mySessRunDocs.begin(), session->mySessRunDocs.end(),
                         [](const auto& r) { return r->name == QStringLiteral("Run 3 -Verification2"); });
        ASSERT_NE(run, session->mySessRunDocs.end());
        EXPECT_EQ((*run)->measLists.size(), std::size_t(1));
        const QList<RecordingUserMessages::Entry> told = messages.messages();
        ASSERT_EQ(told.size(), 1) << qPrintable(messages.messageTexts().join(u'\n'));
        EXPECT_EQ(told[0].kind, UserMessages::Kind::Caution);
        for (const char* shown : {"run2/measureSet0/flat press.txt", "run2/measureSet0/glat press.txt"})
            EXPECT_TRUE(told[0].text.contains(QLatin1String(shown))) << qPrintable(told[0].text);
        EXPECT_TRUE(told[0].text.contains(QStringLiteral("Run 3 -Verification2")))
            << qPrintable(told[0].text);
        session->setDirty(false);
        session->close();
    }
}

// An entry whose directory record alone is damaged is read whole by its own
// local header: it is told as repaired, with what a save changes (a new
// directory), never as lost; an entry that is lost is told as lost. With
// both in one file, each is told as what it is, in the messages and in the
// question a save over the file asks.
TEST_F(SessionFileDamage, anEntryReadByItsLocalHeaderIsToldAsRepairedAndOnlyALostOneAsLost)
{
    const QByteArray original =
        fileBytes(TestPaths::testData(QStringLiteral("session/previous/four runs.sess2")));
    ASSERT_FALSE(original.isEmpty());
    const ZipBuilder::Layout layout = ZipBuilder::layoutOf(original);
    const auto recordOf = [&layout](const char* name) {
        for (const ZipBuilder::Layout::Record& r : layout.entries)
            if (r.name == name)
                return r;
        ADD_FAILURE() << name;
        return ZipBuilder::Layout::Record{};
    };
    const QString repaired = QStringLiteral("run1/measureSet0/warm press noisy.txt");
    const QString lost = QStringLiteral("run2/measureSet0/flat press.txt");
    const ZipBuilder::Layout::Record repairedRecord = recordOf("run1/measureSet0/warm press noisy.txt");
    const ZipBuilder::Layout::Record lostRecord = recordOf("run2/measureSet0/flat press.txt");
    const QString lostText = QStringLiteral("damaged and could not be read");
    const QString lostForGood = QStringLiteral("loses them for good");
    const QString file = path(QStringLiteral("repaired.sess2"));
    for (const bool withRepaired : {true, false}) {
        for (const bool withLost : {true, false}) {
            if (!withRepaired && !withLost)
                continue;
            SCOPED_TRACE(testing::Message() << (withRepaired ? "repaired " : "") << (withLost ? "lost" : ""));
            QByteArray bytes = original;
            // The record's checksum alone: the local header and the data
            // are whole.
            if (withRepaired)
                ZipBuilder::set32(bytes, repairedRecord.central + 16,
                                  ZipBuilder::get32(bytes, repairedRecord.central + 16) ^ 0x100);
            // The data itself: whole nowhere.
            if (withLost)
                bytes[lostRecord.data + lostRecord.storedSize / 2] =
                    char(bytes[lostRecord.data + lostRecord.storedSize / 2] ^ 0x5A);
            ASSERT_TRUE(writeFileAnew(file, bytes));
            messages.clear();
            const auto session = cSuperSessionDoc::openSessionFile(file);
            ASSERT_TRUE(session);
            const QStringList told = messages.messageTexts();
            SCOPED_TRACE(qPrintable(told.join(u'\n')));
            for (const QString& message : told) {
                // Whatever says lost does not name the repaired entry.
                if (message.contains(lostText) || message.contains(QStringLiteral("loses"))) {
                    EXPECT_FALSE(message.contains(u'"' + repaired + u'"')) << qPrintable(message);
                }
            }
            const QString all = told.join(u'\n');
            EXPECT_EQ(all.contains(u'"' + repaired + u'"'), withRepaired);
            if (withRepaired) {
                EXPECT_TRUE(all.contains(QStringLiteral("repaired"))) << qPrintable(all);
                EXPECT_TRUE(all.contains(QStringLiteral("new directory"))) << qPrintable(all);
            }
            EXPECT_EQ(all.contains(u'"' + lost + u'"') && all.contains(lostText), withLost);
            EXPECT_TRUE(session->isDamaged());
            // The run whose set was repaired holds it.
            for (const auto& run : session->mySessRunDocs)
                if (run->name == QStringLiteral("Run 2 -Verification1")) {
                    EXPECT_EQ(run->measLists.size(), std::size_t(1));
                }

            messages.clear();
            messages.queueAnswer(UserMessages::Answer::No);
            session->setDirty(true);
            EXPECT_FALSE(session->saveSessionDocument());
            ASSERT_EQ(messages.questions().size(), 1);
            const QString question = messages.questions().front();
            EXPECT_EQ(question.contains(u'"' + repaired + u'"'), withRepaired) << qPrintable(question);
            EXPECT_EQ(question.contains(u'"' + lost + u'"'), withLost) << qPrintable(question);
            EXPECT_EQ(question.contains(lostForGood), withLost) << qPrintable(question);
            if (withRepaired) {
                EXPECT_TRUE(question.contains(QStringLiteral("new directory"))) << qPrintable(question);
            }
            EXPECT_EQ(fileBytes(file), bytes);
            session->setDirty(false);
            session->close();
        }
    }
}

// A session file cut right after a whole entry leaves no trace of what
// followed: its directory is made again from the entries found, and only
// what the session itself names (its count of runs, each run's count of
// sets, the run each run is based on) tells what is missing. At every such
// cut of a saved session of four runs, each based on the one before, the
// runs and sets the file no longer holds are named as lost in one message,
// and a save over the file asks, naming them; where nothing is missing (the
// cut right after the last entry, or a directory garbled in place) the
// directory is told as repaired and nothing as lost.
TEST_F(SessionFileDamage, aFileCutAfterAWholeEntryNamesWhatTheSessionNamesAndTheFileNoLongerHolds)
{
    const QString original = path(QStringLiteral("four runs.sess2"));
    ASSERT_NO_FATAL_FAILURE(writeFourRuns(original));
    const QByteArray whole = fileBytes(original);
    const ZipBuilder::Layout layout = ZipBuilder::layoutOf(whole);
    ASSERT_EQ(layout.entries.size(), 1 + 4 * 2 + 5 * 2) << "the session's, the runs', the sets' entries";

    // The runs and sets of the whole file, by their folders.
    QStringList parts;
    for (const ZipBuilder::Layout::Record& r : layout.entries)
        if (r.name.endsWith('/'))
            parts.append(QString::fromUtf8(r.name).chopped(1));
    // Whether a text item in `folder` lies whole before `cut`.
    const auto holdsAnItem = [&layout](const QString& folder, qsizetype cut) {
        return std::any_of(layout.entries.begin(), layout.entries.end(), [&](const auto& r) {
            return !r.name.endsWith('/') && r.name.startsWith((folder + u'/').toUtf8()) &&
                   r.data + r.storedSize <= cut;
        });
    };
    const QString file = path(QStringLiteral("cut.sess2"));
    std::vector<std::pair<QString, QByteArray>> cases;
    for (qsizetype k = 0; k < layout.entries.size(); ++k) {
        const qsizetype cut = k + 1 < layout.entries.size() ? layout.entries[k + 1].local : layout.directory;
        cases.push_back({QStringLiteral("cut after \"%1\"").arg(QString::fromUtf8(layout.entries[k].name)),
                         whole.left(cut)});
    }
    QByteArray garbled = whole;
    garbled[layout.directory + 2] = 'x';
    cases.push_back({QStringLiteral("the directory's first record garbled"), garbled});
    int lossy = 0;
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(qPrintable(what));
        // A run the session counts, or a set the run's own settings count,
        // of which nothing whole is left.
        QStringList missing;
        for (const QString& part : parts) {
            const qsizetype slash = part.indexOf(u'/');
            if (!holdsAnItem(part, bytes.size()) &&
                (slash < 0 || holdsAnItem(part.left(slash), bytes.size())))
                missing.append(part);
        }
        const bool nothingLost = bytes.size() >= layout.directory;
        EXPECT_EQ(missing.isEmpty(), nothingLost) << qPrintable(missing.join(u' '));
        lossy += nothingLost ? 0 : 1;
        ASSERT_TRUE(writeFileAnew(file, bytes));
        messages.clear();
        const auto session = cSuperSessionDoc::openSessionFile(file);
        ASSERT_TRUE(session);
        const QStringList told = messages.messageTexts();
        const QString all = told.join(u'\n');
        SCOPED_TRACE(qPrintable(all));
        // One account: what is missing is told as lost, and nothing says
        // that nothing is lost or tells the counts' disagreement apart.
        EXPECT_EQ(all.contains(QStringLiteral("Nothing of them is lost")), nothingLost);
        EXPECT_FALSE(all.contains(QStringLiteral("does not match")));
        for (const QString& part : missing)
            EXPECT_TRUE(all.contains(u'"' + part + u'"')) << qPrintable(part);
        EXPECT_TRUE(session->isDamaged());

        messages.clear();
        messages.queueAnswer(UserMessages::Answer::No);
        session->setDirty(true);
        EXPECT_FALSE(session->saveSessionDocument());
        ASSERT_EQ(messages.questions().size(), 1);
        const QString question = messages.questions().front();
        EXPECT_EQ(question.contains(QStringLiteral("loses them for good")), !nothingLost)
            << qPrintable(question);
        for (const QString& part : missing)
            EXPECT_TRUE(question.contains(u'"' + part + u'"')) << qPrintable(part) << "\n"
                                                               << qPrintable(question);
        EXPECT_EQ(fileBytes(file), bytes);
        session->setDirty(false);
        session->close();
    }
    EXPECT_EQ(lossy, layout.entries.size() - 1);
}

// "Nothing is lost" is told only where the counts that show it were read.
// A session of four runs (each based on the one before), its entries as the
// writer orders them, is cut at every boundary between entries and inside
// every entry, and its directory garbled in place; each with its settings
// whole, or with the session's entry damaged, the session's count of runs
// no number, a run's entry damaged, or a run's count of sets no number.
// Where every count that could name what the file no longer holds was read
// (the session's, and that of every run read), each run and set it no
// longer holds is named, in the messages and in Save's question, and the
// directory is told as repaired with nothing lost where nothing is missing.
// Where one could not be read, nothing says that nothing is lost: the
// message and the question say that what is lost cannot be told.
TEST_F(SessionFileDamage, nothingIsToldAsNotLostWhereTheCountsThatShowItWereNotRead)
{
    QList<ZipBuilder::Entry> entries;
    ASSERT_NO_FATAL_FAILURE(saveFourRuns(QStringLiteral("four runs counted.sess2"), entries));
    const auto indexOf = [&entries](const char* name) {
        for (qsizetype i = 0; i < entries.size(); ++i)
            if (entries[i].name == name)
                return i;
        ADD_FAILURE() << name;
        return qsizetype(0);
    };

    struct Variant
    {
        const char* what;
        const char* entry = nullptr;  // whose stored data is damaged: not whole in the file
        const char* keyOf = nullptr;  // whose count is no number
        QByteArray key = {};
    };
    const Variant variants[] = {
        {"settings whole"},
        {"the session's settings damaged", "prefsFile"},
        {"the session's count of runs no number", nullptr, "prefsFile", "runNum0"},
        {"the third run's settings damaged", "run2/prefsFile"},
        {"the last run's count of sets no number", nullptr, "run3/prefsFile", "measureSetNum"},
    };
    const QString file = path(QStringLiteral("cut counted.sess2"));
    int cannotTell = 0;
    int namedLost = 0;
    for (const Variant& v : variants) {
        QList<ZipBuilder::Entry> made = entries;
        if (v.keyOf)
            made[indexOf(v.keyOf)].data = withValue(made[indexOf(v.keyOf)].data, v.key, "3 runs");
        ZipBuilder::Layout layout;
        QByteArray whole = ZipBuilder::archive(made, &layout);
        const qsizetype damaged = v.entry ? indexOf(v.entry) : -1;
        if (damaged >= 0) {
            const ZipBuilder::Layout::Record& r = layout.entries[damaged];
            whole[r.data + r.storedSize / 2] = char(whole[r.data + r.storedSize / 2] ^ 0x55);
        }
        // Whether an entry lies whole before `cut`.
        const auto wholeBefore = [&](qsizetype i, qsizetype cut) {
            const ZipBuilder::Layout::Record& r = layout.entries[i];
            return i != damaged && r.data + r.storedSize <= cut;
        };
        // Whether a text item in `folder` lies whole before `cut`.
        const auto holdsAnItem = [&](const QString& folder, qsizetype cut) {
            for (qsizetype i = 0; i < layout.entries.size(); ++i) {
                const QByteArray& name = layout.entries[i].name;
                if (!name.endsWith('/') && name.startsWith((folder + u'/').toUtf8()) && wholeBefore(i, cut))
                    return true;
            }
            return false;
        };
        QList<std::pair<QString, QByteArray>> cases;
        for (qsizetype k = 0; k < layout.entries.size(); ++k) {
            const ZipBuilder::Layout::Record& r = layout.entries[k];
            const qsizetype next = k + 1 < layout.entries.size() ? layout.entries[k + 1].local : layout.directory;
            cases.append({QStringLiteral("cut after \"%1\"").arg(QString::fromUtf8(r.name)), whole.left(next)});
            if (k > 0)
                cases.append({QStringLiteral("cut inside \"%1\"").arg(QString::fromUtf8(r.name)),
                              whole.left(r.local + (next - r.local) / 2)});
        }
        QByteArray garbled = whole;
        garbled[layout.directory + 2] = 'x';
        cases.append({QStringLiteral("the directory's first record garbled"), garbled});
        for (const auto& [what, bytes] : cases) {
            SCOPED_TRACE(testing::Message() << v.what << ", " << qPrintable(what));
            const qsizetype cut = bytes.size();
            // The runs the session counts and the sets each run counts, of
            // which nothing whole is left; whether each of those counts was
            // read: the session's, where its entry is whole and its count a
            // number, and that of every run that holds a whole entry.
            QStringList missing;
            bool countsRead = wholeBefore(indexOf("prefsFile"), cut) && !(v.keyOf && QByteArray(v.keyOf) == "prefsFile");
            for (qsizetype i = 0; i < layout.entries.size(); ++i) {
                const QByteArray& name = layout.entries[i].name;
                if (!name.endsWith('/'))
                    continue;
                const QString part = QString::fromUtf8(name).chopped(1);
                const qsizetype slash = part.indexOf(u'/');
                if (!holdsAnItem(part, cut) && (slash < 0 || holdsAnItem(part.left(slash), cut)))
                    missing.append(part);
                if (slash < 0 && holdsAnItem(part, cut)) {
                    const QByteArray settings = (part + QStringLiteral("/prefsFile")).toUtf8();
                    countsRead = countsRead && wholeBefore(indexOf(settings.constData()), cut) &&
                                 !(v.keyOf && settings == v.keyOf);
                }
            }
            const bool atTheEnd = cut >= layout.directory;
            const bool nothingLost = missing.isEmpty() && damaged < 0 && atTheEnd;
            ASSERT_TRUE(writeFileAnew(file, bytes));
            messages.clear();
            const auto session = cSuperSessionDoc::openSessionFile(file);
            // A file that holds no whole entry is no session file.
            bool anyWhole = false;
            for (qsizetype i = 0; i < layout.entries.size(); ++i)
                anyWhole = anyWhole || wholeBefore(i, cut);
            if (!anyWhole && !session)
                continue;
            ASSERT_TRUE(session);
            const QString all = messages.messageTexts().join(u'\n');
            SCOPED_TRACE(qPrintable(all));
            EXPECT_EQ(all.contains(QStringLiteral("Nothing of them is lost")), nothingLost && countsRead);
            EXPECT_EQ(all.contains(QStringLiteral("is lost cannot be told")), !countsRead);
            // Named as lost: the part itself, or what it holds.
            const auto names = [](const QString& text, const QString& part) {
                return text.contains(u'"' + part + u'"') || text.contains(u'"' + part + u'/');
            };
            if (countsRead) {
                for (const QString& part : missing)
                    EXPECT_TRUE(names(all, part)) << qPrintable(part);
            }
            EXPECT_TRUE(session->isDamaged());

            messages.clear();
            messages.queueAnswer(UserMessages::Answer::No);
            session->setDirty(true);
            EXPECT_FALSE(session->saveSessionDocument());
            ASSERT_EQ(messages.questions().size(), 1);
            const QString question = messages.questions().front();
            SCOPED_TRACE(qPrintable(question));
            EXPECT_EQ(question.contains(QStringLiteral("loses them for good")), !(nothingLost && countsRead));
            EXPECT_EQ(question.contains(QStringLiteral("is lost cannot be told")), !countsRead);
            if (countsRead) {
                for (const QString& part : missing)
                    EXPECT_TRUE(names(question, part)) << qPrintable(part);
            }
            EXPECT_EQ(fileBytes(file), bytes);
            session->setDirty(false);
            session->close();
            cannotTell += countsRead ? 0 : 1;
            namedLost += countsRead && !missing.isEmpty() ? 1 : 0;
        }
    }
    // Both sides of the rule were met, many times over.
    EXPECT_GT(cannotTell, 40);
    EXPECT_GT(namedLost, 40);
}

// A count is one piece of evidence among the others the file holds: each
// run's settings name its sets (a "selected" key each), and the entries
// found name themselves. A saved session of four runs, its entries as the
// writer orders them, has each of its counts in turn written as saved, one
// fewer, one more, or far beyond what a session or a run holds, and is cut
// after every entry (its directory lost with what followed). What the file
// shows lost (a set its run's settings name, a folder found empty) is named,
// in the message and in Save's question, before what a count alone names;
// where a count says less than the file shows, or more than a session or a
// run holds, or could not be read, what is lost cannot be told; and
// "Nothing of them is lost" only where every count agrees with the rest.
// A lost entry that nothing names is one of runs that followed the last run
// found where the session's count was lowered to just the runs found: the
// bytes are then those of a whole session of fewer runs.
TEST_F(SessionFileDamage, everyCountIsWeighedWithWhatTheRestOfTheFileShows)
{
    const int setsOf[4] = {2, 1, 1, 1};
    QList<ZipBuilder::Entry> entries;
    ASSERT_NO_FATAL_FAILURE(saveFourRuns(QStringLiteral("four runs weighed.sess2"), entries));
    const auto indexOf = [&entries](const QString& name) {
        for (qsizetype i = 0; i < entries.size(); ++i)
            if (entries[i].name == name.toUtf8())
                return i;
        ADD_FAILURE() << qPrintable(name);
        return qsizetype(0);
    };

    // The counts as saved (the index of the last entry) and as damaged: -1
    // is the session's (runs), 0 to 3 a run's (sets).
    struct Damage
    {
        int count = -2; // none
        qint64 stored = 0;
    };
    std::vector<Damage> damages{{}};
    for (int count = -1; count < 4; ++count) {
        const qint64 asSaved = count < 0 ? 3 : setsOf[count] - 1;
        for (const qint64 stored : {asSaved - 1, asSaved + 1, qint64(2147483646)})
            damages.push_back({count, stored});
    }
    const QString file = path(QStringLiteral("weighed.sess2"));
    int agreed = 0;
    int cannotTell = 0;
    int countedAlone = 0;
    int shownLost = 0;
    int hidden = 0;
    for (const Damage& d : damages) {
        QList<ZipBuilder::Entry> made = entries;
        qint64 runCount = 4;
        qint64 setCount[4] = {setsOf[0], setsOf[1], setsOf[2], setsOf[3]};
        if (d.count == -1) {
            made[indexOf(QStringLiteral("prefsFile"))].data = withValue(
                made[indexOf(QStringLiteral("prefsFile"))].data, "runNum0", QByteArray::number(d.stored));
            runCount = d.stored + 1;
        } else if (d.count >= 0) {
            const qsizetype at = indexOf(QStringLiteral("run%1/prefsFile").arg(d.count));
            made[at].data = withValue(made[at].data, "measureSetNum", QByteArray::number(d.stored));
            setCount[d.count] = d.stored + 1;
        }
        ZipBuilder::Layout layout;
        const QByteArray whole = ZipBuilder::archive(made, &layout);
        for (qsizetype k = 0; k < layout.entries.size(); ++k) {
            const qsizetype cut = k + 1 < layout.entries.size() ? layout.entries[k + 1].local : layout.directory;
            SCOPED_TRACE(testing::Message() << "count " << d.count << " stored as " << d.stored << ", cut after "
                                            << layout.entries[k].name.constData());
            const auto before = [&](const QString& name) { return indexOf(name) <= k; };
            const auto holdsAnItem = [&](const QString& folder) {
                for (qsizetype i = 0; i <= k; ++i)
                    if (!entries[i].name.endsWith('/') && entries[i].name.startsWith((folder + u'/').toUtf8()))
                        return true;
                return false;
            };
            // What the file shows: the folders found, each run's count and
            // keys where its settings are whole.
            QStringList shown;      // lost, named by something else than a count
            QStringList countOnly;  // lost, named by a count alone
            QStringList trulyLost;  // the runs and sets of the whole session the cut left nothing of
            bool untold = !before(QStringLiteral("prefsFile"));
            int lastRun = -1;
            for (int r = 0; r < 4; ++r) {
                const QString run = QStringLiteral("run%1").arg(r);
                if (!holdsAnItem(run))
                    trulyLost.append(run);
                if (!before(run + u'/'))
                    continue;
                lastRun = r;
                if (!holdsAnItem(run)) {
                    shown.append(run); // its folder found empty
                    continue;
                }
                const bool settings = before(run + QStringLiteral("/prefsFile"));
                untold = untold || !settings;
                int lastSet = -1;
                for (int s = 0; s < setsOf[r]; ++s) {
                    const QString set = run + QStringLiteral("/measureSet%1").arg(s);
                    if (!holdsAnItem(set))
                        trulyLost.append(set);
                    if (before(set + u'/'))
                        lastSet = s;
                    if (!holdsAnItem(set) && (settings || before(set + u'/')))
                        shown.append(set); // named by its key, or found empty
                }
                if (!settings)
                    continue;
                lastSet = setsOf[r] - 1; // its keys name every set saved
                if (setCount[r] - 1 < lastSet || setCount[r] > cSessionDocRoot::maxSets)
                    untold = true;
                else
                    for (qint64 s = lastSet + 1; s < setCount[r]; ++s)
                        countOnly.append(run + QStringLiteral("/measureSet%1").arg(s));
            }
            if (before(QStringLiteral("prefsFile"))) {
                if (runCount - 1 < lastRun || runCount > cSuperSessionDoc::maxRuns)
                    untold = true;
                else
                    for (qint64 r = lastRun + 1; r < runCount; ++r)
                        countOnly.append(QStringLiteral("run%1").arg(r));
            }
            const bool nothingLost = shown.isEmpty() && countOnly.isEmpty() && !untold;

            ASSERT_TRUE(writeFileAnew(file, whole.left(cut)));
            messages.clear();
            const auto session = cSuperSessionDoc::openSessionFile(file);
            if (!session && k == 0)
                continue; // no whole entry that is a session's
            ASSERT_TRUE(session);
            const QString all = messages.messageTexts().join(u'\n');
            SCOPED_TRACE(qPrintable(all));
            EXPECT_EQ(all.contains(QStringLiteral("Nothing of them is lost")), nothingLost);
            EXPECT_EQ(all.contains(QStringLiteral("is lost cannot be told")), untold);
            EXPECT_FALSE(all.contains(QStringLiteral("does not match")));
            // What the file shows first, then what a count alone names.
            const qsizetype countedAt = all.indexOf(QStringLiteral("counts alone name"));
            EXPECT_EQ(countedAt >= 0, !countOnly.isEmpty());
            for (const QString& part : shown) {
                const qsizetype at = all.indexOf(u'"' + part + u'"');
                EXPECT_GE(at, 0) << qPrintable(part);
                if (countedAt >= 0) {
                    EXPECT_LT(at, countedAt) << qPrintable(part);
                }
            }
            for (const QString& part : countOnly)
                EXPECT_GT(all.indexOf(u'"' + part + u'"', std::max<qsizetype>(countedAt, 0)), countedAt)
                    << qPrintable(part);
            // What nothing names: runs beyond the session's count, lowered
            // to no more than the runs found, and just those.
            for (const QString& part : trulyLost) {
                const bool named = all.contains(u'"' + part + u'"') ||
                                   all.contains(u'"' + part.section(u'/', 0, 0) + u'"');
                if (!named && !untold) {
                    EXPECT_EQ(d.count, -1) << qPrintable(part);
                    EXPECT_GE(part.section(u'/', 0, 0).mid(3).toLongLong(), runCount) << qPrintable(part);
                    ++hidden;
                }
            }

            messages.clear();
            messages.queueAnswer(UserMessages::Answer::No);
            session->setDirty(true);
            EXPECT_FALSE(session->saveSessionDocument());
            ASSERT_EQ(messages.questions().size(), 1);
            const QString question = messages.questions().front();
            SCOPED_TRACE(qPrintable(question));
            EXPECT_EQ(question.contains(QStringLiteral("loses them for good")), !nothingLost);
            EXPECT_EQ(question.contains(QStringLiteral("is lost cannot be told")), untold);
            for (const QString& part : shown + countOnly)
                EXPECT_TRUE(question.contains(u'"' + part + u'"')) << qPrintable(part);
            session->setDirty(false);
            session->close();
            agreed += nothingLost ? 1 : 0;
            cannotTell += untold ? 1 : 0;
            countedAlone += countOnly.isEmpty() ? 0 : 1;
            shownLost += shown.isEmpty() ? 0 : 1;
        }
    }
    // Every side of the rule, many times over.
    EXPECT_GE(agreed, 2);
    EXPECT_GT(cannotTell, 40);
    EXPECT_GT(countedAlone, 40);
    EXPECT_GT(shownLost, 40);
    EXPECT_GT(hidden, 0);
}

// Two directory records give one set's file name while a local header names
// one of the two entries otherwise (one holds another run's set): the bytes
// cannot tell which entry is the set, so neither is, in every layout (which
// header agrees with its record, the second entry right after the first or
// at the end of the file, the directory in file order or the two records
// swapped), and on both roads (the whole file, the same bytes without the
// end record): the same runs and sets, the run without that set, and both
// entries named.
TEST_F(SessionFileDamage, twoRecordsOfOneNameGiveTheSetToNeitherEntryOnEitherRoad)
{
    const QByteArray original =
        fileBytes(TestPaths::testData(QStringLiteral("session/previous/four runs.sess2")));
    QList<ZipBuilder::Entry> entries;
    ASSERT_NO_FATAL_FAILURE(readEntries(original, entries));
    const QByteArray setName = "run2/measureSet0/flat press.txt";
    qsizetype first = -1;
    QByteArray otherData;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries[i].name == setName)
            first = i;
        if (entries[i].name == "run0/measureSet0/warm press.txt")
            otherData = entries[i].data;
    }
    ASSERT_GE(first, 0);
    ASSERT_FALSE(otherData.isEmpty());
    const QString run3 = QStringLiteral("Run 3 -Verification2");

    const QString file = path(QStringLiteral("named twice.sess2"));
    // The header's last letter of each entry: its record's ('t'), or another.
    const std::pair<char, char> headers[] = {{'1', '2'}, {'t', '2'}, {'1', 't'}};
    int layouts = 0;
    for (const bool atTheEnd : {false, true}) {
        for (const auto& [firstHeader, secondHeader] : headers) {
            for (const bool swapped : {false, true}) {
                SCOPED_TRACE(testing::Message() << "second entry " << (atTheEnd ? "at the end" : "next")
                                                << ", headers ." << firstHeader << " ." << secondHeader
                                                << (swapped ? ", records swapped" : ""));
                QList<ZipBuilder::Entry> made = entries;
                const qsizetype second = atTheEnd ? made.size() : first + 1;
                made.insert(second, ZipBuilder::Entry{setName, otherData, true, {}});
                ZipBuilder::Layout layout;
                QByteArray bytes = ZipBuilder::archive(made, &layout);
                const auto lastLetter = [&](qsizetype e) {
                    return layout.entries[e].local + 30 + layout.entries[e].name.size() - 1;
                };
                bytes[lastLetter(first)] = firstHeader;
                bytes[lastLetter(second)] = secondHeader;
                if (swapped) {
                    QByteArray directory;
                    for (qsizetype e = 0; e < layout.entries.size(); ++e) {
                        const qsizetype from = e == first ? second : e == second ? first : e;
                        const ZipBuilder::Layout::Record& r = layout.entries[from];
                        directory += bytes.mid(r.central, r.centralSize);
                    }
                    ASSERT_EQ(directory.size(), layout.end - layout.directory);
                    bytes.replace(layout.directory, directory.size(), directory);
                }
                ++layouts;
                QStringList seen;
                for (const bool withEnd : {true, false}) {
                    SCOPED_TRACE(withEnd ? "whole" : "without the end record");
                    ASSERT_TRUE(writeFileAnew(file, withEnd ? bytes : bytes.left(layout.end)));
                    messages.clear();
                    const auto session = cSuperSessionDoc::openSessionFile(file);
                    ASSERT_TRUE(session);
                    const QString all = messages.messageTexts().join(u'\n');
                    SCOPED_TRACE(qPrintable(all));
                    const QStringList runs = runsAndSets(*session);
                    seen.append(runs.join(u'\n'));
                    for (const auto& run : session->mySessRunDocs)
                        if (run->name == run3) {
                            EXPECT_TRUE(run->measLists.empty());
                        } else {
                            EXPECT_FALSE(run->measLists.empty()) << qPrintable(run->name);
                        }
                    EXPECT_EQ(session->mySessRunDocs.size(), std::size_t(4));
                    // Both entries named, by the names their headers give.
                    for (const char header : {firstHeader, secondHeader})
                        if (header != 't') {
                            EXPECT_TRUE(all.contains(QStringLiteral("\"run2/measureSet0/flat press.tx%1\"")
                                                         .arg(QLatin1Char(header))));
                        }
                    EXPECT_TRUE(all.contains(u'"' + QString::fromUtf8(setName) + u'"'));
                    EXPECT_TRUE(session->isDamaged());
                    session->setDirty(false);
                    session->close();
                }
                EXPECT_EQ(seen.value(0), seen.value(1));
            }
        }
    }
    EXPECT_EQ(layouts, 12);
}
