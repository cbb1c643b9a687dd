// SPDX-License-Identifier: GPL-3.0-or-later
// A run's folder in the session file: its entry "prefsFile" and one folder
// "measureSet<i>" per measurement set.
#include "session/cSessionDocCurve.h"

#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/PrefFile.h"
#include "foundation/REALEasyPrefs.h"
#include "foundation/SessionContainerItem.h"
#include "measurement/QVcolorList.h"
#include "measurement/SinglaneExtraction.h"
#include "session/RunOptions.h"
#include "session/SessionKeyReader.h"
#include "session/SessionSaveSnapshot.h"
#include "session/SessionViews.h"
#include "session/cSuperSessionDoc.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using namespace REALEasyPrefs;

// Caps on what a run entry can ask for; far beyond any real run. The run's
// name and sets have their caps in the run, where they are also enforced as
// they enter.
constexpr qsizetype kMaxCustomPoints = 1001;
// Notes are what the user typed and are kept whole, however long: the
// container's cap on an item's size is the only bound, the same for the
// writer and the reader.
constexpr qsizetype kMaxRunNoteLength = std::numeric_limits<qsizetype>::max();
// Measurement values are written with at least this many decimals, so a set
// read from a file comes back from the session file with the same values.
constexpr std::int32_t kStoredPrecision = 4;

QString shortVersion()
{
    const QStringList parts = QStringLiteral(TONVALE_VERSION).split(u'.');
    return parts.size() >= 2 ? parts[0] + u'.' + parts[1] : parts.value(0);
}

QString setKey(int index, const char16_t* suffix = u"")
{
    return QStringLiteral("measureSet%1").arg(index) + QString::fromUtf16(suffix);
}

QString ownCodeKey(int n, const char16_t* part)
{
    return QStringLiteral("marovelOutCurve%1_").arg(n) + QString::fromUtf16(part);
}

// Whether a set's folder holds an entry whose name the file does not tell
// (SessionContainerItem::contestedName): then which entry is the set cannot
// be told, whatever order they stand in, and none is.
bool setContested(const SessionContainerItem& setFolder)
{
    const QList<SessionContainerItem> items = setFolder.children();
    return std::any_of(items.begin(), items.end(),
                       [](const SessionContainerItem& item) { return !item.contestedName().isEmpty(); });
}

// A stored measurement set: the first item of its folder, which must read as
// a P2P target. Nothing is shown: the session reports unreadable sets once.
std::shared_ptr<QVcolorList> readStoredSet(const SessionContainerItem& setFolder, SharedListReading* shared)
{
    const SessionContainerItem item = setFolder.firstItem();
    if (!item.exists() || item.isFolder() || setContested(setFolder))
        return nullptr;
    QByteArray bytes;
    QString error;
    if (!item.read(bytes, &error)) {
        App::debugLog(QStringLiteral("measurement set \"%1\" cannot be read: %2").arg(item.name(), error));
        return nullptr;
    }
    auto set = std::make_shared<QVcolorList>();
    if (!set->readText(bytes, item.name(), &error, shared)) {
        App::debugLog(QStringLiteral("measurement set \"%1\" cannot be read: %2").arg(item.name(), error));
        return nullptr;
    }
    if (set->setupP2P())
        return set;
    // Rows in another order (a set kept before they were matched by device
    // values): in the order of the P2P layout they match.
    const cSinglaneExtraction extraction(*set);
    if (extraction.extractedP2P && extraction.extractedP2P->setupP2P())
        return extraction.extractedP2P;
    App::debugLog(QStringLiteral("measurement set \"%1\" is no P2P target").arg(item.name()));
    return nullptr;
}

// The set folders ("measureSet<i>") a run folder holds and its keys. These
// decide which sets are read: the stored count is only a hint, and one that
// is lost or wrong must not lose the sets it no longer counts. Every other
// entry ("measureSet01", a stray file, a second spelling of a name) is no
// part of a run: it is named, and every entry named like a set that is none
// is counted in *setLike for the count's message.
cSessionKeyReader::HeldEntries heldSets(const SessionContainerItem& folder, cSessionLoadReport& report,
                                        int* setLike)
{
    return cSessionKeyReader::heldEntries(folder, folder.name(), u"measureSet", false, report, setLike);
}

// A set's folder holds the set's file alone: anything after it is noted as
// not read.
void noteExtraSetItems(const SessionContainerItem& runFolder, const SessionContainerItem& setFolder,
                       cSessionLoadReport& report)
{
    const QList<SessionContainerItem> items = setFolder.children();
    const bool contested = setContested(setFolder);
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString path = runFolder.name() + u'/' + setFolder.name() + u'/' + items[i].name();
        if (!items[i].contestedName().isEmpty()) {
            report.damagedEntries.append(path);
            report.damageReasons.append(cSessionKeyReader::contestedReason(items[i].contestedName()));
        } else if ((i > 0 || contested) && !items[i].isDamaged()) {
            report.entriesNotRead.append(path);
        }
    }
}

} // namespace

namespace {

// The settings of a run folder held in memory, trimmed to what is read.
class HeldSettingsText final : public TextItem
{
public:
    HeldSettingsText(QString name, QByteArray bytes) : m_name(std::move(name)), m_bytes(std::move(bytes)) {}
    QString name() const override { return m_name; }
    bool exists() const override { return true; }
    bool read(QByteArray& bytes, QString*) const override
    {
        bytes = m_bytes;
        return true;
    }
    bool write(const QByteArray&, QString* error) override
    {
        if (error)
            *error = QStringLiteral("The settings read from a session file are not written back.");
        return false;
    }

private:
    QString m_name;
    QByteArray m_bytes;
};

// Whether a whole text written by a writer (its first key "preftype") ends
// before the keys that writer writes last, whatever the run holds. Each
// writer writes its keys in one order, so a text cut after a whole line
// lacks them; one that lacks a key elsewhere (lost from the middle, or
// never written by an older writer) is whole, and that key takes its
// default. The last keys of this program's form (lines ending in LF), the
// same since its first version: the options after the sets' flags, and the
// run's own codes when its output is set 12. Of the older form: the output
// set, and its points when it is set 6. (A cut among the older form's sets'
// flags, written last there, is not told: their number comes from a count
// that may be damaged itself.) The list is frozen here, not taken from the
// option table: an option added later is missing from every file written
// before it.
bool endsBeforeTheLastKeys(const cPrefFile& store, bool olderForm)
{
    if (store.count() == 0 || store.prefNames().front().compare(u"preftype", Qt::CaseInsensitive) != 0)
        return false;
    const auto has = [&store](QStringView key) { return store.indexOf(key) >= 0; };
    const QString outputSet = store.value(u"outputCurveSet", QString()).trimmed();
    if (olderForm)
        return !has(u"outputCurveSet") || (outputSet == u"6" && !has(u"outputCurvePoints"));
    static const QStringList last = {
        QStringLiteral("sliceInterpMethod"),      QStringLiteral("blackAimCustom"),
        QStringLiteral("syntheticSlices"),        QStringLiteral("sliceInterpPlus"),
        QStringLiteral("outputCurvesAsAbsolute"), QStringLiteral("marovelOutMatchMethod")};
    for (const QString& key : last)
        if (!has(key))
            return true;
    if (outputSet == u"12")
        for (int n = 1; n <= 4; ++n)
            if (!has(ownCodeKey(n, u"code")) || !has(ownCodeKey(n, u"num")))
                return true;
    return false;
}

} // namespace

// Settings cut short are told by their bytes, never by a count: every
// writer ends every line, the last one too (LF; CR in the older form),
// writes a name and its value together, and writes its keys in one order,
// ending with those endsBeforeTheLastKeys names. A text that ends inside a
// line, after a name without its value, or, written by a writer (its first
// key "preftype"), without those last keys, was cut short. A whole text
// made otherwise (by hand, or by another program), or one that lacks some
// other key, may omit any key: each takes its default, as the format says.
// What was cut off is not read: the last line when it has no line end, and
// a name left without its value.
cSessionDocCurve::RunSettingsText cSessionDocCurve::runSettingsText(QByteArrayView bytes)
{
    RunSettingsText text;
    // Larger than a store is read: none of a run's keys, and never copied.
    if (bytes.size() > cPrefFile::maxTextSize)
        return text;
    const bool olderForm = bytes.contains('\r');
    const char lineEnd = olderForm ? '\r' : '\n';
    qsizetype whole = bytes.size();
    if (whole > 0 && bytes.back() != lineEnd) {
        text.cutShort = true;
        whole = bytes.lastIndexOf(lineEnd) + 1;
    }
    if (bytes.first(whole).count(lineEnd) % 2 != 0) {
        text.cutShort = true;
        whole = bytes.first(whole - 1).lastIndexOf(lineEnd) + 1;
    }
    text.kept = bytes.first(whole).toByteArray();
    cPrefFile store;
    if (!store.readText(text.kept))
        return text;
    text.cutShort = text.cutShort || endsBeforeTheLastKeys(store, olderForm);
    // The keys a run's settings hold and the session's own do not (the
    // session's hold notes, colours and a version too).
    static const QStringList runKeys = [] {
        QStringList keys = {QStringLiteral("runName"),          QStringLiteral("saveName"),
                            QStringLiteral("sourceCurvesType"), QStringLiteral("sourceCurvesName"),
                            QStringLiteral("measureSetNum"),    QStringLiteral("outputCurvePoints")};
        for (const cRunOptionField& field : runOptionFields()) {
            if (field.key)
                keys.append(QString::fromUtf16(field.key));
            if (field.olderKey)
                keys.append(QString::fromUtf16(field.olderKey));
        }
        return keys;
    }();
    const QStringList& names = store.prefNames();
    text.runKeys = std::any_of(names.begin(), names.end(), [](const QString& name) {
        return runKeys.contains(name, Qt::CaseInsensitive);
    });
    return text;
}

bool cSessionDocCurve::holdsRunSettings(const SessionContainerItem& keys)
{
    if (!keys.exists() || keys.isFolder() || keys.isDamaged())
        return false;
    QByteArray bytes;
    return keys.read(bytes) && runSettingsText(bytes).runKeys;
}

QString cSessionDocCurve::settingsNotReadName(const QString& folderName)
{
    return QStringLiteral("%1 (settings not read)").arg(folderName);
}

bool cSessionDocCurve::folderHoldsARun(const SessionContainerItem& folder)
{
    if (!folder.isFolder())
        return false;
    cSessionLoadReport unused;
    int setLike = 0;
    const cSessionKeyReader::HeldEntries held = heldSets(folder, unused, &setLike);
    if (holdsRunSettings(held.keys.exists() || held.keysContested ? held.keys : folder.child(QStringLiteral("prefsFile"))))
        return true;
    std::size_t tried = 0;
    for (const auto& [index, setFolder] : held.numbered) {
        if (tried++ == std::size_t(maxSets))
            break;
        if (readStoredSet(setFolder, nullptr))
            return true;
    }
    return false;
}

QString cSessionDocCurve::setEntryName(const QString& setName)
{
    static const QString unsafe = QStringLiteral("/\\:*?\"<>|");
    QString out;
    for (const QChar c : setName.trimmed())
        out += (c.unicode() < 0x20 || c.unicode() == 0x7F || unsafe.contains(c)) ? QChar(u'_') : c;
    while (out.startsWith(u'.'))
        out.remove(0, 1);
    out = out.left(120).trimmed();
    return out.isEmpty() ? QStringLiteral("measurements.txt") : out;
}

bool cSessionDocCurve::saveSessionDocument(SessionContainerItem& folder, QString* error,
                                           SessionSaveSnapshot* snapshot)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!folder.isFolder())
        return fail(QStringLiteral("the run folder \"%1\" is missing").arg(folder.name()));
    // What the reader would drop is not written either: the save fails and
    // says why, rather than the file losing it when opened again.
    if (name.size() > maxNameLength)
        return fail(nameTooLongMessage());
    if (!setsFit(0))
        return fail(tooManySetsMessage());

    {
        // The scope makes the application's store current again on every path.
        ScopedDocumentPrefs prefs(
            ScopedDocumentPrefs::Mode::Saving,
            std::make_shared<SessionContainerItem>(folder.child(QStringLiteral("prefsFile"))));
        if (!prefs.ok())
            return fail(prefs.error());
        SetPrefString(QStringLiteral("preftype"), QStringLiteral("Tonvale2"));
        SetPrefString(QStringLiteral("version"), shortVersion());
        SetPrefString(QStringLiteral("runName"), name);
        SetPrefString(QStringLiteral("saveName"), saveName);
        if (mySourceCurveDoc) {
            const std::shared_ptr<cSuperSessionDoc> session = superDoc();
            if (hasMarovelSource()) {
                SetPrefString(QStringLiteral("sourceCurvesType"), QStringLiteral("marovelCurves"));
                mMaroveldoc->MV_saveMarovelCurvesIn();
            } else if (!session || session->containsRun(mySourceCurveDoc.get())) {
                SetPrefString(QStringLiteral("sourceCurvesType"), QStringLiteral("previousRun"));
                SetPrefString(QStringLiteral("sourceCurvesName"), mySourceCurveDoc->saveName);
            } else {
                // A source that was removed from the session gets no folder in
                // this file; the name it still carries could belong to
                // another run by now, so no source is written.
                App::debugLog(QStringLiteral("\"%1\" is saved without its removed source \"%2\"")
                                  .arg(name, mySourceCurveDoc->name));
            }
        }
        // The options in table order, with the run's own keys where the
        // file has them.
        RunOptionsStore::write(m_options, [this](QStringView key) {
            if (key == u"featherOffStop100") {
                SetPrefNumber(QStringLiteral("measureSetNum"), static_cast<std::int32_t>(measLists.size()) - 1);
            } else if (key == u"smoothGray") {
                SetPrefString(QStringLiteral("noteAdditionals"), noteAdditionals);
            } else if (key == u"outputCurveSet") {
                if (m_options.outputCurveSet == 6) {
                    QStringList points;
                    for (double x : outputCurvePoints)
                        points.append(NumberText::toText(x));
                    SetPrefString(QStringLiteral("outputCurvePoints"), points.join(u'%'));
                }
                for (std::size_t i = 0; i < measLists.size(); ++i)
                    SetPrefBoolean(setKey(static_cast<int>(i), u"selected"), measLists[i]->selected);
            } else if (key == u"marovelOutMatchMethod" && m_options.outputCurveSet == 12) {
                for (int n = 1; n <= 4; ++n) {
                    const auto ch = static_cast<std::size_t>(n - 1);
                    SetPrefString(ownCodeKey(n, u"code"), marovelCodes[0][ch]);
                    SetPrefString(ownCodeKey(n, u"num"), marovelCodes[1][ch]);
                }
            }
        });
        QString why;
        if (!prefs.close(&why))
            return fail(why);
    }

    for (std::size_t i = 0; i < measLists.size(); ++i) {
        QVcolorList& set = *measLists[i];
        SessionContainerItem setFolder = folder.child(setKey(static_cast<int>(i)));
        QString why;
        if (!setFolder.createFolder(&why))
            return fail(why);
        const std::int32_t precision = set.savingPrecision;
        set.savingPrecision = std::max(precision, kStoredPrecision);
        QVcolorListText copy =
            set.measurementTextCopy(true, QStringLiteral("CMYK"), true, QStringLiteral("Lab "), true);
        set.savingPrecision = precision;
        SessionContainerItem file = setFolder.child(setEntryName(set.name));
        if (snapshot) {
            snapshot->addSetText(std::move(file), std::move(copy));
            continue;
        }
        const std::optional<QByteArray> text = copy.text(&why);
        if (!text)
            return fail(why);
        if (!file.write(*text, &why))
            return fail(why);
    }
    return true;
}

void cSessionDocCurve::moveToThreadWhole(QThread* thread)
{
    moveToThread(thread);
    if (mMaroveldoc)
        mMaroveldoc->moveToThread(thread);
}

bool cSessionDocCurve::loadSessionDocument(const SessionContainerItem& folder, cSessionLoadReport& report,
                                           SharedListReading* sets)
{
    bool settingsRead = false;
    bool marovelSource = false;
    std::vector<std::pair<int, SessionContainerItem>> setFolders;
    std::vector<bool> selectedFlags;
    std::vector<double> customPoints;

    if (folder.isFolder()) {
        int setLike = 0;
        cSessionKeyReader::HeldEntries held = heldSets(folder, report, &setLike);
        setFolders = std::move(held.numbered);
        const SessionContainerItem keysItem =
            held.keys.exists() || held.keysContested ? held.keys : folder.child(QStringLiteral("prefsFile"));
        RunSettingsText settings;
        QByteArray bytes;
        if (keysItem.exists() && !keysItem.isFolder() && !keysItem.isDamaged() && keysItem.read(bytes))
            settings = runSettingsText(bytes);
        bytes.clear();
        settingsRead = settings.runKeys;
        // The sets the settings name by their keys ("measureSet1selected",
        // one a set as the writer writes them): where the directory was made
        // again, evidence of the sets the run held beside its count.
        std::vector<int> setsNamed;
        if (settingsRead && report.directoryRemade) {
            cPrefFile store;
            if (store.readText(settings.kept)) {
                const QStringView suffix = u"selected";
                for (const QString& key : store.prefNames()) {
                    if (!key.endsWith(suffix, Qt::CaseInsensitive))
                        continue;
                    const int index = cSessionKeyReader::numberedEntryIndex(
                        QStringView(key).chopped(suffix.size()), u"measureSet");
                    if (index >= 0)
                        setsNamed.push_back(index);
                }
            }
            std::sort(setsNamed.begin(), setsNamed.end());
            setsNamed.erase(std::unique(setsNamed.begin(), setsNamed.end()), setsNamed.end());
        }
        if (settingsRead && settings.cutShort)
            report.runsCutShort.append(folder.name());
        // Settings that are none of a run's are not read at all: the run
        // starts from an empty store, every key at its default. Of settings
        // cut short, what was cut off is not read.
        ScopedDocumentPrefs prefs(
            ScopedDocumentPrefs::Mode::Loading,
            settingsRead ? std::make_shared<HeldSettingsText>(keysItem.name(), std::move(settings.kept))
                         : nullptr);
        cSessionKeyReader keys(report);
        // A run is never shown under the name a new run would take: another
        // run of the file may bear it. Without its settings the name says
        // so; without a stored name, it names the folder.
        if (!settingsRead)
            name = settingsNotReadName(folder.name());
        else if (!keys.raw(u"runName"))
            name = QStringLiteral("%1 (no name stored)").arg(folder.name());
        name = keys.text(u"runName", name, maxNameLength);
        // What other runs of the file name as their source: the folder, as
        // the writer names it, when no name is stored.
        saveName = keys.text(u"saveName", folder.name(), 256);
        QString type = keys.text(u"sourceCurvesType", QString(), 64);
        const auto is = [&type](QStringView t) { return type.compare(t, Qt::CaseInsensitive) == 0; };
        if (!type.isEmpty() && !is(u"marovelCurves") && !is(u"previousRun") && !is(u"importSet")) {
            keys.damaged(u"sourceCurvesType");
            type.clear();
        }
        if (is(u"marovelCurves")) {
            marovelDoc()->MV_loadMarovelCurvesIn(keys);
            marovelSource = true;
        } else if (!is(u"importSet")) {
            sourceCurvesName = keys.text(u"sourceCurvesName", QString(), 256);
        }

        cRunOptions stored = m_options;
        RunOptionsStore::read(stored, keys);
        noteAdditionals = keys.text(u"noteAdditionals", noteAdditionals, kMaxRunNoteLength);
        if (stored.outputCurveSet == 6) {
            const QString text = keys.text(u"outputCurvePoints", QString());
            const QStringList fields = text.isEmpty() ? QStringList() : text.split(u'%');
            bool ok = fields.size() <= kMaxCustomPoints;
            for (const QString& field : fields) {
                const std::optional<double> x = cSessionKeyReader::parseNumber(field);
                ok = ok && x && *x >= 0.0 && *x <= 255.0;
                if (!ok)
                    break;
                customPoints.push_back(*x);
            }
            if (!ok) {
                keys.damaged(u"outputCurvePoints");
                customPoints.clear();
                stored.outputCurveSet = cRunOptions().outputCurveSet;
            }
        }
        // The sets the folder holds are read, whatever the count says; a
        // count that disagrees is told with the run. A run of more sets than
        // a run takes keeps the first ones; the others are counted as left
        // out, so that the session is not saved over them unasked.
        std::vector<int> setIndices;
        for (const auto& [index, setFolder] : setFolders)
            setIndices.push_back(index);
        // Without the run's settings there is no count to check: that the
        // settings were not read is told instead. Where the file's directory
        // was made again from its entries, a count read is weighed with the
        // rest of the file and told with the directory, not apart.
        const std::optional<QString> storedSetNum = keys.raw(u"measureSetNum");
        const bool weighed =
            settingsRead && report.directoryRemade && cSessionKeyReader::countNames(storedSetNum);
        const QString countProblem =
            settingsRead && !weighed
                ? cSessionKeyReader::storedCountProblem(storedSetNum, u"sets", setIndices, u"measureSet", setLike)
                : QString();
        // Where the directory was made again, sets that followed its last
        // whole entry left no trace but what the run's settings say: the
        // sets their keys name and the folder does not hold are lost, and
        // then those that the count alone names.
        if (settingsRead && report.directoryRemade) {
            std::vector<int> namedNotHeld;
            for (const int index : setsNamed)
                if (!std::binary_search(setIndices.begin(), setIndices.end(), index)) {
                    namedNotHeld.push_back(index);
                    report.entriesMissing.append(folder.name() + u'/' + setKey(index));
                }
            const cSessionKeyReader::CountWeighing weighing = cSessionKeyReader::weighCount(
                storedSetNum, setIndices, namedNotHeld, maxSets,
                QStringLiteral("the count of sets of the folder \"%1\"").arg(folder.name()),
                folder.name() + QStringLiteral("/measureSet"), u"a run");
            if (!weighing.countedOnly.isEmpty())
                report.countedOnly.append(weighing.countedOnly);
            if (!weighing.untold.isEmpty())
                report.lossUntold.append(weighing.untold);
        }
        // Where it cannot name them, what the run lost cannot be told.
        if (report.directoryRemade && !settingsRead)
            report.lossUntold.append(
                QStringLiteral("the settings of the folder \"%1\", which hold its count of sets, could not "
                               "be read")
                    .arg(folder.name()));
        else if (report.directoryRemade && !cSessionKeyReader::countNames(keys.raw(u"measureSetNum")))
            report.lossUntold.append(
                QStringLiteral("the count of sets of the folder \"%1\" could not be read").arg(folder.name()));
        if (!countProblem.isEmpty())
            report.setCountProblems.append(
                QStringLiteral("\"%1\": ").arg(name.isEmpty() ? folder.name() : name) + countProblem);
        if (setFolders.size() > std::size_t(maxSets)) {
            report.setsLeftOut += static_cast<int>(setFolders.size()) - maxSets;
            setFolders.resize(std::size_t(maxSets));
        }
        for (const auto& [index, setFolder] : setFolders)
            selectedFlags.push_back(keys.boolean(setKey(index, u"selected"), true));
        if (stored.outputCurveSet == 12) {
            for (int n = 1; n <= 4; ++n) {
                const auto ch = static_cast<std::size_t>(n - 1);
                const QString letter = keys.text(ownCodeKey(n, u"code"), QString(), 8);
                const QString number = keys.text(ownCodeKey(n, u"num"), QString(), 8);
                const QString key = codeKey(letter, number);
                if (!key.isEmpty()) {
                    marovelCodes[0][ch] = key.left(1);
                    marovelCodes[1][ch] = key.mid(1);
                } else if (!letter.trimmed().isEmpty() || !number.trimmed().isEmpty()) {
                    keys.damaged(ownCodeKey(n, u"code"));
                }
            }
        }
        // Every row was checked as it was read.
        m_options = stored;
        prefs.close();
    }

    // The sets are read with the application's store current. A set that
    // cannot be read is skipped; the others are kept, and the session tells
    // the user once.
    for (std::size_t k = 0; k < setFolders.size(); ++k) {
        const SessionContainerItem& setFolder = setFolders[k].second;
        noteExtraSetItems(folder, setFolder, report);
        const std::shared_ptr<QVcolorList> set = readStoredSet(setFolder, sets);
        if (!set) {
            ++report.unreadableSets;
            // An empty set folder where the directory was made again from
            // the entries: its file may have followed the last whole entry.
            if (report.directoryRemade && setFolder.children().isEmpty())
                report.entriesMissing.append(folder.name() + u'/' + setFolder.name());
            continue;
        }
        set->selected = selectedFlags[k];
        measLists.push_back(set);
    }
    updateP2Pversion();

    if (marovelSource) {
        mySourceCurveDoc = marovelDoc();
        mMaroveldoc->MV_setupMarovelCurvesOut();
    }
    display();
    if (marovelSource)
        emit sourceChanged();
    selectOutputCurveSet(m_options.outputCurveSet);
    if (m_options.outputCurveSet == 6) {
        outputCurvePoints = customPoints;
        emit optionsChanged();
    }
    calcAggregateCurve();
    return settingsRead;
}
