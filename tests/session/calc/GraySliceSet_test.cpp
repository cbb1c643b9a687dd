// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/calc/GraySliceSet.h"

#include "color/QVcolor.h"
#include "numerics/cSurface.h"
#include "session/calc/RunCalcHooks.h"
#include "support/CalibratedPrint.h"
#include "support/RecordingUserMessages.h"
#include "support/TargetPrinter.h"

#include "PrintedRun.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The P2P gray-ramp steps and the levels of the gray groups G1 ... G7, in percent.
const std::vector<double> kRampSteps{0,  2,  4,  6,  8,  10, 15, 20, 25, 30, 35, 40, 45,
                                     50, 55, 60, 65, 70, 75, 80, 85, 90, 95, 98, 100};
const std::vector<double> kGroupLevels{6, 10, 25, 40, 50, 75, 90};

std::vector<double> levelsOf(const RunCalc::SliceList& slices)
{
    std::vector<double> out;
    for (const auto& s : slices)
        out.push_back(s->cyan / 2.55);
    return out;
}

// The print is built on the first call and then shared by every test here that calls this. Tests
// therefore change the copy in run.in, never the list itself.
const std::shared_ptr<QVcolorList>& nominalPrint()
{
    static const std::shared_ptr<QVcolorList> print = CalibratedPrint::printP2P25({});
    return print;
}

// The ramp patch of a gray step, by its cyan percentage.
std::shared_ptr<QVcolor> rampPatch(cCurve& ramp, double cyan)
{
    // The last index is controlCurve2DpointNum0, so the loop bound is inclusive. The cyan match is
    // exact, and a missing step returns nullptr, which callers dereference.
    for (int i = 0; i <= ramp.controlCurve2DpointNum0(); ++i)
        if (ramp.controlCurveColorN0(i)->c(0, 1) == cyan)
            return ramp.controlCurveColorN0(i);
    return nullptr;
}

// Point 12 is the middle of a slice's 25 points. Rows a, b and CIE Y hold the patch values as they
// are. Rows M and Y hold percentages scaled to device values, for example 50 % becomes 127.5.
void expectCentreOn(const cSurface& slice, const QVcolor& patch)
{
    EXPECT_NEAR(slice.point(cSurface::RowA, 12), patch.a(), 1e-12);
    EXPECT_NEAR(slice.point(cSurface::RowB, 12), patch.b(), 1e-12);
    EXPECT_NEAR(slice.point(cSurface::RowM, 12), patch.c(0, 2) * 2.55, 1e-9);
    EXPECT_NEAR(slice.point(cSurface::RowY, 12), patch.c(0, 3) * 2.55, 1e-9);
    EXPECT_NEAR(slice.point(cSurface::RowCIEY, 12), patch.Y(), 1e-12);
}

// Double levels as percentages compare within rounding.
void expectLevels(const RunCalc::SliceList& slices, const std::vector<double>& expected)
{
    // A size mismatch returns only from this helper. The calling test goes on.
    const std::vector<double> got = levelsOf(slices);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], expected[i], 1e-9) << i;
}

} // namespace

// With synthetic slices off, the set holds paper, then groups 1 to 7 in rising level, then the
// solid: nine slices.
TEST(GraySliceSet, groupsPaperAndSolidInLevelOrder)
{
    PrintedRun run(nominalPrint());
    run.in.syntheticSlices = false;
    // The last two arguments are the first and last gray group to include.
    const auto all = RunCalc::createSliceSet(run.in, 1, 7);
    ASSERT_TRUE(all.ok) << qPrintable(all.error);
    std::vector<double> expected{0};
    expected.insert(expected.end(), kGroupLevels.begin(), kGroupLevels.end());
    expected.push_back(100);
    expectLevels(all.sliceSet, expected);

    // Every group level is a ramp step: the centre sits exactly on that patch.
    for (std::size_t i = 1; i + 1 < all.sliceSet.size(); ++i) {
        SCOPED_TRACE(i);
        // The index is shifted by one because slice 0 is the paper.
        expectCentreOn(*all.sliceSet[i], *rampPatch(*run.in.agCurveCMY, kGroupLevels[i - 1]));
    }
    // Paper and solid: 25 equal points of the measured paper and C+M+Y solid.
    const QVcolor& paper = *rampPatch(*run.in.agCurveCMY, 0);
    const QVcolor& solid = *rampPatch(*run.in.agCurveCMY, 100);
    // These are the first, middle and last of the 25 points. Paper and solid hold the same value
    // at every point.
    for (int p : {0, 12, 24}) {
        EXPECT_EQ(all.sliceSet.front()->point(cSurface::RowCIEY, p), paper.Y());
        EXPECT_EQ(all.sliceSet.front()->point(cSurface::RowM, p), 0.0);
        EXPECT_EQ(all.sliceSet.back()->point(cSurface::RowA, p), solid.a());
        // A 100 % yellow channel is stored as 255 on the device scale.
        EXPECT_EQ(all.sliceSet.back()->point(cSurface::RowY, p), 255.0);
    }

    // Smooth gray: groups 4 to 7 only.
    const auto smooth = RunCalc::createSliceSet(run.in, 4, 7);
    // Paper and solid still close the set when the lower groups are left out.
    expectLevels(smooth.sliceSet, {0, 40, 50, 75, 90, 100});
}

// With syntheticSlices as PrintedRun leaves it, there is one slice per ramp step, 25 in all, and
// not only the group levels.
TEST(GraySliceSet, syntheticSlicesFillEveryInnerRampStep)
{
    PrintedRun run(nominalPrint());
    const auto result = RunCalc::createSliceSet(run.in, 1, 7);
    ASSERT_TRUE(result.ok);
    expectLevels(result.sliceSet, kRampSteps);
    for (std::size_t i = 1; i + 1 < result.sliceSet.size(); ++i) {
        SCOPED_TRACE(kRampSteps[i]);
        const cSurface& slice = *result.sliceSet[i];
        // pointNum0 is the last index, so 24 means 25 points.
        ASSERT_EQ(slice.pointNum0(), 24);
        expectCentreOn(slice, *rampPatch(*run.in.agCurveCMY, kRampSteps[i]));
        // Cyan is the same across a slice, for example 102 at every point of the 40 % slice.
        for (int p = 0; p < 25; ++p)
            EXPECT_NEAR(slice.point(cSurface::RowC, p), kRampSteps[i] * 2.55, 1e-9);
    }

    // A P2P23 target has six groups and no G7 row.
    const auto print23 = TargetPrinter::print(TargetPrinter::PrintedTarget::P2P23);
    ASSERT_TRUE(print23->setupP2P());
    PrintedRun run23(print23, QStringLiteral("23"));
    run23.in.syntheticSlices = false;
    // graySlicesAvailable gives 6 for version "23". Groups 1 to 6 plus paper and solid make eight
    // slices.
    const auto set23 =
        RunCalc::createSliceSet(run23.in, 1, RunCalc::graySlicesAvailable(run23.in.P2Pversion));
    ASSERT_TRUE(set23.ok) << qPrintable(set23.error);
    EXPECT_EQ(set23.sliceSet.size(), 8u);
}

TEST(GraySliceSet, aGroupBetweenRampStepsIsCentredOnTheInterpolatedRamp)
{
    PrintedRun run(nominalPrint());
    run.in.syntheticSlices = false;
    // The ramp without its 40 % step: G4 (40 %) lies halfway between 35 and 45 %.
    cCurve& full = *run.in.agCurveCMY;
    // This copies the ramp without its 40 % step but keeps each remaining point's patch. That way
    // G4 has to be interpolated from its neighbours.
    auto gapped = std::make_shared<cCurve>();
    for (int i = 0; i <= full.controlCurve2DpointNum0(); ++i)
        if (full.controlCurveColorN0(i)->c(0, 1) != 40)
            gapped->appendControlPoint(full.controlCurveArray2D(0, i), full.controlCurveArray2D(1, i),
                                       full.controlCurveColorN0(i));
    run.in.agCurveCMY = gapped;
    // Only group 4 is asked for, so the set is paper, G4 and solid.
    const auto result = RunCalc::createSliceSet(run.in, 4, 4);
    ASSERT_TRUE(result.ok);
    ASSERT_EQ(result.sliceSet.size(), 3u);
    const QVcolor& lo = *rampPatch(full, 35);
    const QVcolor& up = *rampPatch(full, 45);
    const cSurface& g4 = *result.sliceSet[1];
    // 40 % lies halfway between 35 and 45 %, so each channel of the centre is the plain average of
    // the two patches.
    EXPECT_NEAR(g4.point(cSurface::RowA, 12), (lo.a() + up.a()) / 2, 1e-9);
    EXPECT_NEAR(g4.point(cSurface::RowB, 12), (lo.b() + up.b()) / 2, 1e-9);
    EXPECT_NEAR(g4.point(cSurface::RowM, 12), (lo.c(0, 2) + up.c(0, 2)) / 2 * 2.55, 1e-9);
    EXPECT_NEAR(g4.point(cSurface::RowCIEY, 12), (lo.Y() + up.Y()) / 2, 1e-9);
    // 40 * 2.55 = 102. Cyan is taken from the level itself, not from the average of the two
    // patches.
    EXPECT_NEAR(g4.point(cSurface::RowC, 12), 40 * 2.55, 1e-9); // cyan stays as measured
}

TEST(GraySliceSet, aRampWithoutPatchesStopsTheBuildWithAMessage)
{
    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    PrintedRun run(nominalPrint());
    // A ramp made without its patches, missing the group's step.
    cCurve& full = *run.in.agCurveCMY;
    // The two-argument appendControlPoint adds points with no patch attached. Dropping the 6 %
    // step forces interpolation for G1, and the neighbours it needs have no colours.
    auto bare = std::make_shared<cCurve>();
    for (int i = 0; i <= full.controlCurve2DpointNum0(); ++i)
        if (full.controlCurveColorN0(i)->c(0, 1) != 6)
            bare->appendControlPoint(full.controlCurveArray2D(0, i), full.controlCurveArray2D(1, i));
    run.in.agCurveCMY = bare;
    const auto result = RunCalc::createSliceSet(run.in, 1, 7);
    // On failure the set is empty, and one message with exactly this text is shown.
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.sliceSet.empty());
    EXPECT_EQ(messages.messageTexts(),
              QStringList{QStringLiteral(
                  "Error calculating slice set, boundary colors unavailable for interpolation")});
}

// Starting from a null lower slice, each call moves the pair one place along the list. Once lower
// is the last slice, upper stays null and further calls change nothing.
TEST(GraySliceSet, nextSliceMovesTheBracketOnePlace)
{
    RunCalc::SliceList list;
    for (int i = 0; i < 4; ++i)
        list.push_back(std::make_shared<cSurface>());
    std::shared_ptr<cSurface> lower, upper;
    RunCalc::getNextSlice(list, lower, upper);
    EXPECT_EQ(lower, list[0]);
    EXPECT_EQ(upper, list[1]);
    RunCalc::getNextSlice(list, lower, upper);
    EXPECT_EQ(lower, list[1]);
    EXPECT_EQ(upper, list[2]);
    RunCalc::getNextSlice(list, lower, upper);
    RunCalc::getNextSlice(list, lower, upper);
    EXPECT_EQ(lower, list[3]); // the last: no upper slice
    EXPECT_EQ(upper, nullptr);
    RunCalc::getNextSlice(list, lower, upper);
    EXPECT_EQ(lower, list[3]);
    EXPECT_EQ(upper, nullptr);

    // A lower slice that is not in the list is left as it is, and upper is cleared.
    lower = std::make_shared<cSurface>(); // not in the list: stays
    const auto stranger = lower;
    RunCalc::getNextSlice(list, lower, upper);
    EXPECT_EQ(lower, stranger);
    EXPECT_EQ(upper, nullptr);

    // In a one-slice list, that slice becomes lower and there is no upper.
    const RunCalc::SliceList one{list[0]};
    lower.reset();
    RunCalc::getNextSlice(one, lower, upper);
    EXPECT_EQ(lower, list[0]);
    EXPECT_EQ(upper, nullptr);

    // Only version "25" has a seventh group. "23", "24" and the empty string all give 6.
    for (const char* version : {"25", "23", "", "24"})
        EXPECT_EQ(RunCalc::graySlicesAvailable(QString::fromLatin1(version)),
                  version == std::string("25") ? 7 : 6)
            << version;
}

TEST(GraySliceSet, rawSliceDumpGoesToTheChosenFile)
{
    // The hook is asked for the dump file once per build. An empty path is taken as a cancel, and
    // nothing is written.
    struct FileChooser : iRunCalcHooks
    {
        QString path;
        int asked = 0;
        QString rawSlicesFile() override
        {
            ++asked;
            return path;
        }
    } chooser;
    QTemporaryDir dir;
    PrintedRun run(nominalPrint());
    run.in.syntheticSlices = false;
    run.in.saveRawSlices = true;
    run.in.hooks = &chooser;
    ASSERT_TRUE(RunCalc::createSliceSet(run.in, 1, 7).ok); // cancelled: nothing written
    // The first build is cancelled by the empty path and still succeeds.
    EXPECT_EQ(chooser.asked, 1);

    chooser.path = dir.filePath(QStringLiteral("slices.txt"));
    ASSERT_TRUE(RunCalc::createSliceSet(run.in, 1, 7).ok);
    QFile file(chooser.path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // There are 4 leading lines, then one line per point of the 9 slices (9 × 25), then one
    // closing line. Empty lines are skipped before counting.
    ASSERT_EQ(lines.size(), 4 + 9 * 25 + 1);
    // The first point line belongs to the paper slice, with zeros in the first four columns. The
    // line checked next is the last point of the solid slice, with C, M and Y at 100 and K at 0.
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("AAA0\t0\t0\t0\t0\t")));
    EXPECT_TRUE(lines[4 + 8 * 25 + 24].startsWith(QStringLiteral("III24\t100\t100\t100\t0\t")));
}

// The file may be answered once the build has returned and the slices have
// changed: the dump holds the slices as they were built.
TEST(GraySliceSet, aLateAnswerWritesTheSlicesAsBuilt)
{
    struct Hooks : iRunCalcHooks
    {
        QString path;
        Answered waiting;
        bool late = false;
        // A late answer keeps the callback so it can be called after createSliceSet has returned.
        // Otherwise the path is answered during the build.
        void rawSlicesFileInTurn(Answered answered) override
        {
            if (late)
                waiting = std::move(answered);
            else
                answered(path);
        }
    } hooks;
    QTemporaryDir dir;
    PrintedRun run(nominalPrint());
    run.in.syntheticSlices = false;
    run.in.saveRawSlices = true;
    run.in.hooks = &hooks;
    hooks.path = dir.filePath(QStringLiteral("at once.txt"));
    // This dump, answered at once, is the reference the late one is compared with.
    ASSERT_TRUE(RunCalc::createSliceSet(run.in, 1, 7).ok);

    hooks.late = true;
    RunCalc::cSliceSetResult built = RunCalc::createSliceSet(run.in, 1, 7);
    ASSERT_TRUE(built.ok);
    ASSERT_TRUE(hooks.waiting);
    // The slices are changed and the result is dropped before the file is named. A dump made from
    // the live slices would therefore differ.
    for (const auto& slice : built.sliceSet)
        slice->correctSlice(12, 1, 2, 3, 4, 5);
    built = {};
    const QString late = dir.filePath(QStringLiteral("late.txt"));
    // Calling the stored callback now writes the file.
    hooks.waiting(late);
    QFile atOnce(hooks.path), answeredLate(late);
    ASSERT_TRUE(atOnce.open(QIODevice::ReadOnly) && answeredLate.open(QIODevice::ReadOnly));
    // Equal bytes show that the dump was taken from the slices as they were built.
    EXPECT_EQ(answeredLate.readAll(), atOnce.readAll());
}

TEST(GraySliceSet, aRawSliceDumpThatCannotBeWrittenIsReportedAndTheSlicesStay)
{
    struct FileChooser : iRunCalcHooks
    {
        QString path;
        QString rawSlicesFile() override { return path; }
    } chooser;
    QTemporaryDir dir;
    // The folder does not exist, so the file cannot be opened for writing.
    chooser.path = dir.filePath(QStringLiteral("no such folder/slices.txt"));
    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    PrintedRun run(nominalPrint());
    run.in.syntheticSlices = false;
    run.in.saveRawSlices = true;
    run.in.hooks = &chooser;
    const RunCalc::cSliceSetResult result = RunCalc::createSliceSet(run.in, 1, 7);
    // A failed dump leaves ok true and produces exactly one message.
    EXPECT_TRUE(result.ok); // the calculation goes on without the dump
    const QStringList texts = messages.messageTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts.front().startsWith(QStringLiteral("Error: the raw slices could not be written to ") +
                                         chooser.path))
        << qPrintable(texts.front());
    // The second line of the message carries the reason the write failed.
    EXPECT_GT(texts.front().split(u'\n').value(1).size(), 0); // the reason
    // No file is left behind after the failed write.
    EXPECT_FALSE(QFile::exists(chooser.path));
}
