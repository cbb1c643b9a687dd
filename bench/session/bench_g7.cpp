// SPDX-License-Identifier: GPL-3.0-or-later
// The G7 curves of a run from its P2P25 aggregate list, as every change of an
// option recomputes them: a print of the tests' simulated press (GRACoL 2006,
// 8 % more TVI on every ink, a gray cast), taken as a fresh aggregate each time
// (its ramp curves and device-code index built anew), then the reference
// curves and the G7 solve. Three ways to the gray balance: none (tone only),
// the gray slices with the pinwheel lookup, the regression. Median wall time
// of ten repetitions. No peer implementation does this job, so no ratio.
#include "color/Curve.h"
#include "measurement/QVcolorList.h"
#include "session/cGrayAimCurve.h"
#include "session/calc/G7Curves.h"
#include "session/calc/ReferenceCurves.h"
#include "session/calc/RunCalcInput.h"
#include "session/calc/TrainingSet.h"
#include "support/CalibratedPrint.h"

#include "Summary.h"
#include "TimeRecorder.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

const QVcolorList& printed()
{
    static const std::shared_ptr<QVcolorList> print = [] {
        CalibratedPrint::Press press;
        press.condition.tvi = {8, 8, 8, 8};
        press.condition.castA = 2.0;
        press.condition.castB = 3.0;
        return CalibratedPrint::printP2P25(press);
    }();
    return *print;
}

// A new list of the print's patches: no ramp curves, no code index yet.
std::shared_ptr<QVcolorList> freshAggregate()
{
    auto list = std::make_shared<QVcolorList>();
    const QVcolorList& from = printed();
    list->myCDR = from.myCDR;
    for (int i = 0; i <= from.colorCount0(); ++i)
        list->append(from.colorN(i));
    list->setupP2P();
    return list;
}

enum Mode { ToneOnly, Slices, Regression };

void BM_G7Curves(benchmark::State& state)
{
    const Mode mode = static_cast<Mode>(state.range(0));
    const auto aim = std::make_shared<cGrayAimCurve>();
    for (auto _ : state) {
        state.PauseTiming();
        const std::shared_ptr<QVcolorList> agList = freshAggregate();
        state.ResumeTiming();

        cRunCalcInput in;
        in.agList = agList.get();
        in.agListAvailable = true;
        in.agCurveCMY = agList->grayBalcurves(6);
        in.agCurveK = agList->grayBalcurves(7);
        std::shared_ptr<QVcolorList> cmy;
        if (mode == Regression) {
            cmy = RunCalc::cmyPatchesOf(*agList);
            in.agListCMY = cmy.get();
        }
        const auto reference = RunCalc::setupReferenceCurves(in);
        in.referenceCurveCMY = reference->referenceCurveCMY;
        in.referenceCurveK = reference->referenceCurveK;
        in.grayAimCurve = aim;
        in.P2Pversion = QStringLiteral("25");
        in.doGrayBalance = mode != ToneOnly;
        in.sliceInterpPlus = mode == Regression;
        in.sliceInterpMethod = QStringLiteral("pinwheel");
        const RunCalc::cG7Result r = RunCalc::calculateG7Curves(in);
        if (!r.ok)
            state.SkipWithError(qPrintable(r.error));
        benchmark::DoNotOptimize(r.finalDeviceCurves.data());
    }
}
BENCHMARK(BM_G7Curves)
    ->Arg(ToneOnly)
    ->Arg(Slices)
    ->Arg(Regression)
    ->ArgName("mode")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The slice mode's diagnostic lines are not part of the work measured.
    QLoggingCategory::setFilterRules(QStringLiteral("tonvale2.debug=false"));
    benchmark::Initialize(&argc, argv);
    TimeRecorder reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char* names[] = {"tone only", "slices (pinwheel)", "regression"};
    for (int mode = 0; mode < 3; ++mode) {
        const double median =
            reporter.milliseconds("BM_G7Curves/mode:" + std::to_string(mode) + "/repeats:10_median");
        if (median > 0) {
            std::printf("G7 curves from a P2P25 aggregate, %s: median %.3f ms\n", names[mode], median);
            benchSummary((std::string("G7 curves, P2P25, ") + names[mode]).c_str(), median, "ms");
        }
    }
    benchmark::Shutdown();
    return 0;
}
