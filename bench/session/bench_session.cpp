// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a P2P25 measurement file into a new session and calculating its
// curves: the whole step a user waits for (reader, P2P layout, aggregate,
// reference curves, the curve calculation and the final output curves), and
// saving and reopening that session. The run computes its G7 curves with the
// application's default slice lookup ("pinwheel").
#include "foundation/UserMessages.h"
#include "measurement/QVcolorList.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"

#include "Summary.h"
#include "QuietMessages.h"
#include "TimeRecorder.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

const QString kSample = QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_highTVI_warmgray.txt");

std::shared_ptr<cSuperSessionDoc> calculatedSession(benchmark::State& state)
{
    auto session = cSuperSessionDoc::create();
    session->display(); // headless: the first run, without a window
    const auto run = session->mySessRunDocs.front();
    if (!run->addMeasurementFile(kSample)) {
        state.SkipWithError("the sample file is not read");
        return nullptr;
    }
    run->selectOutputCurveSet(3);
    run->calcAggregateCurve();
    if (!run->agListAvailable || run->finalDeviceCurves.size() != 4 || !run->CgrayCurvePts)
        state.SkipWithError("no curves");
    return session;
}

void BM_MeasurementFileToCurves(benchmark::State& state)
{
    for (auto _ : state) {
        const auto session = calculatedSession(state);
        benchmark::DoNotOptimize(session.get());
    }
}
// Five repetitions; the median is among the aggregates reported.
BENCHMARK(BM_MeasurementFileToCurves)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_SaveAndReopenSession(benchmark::State& state)
{
    QTemporaryDir folder;
    const auto session = calculatedSession(state);
    if (!session)
        return;
    session->filespec = folder.filePath(QStringLiteral("bench.sess2"));
    for (auto _ : state) {
        if (!session->saveSessionDocument()) {
            state.SkipWithError("not saved");
            break;
        }
        const auto reopened = cSuperSessionDoc::openSessionFile(session->filespec);
        if (!reopened || reopened->mySessRunDocs.size() != 1) {
            state.SkipWithError("not reopened");
            break;
        }
    }
}
BENCHMARK(BM_SaveAndReopenSession)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A session of `runs` runs on the sample, each based on the one before, fully
// recalculated: each run must be solved once, in dependency order.
void BM_RecalculateChainedRuns(benchmark::State& state)
{
    auto session = cSuperSessionDoc::create();
    session->display();
    const auto runs = static_cast<int>(state.range(0));
    for (int i = 1; i < runs; ++i)
        session->newSession();
    std::shared_ptr<cSessionDocCurve> previous;
    for (const auto& run : session->mySessRunDocs) {
        if (!run->addMeasurementFile(kSample)) {
            state.SkipWithError("the sample file is not read");
            return;
        }
        run->calcAggregateCurve();
        if (previous)
            run->setSourceCurves(previous);
        previous = run;
    }
    for (auto _ : state) {
        if (!session->recalcSessions(false)) {
            state.SkipWithError("not recalculated");
            break;
        }
    }
}
BENCHMARK(BM_RecalculateChainedRuns)
    ->Arg(1)
    ->Arg(5)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    QuietMessages quiet;
    ScopedUserMessages scope(quiet);
    // The slice lookup's diagnostic lines are not part of the work measured.
    QLoggingCategory::setFilterRules(QStringLiteral("tonvale2.debug=false"));
    benchmark::Initialize(&argc, argv);
    TimeRecorder reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const int runs : {1, 5, 20}) {
        const double median =
            reporter.milliseconds("BM_RecalculateChainedRuns/" + std::to_string(runs) + "/repeats:5_median");
        if (median > 0) {
            std::printf("Full recalculation of %d chained run(s): median %.3f ms\n", runs, median);
            benchSummary(("recalculate " + std::to_string(runs) + " chained run(s)").c_str(), median, "ms");
        }
    }
    if (const double ms = reporter.median("BM_MeasurementFileToCurves"); ms > 0)
        benchSummary("measurement file to G7 curves", ms, "ms");
    if (const double ms = reporter.median("BM_SaveAndReopenSession"); ms > 0)
        benchSummary("save and reopen a session", ms, "ms");
    benchmark::Shutdown();
    return 0;
}
