// SPDX-License-Identifier: GPL-3.0-or-later
// A run's folder in the session file.
#include "SessionFakes.h"

#include "foundation/PrefFile.h"
#include "foundation/REALEasyPrefs.h"
#include "foundation/SessionContainer.h"
#include "foundation/SessionContainerItem.h"
#include "measurement/QVcolorList.h"
#include "session/SessionKeyReader.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/BindMount.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

using Target = TargetPrinter::PrintedTarget;

QString shortVersion()
{
    const QStringList parts = QStringLiteral(TONVALE_VERSION).split(u'.');
    return parts.value(0) + u'.' + parts.value(1);
}

QByteArray itemBytes(const SessionContainerItem& item)
{
    QByteArray bytes;
    EXPECT_TRUE(item.read(bytes)) << item.name().toStdString();
    return bytes;
}

} // namespace

class RunStorage : public SessionFixture
{
protected:
    // Run 1 and, based on it, run 2 with every stored option changed from its
    // default and two sets, the second excluded.
    std::shared_ptr<cSuperSessionDoc> sessionWithTwoRuns()
    {
        auto session = cSuperSessionDoc::create();
        session->display();
        const auto first = session->mySessRunDocs.front();
        EXPECT_TRUE(first->addMeasurementFile(printedFile(QStringLiteral("first.txt"), Target::P2P25)));
        const auto run = session->newSession();
        run->display();
        EXPECT_TRUE(run->addMeasurementFile(printedFile(QStringLiteral("setA.txt"), Target::P2P25)));
        EXPECT_TRUE(run->addMeasurementFile(printedFile(QStringLiteral("setB.txt"), Target::P2P23)));
        run->setMeasurementIncluded(run->measLists[1], false);
        run->setSourceCurves(first);
        cRunOptions options = run->options();
        options.doGrayBalance = false;
        options.outputCurvesAsDelta = true;
        options.outputColumnSort = -1;
        options.featherOffStart100 = 62.5;
        options.featherOffStop100 = 90;
        options.SIDreference = 7;
        options.grayBalanceScaled = false;
        options.grayAimCustom = true;
        options.avgPinwheel = true;
        options.grayPercentAt50 = 55.4;
        options.paperWhiteA = 1.5;
        options.paperWhiteB = -2.25;
        options.KcurveUsesCMY = true;
        options.smoothGray = true;
        options.sliceInterpMethod = QStringLiteral("quads");
        options.blackAimCustom = true;
        options.syntheticSlices = false;
        options.outputCurvesAsAbsolute = true;
        options.marovelOutMatchMethod = 0;
        EXPECT_TRUE(run->setOptions(options));
        run->noteAdditionals = QStringLiteral("line one\nline two");
        EXPECT_TRUE(run->setOutputCurvePoints({0, 25.5, 127.49999999999999, 255}));
        return session;
    }

    // A session file of two sets whose second cannot be read, opened: the
    // session holds less than its file.
    std::shared_ptr<cSuperSessionDoc> openedWithoutASet(const QString& file)
    {
        auto saved = cSuperSessionDoc::create();
        saved->display();
        const auto run = saved->mySessRunDocs.front();
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(
                run->addMeasurementFile(printedFile(QStringLiteral("set%1.txt").arg(i), Target::P2P25)));
        views.saveFile = file;
        EXPECT_TRUE(saved->saveSessionDocument());
        {
            const auto container = SessionContainer::open(file);
            EXPECT_TRUE(container);
            if (!container)
                return nullptr;
            SessionContainerItem second = container->root()
                                              .child(QStringLiteral("run0"))
                                              .child(QStringLiteral("measureSet1"))
                                              .firstItem();
            EXPECT_TRUE(second.write("not a measurement file\n"));
            EXPECT_TRUE(container->commit());
        }
        auto session = cSuperSessionDoc::openSessionFile(file);
        EXPECT_TRUE(session && session->isDamaged());
        messages.clear();
        return session;
    }

    // Save As onto `path` asks whether to lose what the file holds that the
    // session does not; answered No, the file stays as it was.
    void expectAskedBeforeSavingAs(cSuperSessionDoc& session, const QString& path, const QString& file)
    {
        const QByteArray before = fileBytes(file);
        const qsizetype asked = messages.questions().size();
        views.saveFile = path;
        messages.queueAnswer(UserMessages::Answer::No);
        EXPECT_FALSE(session.saveInBackground(true));
        session.waitForSaves();
        EXPECT_EQ(messages.questions().size(), asked + 1);
        EXPECT_EQ(fileBytes(file), before);
    }
};

TEST_F(RunStorage, theRunEntryHoldsItsKeysInTheirOrder)
{
    const auto session = sessionWithTwoRuns();
    views.saveFile = path(QStringLiteral("job.sess2"));
    ASSERT_TRUE(session->saveSessionDocument());

    const auto container = SessionContainer::open(views.saveFile);
    ASSERT_TRUE(container);
    const SessionContainerItem folder = container->root().child(QStringLiteral("run1"));
    QByteArray golden = fileBytes(TestPaths::testData(QStringLiteral("session/run_entry_golden.txt")));
    ASSERT_FALSE(golden.isEmpty());
    golden.replace("@VERSION@", shortVersion().toUtf8());
    EXPECT_EQ(itemBytes(folder.child(QStringLiteral("prefsFile"))), golden);
    // One folder per set with one measurement file, named after the set.
    EXPECT_TRUE(folder.child(QStringLiteral("measureSet0")).child(QStringLiteral("setA.txt")).exists());
    EXPECT_TRUE(folder.child(QStringLiteral("measureSet1")).child(QStringLiteral("setB.txt")).exists());
    EXPECT_EQ(folder.child(QStringLiteral("measureSet1")).count(), 1);
}

TEST_F(RunStorage, everyStoredKeyComesBack)
{
    const auto saved = sessionWithTwoRuns();
    views.saveFile = path(QStringLiteral("job.sess2"));
    ASSERT_TRUE(saved->saveSessionDocument());
    const auto& before = *saved->mySessRunDocs[1];

    const auto session = cSuperSessionDoc::openSessionFile(views.saveFile);
    ASSERT_TRUE(session);
    ASSERT_EQ(session->mySessRunDocs.size(), 2u);
    const auto& run = *session->mySessRunDocs[1];
    EXPECT_EQ(run.name, qs("Run 2 -Verification1"));
    EXPECT_EQ(run.saveName, qs("run1"));
    EXPECT_EQ(run.sourceCurvesName, qs("run0"));
    EXPECT_EQ(run.mySourceCurveDoc, session->mySessRunDocs[0]);
    EXPECT_EQ(run.options().doGrayBalance, before.options().doGrayBalance);
    EXPECT_EQ(run.options().outputCurvesAsDelta, before.options().outputCurvesAsDelta);
    EXPECT_EQ(run.options().outputColumnSort, -1);
    EXPECT_EQ(run.options().featherOffStart100, 62.5);
    EXPECT_EQ(run.options().featherOffStop100, 90.0);
    EXPECT_EQ(run.options().SIDreference, 7);
    EXPECT_EQ(run.options().grayBalanceScaled, before.options().grayBalanceScaled);
    EXPECT_EQ(run.options().grayAimCustom, before.options().grayAimCustom);
    EXPECT_EQ(run.options().avgPinwheel, before.options().avgPinwheel);
    EXPECT_EQ(run.options().grayPercentAt50, 55.0); // a whole number in the file
    EXPECT_EQ(run.options().paperWhiteA, 1.5);
    EXPECT_EQ(run.options().paperWhiteB, -2.25);
    EXPECT_EQ(run.options().KcurveUsesCMY, before.options().KcurveUsesCMY);
    EXPECT_EQ(run.options().smoothGray, before.options().smoothGray);
    EXPECT_EQ(run.noteAdditionals, qs("line one\nline two"));
    EXPECT_EQ(run.options().outputCurveSet, 6);
    EXPECT_EQ(run.outputCurvePoints, before.outputCurvePoints);
    ASSERT_EQ(run.measLists.size(), 2u);
    EXPECT_TRUE(run.measLists[0]->selected);
    EXPECT_FALSE(run.measLists[1]->selected);
    EXPECT_EQ(run.measLists[1]->name, qs("setB.txt"));
    EXPECT_EQ(run.P2Pversion, qs("23"));
    EXPECT_EQ(run.options().sliceInterpMethod, qs("quads"));
    EXPECT_EQ(run.options().blackAimCustom, before.options().blackAimCustom);
    EXPECT_EQ(run.options().syntheticSlices, before.options().syntheticSlices);
    EXPECT_EQ(run.options().outputCurvesAsAbsolute, before.options().outputCurvesAsAbsolute);
    EXPECT_EQ(run.options().marovelOutMatchMethod, 0);
    // The pane was told what the reader restored.
    const auto pane = paneOf(run);
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->shownOutputCurveSet, 6);
    EXPECT_EQ(pane->columnSort, -1);
    EXPECT_GE(pane->optionsNotices, 1);
    EXPECT_FALSE(session->dirty());
    EXPECT_TRUE(messages.messages().isEmpty());
}

TEST_F(RunStorage, olderKeysAndAbsentKeysReadAsTheFormatSays)
{
    const QByteArray set = fileBytes(printedFile(QStringLiteral("p.txt"), Target::P2P25));
    const QString file = path(QStringLiteral("old.sess2"));
    ASSERT_TRUE(writeContainer(
        file, {{QStringLiteral("prefsFile"), entryText({{"runNum0", "1"}})},
               {QStringLiteral("run0/prefsFile"), entryText({{"runName", "Old"},
                                                             {"saveName", "run0"},
                                                             {"sourceCurvesType", "importSet"},
                                                             {"sourceCurvesName", "run0"},
                                                             {"paperWhiteApaperWhiteA", "1.5"},
                                                             {"measureSetNum", "0"},
                                                             {"grayPercentAt50", "62"}})},
               {QStringLiteral("run0/measureSet0/any name.txt"), set},
               {QStringLiteral("run1/prefsFile"), entryText({{"runName", "Matched"},
                                                             {"sourceCurvesType", "MAROVELCURVES"},
                                                             {"marovelCurve1_code", "B"},
                                                             {"marovelCurve1_num", "45"},
                                                             {"marovelCurve2_code", "C"},
                                                             {"marovelCurve2_num", "60"},
                                                             {"marovelCurve3_code", "H"},
                                                             {"marovelCurve3_num", "70"},
                                                             {"marovelCurve4_code", "A"},
                                                             {"marovelCurve4_num", "20"},
                                                             {"outputColumnSort", "0"}})}}));
    const auto session = cSuperSessionDoc::openSessionFile(file);
    ASSERT_TRUE(session);
    ASSERT_EQ(session->mySessRunDocs.size(), 2u);
    const auto& old = *session->mySessRunDocs[0];
    EXPECT_EQ(old.name, qs("Old"));
    EXPECT_TRUE(old.sourceCurvesName.isEmpty()); // "importSet" restores no source
    EXPECT_FALSE(old.mySourceCurveDoc);
    EXPECT_EQ(old.options().paperWhiteA, 1.5);
    EXPECT_EQ(old.options().grayPercentAt50, 62.0);
    ASSERT_EQ(old.measLists.size(), 1u);
    EXPECT_TRUE(old.measLists[0]->selected); // no "selected" key: included
    EXPECT_EQ(paneOf(old)->columnSort, 1);   // absent: sort direction 1

    const auto& matched = *session->mySessRunDocs[1];
    EXPECT_TRUE(matched.hasMarovelSource());
    EXPECT_EQ(matched.mySourceCurveDoc->marovelCodesDescription(), qs("B45, C60, H70, A20"));
    EXPECT_EQ(paneOf(matched)->marovelText, matched.mySourceCurveDoc.get());
    EXPECT_EQ(paneOf(matched)->columnSort, 0); // a stored 0 leaves the list alone
    EXPECT_EQ(matched.mySourceCurveDoc->finalDeviceCurves.size(), 4u);
    EXPECT_TRUE(messages.messages().isEmpty());
}

TEST_F(RunStorage, damagedKeysFallBackWithOneWarning)
{
    const QString file = path(QStringLiteral("damaged.sess2"));
    ASSERT_TRUE(writeContainer(
        file, {{QStringLiteral("prefsFile"), entryText({{"runNum0", "0"}, {"curveCalcMethod", "7"}})},
               {QStringLiteral("run0/prefsFile"), entryText({{"doGrayBalance", "maybe"},
                                                             {"CyanCusp", "250"},
                                                             {"featherOffStop100", "nan"},
                                                             {"outputCurveSet", "99"},
                                                             {"measureSetNum", "1000000"},
                                                             {"paperWhiteB", "-2e300"},
                                                             {"sourceCurvesType", "marovelCurves"},
                                                             {"marovelCurve1_code", "Q"},
                                                             {"marovelCurve1_num", "50"},
                                                             {"marovelCurve2_code", "B"},
                                                             {"marovelCurve2_num", "45"},
                                                             {"marovelCurve3_code", "C"},
                                                             {"marovelCurve3_num", "71"},
                                                             {"marovelCurve4_code", "D"},
                                                             {"marovelCurve4_num", "55"},
                                                             {"sliceInterpMethod", "guesswork"}})}}));
    const auto session = cSuperSessionDoc::openSessionFile(file);
    ASSERT_TRUE(session);
    ASSERT_EQ(session->mySessRunDocs.size(), 1u);
    const auto& run = *session->mySessRunDocs[0];
    const cSessionDocCurve defaults;
    EXPECT_EQ(session->curveCalcMethod(), 1);
    EXPECT_EQ(run.options().doGrayBalance, defaults.options().doGrayBalance);
    EXPECT_EQ(run.options().featherOffStart100, defaults.options().featherOffStart100);
    EXPECT_EQ(run.options().featherOffStop100, defaults.options().featherOffStop100);
    EXPECT_EQ(run.options().outputCurveSet, defaults.options().outputCurveSet);
    EXPECT_EQ(run.options().paperWhiteB, defaults.options().paperWhiteB);
    EXPECT_TRUE(run.options().sliceInterpMethod.isEmpty());
    EXPECT_TRUE(run.measLists.empty());
    // Damaged codes become A50; the others stay.
    ASSERT_TRUE(run.hasMarovelSource());
    EXPECT_EQ(run.mySourceCurveDoc->marovelCodesDescription(), qs("A50, B45, A50, D55"));
    // Named with its folder: several files can be opened at once. The set
    // count is no setting with a default: what was wrong with it is told
    // on its own.
    EXPECT_EQ(messages.messageTexts(),
              QStringList(
                  {QStringLiteral("Some settings in the session file \"damaged.sess2\" (in %1) could not be "
                                  "read and were replaced by their default values.")
                       .arg(QDir::toNativeSeparators(scratch.path())),
                   cSessionLoadReport::setCountMessage(
                       file, {QStringLiteral("\"%1\": the number of sets is 1000001; the file holds 0.")
                                  .arg(run.name)})}));
}

TEST_F(RunStorage, theRunsOwnPressMatchingCodesComeBackWithTheirOutput)
{
    const QString file = path(QStringLiteral("own codes.sess2"));
    ASSERT_TRUE(writeContainer(
        file, {{QStringLiteral("prefsFile"), entryText({{"runNum0", "0"}})},
               {QStringLiteral("run0/prefsFile"), entryText({{"outputCurveSet", "12"},
                                                             {"marovelOutCurve1_code", " b"},
                                                             {"marovelOutCurve1_num", "45.0"},
                                                             {"marovelOutCurve2_code", "Z"},
                                                             {"marovelOutCurve2_num", "50"},
                                                             {"marovelOutCurve4_code", "C"},
                                                             {"marovelOutCurve4_num", "60"}})}}));
    const auto session = cSuperSessionDoc::openSessionFile(file);
    ASSERT_TRUE(session);
    const auto& run = *session->mySessRunDocs.front();
    EXPECT_TRUE(run.marovelOutputActive);
    // Channel 2 is no code and channel 3 was not stored: both keep the new run's empty code.
    EXPECT_EQ(run.marovelCodesDescription(), qs("B45, , , C60"));
    EXPECT_EQ(messages.messageTexts(), QStringList({cSessionLoadReport::damagedKeysMessage(file)}));

    views.saveFile = path(QStringLiteral("again.sess2"));
    session->filespec.clear();
    ASSERT_TRUE(session->saveSessionDocument());
    const auto reopened = cSuperSessionDoc::openSessionFile(views.saveFile);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->mySessRunDocs.front()->marovelCodes, run.marovelCodes);
}

TEST_F(RunStorage, anUnreadableSetIsSkippedWithOneMessageAndTheStoreIsTheApplicationsAgain)
{
    auto saved = cSuperSessionDoc::create();
    saved->display();
    const auto run = saved->mySessRunDocs.front();
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(run->addMeasurementFile(printedFile(QStringLiteral("set%1.txt").arg(i), Target::P2P25)));
    const QString file = path(QStringLiteral("five.sess2"));
    views.saveFile = file;
    ASSERT_TRUE(saved->saveSessionDocument());
    {
        const auto container = SessionContainer::open(file);
        ASSERT_TRUE(container);
        SessionContainerItem third =
            container->root().child(QStringLiteral("run0")).child(QStringLiteral("measureSet2")).firstItem();
        ASSERT_TRUE(third.exists());
        ASSERT_TRUE(third.write("not a measurement file\n"));
        ASSERT_TRUE(container->commit());
    }
    REALEasyPrefs::SetPrefString(QStringLiteral("probe"), QStringLiteral("application"));

    const auto session = cSuperSessionDoc::openSessionFile(file);
    ASSERT_TRUE(session);
    const auto& loaded = *session->mySessRunDocs.front();
    ASSERT_EQ(loaded.measLists.size(), 4u);
    EXPECT_EQ(loaded.measLists[2]->name, qs("set3.txt"));
    EXPECT_EQ(
        messages.messageTexts(),
        QStringList(
            {QStringLiteral("Error opening session measurements, document corrupted\n\"five.sess2\" (in "
                            "%1): 1 measurement set could not be read and was left out.\n\"%2\" (the folder "
                            "\"run0\"): 1 set.")
                 .arg(QDir::toNativeSeparators(scratch.path()), loaded.name)}));
    EXPECT_EQ(REALEasyPrefs::GetPrefString(u"probe", QString()), qs("application"));
    EXPECT_EQ(REALEasyPrefs::GetPrefString(u"runName", QStringLiteral("none")), qs("none"));
    REALEasyPrefs::DeletePref(u"probe");

    // Saving over the file would lose the set for good: the user is asked.
    EXPECT_TRUE(session->isDamaged());
    messages.queueAnswer(UserMessages::Answer::No);
    EXPECT_FALSE(session->saveSessionDocument());
    ASSERT_EQ(messages.questions().size(), 1);
    EXPECT_EQ(
        messages.questions().front(),
        qs("Some measurement sets of this session could not be read when it was opened. Saving over its file "
           "loses them for good."));
    ASSERT_TRUE(SessionContainer::open(file)); // untouched
    session->filespec.clear();
    views.saveFile = path(QStringLiteral("elsewhere.sess2"));
    EXPECT_TRUE(session->saveSessionDocument()); // another file: nothing is lost
    EXPECT_EQ(messages.questions().size(), 1);
    // Saved as the damaged file again: it still holds the set.
    const QByteArray damaged = fileBytes(file);
    views.saveFile = file;
    messages.queueAnswer(UserMessages::Answer::No);
    EXPECT_FALSE(session->saveInBackground(true));
    session->waitForSaves();
    EXPECT_EQ(messages.questions().size(), 2);
    EXPECT_EQ(fileBytes(file), damaged);
}

// A run that claims far more sets than its folder holds: the set that is
// there and cannot be read, and the count that does not agree, are told
// once each, with the file.
TEST_F(RunStorage, aStoredSetCountBeyondTheSetsHeldIsToldWithTheFile)
{
    const QString file = path(QStringLiteral("count.sess2"));
    ASSERT_TRUE(
        writeContainer(file, {{QStringLiteral("prefsFile"), entryText({{"runNum0", "0"}})},
                              {QStringLiteral("run0/prefsFile"), entryText({{"measureSetNum", "99998"}})},
                              {QStringLiteral("run0/measureSet0/x.txt"), "not a measurement file\n"}}));
    const auto session = cSuperSessionDoc::openSessionFile(file);
    ASSERT_TRUE(session);
    const auto& run = *session->mySessRunDocs.front();
    EXPECT_TRUE(run.measLists.empty());
    EXPECT_EQ(
        messages.messageTexts(),
        QStringList(
            {QStringLiteral("Error opening session measurements, document corrupted\n\"count.sess2\" (in "
                            "%1): 1 measurement set could not be read and was left out.\n\"%2\" (the folder "
                            "\"run0\"): 1 set.")
                 .arg(QDir::toNativeSeparators(scratch.path()), run.name),
             cSessionLoadReport::setCountMessage(
                 file,
                 {QStringLiteral("\"%1\": the number of sets is 99999; the file holds 1.").arg(run.name)})}));
}

TEST_F(RunStorage, setNamesAreMadeFitForTheFile)
{
    const struct
    {
        const char* name;
        const char* entry;
    } cases[] = {{"../../etc/passwd", "_.._etc_passwd"},
                 {"a:b*c?.txt", "a_b_c_.txt"},
                 {"  ", "measurements.txt"},
                 {"..", "measurements.txt"},
                 {"Sheet 1.txt", "Sheet 1.txt"}};
    for (const auto& c : cases)
        EXPECT_EQ(cSessionDocCurve::setEntryName(QString::fromUtf8(c.name)), QString::fromUtf8(c.entry))
            << c.name;

    auto saved = cSuperSessionDoc::create();
    saved->display();
    const auto run = saved->mySessRunDocs.front();
    ASSERT_TRUE(run->addMeasurementFile(printedFile(QStringLiteral("p.txt"), Target::P2P25)));
    run->measLists[0]->name = QStringLiteral("../../evil\\name");
    views.saveFile = path(QStringLiteral("names.sess2"));
    ASSERT_TRUE(saved->saveSessionDocument());
    const auto session = cSuperSessionDoc::openSessionFile(views.saveFile);
    ASSERT_TRUE(session);
    ASSERT_EQ(session->mySessRunDocs.front()->measLists.size(), 1u);
    EXPECT_EQ(session->mySessRunDocs.front()->measLists[0]->name, qs("_.._evil_name"));
}

namespace {

// Sets the run entry's stored set count of the first run of a session file
// (nullptr: no count at all), as a damaged or hand-edited file has it.
bool storeSetCount(const QString& file, const char* count)
{
    const std::unique_ptr<SessionContainer> container = SessionContainer::open(file);
    if (!container)
        return false;
    SessionContainerItem entry =
        container->root().child(QStringLiteral("run0")).child(QStringLiteral("prefsFile"));
    QByteArray text;
    cPrefFile keys;
    if (!entry.read(text) || !keys.readText(text))
        return false;
    if (count)
        keys.setValue(QStringLiteral("measureSetNum"), QString::fromUtf8(count));
    else
        keys.remove(u"measureSetNum");
    return entry.write(keys.toText()) && container->commit();
}

QStringList setNames(const cSessionDocCurve& run)
{
    QStringList names;
    for (const auto& set : run.measLists)
        names.append(set->name);
    return names;
}

} // namespace

// The sets a run's folder holds are read whatever its stored count says; the
// count only has to agree, and when it does not, the user is told which file
// and what was wrong with it. A sheet added and saved over the file then
// keeps every stored set.
TEST_F(RunStorage, everyStoredSetIsReadWhateverTheStoredCountSays)
{
    const struct
    {
        const char* count; // nullptr: the key is missing
        const char* problem;
    } cases[] = {
        {nullptr, "the number of sets is missing"},
        {"-5", "the number of sets is negative"},
        {"-1", "the number of sets is 0"},
        {"0", "the number of sets is 1"},
        {"1", "the number of sets is 2"},
        {"2147483647", "the number of sets is 2147483648"},
        // The edges of a 64-bit count: the largest index leaves no count
        // beyond it, and a text beyond 64 bits is too large, not "no number".
        {"9223372036854775806", "the number of sets is 9223372036854775807"},
        {"9223372036854775807", "the number of sets, \"9223372036854775807\", is too large"},
        {"18446744073709551616", "the number of sets, \"18446744073709551616\", is too large"},
        {"-9223372036854775808", "the number of sets is negative"},
        {"-9223372036854775809", "the number of sets is negative"},
        {"2e19", "the number of sets, \"2e19\", is too large"},
        {"abc", "the number of sets, \"abc\", is not a whole number"},
        {"3", "the number of sets is 4"},
        {"2", nullptr}, // agrees: nothing to tell
    };
    const QString sheets[] = {printedFile(QStringLiteral("first.txt"), Target::P2P25),
                              printedFile(QStringLiteral("second.txt"), Target::P2P23),
                              printedFile(QStringLiteral("third.txt"), Target::P2P25)};
    const QString added = printedFile(QStringLiteral("added.txt"), Target::P2P25);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count ? c.count : "missing");
        const QString file = path(QStringLiteral("three sets.sess2"));
        QFile::remove(file);
        {
            auto saved = cSuperSessionDoc::create();
            saved->display();
            const auto run = saved->mySessRunDocs.front();
            for (const QString& sheet : sheets)
                ASSERT_TRUE(run->addMeasurementFile(sheet));
            run->setMeasurementIncluded(run->measLists[1], false);
            saved->filespec = file;
            ASSERT_TRUE(saved->saveSessionDocument());
            saved->close();
        }
        ASSERT_TRUE(storeSetCount(file, c.count));
        messages.clear();

        const auto session = cSuperSessionDoc::openSessionFile(file);
        ASSERT_TRUE(session);
        const auto run = session->mySessRunDocs.front();
        EXPECT_EQ(setNames(*run), qsl({"first.txt", "second.txt", "third.txt"}));
        ASSERT_EQ(run->measLists.size(), 3u);
        EXPECT_FALSE(run->measLists[1]->selected);
        EXPECT_FALSE(session->isDamaged());
        if (c.problem) {
            EXPECT_EQ(
                messages.messageTexts(),
                QStringList{cSessionLoadReport::setCountMessage(
                    file, {QStringLiteral("\"%1\": %2; the file holds 3.").arg(run->name, qs(c.problem))})});
            // The message names the file and its folder.
            EXPECT_TRUE(messages.messageTexts().value(0).contains(
                QStringLiteral("\"three sets.sess2\" (in %1)")
                    .arg(QDir::toNativeSeparators(scratch.path()))));
        } else {
            EXPECT_TRUE(messages.messageTexts().isEmpty());
        }

        ASSERT_TRUE(run->addMeasurementFile(added));
        messages.clear();
        ASSERT_TRUE(session->saveSessionDocument());
        EXPECT_TRUE(messages.questions().isEmpty());
        session->close();

        const auto reopened = cSuperSessionDoc::openSessionFile(file);
        ASSERT_TRUE(reopened);
        EXPECT_EQ(setNames(*reopened->mySessRunDocs.front()),
                  qsl({"first.txt", "second.txt", "third.txt", "added.txt"}));
        reopened->close();
    }
}

// A set the program could not read is never lost by a save over its file
// unasked, however wrong the count beside it: the user is asked, and No
// leaves the file as it was, byte for byte.
TEST_F(RunStorage, anUnreadableSetBesideAWrongCountStillAsksBeforeTheSave)
{
    const QString file = path(QStringLiteral("damaged set.sess2"));
    {
        auto saved = cSuperSessionDoc::create();
        saved->display();
        const auto run = saved->mySessRunDocs.front();
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(
                run->addMeasurementFile(printedFile(QStringLiteral("set%1.txt").arg(i), Target::P2P25)));
        saved->filespec = file;
        ASSERT_TRUE(saved->saveSessionDocument());
        saved->close();
    }
    {
        const auto container = SessionContainer::open(file);
        ASSERT_TRUE(container);
        SessionContainerItem second =
            container->root().child(QStringLiteral("run0")).child(QStringLiteral("measureSet1")).firstItem();
        ASSERT_TRUE(second.write("not a measurement file\n"));
        ASSERT_TRUE(container->commit());
    }
    ASSERT_TRUE(storeSetCount(file, "abc"));
    const QByteArray before = fileBytes(file);
    messages.clear();

    const auto session = cSuperSessionDoc::openSessionFile(file);
    ASSERT_TRUE(session);
    const auto run = session->mySessRunDocs.front();
    EXPECT_EQ(setNames(*run), qsl({"set0.txt", "set2.txt"}));
    EXPECT_TRUE(session->isDamaged());
    ASSERT_TRUE(run->addMeasurementFile(printedFile(QStringLiteral("added.txt"), Target::P2P25)));
    messages.queueAnswer(UserMessages::Answer::No);
    EXPECT_FALSE(session->saveSessionDocument());
    EXPECT_EQ(messages.questions().size(), 1);
    EXPECT_EQ(fileBytes(file), before);
}

// Set folders with a gap in their numbers (one removed by hand): both are
// read, each with its own "selected" key, and the gap is named. A folder
// named like a set that is none is named as not read, and counted with the
// sets the file holds.
TEST_F(RunStorage, setFoldersWithAGapAreReadWithTheirOwnKeys)
{
    const QString file = path(QStringLiteral("gap.sess2"));
    ASSERT_TRUE(writeContainer(
        file, {{QStringLiteral("prefsFile"), entryText({{"runNum0", "0"}})},
               {QStringLiteral("run0/prefsFile"), entryText({{"runName", "Gap"},
                                                             {"measureSetNum", "1"},
                                                             {"measureSet1selected", "true"},
                                                             {"measureSet2selected", "false"}})},
               {QStringLiteral("run0/measureSet0/a.txt"), fileBytes(printedFile(qs("a.txt"), Target::P2P25))},
               {QStringLiteral("run0/measureSet2/c.txt"), fileBytes(printedFile(qs("c.txt"), Target::P2P25))},
               {QStringLiteral("run0/measureSet02/not a set.txt"), "x\n"}}));
    const auto session = cSuperSessionDoc::openSessionFile(file);
    ASSERT_TRUE(session);
    const auto& run = *session->mySessRunDocs.front();
    EXPECT_EQ(setNames(run), qsl({"a.txt", "c.txt"}));
    ASSERT_EQ(run.measLists.size(), 2u);
    EXPECT_TRUE(run.measLists[0]->selected);
    EXPECT_FALSE(run.measLists[1]->selected);
    EXPECT_TRUE(session->isDamaged());
    EXPECT_EQ(messages.messageTexts(),
              QStringList({cSessionLoadReport::entriesNotReadMessage(file, {qs("run0/measureSet02")}),
                           cSessionLoadReport::setCountMessage(
                               file, {qs("\"Gap\": the number of sets is 2; the file holds 3, 1 of them not "
                                         "read, numbered with gaps: measureSet1 is missing.")})}));
}

// Entries that are no part of a session as the writer makes it are named
// when the file opens, with their place in the file, and saving over the
// file asks before it drops them, whatever was saved elsewhere meanwhile;
// No leaves the file as it was, byte for byte.
TEST_F(RunStorage, entriesThatAreNoPartOfASessionAreNamedAndAskedAbout)
{
    const struct
    {
        const char* entry; // added to a saved session of one run of one set
        const char* named;
    } cases[] = {
        {"run0/measureSet01/a.txt", "run0/measureSet01"},
        {"run0/measureSet-1/a.txt", "run0/measureSet-1"},
        {"run0/measureSet99999999999/a.txt", "run0/measureSet99999999999"},
        {"run0/measureSet0/second.txt", "run0/measureSet0/second.txt"},
        {"run0/notes.txt", "run0/notes.txt"},
        {"run01/prefsFile", "run01"},
        {"run-1/prefsFile", "run-1"},
        {"stray.txt", "stray.txt"},
        {"prefsFile/inside", "prefsFile"}, // a folder where the session's keys belong
    };
    const QByteArray sheet = fileBytes(printedFile(qs("a.txt"), Target::P2P25));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const QString file = path(QStringLiteral("extra.sess2"));
        const QString elsewhere = path(QStringLiteral("elsewhere.sess2"));
        QFile::remove(file);
        QFile::remove(elsewhere);
        const bool keysAsFolder = qs(c.entry).startsWith(u"prefsFile/");
        std::vector<std::pair<QString, QByteArray>> items;
        if (!keysAsFolder)
            items.push_back({QStringLiteral("prefsFile"), entryText({{"runNum0", "0"}})});
        items.push_back({QStringLiteral("run0/prefsFile"), entryText({{"runName", "One"}, {"measureSetNum", "0"}})});
        items.push_back({QStringLiteral("run0/measureSet0/a.txt"), sheet});
        items.push_back({qs(c.entry), "x\n"});
        ASSERT_TRUE(writeContainer(file, items));
        const QByteArray before = fileBytes(file);
        messages.clear();

        const auto session = cSuperSessionDoc::openSessionFile(file);
        ASSERT_TRUE(session);
        ASSERT_EQ(session->mySessRunDocs.size(), 1u);
        EXPECT_EQ(setNames(*session->mySessRunDocs.front()), qsl({"a.txt"}));
        EXPECT_TRUE(messages.messageTexts().contains(cSessionLoadReport::entriesNotReadMessage(file, {qs(c.named)})))
            << qPrintable(messages.messageTexts().join(u'\n'));
        EXPECT_TRUE(session->isDamaged());

        messages.queueAnswer(UserMessages::Answer::No);
        session->setDirty(true);
        EXPECT_FALSE(session->saveSessionDocument());
        ASSERT_EQ(messages.questions().size(), 1);
        EXPECT_TRUE(messages.questions().front().contains(u'"' + qs(c.named) + u'"'))
            << qPrintable(messages.questions().front());
        EXPECT_EQ(fileBytes(file), before);

        // Saved elsewhere first, then back over the file: it still holds
        // what was not read, so the user is asked again.
        views.saveFile = elsewhere;
        ASSERT_TRUE(session->saveInBackground(true));
        session->waitForSaves();
        EXPECT_EQ(session->filespec, elsewhere);
        EXPECT_EQ(messages.questions().size(), 1);
        views.saveFile = file;
        messages.queueAnswer(UserMessages::Answer::No);
        EXPECT_FALSE(session->saveInBackground(true));
        session->waitForSaves();
        EXPECT_EQ(messages.questions().size(), 2);
        EXPECT_EQ(fileBytes(file), before);
        session->close();
    }
}

// Save As onto the file a session was opened from without some of what it
// holds asks first by whatever path it reaches that file: through a linked
// folder, through a link to the file, or by a second name of the file (a
// hard link: the question errs on the side of the sets it would lose). A
// copy of the file holds what was not read too: asked about. A file of the
// same size and other bytes is another file: saved without a question.
TEST_F(RunStorage, saveAsOntoTheFileOpenedWithoutSomeOfItBySomeOtherPathAsksFirst)
{
    const QString file = path(QStringLiteral("damaged.sess2"));
    const auto session = openedWithoutASet(file);
    ASSERT_TRUE(session);
    ASSERT_TRUE(QFile::link(scratch.path(), path(QStringLiteral("linked folder"))));
    ASSERT_TRUE(QFile::link(file, path(QStringLiteral("link.sess2"))));
    ASSERT_EQ(::link(QFile::encodeName(file).constData(),
                     QFile::encodeName(path(QStringLiteral("second name.sess2"))).constData()),
              0);
    for (const char* other : {"linked folder/damaged.sess2", "link.sess2", "second name.sess2"}) {
        SCOPED_TRACE(other);
        expectAskedBeforeSavingAs(*session, path(QString::fromUtf8(other)), file);
    }
    ASSERT_TRUE(QFile::copy(file, path(QStringLiteral("copy.sess2"))));
    expectAskedBeforeSavingAs(*session, path(QStringLiteral("copy.sess2")),
                              path(QStringLiteral("copy.sess2")));
    QByteArray other = fileBytes(file);
    other[other.size() - 1] = char(other[other.size() - 1] ^ 1);
    {
        QFile out(path(QStringLiteral("other.sess2")));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(other) == other.size());
    }
    const QByteArray before = fileBytes(file);
    views.saveFile = path(QStringLiteral("other.sess2"));
    EXPECT_TRUE(session->saveInBackground(true));
    session->waitForSaves();
    EXPECT_EQ(messages.questions().size(), 4);
    EXPECT_EQ(fileBytes(file), before);
}

// The file a session was opened from is the file the system knew by that
// path when it was opened, wherever it is later moved: Save As onto its new
// path asks first. Another file put at its old path is another file: Save
// writes over it without a question.
TEST_F(RunStorage, saveAsOntoTheFileOpenedWithoutSomeOfItAfterItWasMovedAsksFirst)
{
    ASSERT_TRUE(QDir(scratch.path()).mkdir(QStringLiteral("elsewhere")));
    const struct
    {
        const char* what;
        const char* movedTo;
    } cases[] = {
        {"renamed in its folder", "renamed.sess2"},
        {"moved to another folder", "elsewhere/damaged.sess2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path(QStringLiteral("damaged.sess2"));
        const QString moved = path(QString::fromUtf8(c.movedTo));
        QFile::remove(file);
        QFile::remove(moved);
        const auto session = openedWithoutASet(file);
        ASSERT_TRUE(session);
        ASSERT_TRUE(QFile::rename(file, moved));
        expectAskedBeforeSavingAs(*session, moved, moved);

        // Another file at the old path (the moved one's bytes but one):
        // saved over without a question, the moved file as it was; Save As
        // onto the moved file still asks.
        const QByteArray movedBefore = fileBytes(moved);
        {
            QByteArray other = movedBefore;
            other[0] = char(other[0] ^ 1);
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(other) == other.size());
        }
        const qsizetype asked = messages.questions().size();
        session->setDirty(true);
        EXPECT_TRUE(session->saveSessionDocument());
        EXPECT_EQ(messages.questions().size(), asked);
        EXPECT_NE(fileBytes(file), movedBefore);
        EXPECT_EQ(fileBytes(moved), movedBefore);
        expectAskedBeforeSavingAs(*session, moved, moved);
        session->close();
    }
}

// The same through a bind mount of the file's folder, a second path that no
// link shows.
TEST_F(RunStorage, saveAsOntoTheFileOpenedWithoutSomeOfItThroughABindMountAsksFirst)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << ScopedBindMount::needs();
    const QString file = path(QStringLiteral("damaged.sess2"));
    const auto session = openedWithoutASet(file);
    ASSERT_TRUE(session);
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const ScopedBindMount mounted(scratch.path(), elsewhere.filePath(QStringLiteral("mounted")));
    ASSERT_TRUE(mounted.ok());
    expectAskedBeforeSavingAs(*session, elsewhere.filePath(QStringLiteral("mounted/damaged.sess2")), file);
}
