// SPDX-License-Identifier: GPL-3.0-or-later
// Verification prints: each file becomes a run of its own, listed and
// selected; the selected one is the comparison's sample and the G7 test's
// reference; refused files leave the list as it was.
#include "color/ColorDefRecord.h"
#include "color/Curve.h"
#include "color/QVcolor.h"
#include "compare/CompResults.h"
#include "compare/CompTestG7.h"
#include "compare/CompToolDatum.h"
#include "measurement/QVcolorList.h"
#include "session/cSessionDocCurve.h"
#include "support/RecordingUserMessages.h"
#include "support/TargetPrinter.h"
#include "support/TestPaths.h"
#include "verify/VerificationSamples.h"

#include <QFile>
#include <QTemporaryDir>

#include <array>

#include <gtest/gtest.h>

using Target = TargetPrinter::PrintedTarget;

namespace {

class VerificationSamplesTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    RecordingUserMessages messages;
    ScopedUserMessages scope{messages};
    cVerificationSamples samples;

    QString printed(const QString& name, Target target = Target::P2P25, PressCondition condition = {})
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(TargetPrinter::write(*TargetPrinter::print(target, condition), path));
        return path;
    }
};

} // namespace

TEST_F(VerificationSamplesTest, addedFilesAreListedInOrderAndTheLastIsSelectedAndCompared)
{
    PressCondition warm;
    warm.castB = 2.0;
    ASSERT_TRUE(samples.addSampleFile(printed(QStringLiteral("a.txt"))));
    ASSERT_TRUE(samples.addSampleFile(printed(QStringLiteral("b.txt"), Target::P2P25, warm)));
    // Not a P2P target, and accepted all the same.
    ASSERT_TRUE(samples.addSampleFile(printed(QStringLiteral("c.txt"), Target::IT874)));
    EXPECT_TRUE(messages.messageTexts().isEmpty()) << messages.messageTexts().join(u'\n').toStdString();
    EXPECT_EQ(samples.rowNames(), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")}));
    EXPECT_EQ(samples.selectedRow(), 2);

    // Selecting a sample makes its own run the G7 test's reference and its
    // set the sample.
    samples.select(1);
    const auto& run = samples.samples[1];
    EXPECT_EQ(samples.mySourceSess, run);
    EXPECT_EQ(samples.selectedList, run->measLists.front());
    const auto g7 = std::dynamic_pointer_cast<cCompTest_G7>(samples.tests().getTestByName(u"G7"));
    ASSERT_TRUE(g7 && g7->myRef);
    EXPECT_EQ(g7->myRef->sessDoc, run);
    cCompResults results;
    g7->reportResults(results);
    EXPECT_FALSE(results.rows.empty());
    EXPECT_EQ(samples.tests().sampleFile(), run->measLists.front());

    // Removing the second of three keeps the first and third, selects nothing.
    const auto first = samples.samples[0];
    const auto third = samples.samples[2];
    samples.removeSampleFile();
    EXPECT_EQ(samples.samples, (std::vector{first, third}));
    EXPECT_EQ(samples.rowNames(), (QStringList{QStringLiteral("a.txt"), QStringLiteral("c.txt")}));
    EXPECT_EQ(samples.selectedRow(), -1);
    EXPECT_FALSE(samples.mySourceSess);
    EXPECT_FALSE(samples.selectedList);
}

TEST_F(VerificationSamplesTest, refusedFilesLeaveTheListAsItWas)
{
    ASSERT_TRUE(samples.addSampleFile(printed(QStringLiteral("a.txt"))));

    // Measured values only.
    const QString labOnly = dir.filePath(QStringLiteral("lab.txt"));
    {
        auto print = TargetPrinter::print(Target::P2P25);
        QString error;
        ASSERT_TRUE(print->saveToDisk(labOnly, false, QString(), true, QStringLiteral("Lab "), false, &error))
            << error.toStdString();
    }
    // Device values, but no paper white, 100 % K or 300 % CMY.
    const QString partial = dir.filePath(QStringLiteral("partial.txt"));
    {
        QVcolorList list;
        list.myCDR->sourceSpace = QStringLiteral("CMYK");
        list.myCDR->destSpace = QStringLiteral("Lab ");
        for (int i = 1; i <= 30; ++i) {
            const auto c = list.newColor();
            c->setC(0, 1, 3.0 * i);
            c->setC(1, 1, 95.0 - i);
        }
        QString error;
        ASSERT_TRUE(list.saveToDisk(partial, true, QStringLiteral("CMYK"), true, QStringLiteral("Lab "), false, &error));
    }
    // A print without black: its CMYK_K column taken out, so no 100 % K.
    const QString cmyOnly = dir.filePath(QStringLiteral("cmyonly.txt"));
    {
        auto print = TargetPrinter::print(Target::P2P25);
        QString error;
        ASSERT_TRUE(print->saveToDisk(cmyOnly, true, QStringLiteral("CMY "), true, QStringLiteral("Lab "),
                                      false, &error))
            << error.toStdString();
        QVcolorList check;
        ASSERT_TRUE(check.readFile(cmyOnly, &error)) << error.toStdString();
        ASSERT_EQ(check.myCDR->sourceSpace, QStringLiteral("CMY "));
    }
    // The public P2P51 layout: device values, nothing measured.
    const QString layout = dir.filePath(QStringLiteral("P2P51_layout.txt"));
    ASSERT_TRUE(QFile::copy(TestPaths::referenceData(QStringLiteral("P2P51_layout.txt")), layout));
    struct Case
    {
        QString path;
        QString message;
    } cases[] = {
        {labOnly,
         QStringLiteral("Error: \"lab.txt\" holds color measurements but no device values (no CMYK, CMY or "
                        "RGB fields). Evaluation files must contain device values in addition to color "
                        "measurements.")},
        {partial,
         QStringLiteral("Error determining reference from \"partial.txt\". Measurement list must contain "
                        "paper white, 100% K and 300% CMY patches minimum: it has no paper white, no 100% K "
                        "and no 300% CMY patch.")},
        {cmyOnly, QStringLiteral(
                      "Error determining reference from \"cmyonly.txt\". Measurement list must contain "
                      "paper white, 100% K and 300% CMY patches minimum: it has no 100% K patch (its device "
                      "values are CMY, without black).")},
        {layout,
         QStringLiteral("\"P2P51_layout.txt\" has no colour values (no L*a*b*, XYZ or spectral data), only "
                        "device values \u2014 a P2P target layout without measurements: there is nothing "
                        "measured to compare. Add the measurement file of the printed target.")},
        // RGB values stand for cyan, magenta and yellow: two patches, none
        // of them paper, black or the three solids together.
        {TestPaths::testData(QStringLiteral("measurement/rgb_lch.txt")),
         QStringLiteral(
             "Error determining reference from \"rgb_lch.txt\". Measurement list must contain paper "
             "white, 100% K and 300% CMY patches minimum: it has no paper white, no 100% K and no "
             "300% CMY patch (its device values are RGB, which stand for cyan, magenta and yellow "
             "without black).")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        messages.clear();
        EXPECT_FALSE(samples.addSampleFile(c.path));
        EXPECT_EQ(messages.messageTexts(), QStringList{c.message});
        EXPECT_EQ(samples.rowNames(), QStringList{QStringLiteral("a.txt")});
        EXPECT_EQ(samples.selectedRow(), 0);
    }
    // A file that cannot be read is reported by the reader, once.
    messages.clear();
    EXPECT_FALSE(samples.addSampleFile(dir.filePath(QStringLiteral("missing.txt"))));
    EXPECT_EQ(messages.messageTexts().size(), 1);
    EXPECT_EQ(samples.samples.size(), 1u);
}

namespace {

// The G7 test's gray-balance figure of the selected sample, and the note
// that stands in the results where it has none.
struct GrayBalance
{
    int points = 0;
    double average = 0.0;
    QString note;
    bool noteShown = false;
};

GrayBalance grayBalanceOf(cVerificationSamples& samples)
{
    const auto g7 = std::dynamic_pointer_cast<cCompTest_G7>(samples.tests().getTestByName(u"G7"));
    EXPECT_TRUE(g7);
    if (!g7)
        return {};
    cCompResults results;
    g7->reportResults(results);
    GrayBalance out{g7->CMYavgF.binCount, g7->CMYavgF.binCount ? g7->CMYavgF.getAverage() : 0.0,
                    g7->grayBalanceNote, false};
    for (const cCompResultRow& row : results.rows)
        for (const QString& cell : row.cells)
            out.noteShown = out.noteShown || (!out.note.isEmpty() && cell.contains(out.note));
    return out;
}

} // namespace

TEST_F(VerificationSamplesTest, printsThatAreNoP2PTargetGetTheirGrayBalanceFromTheirOwnPaper)
{
    PressCondition neutral, warm;
    warm.castA = 1.0;
    warm.castB = 3.5;
    // An IT8.7/4 has paper patches, and gray-balanced C+M+Y patches among
    // its three-colour tints (50/40/40 on the G7 balance); a P2P target
    // printed with its device values curved (what a virtual press run with
    // the CMYK method writes) has its whole gray ramp.
    auto curved = TargetPrinter::print(Target::P2P25, warm);
    for (int i = 0; i <= curved->colorCount0(); ++i)
        for (int ch = 1; ch <= 4; ++ch) {
            const double v = curved->colorN(i)->c(0, ch);
            curved->colorN(i)->setC(0, ch, v * (1.0 + 0.1 * (100.0 - v) / 100.0));
        }
    const QString curvedPath = dir.filePath(QStringLiteral("curved.txt"));
    ASSERT_TRUE(TargetPrinter::write(*curved, curvedPath));

    // An IT8.7/4's one gray patch is no ramp: no figure, and the note says why.
    const QString it8Note = QStringLiteral("CMY n/a: gray ramp has 1 step (a ramp needs 5)");
    struct Case
    {
        QString path;
        bool warm;
        int points; // at least
        QString note;
    } cases[] = {
        {printed(QStringLiteral("it8.txt"), Target::IT874, neutral), false, 0, it8Note},
        {printed(QStringLiteral("it8warm.txt"), Target::IT874, warm), true, 0, it8Note},
        {curvedPath, true, 20, QString()},
        {printed(QStringLiteral("p2p.txt"), Target::P2P25, warm), true, 20, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        ASSERT_TRUE(samples.addSampleFile(c.path));
        const GrayBalance figure = grayBalanceOf(samples);
        EXPECT_EQ(figure.note, c.note);
        if (c.points == 0) {
            EXPECT_EQ(figure.points, 0);
            EXPECT_TRUE(figure.noteShown);
            continue;
        }
        EXPECT_GE(figure.points, c.points);
        // A cast of (1, 3.5) at mid-tones is well over the tolerance; the
        // neutral print is within it.
        if (c.warm)
            EXPECT_GT(figure.average, 1.0);
        else
            EXPECT_LT(figure.average, 1.5);
    }
    EXPECT_TRUE(messages.messageTexts().isEmpty()) << messages.messageTexts().join(u'\n').toStdString();
}

TEST_F(VerificationSamplesTest, aPrintWithoutAGrayRampSaysSoInsteadOfAFigure)
{
    // An IT8.7/4 without its three-colour grays: paper, solids and tints only.
    auto print = TargetPrinter::print(Target::IT874);
    QVcolorList kept;
    kept.myCDR->sourceSpace = QStringLiteral("CMYK");
    kept.myCDR->destSpace = QStringLiteral("Lab ");
    for (int i = 0; i <= print->colorCount0(); ++i) {
        const auto p = print->colorN(i);
        const double c = p->c(0, 1), m = p->c(0, 2), y = p->c(0, 3), k = p->c(0, 4);
        const bool threeColourGray = k == 0 && m == y && c >= m && m > 0 && c < 100;
        if (!threeColourGray)
            kept.append(p);
    }
    const QString path = dir.filePath(QStringLiteral("nogray.txt"));
    QString error;
    ASSERT_TRUE(kept.saveToDisk(path, true, QStringLiteral("CMYK"), true, QStringLiteral("Lab "), false, &error))
        << error.toStdString();
    ASSERT_TRUE(samples.addSampleFile(path));
    const GrayBalance figure = grayBalanceOf(samples);
    EXPECT_EQ(figure.points, 0);
    EXPECT_EQ(figure.note, cCompTest_G7::noGrayRampText());
    EXPECT_TRUE(figure.noteShown);
}

TEST_F(VerificationSamplesTest, curveShapeAndGrayBalanceComeOnlyFromARampWithEnoughSteps)
{
    // An IT8.7/4 holds one three-colour gray on the G7 balance (50/40/40);
    // steps of a P2P gray ramp printed in the same run are added to it, one
    // short of a ramp and just enough.
    PressCondition warm;
    warm.castA = 1.0;
    warm.castB = 3.5;
    const auto it8 = TargetPrinter::print(Target::IT874, warm);
    const auto p2p = TargetPrinter::print(Target::P2P25, warm);
    std::vector<std::shared_ptr<QVcolor>> grays;
    for (int i = 100; i < 125; ++i) { // the P2P gray ramp's row
        const auto p = p2p->colorN(i);
        if (p->c(0, 1) > 0 && p->c(0, 1) < 100 && p->c(0, 1) != 50)
            grays.push_back(p);
    }
    ASSERT_GE(grays.size(), 4u);
    struct Case
    {
        const char* name;
        std::size_t added;
        QString cmyNote; // "" where the CMY figures are given
    } cases[] = {
        {"it8.txt", 0, QStringLiteral("CMY n/a: gray ramp has 1 step (a ramp needs 5)")},
        {"it8_4steps.txt", 3, QStringLiteral("CMY n/a: gray ramp has 4 steps (a ramp needs 5)")},
        {"it8_5steps.txt", 4, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVcolorList sheet;
        sheet.myCDR->sourceSpace = QStringLiteral("CMYK");
        sheet.myCDR->destSpace = QStringLiteral("Lab ");
        for (int i = 0; i <= it8->colorCount0(); ++i)
            sheet.append(it8->colorN(i));
        for (std::size_t k = 0; k < c.added; ++k)
            sheet.append(grays[k]);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QString error;
        ASSERT_TRUE(sheet.saveToDisk(path, true, QStringLiteral("CMYK"), true, QStringLiteral("Lab "), false, &error))
            << error.toStdString();
        ASSERT_TRUE(samples.addSampleFile(path));
        const auto g7 = std::dynamic_pointer_cast<cCompTest_G7>(samples.tests().getTestByName(u"G7"));
        ASSERT_TRUE(g7);
        cCompResults results;
        g7->reportResults(results);
        QStringList shown;
        for (const cCompResultRow& row : results.rows)
            shown << row.cells.join(u'|');
        const bool figures = c.cmyNote.isEmpty();
        // The black ramp of an IT8.7/4 is a ramp: its figure stands either way.
        EXPECT_GT(g7->KavgL.binCount, 0);
        EXPECT_TRUE(g7->KshapeNote.isEmpty());
        EXPECT_EQ(g7->CMYshapeNote, c.cmyNote);
        EXPECT_EQ(g7->grayBalanceNote, c.cmyNote);
        EXPECT_EQ(g7->CMYavgL.binCount > 0, figures);
        EXPECT_EQ(g7->CMYavgF.binCount > 0, figures);
        // No curve is drawn through a patch or two.
        EXPECT_EQ(g7->CMYdeltaLcurve && !g7->CMYdeltaLcurve->empty(), figures);
        EXPECT_EQ(g7->CMYdeltaFcurve && !g7->CMYdeltaFcurve->empty(), figures);
        if (figures) {
            EXPECT_EQ(g7->CMYavgL.binCount, 5);
            EXPECT_FALSE(g7->withinTolerance()); // the warm cast
        } else {
            EXPECT_TRUE(shown.contains(QStringLiteral("   CMY|n/a|n/a"))) << shown.join(u'\n').toStdString();
            EXPECT_EQ(shown.filter(c.cmyNote).size(), 1) << shown.join(u'\n').toStdString();
        }
    }
    EXPECT_TRUE(messages.messageTexts().isEmpty()) << messages.messageTexts().join(u'\n').toStdString();
}

// A print measured twice is judged by the mean of both passes, whatever the
// order of its rows: the same figures for every order.
TEST_F(VerificationSamplesTest, aPrintMeasuredTwiceIsJudgedTheSameInEveryRowOrder)
{
    PressCondition warm;
    warm.castB = 2.0;
    const auto first = TargetPrinter::print(Target::P2P25);
    const auto second = TargetPrinter::print(Target::P2P25, warm);
    ASSERT_TRUE(first && second);
    const auto twice = [&](const QString& name, bool secondFirst, bool interleaved) {
        QVcolorList both;
        both.myCDR = first->myCDR;
        for (int i = 0; i <= first->colorCount0(); ++i)
            if (interleaved) {
                both.append(first->colorN(i));
                both.append(second->colorN(i));
            }
        if (!interleaved)
            for (const auto& pass : secondFirst ? std::array{second, first} : std::array{first, second})
                for (int i = 0; i <= pass->colorCount0(); ++i)
                    both.append(pass->colorN(i));
        const QString path = dir.filePath(name);
        EXPECT_TRUE(TargetPrinter::write(both, path));
        return path;
    };
    std::vector<std::vector<QStringList>> figures;
    for (const QString& path : {twice(QStringLiteral("first.txt"), false, false),
                                twice(QStringLiteral("second.txt"), true, false),
                                twice(QStringLiteral("rows.txt"), false, true)}) {
        ASSERT_TRUE(samples.addSampleFile(path));
        const auto g7 = std::dynamic_pointer_cast<cCompTest_G7>(samples.tests().getTestByName(u"G7"));
        ASSERT_TRUE(g7);
        cCompResults results;
        g7->reportResults(results);
        ASSERT_FALSE(results.rows.empty());
        std::vector<QStringList> cells;
        for (const cCompResultRow& row : results.rows)
            cells.push_back(row.cells);
        figures.push_back(std::move(cells));
    }
    EXPECT_EQ(figures[1], figures[0]);
    EXPECT_EQ(figures[2], figures[0]);
    EXPECT_TRUE(messages.messageTexts().isEmpty()) << messages.messageTexts().join(u'\n').toStdString();
}
