// SPDX-License-Identifier: GPL-3.0-or-later
// A run's defaults, its measurement sets and the aggregate of the included sets.
#include "SessionFakes.h"

#include "color/ColorDefRecord.h"
#include "color/ColorGlobals.h"
#include "color/Curve.h"
#include "color/QVcolor.h"
#include "compare/CompInkRows.h"
#include "support/TestPaths.h"
#include "foundation/AppServices.h"
#include "foundation/REALEasyPrefs.h"
#include "measurement/AggregateList.h"
#include "measurement/ColorListReader.h"
#include "measurement/QVcolorList.h"
#include "measurement/SinglaneExtraction.h"
#include "session/cGrayAimCurve.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "verify/VerificationSamples.h"
#include "support/TestPaths.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

namespace {

using Target = TargetPrinter::PrintedTarget;

std::shared_ptr<QVcolorList> printed(Target target, TargetPrinter::Order order = TargetPrinter::Order::Rows)
{
    auto sheet = TargetPrinter::print(target, {}, order);
    EXPECT_TRUE(sheet && sheet->setupP2P());
    return sheet;
}

// A session whose one run is shown in a fake pane.
std::shared_ptr<cSessionDocCurve> shownRun(const std::shared_ptr<cSuperSessionDoc>& session)
{
    session->display();
    EXPECT_EQ(session->mySessRunDocs.size(), 1u);
    return session->mySessRunDocs.front();
}

} // namespace

// --- defaults ----------------------------------------------------------------------

TEST(RunDefaults, aNewRunHoldsTheDefaultsOfTheRunTables)
{
    // The run data model and the run options table give the same starting
    // values; each row below is checked against both.
    const auto run = std::make_shared<cSessionDocCurve>();
    const struct
    {
        const char* name;
        bool actual, expected;
    } flags[] = {
        {"doGrayBalance", run->options().doGrayBalance, true},
        {"grayBalanceScaled", run->options().grayBalanceScaled, true},
        {"grayAimCustom", run->options().grayAimCustom, false},
        {"blackAimCustom", run->options().blackAimCustom, false},
        {"smoothGray", run->options().smoothGray, false},
        {"avgPinwheel", run->options().avgPinwheel, false},
        {"syntheticSlices", run->options().syntheticSlices, true},
        {"skipBadSlices", run->options().skipBadSlices, false},
        {"saveRawSlices", run->options().saveRawSlices, false},
        {"sliceInterpPlus", run->options().sliceInterpPlus, false},
        {"KcurveUsesCMY", run->options().KcurveUsesCMY, false},
        {"outputCurvesAsAbsolute", run->options().outputCurvesAsAbsolute, false},
        {"outputCurvesAsDelta", run->options().outputCurvesAsDelta, false},
        {"allowNonP2Ptarget", run->allowNonP2Ptarget, false},
        {"marovelOutputActive", run->marovelOutputActive, false},
        {"MV_isMarovelSource", run->MV_isMarovelSource, false},
        {"agListAvailable", run->agListAvailable, false},
        {"AGdensAvailable", run->AGdensAvailable(), false},
        {"proxyIconDisplay", run->proxyIconDisplay, true},
        {"dirty", run->dirty(), false},
    };
    for (const auto& f : flags)
        EXPECT_EQ(f.actual, f.expected) << f.name;
    const struct
    {
        const char* name;
        double actual, expected;
    } numbers[] = {
        {"curveCalcMethod", double(run->curveCalcMethod), 1},
        {"grayPercentAt50", run->options().grayPercentAt50, 50},
        {"paperWhiteA", run->options().paperWhiteA, 0},
        {"paperWhiteB", run->options().paperWhiteB, -2},
        {"featherOffStart100", run->options().featherOffStart100, 50},
        {"featherOffStop100", run->options().featherOffStop100, 100},
        {"outputCurveSet", double(run->options().outputCurveSet), 3},
        {"SIDreference", double(run->options().SIDreference), 0},
        {"outputColumnSort", double(run->options().outputColumnSort), 0},
        {"marovelOutMatchMethod", double(run->options().marovelOutMatchMethod), 1},
        {"graySlicesAvailable", double(run->graySlicesAvailable()), 6},
    };
    for (const auto& n : numbers)
        EXPECT_EQ(n.actual, n.expected) << n.name;

    EXPECT_EQ(run->name, qs("untitled"));
    EXPECT_EQ(run->proxyIconCreator, qs("QVc2"));
    EXPECT_EQ(run->proxyIconType, qs("QVs2"));
    EXPECT_TRUE(run->P2Pversion.isEmpty());
    EXPECT_TRUE(run->noteAdditionals.isEmpty());
    ASSERT_TRUE(run->grayAimCurve);
    ASSERT_EQ(run->G7aims.size(), 7u);
    for (nColor3& aim : run->G7aims)
        EXPECT_TRUE(aim.c1 == 0 && aim.c2 == 0 && aim.c3 == 0);
    EXPECT_TRUE(run->measLists.empty() && run->outputCurvePoints.empty() && run->finalDeviceCurves.empty() &&
                run->densities.empty() && run->sliceSet.empty() && run->outputFileHeaderLines.isEmpty());
    EXPECT_FALSE(run->agList || run->agListCMY || run->CgrayCurve || run->CgrayCurvePts ||
                 run->CgrayCurveDisplay || run->CgrayCurvePtsDisplay || run->referenceCurveCMY ||
                 run->mySourceCurveDoc || run->TVIreferenceCurve_Cyan || run->selectedMeas);
    for (const auto& row : run->marovelCodes)
        for (const QString& cell : row)
            EXPECT_TRUE(cell.isEmpty());
    for (const auto& curve : run->marovelCurvesOut)
        EXPECT_FALSE(curve);

    run->setDirty(true); // no session: nothing to mark
    EXPECT_FALSE(run->dirty());
}

TEST(RunDefaults, featherOffStartFollowsThePreferenceOfNewRunsOnly)
{
    const struct
    {
        const char* stored; // nullptr: the key is absent
        double expected;
    } cases[] = {{"35", 35}, {"abc", 0}, {nullptr, 50}};
    for (const auto& c : cases) {
        if (c.stored)
            REALEasyPrefs::SetPrefString(QStringLiteral("defaultGrayCusp"), QString::fromUtf8(c.stored));
        else
            REALEasyPrefs::DeletePref(u"defaultGrayCusp");
        EXPECT_EQ(std::make_shared<cSessionDocCurve>()->options().featherOffStart100, c.expected)
            << (c.stored ? c.stored : "");
    }
    REALEasyPrefs::DeletePref(u"defaultGrayCusp");
}

// --- measurement sets ---------------------------------------------------------------

using RunSets = SessionFixture;

// However a run gets its first set (here straight from the run, as the run
// pane and a drop give it), its chosen control-point set is applied before
// its curves are calculated: the default "10%" is 0 % to 100 % in steps of
// 10 %, on the 0..255 scale.
TEST_F(RunSets, firstSetBringsThePointsOfTheChosenSet)
{
    const auto session = cSuperSessionDoc::create();
    const auto run = shownRun(session);
    ASSERT_EQ(run->options().outputCurveSet, 3);
    // A run made apart from a session gets them with its first set.
    const auto apart = std::make_shared<cSessionDocCurve>();
    ASSERT_TRUE(apart->outputCurvePoints.empty());
    ASSERT_TRUE(apart->addMeasurementFile(printedFile(QStringLiteral("apart.txt"), Target::P2P25)));
    EXPECT_EQ(apart->outputCurvePoints.size(), 11u);
    ASSERT_TRUE(run->addMeasurementFile(printedFile(QStringLiteral("p2p25.txt"), Target::P2P25)));
    ASSERT_EQ(run->outputCurvePoints.size(), 11u);
    for (std::size_t i = 0; i < 11; ++i)
        EXPECT_DOUBLE_EQ(run->outputCurvePoints[i], 25.5 * double(i)) << i;
    ASSERT_TRUE(run->CgrayCurvePts);
    EXPECT_EQ(run->CgrayCurvePts->controlCurve2DpointNum0(), 10);

    // Custom points are the user's: a run on "custom" keeps what it has.
    const auto custom = session->newSession();
    custom->display();
    ASSERT_TRUE(custom->setOutputCurvePoints({0, 127.5, 255}));
    ASSERT_TRUE(custom->addMeasurementFile(printedFile(QStringLiteral("p2p25.txt"), Target::P2P25)));
    EXPECT_EQ(custom->outputCurvePoints, (std::vector<double>{0, 127.5, 255}));
}

TEST_F(RunSets, versionFollowsTheSmallestSetAlsoWhenOneIsRemoved)
{
    const auto session = cSuperSessionDoc::create();
    const auto run = shownRun(session);
    ASSERT_TRUE(run->addMeasurementFile(printedFile(QStringLiteral("p2p25.txt"), Target::P2P25)));
    EXPECT_EQ(run->P2Pversion, qs("25"));
    EXPECT_EQ(run->graySlicesAvailable(), 7);
    EXPECT_TRUE(session->dirty());
    const std::shared_ptr<QVcolorList> p2p23 =
        run->addMeasurementFile(printedFile(QStringLiteral("p2p23.txt"), Target::P2P23));
    ASSERT_TRUE(p2p23);
    EXPECT_EQ(run->measLists.back(), p2p23); // the result is the appended set itself
    EXPECT_EQ(run->P2Pversion, qs("23"));
    EXPECT_TRUE(run->agListAvailable); // the shown run recalculated

    run->removeMeasurementList(p2p23);
    EXPECT_EQ(run->P2Pversion, qs("25"));
    EXPECT_EQ(run->measLists.size(), 1u);
    EXPECT_TRUE(messages.messages().isEmpty());
}

TEST_F(RunSets, theFirstSheetsGiveTheSessionItsRunDateUnlessItHasOne)
{
    const auto session = cSuperSessionDoc::create();
    const auto run = shownRun(session);
    EXPECT_TRUE(session->noteRunDate.isEmpty());
    const QDate before = QDate::currentDate();
    ASSERT_TRUE(run->addMeasurementFile(printedFile(QStringLiteral("p2p25.txt"), Target::P2P25)));
    const QDate after = QDate::currentDate();
    const QDate date = QDate::fromString(session->noteRunDate, Qt::ISODate);
    EXPECT_TRUE(date == before || date == after) << session->noteRunDate.toStdString();

    // A date the session holds (from its file) stays.
    session->noteRunDate = qs("2024-05-06");
    ASSERT_TRUE(run->addMeasurementFile(printedFile(QStringLiteral("p2p25b.txt"), Target::P2P25)));
    EXPECT_EQ(session->noteRunDate, qs("2024-05-06"));
}

TEST_F(RunSets, aFileWithoutP2PPartIsRefusedWithItsMessages)
{
    // L*a*b* only, no device values: both messages, in this order.
    QVcolorList labOnly;
    labOnly.myCDR->destSpace = QStringLiteral("Lab ");
    for (int i = 0; i < 10; ++i)
        labOnly.newColor()->dest->loadLab(50 + i, 1, 2);
    const QString labFile = path(QStringLiteral("lab.txt"));
    QString error;
    ASSERT_TRUE(labOnly.saveToDisk(labFile, false, QString(), true, QStringLiteral("Lab "), false, &error))
        << error.toStdString();
    // A profiling target alone has device values: the first message only,
    // saying what the file is and where it can be used.
    const QString it8File = printedFile(QStringLiteral("it8.txt"), Target::IT874);
    // An RGB chart has device values, but no CMYK ones: both messages.
    QVcolorList rgbChart;
    rgbChart.myCDR->sourceSpace = QStringLiteral("RGB ");
    rgbChart.myCDR->destSpace = QStringLiteral("Lab ");
    for (int i = 0; i < 10; ++i) {
        const auto patch = rgbChart.newColor();
        patch->setC(0, 1, 25 * i);
        patch->dest->loadLab(50 + i, 1, 2);
    }
    const QString rgbFile = path(QStringLiteral("rgb.txt"));
    ASSERT_TRUE(rgbChart.saveToDisk(rgbFile, true, QStringLiteral("RGB "), true, QStringLiteral("Lab "), false,
                                    &error))
        << error.toStdString();

    const auto session = cSuperSessionDoc::create();
    const auto run = shownRun(session);
    // Each message names the file it is about.
    EXPECT_FALSE(run->addMeasurementFile(labFile));
    EXPECT_EQ(messages.messageTexts(), QStringList({qs("lab.txt: ") + cSessionDocRoot::notP2PMessage(),
                                                    qs("lab.txt: ") + cSessionDocRoot::noDeviceValuesMessage()}));
    messages.clear();
    EXPECT_FALSE(run->addMeasurementFile(it8File));
    EXPECT_EQ(messages.messageTexts(),
              QStringList(
                  {cSessionDocRoot::notP2PMessage() +
                   QStringLiteral("\n\"it8.txt\" is an IT8.7/4 chart \u2014 use it in Ink Test, G7 Verify or "
                                  "as a colour standard.")}));
    messages.clear();
    EXPECT_FALSE(run->addMeasurementFile(rgbFile));
    EXPECT_EQ(messages.messageTexts(),
              QStringList(
                  {cSessionDocRoot::notP2PMessage() +
                       QStringLiteral("\n\"rgb.txt\" is an RGB chart \u2014 its RGB device values stand for "
                                      "cyan, magenta and yellow without black, which cannot calibrate a "
                                      "press; compare it in Ink Test."),
                   qs("rgb.txt: ") + cSessionDocRoot::noDeviceValuesMessage()}));
    // A P2P sheet whose yellow field has another name: refused by the
    // reader, which names what is missing, not read with yellow 0.
    const QString noYellow = printedFile(QStringLiteral("no_yellow.txt"), Target::P2P25);
    {
        QFile file(noYellow);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray text = file.readAll();
        file.close();
        ASSERT_EQ(text.count("CMYK_Y"), 1);
        text.replace("CMYK_Y", "Yellow_Ink");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(text), text.size());
    }
    messages.clear();
    EXPECT_FALSE(run->addMeasurementFile(noYellow));
    ASSERT_EQ(messages.messageTexts().size(), 1) << messages.messageTexts().join(u'\n').toStdString();
    EXPECT_TRUE(messages.messageTexts().front().contains(QStringLiteral(
        "\"no_yellow.txt\" names the device value fields CMYK_C, CMYK_M and CMYK_K but not CMYK_Y")))
        << messages.messageTexts().front().toStdString();
    EXPECT_TRUE(run->measLists.empty());
    EXPECT_TRUE(run->P2Pversion.isEmpty());
    EXPECT_FALSE(session->dirty());
}

// A file refused as a calibration target is said what it holds, and where
// it can be used.
TEST_F(RunSets, aRefusedFileIsToldWhatItHoldsAndWhereItCanBeUsed)
{
    const auto print = TargetPrinter::print(Target::P2P25, {}, TargetPrinter::Order::Rows, true);
    ASSERT_TRUE(print);
    QVcolorList chart;
    chart.myCDR = print->myCDR;
    for (int i = 0; i < 70; ++i)
        chart.append(print->colorN(i));
    QString error;
    const QString spectral = path(QStringLiteral("chart70.txt"));
    ASSERT_TRUE(TargetPrinter::write(chart, spectral, TargetPrinter::Values::Lab, true, &error))
        << error.toStdString();
    const QString cmykOnly = path(QStringLiteral("cmyk_only.txt"));
    ASSERT_TRUE(chart.saveToDisk(cmykOnly, true, QStringLiteral("CMYK"), false, QString(), false, &error))
        << error.toStdString();
    const QString layout = path(QStringLiteral("P2P51_layout.txt"));
    ASSERT_TRUE(QFile::copy(TestPaths::referenceData(QStringLiteral("P2P51_layout.txt")), layout));
    // A P2P target whose rows are neither where the calculation takes them
    // (two rows swapped, their ids with them, so that the ids do not number
    // the target either) nor those of a known layout (its cyan tints of 30
    // to 80 % printed 2 % higher: a target of tint levels of its own, not a
    // known layout with a mistyped value).
    QFile sample(QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_highTVI_warmgray_sheet1.txt"));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = sample.readAll().split('\n');
    const qsizetype first = lines.indexOf("BEGIN_DATA") + 1;
    const auto swapRows = [&lines](qsizetype a, qsizetype b) {
        const qsizetype aId = lines[a].indexOf('\t'), bId = lines[b].indexOf('\t');
        const QByteArray aRest = lines[a].mid(aId);
        lines[a] = lines[a].left(aId) + lines[b].mid(bId);
        lines[b] = lines[b].left(bId) + aRest;
    };
    // The same sheet with only its cyan 50 % written 52 %, rows reversed
    // and renumbered: a P2P25 sheet with one mistyped value, whatever the
    // order of its rows.
    {
        QList<QByteArray> typo = lines;
        ASSERT_TRUE(typo[first + 7].startsWith("8\t\"A8\"\t50.00\t"));
        typo[first + 7].replace("\t50.00\t", "\t52.00\t");
        const qsizetype end = typo.indexOf("END_DATA");
        std::reverse(typo.begin() + first, typo.begin() + end);
        for (qsizetype i = first; i < end; ++i)
            typo[i] = QByteArray::number(i - first + 1) + typo[i].mid(typo[i].indexOf('\t'));
        QFile typoOut(path(QStringLiteral("p2p_typo.txt")));
        ASSERT_TRUE(typoOut.open(QIODevice::WriteOnly) && typoOut.write(typo.join('\n')) > 0);
    }
    swapRows(first + 2, first + 3);
    // Its slices at other cyan levels too: most of its patches are on no
    // layout's place, so it fills none (a sheet that fills one is placed by
    // its places, whatever it misses).
    for (int id = 6; id <= 300; id = id == 11 ? 126 : id + 1) {
        QList<QByteArray> fields = lines[first + id - 1].split('\t');
        ASSERT_EQ(fields[0], QByteArray::number(id));
        fields[2] = QByteArray::number(fields[2].toDouble() + 2.0, 'f', 2);
        lines[first + id - 1] = fields.join('\t');
    }
    ASSERT_TRUE(lines[first + 7].startsWith("8\t\"A8\"\t52.00\t"));
    const QString unreadable = path(QStringLiteral("p2p_unreadable.txt"));
    QFile out(unreadable);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(lines.join('\n')) > 0);
    out.close();
    // The same target (cyan 50 % printed as 52 %) with its rows in reverse
    // order and renumbered: it has the count and the patches of a P2P
    // target, but no layout holds its device values, its ids do not number
    // the target, and read in the file's order it starts with a patch of the
    // last gray-balance slice. (With its ids kept it reads in their order,
    // as in its own.)
    swapRows(first + 2, first + 3);
    const qsizetype end = lines.indexOf("END_DATA");
    std::reverse(lines.begin() + first, lines.begin() + end);
    for (qsizetype i = first; i < end; ++i)
        lines[i] = QByteArray::number(i - first + 1) + lines[i].mid(lines[i].indexOf('\t'));
    ASSERT_TRUE(lines[first].startsWith("1\t\"L25\"\t92.00\t92.00\t92.00\t.00\t"));
    const QString reversed = path(QStringLiteral("p2p_reversed.txt"));
    QFile reversedOut(reversed);
    ASSERT_TRUE(reversedOut.open(QIODevice::WriteOnly) && reversedOut.write(lines.join('\n')) > 0);
    reversedOut.close();

    const std::pair<QString, QString> cases[] = {
        {spectral, QStringLiteral("\n\"chart70.txt\" is a chart of 70 CMYK patches with colour values but no P2P "
                                  "target \u2014 use it in Ink Test or G7 Verify, which need no P2P target.")},
        {cmykOnly, QStringLiteral("\n\"cmyk_only.txt\" is a list of 70 CMYK patches without colour values (no "
                                  "L*a*b*, XYZ or spectral data) \u2014 it can serve nowhere in the program; open "
                                  "the file of their measurements instead.")},
        {layout, QStringLiteral("\n\"P2P51_layout.txt\" is a P2P51 layout without measurements (device values "
                                "only) \u2014 print the target, measure it and open the measurement file.")},
        {unreadable,
         QStringLiteral("\n\"p2p_unreadable.txt\" is a P2P target whose rows are in an order the program cannot "
                        "read: they match none of the P2P25, P2P23 and P2P51 layouts, and read in the file's order, "
                        "its patch 4 (\"A3\"), in row 1, column 4 of the target, has C/M/Y/K 10/0/0/0 where the "
                        "calculation takes a cyan tint alone, above the one before it \u2014 open the measurements "
                        "in the target's own row or column order.")},
        {reversed,
         QStringLiteral("\n\"p2p_reversed.txt\" is a P2P target whose rows are in an order the program cannot "
                        "read: they match none of the P2P25, P2P23 and P2P51 layouts, and read in the file's order, "
                        "its patch 1 (\"L25\"), in row 1, column 1 of the target, has C/M/Y/K 92/92/92/0 where the "
                        "calculation takes the C+M+Y solid (100/100/100, K 0) that begins a P2P target \u2014 open "
                        "the measurements in the target's own row or column order.")},
        {path(QStringLiteral("p2p_typo.txt")),
         QStringLiteral("\n\"p2p_typo.txt\": C 52 (ID 293, row 293; likely the C 50 place) matches no patch of "
                        "the P2P25 layout; its C 50 place is empty.")},
    };
    const auto session = cSuperSessionDoc::create();
    const auto run = shownRun(session);
    for (const auto& [file, says] : cases) {
        SCOPED_TRACE(file.toStdString());
        messages.clear();
        EXPECT_FALSE(run->addMeasurementFile(file));
        EXPECT_EQ(messages.messageTexts(), QStringList({cSessionDocRoot::notP2PMessage() + says}));
    }
    EXPECT_TRUE(run->measLists.empty());
    EXPECT_FALSE(session->dirty());
}

TEST_F(RunSets, aCombinedTargetGivesItsP2PPartUnlessTheUserCancels)
{
    const auto sheet = TargetPrinter::printCombined({Target::P2P25, Target::IT874});
    ASSERT_TRUE(sheet);
    const QString file = path(QStringLiteral("combined.txt"));
    ASSERT_TRUE(TargetPrinter::write(*sheet, file));
    FakeSinglaneChooser chooser;
    views.chooser = &chooser;

    const auto session = cSuperSessionDoc::create();
    const auto run = shownRun(session);
    chooser.answer = iSinglaneExtractChooser::Choice::Cancel;
    EXPECT_FALSE(run->addMeasurementFile(file));
    EXPECT_EQ(chooser.asked, 1);
    EXPECT_TRUE(run->measLists.empty());
    EXPECT_TRUE(run->P2Pversion.isEmpty());
    EXPECT_FALSE(session->dirty());
    EXPECT_TRUE(messages.messages().isEmpty());

    chooser.answer = iSinglaneExtractChooser::Choice::ContinueWithP2P;
    const std::shared_ptr<QVcolorList> part = run->addMeasurementFile(file);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->colorCount0(), 299); // the P2P part, not the whole sheet
    EXPECT_EQ(run->P2Pversion, qs("25"));
}

// A caller that must not wait for the user takes a combined target with the
// choice deferred: nothing is taken, nothing said, the chooser not asked,
// and what would be asked is kept. Taken again with the answer, the same
// set gives what asking at once gives: the same patches for Continue,
// nothing for Cancel; the run and G7 Verify alike.
TEST_F(RunSets, aCombinedTargetTakenAgainWithTheAnswerIsTakenAsIfAskedAtOnce)
{
    const auto sheet = TargetPrinter::printCombined({Target::P2P25, Target::IT874});
    ASSERT_TRUE(sheet);
    const QString file = path(QStringLiteral("combined.txt"));
    ASSERT_TRUE(TargetPrinter::write(*sheet, file));
    FakeSinglaneChooser chooser;
    views.chooser = &chooser;
    const auto samePatches = [](const QVcolorList& a, const QVcolorList& b) {
        if (a.colorCount0() != b.colorCount0())
            return false;
        for (int i = 0; i <= a.colorCount0(); ++i)
            for (int side : {0, 1})
                for (int channel = 0; channel < 4; ++channel)
                    if (a.colorN(i)->c(side, channel) != b.colorN(i)->c(side, channel))
                        return false;
        return true;
    };
    const auto read = [&file] { return iColorListReader::current()->readMeasurementFile(file, nullptr); };
    using Choice = iSinglaneExtractChooser::Choice;
    for (const Choice answer : {Choice::ContinueWithP2P, Choice::Cancel}) {
        SCOPED_TRACE(answer == Choice::Cancel ? "cancel" : "continue");
        chooser.answer = answer;
        chooser.asked = 0;
        messages.clear();
        const auto run = std::make_shared<cSessionDocCurve>();
        const std::shared_ptr<QVcolorList> atOnce = run->acceptableMeasurementSet(read());
        EXPECT_EQ(chooser.asked, 1);
        const QStringList saidAtOnce = messages.messageTexts();
        messages.clear();

        const std::shared_ptr<QVcolorList> set = read();
        {
            const SinglaneChoiceInTurn deferred;
            EXPECT_FALSE(run->acceptableMeasurementSet(set));
            ASSERT_TRUE(deferred.asked());
            ASSERT_TRUE(deferred.extraction().extractedP2P);
            EXPECT_EQ(deferred.extraction().extractedP2P->colorCount0(), 299);
        }
        EXPECT_TRUE(messages.messages().isEmpty());
        std::shared_ptr<QVcolorList> taken;
        {
            const SinglaneChoiceInTurn given(answer);
            taken = run->acceptableMeasurementSet(set);
            EXPECT_FALSE(given.asked());
        }
        EXPECT_EQ(chooser.asked, 1);
        EXPECT_EQ(messages.messageTexts(), saidAtOnce);
        ASSERT_EQ(bool(taken), bool(atOnce));
        if (taken) {
            EXPECT_TRUE(samePatches(*taken, *atOnce));
        }

        // G7 Verify's sample.
        cVerificationSamples samples;
        {
            const SinglaneChoiceInTurn deferred;
            EXPECT_FALSE(samples.addSampleSet(read(), file));
            EXPECT_TRUE(deferred.asked());
        }
        const std::shared_ptr<QVcolorList> again = read();
        {
            const SinglaneChoiceInTurn deferred;
            EXPECT_FALSE(samples.addSampleSet(again, file));
        }
        {
            const SinglaneChoiceInTurn given(answer);
            EXPECT_EQ(samples.addSampleSet(again, file) != nullptr, answer == Choice::ContinueWithP2P);
        }
        EXPECT_EQ(samples.samples.size(), answer == Choice::ContinueWithP2P ? 1U : 0U);
    }
}

// A target definition of the user's that cannot serve is said once a run,
// naming its file; the files go on being added as without it.
TEST_F(RunSets, aUsersTargetDefinitionThatCannotServeIsSaidOnce)
{
    QTemporaryDir folder;
    const QString definition = folder.filePath(QStringLiteral("targ_VL2052Fv.txt"));
    {
        QFile f(definition);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_ID\nEND_DATA_FORMAT\nBEGIN_DATA\nEND_DATA\n");
    }
    AppServices services = AppServices::current();
    services.targetDefinitionFolders = QStringList{folder.path()};
    ScopedAppServices installed(services);
    const auto sheet = TargetPrinter::printCombined({Target::P2P25, Target::IT874});
    ASSERT_TRUE(sheet);
    const QString file = path(QStringLiteral("combined.txt"));
    ASSERT_TRUE(TargetPrinter::write(*sheet, file));
    FakeSinglaneChooser chooser;
    chooser.answer = iSinglaneExtractChooser::Choice::ContinueWithP2P;
    views.chooser = &chooser;

    const auto run = std::make_shared<cSessionDocCurve>();
    EXPECT_TRUE(run->addMeasurementFile(file));
    EXPECT_TRUE(run->addMeasurementFile(file));
    EXPECT_EQ(chooser.asked, 2);
    EXPECT_EQ(run->measLists.size(), std::size_t(2));
    ASSERT_EQ(messages.messageTexts().size(), 1);
    EXPECT_TRUE(messages.messageTexts().front().contains(u'"' + definition + u'"'))
        << messages.messageTexts().front().toStdString();
}

TEST_F(RunSets, anExtractedPartMustItselfBeAP2PTarget)
{
    // The P2P part is found by device values, but its measurements are L*C*h:
    // no P2P target the calculation could use.
    const auto sheet = TargetPrinter::printCombined({Target::P2P25, Target::IT874});
    ASSERT_TRUE(sheet);
    sheet->myCDR->destSpace = QStringLiteral("LCH ");
    const auto run = std::make_shared<cSessionDocCurve>();
    EXPECT_FALSE(run->addMeasurementSet(sheet));
    EXPECT_EQ(messages.messageTexts(), QStringList({cSessionDocRoot::notP2PMessage()}));
    EXPECT_TRUE(run->measLists.empty());
}

// --- aggregate ---------------------------------------------------------------------------

using RunAggregate = SessionFixture;

TEST_F(RunAggregate, includedSetsAverageByTargetPositionAndEverySetGetsItsSpread)
{
    // Set A as printed; set B the same print listed column by column, every
    // patch shifted by (2, 1, -2) in L*a*b* (dE76 3) except the patch at row
    // 0, position 7, shifted by (6, 0, 8) (dE76 10); set C, excluded, equals A.
    const auto a = printed(Target::P2P25);
    const auto b = printed(Target::P2P25, TargetPrinter::Order::Columns);
    const auto c = printed(Target::P2P25);
    for (int r = 0; r < 12; ++r)
        for (int p = 0; p < 25; ++p) {
            QVcolor& patch = *b->colorN(b->indexFromTarget(r, p));
            const bool odd = r == 0 && p == 7;
            patch.dest->loadLab(patch.L() + (odd ? 6 : 2), patch.a() + (odd ? 0 : 1),
                                patch.b() + (odd ? 8 : -2));
        }
    c->selected = false;

    const auto run = std::make_shared<cSessionDocCurve>();
    for (const auto& set : {a, b, c})
        ASSERT_TRUE(run->addMeasurementSet(set));
    run->calcAggregateCurve();
    ASSERT_TRUE(run->agListAvailable);
    ASSERT_EQ(run->agList->colorCount0(), 299);
    for (int i = 0; i <= 299; ++i) {
        const QVcolor& mean = *run->agList->colorN(i);
        const QVcolor& pa = *a->colorN(i);
        const QVcolor& pb = *b->colorN(b->indexFromTarget(i / 25, i % 25));
        ASSERT_EQ(mean.name, pa.name);
        ASSERT_DOUBLE_EQ(mean.L(), (pa.L() + pb.L()) / 2) << i;
        ASSERT_DOUBLE_EQ(mean.b(), (pa.b() + pb.b()) / 2) << i;
        ASSERT_EQ(mean.c(0, 2), pa.c(0, 2)) << i; // device values average to themselves
    }
    // Each set lies half its shift from the mean: 1.5 at 299 patches, 5 at one.
    const double average = (299 * 1.5 + 5.0) / 300;
    for (const auto& set : {a, b, c}) {
        EXPECT_NEAR(set->comp2Avg_avgDE, average, 1e-9);
        EXPECT_NEAR(set->comp2Avg_maxDE, 5.0, 1e-9);
    }
    // No spectra: no densities, but the averagers exist.
    ASSERT_EQ(run->densities.size(), 8u);
    EXPECT_TRUE(run->AGdensAvailable());
    EXPECT_EQ(run->densities[0].binCount, 0);
    EXPECT_TRUE(run->agCurveCMY && run->agCurveK);
}

TEST_F(RunAggregate, aSetWithOtherPatchesInPlaceIsLeftOutWithOneMessage)
{
    const auto a = printed(Target::P2P25);
    const auto swapped = printed(Target::P2P25);
    // The second set's cyan tints of 20 to 60 % and its slices are printed
    // 2 % higher in cyan, levels of its own (a target of other levels that
    // fills no layout reads by place; a sheet that fills one but misses
    // places would be a mistyped sheet of it).
    for (int i = 3; i <= 299; i = i == 8 ? 125 : i + 1)
        swapped->colorN(i)->setC(0, 1, swapped->colorN(i)->c(0, 1) + 2.0);
    const auto run = std::make_shared<cSessionDocCurve>();
    ASSERT_TRUE(run->addMeasurementSet(a));
    ASSERT_TRUE(run->addMeasurementSet(swapped));
    run->calcAggregateCurve();
    run->calcAggregateCurve();
    ASSERT_EQ(messages.messages().size(), 1); // once per set, not once per calculation
    EXPECT_TRUE(messages.messageTexts().front().startsWith(u"Error: The measurement set"));
    EXPECT_DOUBLE_EQ(run->agList->colorN(3)->L(), a->colorN(3)->L()); // the first set alone
    EXPECT_EQ(swapped->comp2Avg_avgDE, ColorGlobals::kMissingValue);
    EXPECT_EQ(a->comp2Avg_avgDE, 0.0);
}

TEST_F(RunAggregate, excludingEverySetClearsTheCurvesSoNothingStaleIsExported)
{
    const auto run = std::make_shared<cSessionDocCurve>();
    const auto set = printed(Target::P2P25);
    ASSERT_TRUE(run->addMeasurementSet(set));
    run->setupOutputCurvePoints(10);
    run->calcAggregateCurve();
    ASSERT_TRUE(run->CgrayCurvePts);
    ASSERT_TRUE(run->exportOutputCurvesCGATS(path(QStringLiteral("before.txt"))).ok);

    set->selected = false;
    run->calcAggregateCurve();
    EXPECT_FALSE(run->agListAvailable);
    EXPECT_TRUE(run->finalDeviceCurves.empty());
    EXPECT_FALSE(run->CgrayCurve || run->CgrayCurvePts || run->CgrayCurveDisplay ||
                 run->KgrayCurvePtsDisplay);
    EXPECT_FALSE(run->exportOutputCurvesCGATS(path(QStringLiteral("after.txt"))).ok);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("after.txt"))));

    // The same when the last set is removed.
    set->selected = true;
    run->calcAggregateCurve();
    ASSERT_TRUE(run->CgrayCurvePts);
    run->removeMeasurementList(set);
    EXPECT_FALSE(run->CgrayCurvePts || !run->finalDeviceCurves.empty());
}

TEST_F(RunAggregate, theRegressionGetsIndependentCopiesOfTheAveragedPatchesWithoutBlack)
{
    const auto run = std::make_shared<cSessionDocCurve>();
    ASSERT_TRUE(run->addMeasurementSet(printed(Target::P2P25)));
    run->calcAggregateCurve();
    EXPECT_FALSE(run->agListCMY); // only for the regression

    cRunOptions regression = run->options();
    regression.sliceInterpPlus = true;
    EXPECT_TRUE(run->setOptions(regression)); // recomputes the aggregate
    ASSERT_TRUE(run->agListCMY);
    std::vector<std::shared_ptr<QVcolor>> withoutBlack;
    for (int i = 0; i <= run->agList->colorCount0(); ++i)
        if (run->agList->colorN(i)->c(0, 4) == 0.0)
            withoutBlack.push_back(run->agList->colorN(i));
    ASSERT_GT(withoutBlack.size(), 100u);
    ASSERT_LT(withoutBlack.size(), 300u);
    ASSERT_EQ(run->agListCMY->colorCount0() + 1, static_cast<int>(withoutBlack.size()));
    for (std::size_t i = 0; i < withoutBlack.size(); ++i) {
        const std::shared_ptr<QVcolor> copy = run->agListCMY->colorN(static_cast<int>(i));
        EXPECT_NE(copy, withoutBlack[i]);
        EXPECT_EQ(copy->asUPC(0), withoutBlack[i]->asUPC(0));
        EXPECT_EQ(copy->L(), withoutBlack[i]->L());
    }
    // Refilled, not added to, by the next calculation.
    run->calcAggregateCurve();
    EXPECT_EQ(run->agListCMY->colorCount0() + 1, static_cast<int>(withoutBlack.size()));
}

TEST_F(RunAggregate, spectraGiveTheSolidDensities)
{
    const auto set = TargetPrinter::print(Target::P2P25, {}, TargetPrinter::Order::Rows, true);
    ASSERT_TRUE(set && set->setupP2P());
    const auto run = std::make_shared<cSessionDocCurve>();
    ASSERT_TRUE(run->addMeasurementSet(set));
    run->calcAggregateCurve();
    ASSERT_EQ(run->densities.size(), 8u);
    // Cyan solid through the red filter, black through element 0, one set:
    // the solid patches' own densities.
    const auto cyan = set->selectByUPChex(0, u"FF000000");
    ASSERT_TRUE(cyan);
    EXPECT_EQ(run->densities[0].binCount, 1);
    EXPECT_NEAR(run->densities[0].getAverage(), cyan->asDensityFromSpectral(1), 1e-12);
    EXPECT_EQ(run->densities[7].binCount, 1);
    for (int unused = 3; unused <= 6; ++unused)
        EXPECT_EQ(run->densities[static_cast<std::size_t>(unused)].binCount, 0);
    EXPECT_GT(run->densities[0].getAverage(), 0.5);
}
TEST_F(RunAggregate, theAverageKeepsItsSetsSpectraAlsoWhereTheWalkEndsEarly)
{
    // A P2P25 and a P2P23 sheet with spectra in one run: the average covers
    // the 275 places of the smaller target and holds the sheets' spectra
    // there (the two prints are alike: their mean is the P2P25 sheet's), and
    // nothing reads a missing one.
    const auto p2p25 = TargetPrinter::print(Target::P2P25, {}, TargetPrinter::Order::Rows, true);
    const auto p2p23 = TargetPrinter::print(Target::P2P23, {}, TargetPrinter::Order::Rows, true);
    ASSERT_TRUE(p2p25 && p2p23);
    const auto run = std::make_shared<cSessionDocCurve>();
    ASSERT_TRUE(run->addMeasurementSet(p2p25));
    ASSERT_TRUE(run->addMeasurementSet(p2p23));
    run->calcAggregateCurve();
    ASSERT_TRUE(run->agListAvailable);
    const auto first = run->agList->colorN(0);
    ASSERT_TRUE(first && first->spec);
    EXPECT_EQ(first->spec->curveArray1D, p2p25->colorN(0)->spec->curveArray1D);
    // The average ends where the smaller target ends.
    EXPECT_EQ(run->agList->colorCount0(), 274);
    EXPECT_TRUE(run->agList->colorN(274)->spec);
    EXPECT_GT(run->densities[0].getAverage(), 0.5);
}


TEST_F(RunAggregate, aRunMixingP2P25AndP2P23SheetsAveragesThePlacesBothHold)
{
    // A P2P25 sheet and a P2P23 sheet (listed column by column) of one press
    // in one run, in either order: the average is the 275 places both
    // targets have, each the mean of the two sheets' patches with the same
    // device values, and nothing in it stands for a patch no sheet measured.
    for (const bool p2p25First : {true, false}) {
        SCOPED_TRACE(p2p25First ? "P2P25 first" : "P2P23 first");
        const auto p2p25 = printed(Target::P2P25);
        const auto p2p23 = printed(Target::P2P23, TargetPrinter::Order::Columns);
        const auto run = std::make_shared<cSessionDocCurve>();
        for (const auto& set : p2p25First ? std::vector{p2p25, p2p23} : std::vector{p2p23, p2p25})
            ASSERT_TRUE(run->addMeasurementSet(set));
        run->calcAggregateCurve();
        EXPECT_TRUE(messages.messages().isEmpty()) << messages.messageTexts().join(u'\n').toStdString();
        ASSERT_TRUE(run->agListAvailable);
        ASSERT_EQ(run->agList->colorCount0(), 274);
        for (int i = 0; i <= 274; ++i) {
            const QVcolor& mean = *run->agList->colorN(i);
            const QVcolor& a = *p2p25->colorN(p2p25->indexFromTarget(i / 25, i % 25));
            const QVcolor& b = *p2p23->colorN(p2p23->indexFromTarget(i / 25, i % 25));
            ASSERT_EQ(a.asUPC(0), b.asUPC(0)) << i;
            ASSERT_EQ(mean.asUPC(0), a.asUPC(0)) << i;
            // Prints of one press differ by noise only: the mean of XYZ is
            // within a hundredth of the mean of L*.
            ASSERT_NEAR(mean.L(), (a.L() + b.L()) / 2, 0.01) << i;
            ASSERT_NEAR(mean.a(), (a.a() + b.a()) / 2, 0.01) << i;
            ASSERT_NEAR(mean.b(), (a.b() + b.b()) / 2, 0.01) << i;
        }
        // The paper the comparisons find is the sheets' paper.
        const std::shared_ptr<QVcolor> paper = run->agList->selectByUPChex(0, u"0");
        const std::shared_ptr<QVcolor> paper25 = p2p25->selectByUPChex(0, u"0");
        ASSERT_TRUE(paper && paper25);
        EXPECT_LT(paper->deltaE(*paper25, u"de76"), 0.5);
        for (const auto& set : {p2p25, p2p23})
            EXPECT_LT(set->comp2Avg_avgDE, 1.0);
    }
}

TEST_F(RunAggregate, theP2P25AndP2P23SamplesInOneRunCompareAsTheirSheets)
{
    // The inks and paper of such a run against GRACoL are those of the two
    // sheets (each alone is within 0.2 of it at the paper).
    const auto run = std::make_shared<cSessionDocCurve>();
    for (const char* name : {"P2P25_highTVI_warmgray.txt", "P2P23_nominal_columns_spectral.txt"})
        ASSERT_TRUE(run->addMeasurementFile(QStringLiteral(TONVALE_SAMPLES_DIR "/") + QLatin1String(name)));
    run->calcAggregateCurve();
    ASSERT_TRUE(run->agListAvailable);
    QVcolorList gracol;
    ASSERT_TRUE(gracol.readFile(TestPaths::referenceData(QStringLiteral("GRACoL2006_Coated1.txt")), nullptr));
    const CompInkRows::Differences d = CompInkRows::differences(gracol, *run->agList);
    EXPECT_LT(d[CompInkRows::Paper], 1.0) << d[CompInkRows::Paper] << " " << CompInkRows::summarise(d, false).average;
    EXPECT_LT(CompInkRows::summarise(d, false).average, 3.0);
}

// Sets accepted one by one and appended together are one change of the run
// (the notices one set added gives, the session changed), and the run then holds what adding
// them one at a time gives: the same average, spreads and final curves, also
// after a set is left out, the first one is removed and the set left out is
// taken in again, each recalculation reusing what it knows of the sets.
TEST_F(RunAggregate, setsAppendedTogetherGiveWhatSetsAddedOneByOneGive)
{
    const auto sheet = [](int n) {
        return QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_highTVI_warmgray_sheet%1.txt").arg(n);
    };
    const auto sessionOneByOne = cSuperSessionDoc::create();
    const auto oneByOne = shownRun(sessionOneByOne);
    const auto sessionTogether = cSuperSessionDoc::create();
    const auto together = shownRun(sessionTogether);
    std::vector<std::shared_ptr<QVcolorList>> accepted;
    int noticesOfOneSet = 0;
    const QMetaObject::Connection counting = QObject::connect(
        oneByOne.get(), &cSessionDocRoot::setsChanged, [&noticesOfOneSet] { ++noticesOfOneSet; });
    for (int n = 1; n <= 3; ++n) {
        ASSERT_TRUE(oneByOne->addMeasurementFile(sheet(n)));
        QObject::disconnect(counting);
        auto read = std::make_shared<QVcolorList>();
        ASSERT_TRUE(read->readFile(sheet(n), nullptr));
        accepted.push_back(together->acceptableMeasurementSet(read));
        ASSERT_TRUE(accepted.back());
    }
    // Accepting changes nothing in the run.
    EXPECT_TRUE(together->measLists.empty());
    EXPECT_FALSE(sessionTogether->dirty());
    int notices = 0;
    QObject::connect(together.get(), &cSessionDocRoot::setsChanged, [&notices] { ++notices; });
    EXPECT_EQ(together->appendMeasurementSets(accepted), 3);
    ASSERT_GT(noticesOfOneSet, 0);
    EXPECT_EQ(notices, noticesOfOneSet);
    EXPECT_TRUE(sessionTogether->dirty());
    EXPECT_EQ(together->appendMeasurementSets({}), 0);
    EXPECT_EQ(notices, noticesOfOneSet);

    const auto expectSame = [&](const char* stage) {
        SCOPED_TRACE(stage);
        ASSERT_EQ(together->measLists.size(), oneByOne->measLists.size());
        ASSERT_EQ(together->agListAvailable, oneByOne->agListAvailable);
        if (oneByOne->agListAvailable) {
            ASSERT_EQ(together->agList->colorCount0(), oneByOne->agList->colorCount0());
            for (int i = 0; i <= oneByOne->agList->colorCount0(); ++i) {
                const QVcolor& a = *oneByOne->agList->colorN(i);
                const QVcolor& b = *together->agList->colorN(i);
                ASSERT_EQ(b.L(), a.L()) << i;
                ASSERT_EQ(b.a(), a.a()) << i;
                ASSERT_EQ(b.b(), a.b()) << i;
            }
        }
        for (std::size_t s = 0; s < oneByOne->measLists.size(); ++s) {
            EXPECT_EQ(together->measLists[s]->comp2Avg_avgDE, oneByOne->measLists[s]->comp2Avg_avgDE) << s;
            EXPECT_EQ(together->measLists[s]->comp2Avg_maxDE, oneByOne->measLists[s]->comp2Avg_maxDE) << s;
        }
        ASSERT_EQ(together->finalDeviceCurves.size(), oneByOne->finalDeviceCurves.size());
        for (std::size_t c = 0; c < oneByOne->finalDeviceCurves.size(); ++c)
            for (int x = 0; x <= 255; x += 5)
                EXPECT_EQ(together->finalDeviceCurves[c]->lookup(x), oneByOne->finalDeviceCurves[c]->lookup(x))
                    << c << " at " << x;
    };
    expectSame("added");
    ASSERT_FALSE(oneByOne->finalDeviceCurves.empty());
    for (const auto& run : {oneByOne, together})
        run->setMeasurementIncluded(run->measLists[1], false);
    expectSame("the second set left out");
    for (const auto& run : {oneByOne, together})
        run->removeMeasurementList(run->measLists.front());
    expectSame("the first set removed");
    for (const auto& run : {oneByOne, together})
        run->setMeasurementIncluded(run->measLists[0], true);
    expectSame("the set left out taken in again");
    sessionOneByOne->setDirty(false);
    sessionTogether->setDirty(false);
}
