// SPDX-License-Identifier: GPL-3.0-or-later
// The regression mode's developer aids on a run: a training file chosen with
// Shift, the solved aims written with Option, each only for the solve of the
// run the user acted on.
#include "SessionFakes.h"

#include "CurveValues.h"
#include "measurement/QVcolorList.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "session/calc/RegressionAids.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using Target = TargetPrinter::PrintedTarget;

class FakeRegressionChooser final : public iRegressionFileChooser
{
public:
    QString saveAs; // the save dialog's answer ("" cancels)
    int saveAsked = 0;
    QString proposed;

    QString chooseSolvedAimsFile(const QString& suggestedName) override
    {
        ++saveAsked;
        proposed = suggestedName;
        return saveAs;
    }
};

// The keys held, and the training file the window was given for Shift.
RegressionAidOptions keys(bool shift, bool option, const QString& trainingFile = QString())
{
    RegressionAidOptions aids;
    aids.pickTrainingFile = shift;
    aids.saveSolvedAims = option;
    aids.trainingFile = trainingFile;
    return aids;
}

double largestDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    EXPECT_EQ(a.size(), b.size());
    double worst = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

// The GRACoL press with more TVI and a reddish-yellow cast in its grays.
PressCondition drifted()
{
    PressCondition c;
    c.tvi = {8, 8, 8, 8};
    c.castA = 2.0;
    c.castB = 3.0;
    return c;
}

class RunRegressionAids : public SessionFixture
{
protected:
    // A run measured from one sheet of the GRACoL press ("own.txt"), its
    // curves solved by the regression.
    std::shared_ptr<cSessionDocCurve> regressionRun(bool grayBalance = true, bool regression = true)
    {
        auto run = std::make_shared<cSessionDocCurve>();
        EXPECT_TRUE(run->addMeasurementFile(printedFile(QStringLiteral("own.txt"), Target::P2P25)));
        cRunOptions o = run->options();
        o.doGrayBalance = grayBalance;
        o.sliceInterpPlus = regression;
        EXPECT_TRUE(run->setOptions(o));
        run->calcAggregateCurve();
        EXPECT_EQ(run->finalDeviceCurves.size(), 4u);
        EXPECT_TRUE(run->lastCalculationError.isEmpty()) << qPrintable(run->lastCalculationError);
        return run;
    }

    // The run recalculated as the user's action does, with the keys held.
    void recalculate(cSessionDocCurve& run, const RegressionAidOptions& held, FakeRegressionChooser& chooser)
    {
        const cSessionDocRoot::ScopedRegressionAids aids(run, held, &chooser);
        run.calcAggregateCurve();
    }

    QString writeText(const QString& fileName, const QByteArray& text)
    {
        QFile f(path(fileName));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(text) == text.size());
        return f.fileName();
    }
};

} // namespace

TEST_F(RunRegressionAids, shiftTrainsTheRegressionOnTheChosenFile)
{
    const auto run = regressionRun();
    const std::vector<double> own = curveValues(*run);

    FakeRegressionChooser chooser;
    recalculate(*run, keys(true, false, printedFile(QStringLiteral("drifted.txt"), Target::P2P25, drifted())),
                chooser);
    EXPECT_EQ(chooser.saveAsked, 0);
    // The drifted press's neutrals lie several device steps away.
    EXPECT_GT(largestDifference(curveValues(*run), own), 3.0);
    EXPECT_TRUE(messages.messageTexts().isEmpty()) << qPrintable(messages.messageTexts().join(u'\n'));

    // The next recalculation without keys is the run's own again.
    run->calcAggregateCurve();
    EXPECT_EQ(curveValues(*run), own);

    // The run's own sheet as the training file, as L*a*b* and as XYZ (the
    // regression reads L*a*b* whatever the file holds): the run's own curves,
    // within what the two decimals of the XYZ file move in the shadows.
    const auto sheet = TargetPrinter::print(Target::P2P25);
    ASSERT_TRUE(sheet);
    QString error;
    ASSERT_TRUE(TargetPrinter::write(*sheet, path(QStringLiteral("own XYZ.txt")), TargetPrinter::Values::XYZ,
                                     false, &error))
        << qPrintable(error);
    for (const QString& file : {path(QStringLiteral("own.txt")), path(QStringLiteral("own XYZ.txt"))}) {
        SCOPED_TRACE(qPrintable(file));
        recalculate(*run, keys(true, false, file), chooser);
        EXPECT_LT(largestDifference(curveValues(*run), own), 0.5);
    }
    EXPECT_TRUE(messages.messageTexts().isEmpty()) << qPrintable(messages.messageTexts().join(u'\n'));
}

// A cancelled dialog, or a file that cannot train the regression: the run's
// own patches, said once for a file, nothing for a cancel.
TEST_F(RunRegressionAids, withoutAUsableTrainingFileTheRunsOwnPatchesServe)
{
    const auto run = regressionRun();
    const std::vector<double> own = curveValues(*run);
    struct Case
    {
        const char* name;
        QString file;
        const char* reason; // nullptr: no message
    };
    const QByteArray header = "CGATS.17\nNUMBER_OF_FIELDS 8\nBEGIN_DATA_FORMAT\n"
                              "SAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\n";
    const Case cases[] = {
        {"cancelled", QString(), nullptr},
        {"not a measurement file", writeText(QStringLiteral("notes.txt"), "Press run on Tuesday.\n"), ""},
        {"no device values",
         writeText(QStringLiteral("lab only.txt"),
                   "CGATS.17\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L LAB_A LAB_B\n"
                   "END_DATA_FORMAT\nNUMBER_OF_SETS 2\nBEGIN_DATA\n1 95 0 -2\n2 50 0 0\nEND_DATA\n"),
         "device values"},
        {"only black patches",
         writeText(QStringLiteral("black only.txt"),
                   header + "NUMBER_OF_SETS 3\nBEGIN_DATA\n1 0 0 0 25 78 0 0\n2 0 0 0 50 60 0 0\n"
                            "3 0 0 0 100 20 0 0\nEND_DATA\n"),
         "training points"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        FakeRegressionChooser chooser;
        recalculate(*run, keys(true, false, c.file), chooser);
        EXPECT_EQ(curveValues(*run), own);
        EXPECT_TRUE(run->lastCalculationError.isEmpty());
        const QStringList said = messages.messageTexts();
        if (!c.reason) {
            EXPECT_TRUE(said.isEmpty()) << qPrintable(said.join(u'\n'));
            continue;
        }
        ASSERT_EQ(said.size(), 1) << qPrintable(said.join(u'\n'));
        EXPECT_TRUE(said[0].contains(u'"' + QFileInfo(c.file).fileName() + u'"')) << qPrintable(said[0]);
        EXPECT_TRUE(said[0].contains(QString::fromUtf8(c.reason))) << qPrintable(said[0]);
    }
}

TEST_F(RunRegressionAids, optionWritesTheSolvedAims)
{
    const auto run = regressionRun();
    const std::vector<double> own = curveValues(*run);
    const QStringList before = QDir(scratch.path()).entryList(QDir::Files);

    // Cancelled: nothing written, nothing said.
    FakeRegressionChooser chooser;
    recalculate(*run, keys(false, true), chooser);
    EXPECT_EQ(chooser.saveAsked, 1);
    EXPECT_EQ(chooser.proposed, QStringLiteral("untitled"));
    EXPECT_EQ(QDir(scratch.path()).entryList(QDir::Files), before);
    EXPECT_TRUE(messages.messageTexts().isEmpty());

    // A name: a measurement file of the 21 aims.
    chooser.saveAs = path(QStringLiteral("aims"));
    recalculate(*run, keys(false, true), chooser);
    EXPECT_EQ(chooser.saveAsked, 2);
    QVcolorList aims;
    QString error;
    ASSERT_TRUE(aims.readFile(chooser.saveAs, &error)) << qPrintable(error);
    EXPECT_EQ(aims.colorCount0(), 20);
    EXPECT_TRUE(messages.messageTexts().isEmpty());

    // A folder that is not there: said once, with the file's name; the
    // curves are made all the same.
    chooser.saveAs = path(QStringLiteral("gone/aims.txt"));
    recalculate(*run, keys(false, true), chooser);
    const QStringList said = messages.messageTexts();
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains(QStringLiteral("aims.txt"))) << qPrintable(said[0]);
    EXPECT_EQ(curveValues(*run), own);
    EXPECT_TRUE(run->lastCalculationError.isEmpty());
}

// Slice mode and tone only: the keys ask nothing and change nothing.
TEST_F(RunRegressionAids, outsideTheRegressionTheKeysChangeNothing)
{
    struct Case
    {
        const char* name;
        bool grayBalance, regression;
    };
    for (const Case& c : {Case{"slices", true, false}, Case{"tone only", false, true}}) {
        SCOPED_TRACE(c.name);
        const auto run = regressionRun(c.grayBalance, c.regression);
        const std::vector<double> own = curveValues(*run);
        FakeRegressionChooser chooser;
        chooser.saveAs = path(QStringLiteral("aims.txt"));
        recalculate(*run,
                    keys(true, true, printedFile(QStringLiteral("drifted.txt"), Target::P2P25, drifted())),
                    chooser);
        EXPECT_EQ(chooser.saveAsked, 0);
        EXPECT_EQ(curveValues(*run), own);
        EXPECT_FALSE(QFileInfo::exists(chooser.saveAs));
    }
}

// The keys of one action serve one solve of the run acted on: not another
// run recalculated meanwhile, not a second solve of the same action.
TEST_F(RunRegressionAids, theAidsServeOneSolveOfTheRunActedOn)
{
    const auto acted = regressionRun();
    const auto other = regressionRun();
    const std::vector<double> own = curveValues(*acted);
    const QString drift = printedFile(QStringLiteral("drifted.txt"), Target::P2P25, drifted());
    FakeRegressionChooser chooser;
    {
        const cSessionDocRoot::ScopedRegressionAids aids(*acted, keys(true, true, drift), &chooser);
        EXPECT_EQ(chooser.saveAsked, 0);
        other->calcAggregateCurve();
        EXPECT_EQ(chooser.saveAsked, 0);
        EXPECT_EQ(curveValues(*other), own);
        acted->calcAggregateCurve();
        EXPECT_EQ(chooser.saveAsked, 1);
        EXPECT_GT(largestDifference(curveValues(*acted), own), 3.0);
        // Two more solves within the same action: the run's own patches.
        cRunOptions o = acted->options();
        o.avgPinwheel = !o.avgPinwheel;
        EXPECT_TRUE(acted->setOptions(o));
        o.avgPinwheel = !o.avgPinwheel;
        EXPECT_TRUE(acted->setOptions(o));
        EXPECT_EQ(curveValues(*acted), own);
    }
    EXPECT_EQ(chooser.saveAsked, 1);
    acted->calcAggregateCurve();
    EXPECT_EQ(chooser.saveAsked, 1);
}

// The file of the solved aims is asked after the solve, and its answer may
// come when the calculation has long returned: it writes the aims of the
// solve that asked, whatever the run has calculated since, and nothing
// once the run has left its session or gone.
TEST_F(RunRegressionAids, aLateAnswerWritesTheAimsOfItsSolveWhileTheRunIsThere)
{
    class LateChooser final : public iRegressionFileChooser
    {
    public:
        std::vector<Answered> waiting;
        void chooseSolvedAimsFileInTurn(const QString&, Answered answered) override
        {
            waiting.push_back(std::move(answered));
        }
    };
    enum class Meanwhile { Nothing, Removed, Freed };
    struct Case
    {
        const char* name;
        Meanwhile meanwhile;
    };
    for (const Case& c : {Case{"still there", Meanwhile::Nothing}, Case{"removed", Meanwhile::Removed},
                          Case{"freed", Meanwhile::Freed}}) {
        SCOPED_TRACE(c.name);
        auto session = cSuperSessionDoc::create();
        ASSERT_TRUE(session->addMeasurementFile(printedFile(QStringLiteral("own.txt"), Target::P2P25)));
        std::shared_ptr<cSessionDocCurve> run = session->mySessRunDocs.front();
        cRunOptions o = run->options();
        o.sliceInterpPlus = true;
        ASSERT_TRUE(run->setOptions(o));
        LateChooser chooser;
        {
            const cSessionDocRoot::ScopedRegressionAids aids(*run, keys(false, true), &chooser);
            run->calcAggregateCurve();
        }
        ASSERT_EQ(chooser.waiting.size(), 1u);
        // The run solves again, from a training file, before the answer.
        {
            FakeRegressionChooser none;
            const cSessionDocRoot::ScopedRegressionAids aids(
                *run, keys(true, false, printedFile(QStringLiteral("drifted.txt"), Target::P2P25, drifted())),
                &none);
            run->calcAggregateCurve();
        }
        if (c.meanwhile == Meanwhile::Removed)
            session->removeRun(run.get());
        if (c.meanwhile == Meanwhile::Freed) {
            session->removeRun(run.get());
            run.reset();
            session.reset();
        }
        const QString aimsPath = path(QStringLiteral("aims %1.txt").arg(QString::fromUtf8(c.name)));
        messages.clear();
        chooser.waiting.front()(aimsPath);
        EXPECT_TRUE(messages.messageTexts().isEmpty()) << qPrintable(messages.messageTexts().join(u'\n'));
        if (c.meanwhile != Meanwhile::Nothing) {
            EXPECT_FALSE(QFileInfo::exists(aimsPath));
            continue;
        }
        // The aims of the run's own solve, not of the drifted one: what a
        // run of the same sheet writes at once.
        FakeRegressionChooser atOnce;
        atOnce.saveAs = path(QStringLiteral("own aims.txt"));
        recalculate(*regressionRun(), keys(false, true), atOnce);
        QFile written(aimsPath), ownAims(atOnce.saveAs);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly) && ownAims.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), ownAims.readAll());
    }
}
