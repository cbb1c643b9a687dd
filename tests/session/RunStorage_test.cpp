// SPDX-License-Identifier: GPL-3.0-or-later
// A run's folder in the session file.
#include "SessionFakes.h"

#include "foundation/REALEasyPrefs.h"
#include "foundation/SessionContainer.h"
#include "foundation/SessionContainerItem.h"
#include "measurement/QVcolorList.h"
#include "session/SessionKeyReader.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/TestPaths.h"

#include <QDir>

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
    // Named with its folder: several files can be opened at once.
    EXPECT_EQ(messages.messageTexts(),
              QStringList(
                  {QStringLiteral("Some settings in the session file \"damaged.sess2\" (in %1) could not be "
                                  "read and were replaced by their default values.")
                       .arg(QDir::toNativeSeparators(scratch.path()))}));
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
    EXPECT_EQ(messages.messageTexts(),
              QStringList({QStringLiteral(
                               "Error opening session measurements, document corrupted\n\"five.sess2\" (in "
                               "%1): 1 measurement set could not be read and was left out.")
                               .arg(QDir::toNativeSeparators(scratch.path()))}));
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
}

// A run that claims far more sets than its folder holds: the sets missing
// are told once, with the file they are missing from.
TEST_F(RunStorage, aStoredSetCountBeyondTheSetsHeldIsToldWithTheFile)
{
    const QString file = path(QStringLiteral("count.sess2"));
    ASSERT_TRUE(
        writeContainer(file, {{QStringLiteral("prefsFile"), entryText({{"runNum0", "0"}})},
                              {QStringLiteral("run0/prefsFile"), entryText({{"measureSetNum", "99998"}})},
                              {QStringLiteral("run0/measureSet0/x.txt"), "not a measurement file\n"}}));
    const auto session = cSuperSessionDoc::openSessionFile(file);
    ASSERT_TRUE(session);
    EXPECT_TRUE(session->mySessRunDocs.front()->measLists.empty());
    EXPECT_EQ(messages.messageTexts(),
              QStringList({QStringLiteral(
                               "Error opening session measurements, document corrupted\n\"count.sess2\" (in "
                               "%1): 2 measurement sets could not be read and were left out.")
                               .arg(QDir::toNativeSeparators(scratch.path()))}));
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
