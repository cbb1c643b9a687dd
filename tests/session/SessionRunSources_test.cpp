// SPDX-License-Identifier: GPL-3.0-or-later
// Runs based on other runs in a damaged session file: a run never takes
// another source than the one it was saved with without a word. A source
// that two runs answer to, a source whose settings were not read or are cut
// short, one with a set that cannot be read, and one based on a run the
// file does not hold: the run based on it, and every run based on that one
// however far down, is named, and a save over the file asks. Every run that
// is not named shows the curves the undamaged file gives.
// The files are made from a session saved by an earlier version, with its
// runs chained by Based On here (Run 4 on Run 1 as saved; Run 3 on Run 4;
// Run 2 on Run 3).
#include "SessionFakes.h"

#include "color/Curve.h"
#include "foundation/PrefFile.h"
#include "foundation/SessionContainer.h"
#include "foundation/SessionContainerItem.h"
#include "foundation/ZipBuilder.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/TestPaths.h"

#include <QFile>

#include <map>

namespace {

using SourcesItems = ContainerTextItems;

SourcesItems sourcesFourRuns()
{
    const auto container = SessionContainer::openBytes(
        fileBytes(TestPaths::testData(QStringLiteral("session/previous/four runs.sess2"))));
    return container ? textItemsOf(container->root()) : SourcesItems();
}

QByteArray& sourcesEntry(SourcesItems& items, const QString& where)
{
    for (auto& [path, bytes] : items)
        if (path == where)
            return bytes;
    ADD_FAILURE() << "no entry " << qPrintable(where);
    static QByteArray none;
    return none;
}

// Sets (or, with no value, removes) keys of the settings at `where`, as the
// writer writes them.
void sourcesSetKeys(SourcesItems& items, const QString& where,
                    const std::vector<std::pair<QString, std::optional<QString>>>& keys)
{
    QByteArray& bytes = sourcesEntry(items, where);
    cPrefFile store;
    ASSERT_TRUE(store.readText(bytes));
    for (const auto& [key, value] : keys) {
        if (value)
            store.setValue(key, *value);
        else
            store.remove(key);
    }
    bytes = store.toText();
}

// Chains of Based On: 1 is the file as saved (run3 on run0); 2 adds run2 on
// run3; 3 adds run1 on run2. The folders of the runs based on run0, however
// far down, in chain order.
QList<int> sourcesChain(SourcesItems& items, int length)
{
    QList<int> chain = {3};
    if (length >= 2) {
        sourcesSetKeys(items, QStringLiteral("run2/prefsFile"),
                       {{QStringLiteral("sourceCurvesType"), QStringLiteral("previousRun")},
                        {QStringLiteral("sourceCurvesName"), QStringLiteral("run3")}});
        chain.append(2);
    }
    if (length >= 3) {
        sourcesSetKeys(items, QStringLiteral("run1/prefsFile"),
                       {{QStringLiteral("sourceCurvesType"), QStringLiteral("previousRun")},
                        {QStringLiteral("sourceCurvesName"), QStringLiteral("run2")}});
        chain.append(1);
    }
    return chain;
}

void sourcesMoveFolder(SourcesItems& items, const QString& from, const QString& to)
{
    for (auto& [path, bytes] : items)
        if (path.startsWith(from + u'/'))
            path = to + path.mid(from.size());
}

using SourcesCurves = std::vector<std::vector<std::pair<double, double>>>;

SourcesCurves sourcesCurvesOf(const cSessionDocCurve& run)
{
    SourcesCurves curves;
    for (const auto& curve : {run.CgrayCurvePts, run.MgrayCurvePts, run.YgrayCurvePts, run.KgrayCurvePts}) {
        std::vector<std::pair<double, double>> points;
        if (curve)
            for (int i = 0; i <= curve->controlCurve2DpointNum0(); ++i)
                points.emplace_back(curve->controlCurveArray2D(0, i), curve->controlCurveArray2D(1, i));
        curves.push_back(std::move(points));
    }
    return curves;
}

} // namespace

class SessionRunSources : public SessionFixture
{
protected:
    // The runs' final curves, by name, of the undamaged file with a chain of
    // `length`.
    const std::map<QString, SourcesCurves>& undamagedCurves(int length)
    {
        auto& curves = m_undamaged[length];
        if (!curves.empty())
            return curves;
        SourcesItems items = sourcesFourRuns();
        sourcesChain(items, length);
        const QString file = path(QStringLiteral("undamaged.sess2"));
        QFile::remove(file);
        EXPECT_TRUE(writeContainer(file, items));
        messages.clear();
        const auto session = cSuperSessionDoc::openSessionFile(file);
        EXPECT_TRUE(session);
        if (!session)
            return curves;
        EXPECT_TRUE(messages.messageTexts().isEmpty()) << qPrintable(messages.messageTexts().join(u'\n'));
        EXPECT_FALSE(session->isDamaged());
        for (const auto& run : session->mySessRunDocs)
            curves[run->name] = sourcesCurvesOf(*run);
        // The chain is as made: each run on the one before it.
        const auto named = [&session](int folder) {
            for (const auto& run : session->mySessRunDocs)
                if (run->name == fourRunsStoredNames()[folder])
                    return run;
            return std::shared_ptr<cSessionDocCurve>();
        };
        int source = 0;
        for (const int folder : sourcesChain(items, length)) {
            EXPECT_EQ(named(folder)->mySourceCurveDoc, named(source)) << folder;
            source = folder;
        }
        session->close();
        return curves;
    }

    // Opens the damaged file made of `items`: every name of `named` is told
    // and is in the question a save over the file asks (answered No: the
    // file stays as it was); every run told of none shows the undamaged
    // file's curves. Returns the session, open.
    std::shared_ptr<cSuperSessionDoc> openAndJudge(const SourcesItems& items, const QStringList& named,
                                                   int length)
    {
        const QString file = path(QStringLiteral("damaged.sess2"));
        QFile::remove(file);
        EXPECT_TRUE(writeContainer(file, items));
        return judgeFile(file, named, length);
    }

    // The same for a file as it is.
    // `mustAsk` false: a file whose damage changes nothing that is shown may
    // open without a word.
    std::shared_ptr<cSuperSessionDoc> judgeFile(const QString& file, const QStringList& named, int length,
                                                bool mustAsk = true)
    {
        const auto& undamaged = undamagedCurves(length);
        messages.clear();
        const auto session = cSuperSessionDoc::openSessionFile(file);
        EXPECT_TRUE(session);
        if (!session)
            return nullptr;
        const QString told = messages.messageTexts().join(u'\n');
        SCOPED_TRACE(qPrintable(told));
        for (const QString& name : named)
            EXPECT_TRUE(told.contains(u'"' + name + u'"')) << qPrintable(name);
        QStringList shown;
        for (const auto& run : session->mySessRunDocs)
            shown.append(run->name);
        bool allSame = shown.size() == qsizetype(undamaged.size());
        for (const auto& run : session->mySessRunDocs) {
            const auto saved = undamaged.find(run->name);
            const bool same = saved != undamaged.end() && shown.count(run->name) == 1 &&
                              saved->second == sourcesCurvesOf(*run);
            allSame = allSame && same;
            EXPECT_TRUE(same || told.contains(u'"' + run->name + u'"'))
                << "curves differ and nothing names " << qPrintable(run->name);
        }
        if (!mustAsk && allSame && told.isEmpty())
            return session;
        EXPECT_TRUE(session->isDamaged());
        const QByteArray before = fileBytes(file);
        messages.clear();
        messages.queueAnswer(UserMessages::Answer::No);
        session->setDirty(true);
        EXPECT_FALSE(session->saveSessionDocument());
        EXPECT_EQ(messages.questions().size(), 1);
        if (!messages.questions().isEmpty()) {
            for (const QString& name : named) {
                EXPECT_TRUE(messages.questions().front().contains(u'"' + name + u'"'))
                    << qPrintable(name) << "\n"
                    << qPrintable(messages.questions().front());
            }
        }
        EXPECT_EQ(fileBytes(file), before);
        session->setDirty(false);
        return session;
    }

    std::map<int, std::map<QString, SourcesCurves>> m_undamaged;
};

// A source that two runs answer to, by the name a run stores or by its
// folder, in either order of their folders: the run based on it is never
// based on the copy, and it and every run based on it are named.
TEST_F(SessionRunSources, aSourceThatTwoRunsAnswerToIsNamedWithEveryRunBasedOnIt)
{
    const SourcesItems original = sourcesFourRuns();
    ASSERT_EQ(original.size(), std::size_t(10));
    const QByteArray run0Settings = [&] {
        SourcesItems copy = original;
        return sourcesEntry(copy, QStringLiteral("run0/prefsFile"));
    }();
    const QByteArray aSet = [&] {
        SourcesItems copy = original;
        return sourcesEntry(copy, QStringLiteral("run1/measureSet0/warm press noisy.txt"));
    }();
    struct Case
    {
        const char* what;
        std::function<void(SourcesItems&)> change;
    };
    const Case cases[] = {
        {"a copy of its settings in a stray folder",
         [&](SourcesItems& in) { in.emplace_back(QStringLiteral("run4/prefsFile"), run0Settings); }},
        {"a copy with a set",
         [&](SourcesItems& in) {
             in.emplace_back(QStringLiteral("run4/prefsFile"), run0Settings);
             in.emplace_back(QStringLiteral("run4/measureSet0/copy.txt"), aSet);
         }},
        {"the run moved behind its copy",
         [&](SourcesItems& in) {
             sourcesMoveFolder(in, QStringLiteral("run0"), QStringLiteral("run5"));
             in.emplace_back(QStringLiteral("run4/prefsFile"), run0Settings);
         }},
        {"the run moved before its copy",
         [&](SourcesItems& in) {
             sourcesMoveFolder(in, QStringLiteral("run0"), QStringLiteral("run4"));
             in.emplace_back(QStringLiteral("run5/prefsFile"), run0Settings);
         }},
        {"another run stores its name",
         [&](SourcesItems& in) {
             sourcesSetKeys(in, QStringLiteral("run2/prefsFile"),
                            {{QStringLiteral("saveName"), QStringLiteral("run0")}});
         }},
    };
    for (int length = 1; length <= 3; ++length) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", a chain of " << length);
            SourcesItems items = original;
            const QList<int> chain = sourcesChain(items, length);
            c.change(items);
            QStringList named;
            for (const int folder : chain)
                named.append(fourRunsStoredNames()[folder]);
            const auto session = openAndJudge(items, named, length);
            ASSERT_TRUE(session);
            for (const auto& run : session->mySessRunDocs)
                if (run->name == fourRunsStoredNames()[3] && run->mySourceCurveDoc) {
                    EXPECT_EQ(run->mySourceCurveDoc->measLists.size(), std::size_t(2))
                        << "based on " << qPrintable(run->mySourceCurveDoc->name);
                }
            session->close();
        }
    }
}

// The run that the others are based on, damaged: its settings not read,
// gone, cut short, a set of it unreadable, or itself based on a run the
// file does not hold. It is named, and so is every run based on it however
// far down.
TEST_F(SessionRunSources, aRunBasedOnADamagedRunIsNamedThroughTheWholeChain)
{
    const SourcesItems original = sourcesFourRuns();
    ASSERT_EQ(original.size(), std::size_t(10));
    const QString settings = QStringLiteral("run0/prefsFile");
    struct Case
    {
        const char* what;
        std::function<void(SourcesItems&)> change;
    };
    const Case cases[] = {
        {"settings none of a run's", [&](SourcesItems& in) { sourcesEntry(in, settings) = "hello\n"; }},
        {"settings gone",
         [&](SourcesItems& in) { std::erase_if(in, [&](auto& i) { return i.first == settings; }); }},
        {"settings cut before the sets' flags",
         [&](SourcesItems& in) {
             QByteArray& bytes = sourcesEntry(in, settings);
             bytes.truncate(bytes.indexOf("measureSet0selected\n"));
         }},
        {"settings cut in a line",
         [&](SourcesItems& in) {
             QByteArray& bytes = sourcesEntry(in, settings);
             bytes.truncate(bytes.indexOf("pinwheel") + 3);
         }},
        {"its set unreadable",
         [&](SourcesItems& in) {
             sourcesEntry(in, QStringLiteral("run0/measureSet0/warm press.txt")) = "not a measurement file\n";
         }},
        {"based on a run the file does not hold",
         [&](SourcesItems& in) {
             sourcesSetKeys(in, settings,
                            {{QStringLiteral("sourceCurvesType"), QStringLiteral("previousRun")},
                             {QStringLiteral("sourceCurvesName"), QStringLiteral("run9")}});
         }},
    };
    for (int length = 1; length <= 3; ++length) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", a chain of " << length);
            SourcesItems items = original;
            const QList<int> chain = sourcesChain(items, length);
            c.change(items);
            QStringList named;
            for (const int folder : chain)
                named.append(fourRunsStoredNames()[folder]);
            const auto session = openAndJudge(items, named, length);
            ASSERT_TRUE(session);
            session->close();
        }
    }
}

// A run's settings cut short are told from a whole text by their bytes: the
// last line without its line end, a name without its value, or a key that
// every writer of a run writes last missing. Cut at every byte, the bytes alone
// say so; opened cut after every key, Run 1 (or the folder whose settings
// were not read) and every run based on it are named; a whole
// text that merely lacks a key that is written only at times or lost from
// its middle (a run based on no run, the older form without the newer keys,
// a text made by hand) is no damage.
TEST_F(SessionRunSources, settingsCutShortAreToldFromAWholeTextThatLacksAnOptionalKey)
{
    const SourcesItems original = sourcesFourRuns();
    ASSERT_EQ(original.size(), std::size_t(10));
    const QString settings = QStringLiteral("run0/prefsFile");
    const QByteArray whole = [&] {
        SourcesItems copy = original;
        return sourcesEntry(copy, settings);
    }();
    // The cut's verdict by the bytes alone, at every byte of both runs'
    // settings: every length short of the whole is cut short.
    for (const QString& where : {settings, QStringLiteral("run3/prefsFile")}) {
        SourcesItems copy = original;
        const QByteArray text = sourcesEntry(copy, where);
        for (qsizetype at = 1; at < text.size(); ++at)
            EXPECT_TRUE(cSessionDocCurve::runSettingsText(text.left(at)).cutShort)
                << qPrintable(where) << " cut at " << at;
        EXPECT_FALSE(cSessionDocCurve::runSettingsText(text).cutShort) << qPrintable(where);
    }
    // Opened, cut after every key and its value (whole lines: the keys
    // alone tell), after a name, and inside a line.
    std::vector<qsizetype> cuts = {3, whole.indexOf("runName\n") + 8, whole.indexOf("pinwheel") + 3};
    for (qsizetype at = 0, lines = 0; at + 1 < whole.size(); ++at)
        if (whole[at] == '\n' && ++lines % 2 == 0)
            cuts.push_back(at + 1);
    for (const qsizetype at : cuts) {
        SCOPED_TRACE(testing::Message() << "cut at " << at);
        SourcesItems items = original;
        sourcesEntry(items, settings).truncate(at);
        const auto session = openAndJudge(items, {fourRunsStoredNames()[3]}, 1);
        ASSERT_TRUE(session);
        session->close();
    }
    // Whole texts: no word, no question.
    struct Whole
    {
        const char* what;
        std::function<void(SourcesItems&)> change;
    };
    const Whole wholeTexts[] = {
        {"a run based on no run",
         [](SourcesItems& in) {
             sourcesSetKeys(in, QStringLiteral("run3/prefsFile"),
                            {{QStringLiteral("sourceCurvesType"), std::nullopt},
                             {QStringLiteral("sourceCurvesName"), std::nullopt}});
         }},
        {"the older form without the newer keys",
         [&](SourcesItems& in) {
             sourcesSetKeys(in, settings,
                            {{QStringLiteral("sliceInterpMethod"), std::nullopt},
                             {QStringLiteral("blackAimCustom"), std::nullopt},
                             {QStringLiteral("syntheticSlices"), std::nullopt},
                             {QStringLiteral("sliceInterpPlus"), std::nullopt},
                             {QStringLiteral("outputCurvesAsAbsolute"), std::nullopt},
                             {QStringLiteral("marovelOutMatchMethod"), std::nullopt}});
             QByteArray& bytes = sourcesEntry(in, settings);
             bytes.replace('\n', '\r');
         }},
        {"a key lost from the middle",
         [](SourcesItems& in) {
             sourcesSetKeys(in, QStringLiteral("run3/prefsFile"),
                            {{QStringLiteral("doGrayBalance"), std::nullopt}});
         }},
        {"a text made by hand",
         [&](SourcesItems& in) {
             sourcesEntry(in, settings) =
                 entryText({{"runName", "Run 1 - Calibration"}, {"measureSetNum", "1"}});
         }},
    };
    for (const Whole& w : wholeTexts) {
        SCOPED_TRACE(w.what);
        SourcesItems items = original;
        w.change(items);
        const QString file = path(QStringLiteral("whole.sess2"));
        QFile::remove(file);
        ASSERT_TRUE(writeContainer(file, items));
        messages.clear();
        const auto session = cSuperSessionDoc::openSessionFile(file);
        ASSERT_TRUE(session);
        EXPECT_TRUE(messages.messageTexts().isEmpty()) << qPrintable(messages.messageTexts().join(u'\n'));
        EXPECT_FALSE(session->isDamaged());
        session->close();
    }
}

// One byte of an entry's name garbled in its local header alone, its
// directory record, data and checksum whole: a run's settings or a set then
// answer to another run's folder (run0 to run1 ... run5), to a folder no run
// has, or to no entry of a run; a set to another set's folder. Whatever the
// archive's reader makes of it, no run shows other curves, no run's name
// shows twice, and no run takes another source, without a word, and a save
// over the file asks.
TEST_F(SessionRunSources, aNameGarbledInALocalHeaderMovesNoRunOrSourceSilently)
{
    const QByteArray original =
        fileBytes(TestPaths::testData(QStringLiteral("session/previous/four runs.sess2")));
    const ZipBuilder::Layout layout = ZipBuilder::layoutOf(original);
    ASSERT_FALSE(layout.entries.isEmpty());
    const QString file = path(QStringLiteral("garbled.sess2"));
    int garbled = 0;
    for (const ZipBuilder::Layout::Record& r : layout.entries) {
        const QByteArray name = r.name;
        std::vector<std::pair<qsizetype, char>> edits;
        if (name.endsWith("/prefsFile") && name.startsWith("run")) {
            for (const char digit : {'0', '1', '3', '4', '5'})
                if (digit != name[3])
                    edits.emplace_back(3, digit);
            edits.emplace_back(0, '(');
            edits.emplace_back(name.indexOf("prefsFile") + 3, 'g');
        } else if (name.contains("/measureSet0/")) {
            edits.emplace_back(name.indexOf("measureSet0/") + 10, '7');
            edits.emplace_back(3, name[3] == '0' ? '1' : '0');
        }
        for (const auto& [at, to] : edits) {
            SCOPED_TRACE(testing::Message() << name.constData() << ": byte " << at << " to '" << to << "'");
            QByteArray bytes = original;
            ASSERT_EQ(bytes.mid(r.local + 30, name.size()), name);
            bytes[r.local + 30 + at] = to;
            QFile::remove(file);
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
            out.close();
            const auto session = judgeFile(file, {}, 1, false);
            ASSERT_TRUE(session);
            session->close();
            ++garbled;
        }
    }
    EXPECT_GT(garbled, 30);
}
