// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
// A run's folder in the session file: its entry "prefsFile" and one folder
// "measureSet<i>" per measurement set.
#include "session/cSessionDocCurve.h"

#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/REALEasyPrefs.h"
#include "foundation/SessionContainerItem.h"
#include "measurement/QVcolorList.h"
#include "session/SessionKeyReader.h"
#include "session/SessionViews.h"
#include "session/cSuperSessionDoc.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using namespace REALEasyPrefs;

// Caps on what a run entry can ask for; far beyond any real run.
constexpr std::int32_t kMaxSets = 1000;
constexpr qsizetype kMaxCustomPoints = 1001;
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

bool knownSliceMethod(const QString& method)
{
    static const char16_t* const names[] = {u"halfAverage", u"extremes", u"centerPatch", u"closest",
                                            u"quads",       u"pinwheel", u"pinwheelAvg"};
    return std::any_of(std::begin(names), std::end(names), [&method](const char16_t* n) {
        return method.compare(QStringView(n), Qt::CaseInsensitive) == 0;
    });
}

// A stored measurement set: the first item of its folder, which must read as
// a P2P target. Nothing is shown: the session reports unreadable sets once.
std::shared_ptr<QVcolorList> readStoredSet(const SessionContainerItem& setFolder)
{
    const SessionContainerItem item = setFolder.firstItem();
    if (!item.exists() || item.isFolder())
        return nullptr;
    QByteArray bytes;
    QString error;
    if (!item.read(bytes, &error)) {
        App::debugLog(QStringLiteral("measurement set \"%1\" cannot be read: %2").arg(item.name(), error));
        return nullptr;
    }
    auto set = std::make_shared<QVcolorList>();
    if (!set->readText(bytes, item.name(), &error)) {
        App::debugLog(QStringLiteral("measurement set \"%1\" cannot be read: %2").arg(item.name(), error));
        return nullptr;
    }
    if (!set->setupP2P()) {
        App::debugLog(QStringLiteral("measurement set \"%1\" is no P2P target").arg(item.name()));
        return nullptr;
    }
    return set;
}

} // namespace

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

bool cSessionDocCurve::saveSessionDocument(SessionContainerItem& folder, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!folder.isFolder())
        return fail(QStringLiteral("the run folder \"%1\" is missing").arg(folder.name()));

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
        SetPrefBoolean(QStringLiteral("doGrayBalance"), doGrayBalance);
        SetPrefBoolean(QStringLiteral("outputCurvesAsDelta"), outputCurvesAsDelta);
        SetPrefNumber(QStringLiteral("outputColumnSort"), outputColumnSort);
        SetPrefDouble(QStringLiteral("CyanCusp"), featherOffStart100);
        SetPrefDouble(QStringLiteral("featherOffStop100"), featherOffStop100);
        SetPrefNumber(QStringLiteral("measureSetNum"), static_cast<std::int32_t>(measLists.size()) - 1);
        SetPrefNumber(QStringLiteral("SIDreference"), SIDreference);
        SetPrefBoolean(QStringLiteral("grayBalanceScaled"), grayBalanceScaled);
        SetPrefBoolean(QStringLiteral("grayAimCustom"), grayAimCustom);
        SetPrefBoolean(QStringLiteral("blendGraySamples"), avgPinwheel);
        SetPrefNumber(QStringLiteral("grayPercentAt50"),
                      std::isfinite(grayPercentAt50)
                          ? static_cast<std::int32_t>(std::lround(std::clamp(grayPercentAt50, -1.0e9, 1.0e9)))
                          : 50);
        SetPrefDouble(QStringLiteral("paperWhiteA"), paperWhiteA);
        SetPrefDouble(QStringLiteral("paperWhiteB"), paperWhiteB);
        SetPrefBoolean(QStringLiteral("KusesCMY"), KcurveUsesCMY);
        SetPrefBoolean(QStringLiteral("smoothGray"), smoothGray);
        SetPrefString(QStringLiteral("noteAdditionals"), noteAdditionals);
        SetPrefNumber(QStringLiteral("outputCurveSet"), outputCurveSet);
        if (outputCurveSet == 6) {
            QStringList points;
            for (double x : outputCurvePoints)
                points.append(NumberText::toText(x));
            SetPrefString(QStringLiteral("outputCurvePoints"), points.join(u'%'));
        }
        for (std::size_t i = 0; i < measLists.size(); ++i)
            SetPrefBoolean(setKey(static_cast<int>(i), u"selected"), measLists[i]->selected);
        // The options a calculation reads beyond those above, so that a
        // reopened session computes the same curves.
        SetPrefString(QStringLiteral("sliceInterpMethod"), sliceInterpMethod);
        SetPrefBoolean(QStringLiteral("blackAimCustom"), blackAimCustom);
        SetPrefBoolean(QStringLiteral("syntheticSlices"), syntheticSlices);
        SetPrefBoolean(QStringLiteral("sliceInterpPlus"), sliceInterpPlus);
        SetPrefBoolean(QStringLiteral("outputCurvesAsAbsolute"), outputCurvesAsAbsolute);
        SetPrefNumber(QStringLiteral("marovelOutMatchMethod"), marovelOutMatchMethod);
        if (outputCurveSet == 12) {
            for (int n = 1; n <= 4; ++n) {
                const auto ch = static_cast<std::size_t>(n - 1);
                SetPrefString(ownCodeKey(n, u"code"), marovelCodes[0][ch]);
                SetPrefString(ownCodeKey(n, u"num"), marovelCodes[1][ch]);
            }
        }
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
        const std::optional<QByteArray> text =
            set.measurementText(true, QStringLiteral("CMYK"), true, QStringLiteral("Lab "), true, &why);
        set.savingPrecision = precision;
        if (!text)
            return fail(why);
        SessionContainerItem file = setFolder.child(setEntryName(set.name));
        if (!file.write(*text, &why))
            return fail(why);
    }
    return true;
}

void cSessionDocCurve::loadSessionDocument(const SessionContainerItem& folder, cSessionLoadReport& report)
{
    bool marovelSource = false;
    std::int32_t setNum = -1;
    std::vector<bool> selectedFlags;
    std::vector<double> customPoints;

    if (folder.isFolder()) {
        ScopedDocumentPrefs prefs(
            ScopedDocumentPrefs::Mode::Loading,
            std::make_shared<SessionContainerItem>(folder.child(QStringLiteral("prefsFile"))));
        cSessionKeyReader keys(report);
        name = keys.text(u"runName", name, 1024);
        saveName = keys.text(u"saveName", QString(), 256);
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

        constexpr std::int32_t intMin = std::numeric_limits<std::int32_t>::min();
        constexpr std::int32_t intMax = std::numeric_limits<std::int32_t>::max();
        SIDreference = keys.integer(u"SIDreference", 0, intMin, intMax);
        doGrayBalance = keys.boolean(u"doGrayBalance", doGrayBalance);
        outputCurvesAsDelta = keys.boolean(u"outputCurvesAsDelta", outputCurvesAsDelta);
        outputColumnSort = keys.integer(u"outputColumnSort", 1, -1, 1);
        featherOffStart100 = keys.number(u"CyanCusp", featherOffStart100, 0.0, 100.0);
        featherOffStop100 = keys.number(u"featherOffStop100", featherOffStop100, 0.0, 100.0);
        grayBalanceScaled = keys.boolean(u"grayBalanceScaled", grayBalanceScaled);
        grayAimCustom = keys.boolean(u"grayAimCustom", grayAimCustom);
        avgPinwheel = keys.boolean(u"blendGraySamples", avgPinwheel);
        const std::int32_t percentAt50 =
            std::isfinite(grayPercentAt50)
                ? static_cast<std::int32_t>(std::lround(std::clamp(grayPercentAt50, 0.0, 100.0)))
                : 50;
        grayPercentAt50 = keys.integer(u"grayPercentAt50", percentAt50, 0, 100);
        // "paperWhiteA" of exactly -1000000 counts as absent; older files
        // doubled the key's name.
        constexpr double absent = -1000000.0;
        const double a =
            keys.raw(u"paperWhiteA") ? keys.number(u"paperWhiteA", absent, absent, 200.0) : absent;
        if (a == absent || a < -200.0) {
            if (a != absent)
                keys.damaged(u"paperWhiteA");
            paperWhiteA = keys.number(u"paperWhiteApaperWhiteA", paperWhiteA, -200.0, 200.0);
        } else {
            paperWhiteA = a;
        }
        paperWhiteB = keys.number(u"paperWhiteB", paperWhiteB, -200.0, 200.0);
        KcurveUsesCMY = keys.boolean(u"KusesCMY", KcurveUsesCMY);
        smoothGray = keys.boolean(u"smoothGray", smoothGray);
        noteAdditionals = keys.text(u"noteAdditionals", noteAdditionals);
        outputCurveSet = keys.integer(u"outputCurveSet", outputCurveSet, 0, 12);
        if (outputCurveSet == 6) {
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
                outputCurveSet = 3; // the 10 % steps, as a new run has
            }
        }
        // No more sets than the folder can hold.
        setNum = keys.integer(u"measureSetNum", -1, -1, kMaxSets - 1);
        setNum = std::min(setNum, static_cast<std::int32_t>(folder.count()) - 1);
        for (int i = 0; i <= setNum; ++i)
            selectedFlags.push_back(keys.boolean(setKey(i, u"selected"), true));

        QString method = keys.text(u"sliceInterpMethod", sliceInterpMethod, 64);
        if (!method.isEmpty() && !knownSliceMethod(method)) {
            keys.damaged(u"sliceInterpMethod");
            method = sliceInterpMethod;
        }
        sliceInterpMethod = method;
        blackAimCustom = keys.boolean(u"blackAimCustom", blackAimCustom);
        syntheticSlices = keys.boolean(u"syntheticSlices", syntheticSlices);
        sliceInterpPlus = keys.boolean(u"sliceInterpPlus", sliceInterpPlus);
        outputCurvesAsAbsolute = keys.boolean(u"outputCurvesAsAbsolute", outputCurvesAsAbsolute);
        marovelOutMatchMethod = keys.integer(u"marovelOutMatchMethod", marovelOutMatchMethod, 0, 1);
        if (outputCurveSet == 12) {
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
        prefs.close();
    }

    // The sets are read with the application's store current. A set that
    // cannot be read is skipped; the others are kept, and the session tells
    // the user once.
    for (int i = 0; i <= setNum; ++i) {
        const std::shared_ptr<QVcolorList> set = readStoredSet(folder.child(setKey(i)));
        if (!set) {
            ++report.unreadableSets;
            continue;
        }
        set->selected = selectedFlags[static_cast<std::size_t>(i)];
        measLists.push_back(set);
    }
    updateP2Pversion();

    if (marovelSource) {
        mySourceCurveDoc = marovelDoc();
        mMaroveldoc->MV_setupMarovelCurvesOut();
    }
    display();
    const std::shared_ptr<iRunPane> shownIn = pane();
    if (shownIn) {
        if (marovelSource)
            shownIn->refreshMarovelText(mMaroveldoc.get());
        shownIn->loadPrefsIntoControls();
    }
    selectOutputCurveSet(outputCurveSet);
    if (shownIn)
        shownIn->showOutputCurveSet(outputCurveSet);
    if (outputCurveSet == 6) {
        outputCurvePoints = customPoints;
        if (shownIn)
            shownIn->refreshOutputList();
    }
    if (outputColumnSort != 0 && shownIn)
        shownIn->setOutputColumnSort(outputColumnSort);
    if (shownIn)
        refreshMeasLists();
    else
        calcAggregateCurve();
}
