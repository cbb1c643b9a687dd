// SPDX-License-Identifier: GPL-3.0-or-later
// A virtual press run by the Lab method on the 1617-patch IT8.7/4 target
// printed by the tests' simulated press (GRACoL 2006), which is also its
// training target: the three readings, the curving through a run's output
// curves, the regression (weights 0.1 and 10) on its worker thread and the
// written file, start to finish as the user waits for it. Median wall time of
// five repetitions. No peer implementation does this job, so no ratio.
// Then, for one more run, the longest stretch of processor time the window's
// thread spends between two beats of a 5 ms timer: what the window's
// liveliness costs while the run works (the tests only check that the
// regression runs off the window's thread).
#include "color/Curve.h"
#include "session/cSessionDocCurve.h"
#include "support/TargetPrinter.h"
#include "verify/VirtualPressRun.h"

#include "Summary.h"
#include "TimeRecorder.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>

namespace {

class NoProgress final : public iVprProgress
{
public:
    void setMaximum(int) override {}
    void updateValue(int) override {}
    void close() override {}
};

// A Lab run on the IT8.7/4 print, written into `dir`.
std::optional<cVprSettings> labRunSettings(const QTemporaryDir& dir)
{
    const QString target = dir.filePath(QStringLiteral("it874.txt"));
    if (!TargetPrinter::write(*TargetPrinter::print(TargetPrinter::PrintedTarget::IT874), target))
        return std::nullopt;
    // A mild correction: 50 % prints as 46 %.
    auto run = std::make_shared<cSessionDocCurve>();
    for (std::shared_ptr<cCurve>* curve :
         {&run->CgrayCurvePts, &run->MgrayCurvePts, &run->YgrayCurvePts, &run->KgrayCurvePts}) {
        *curve = std::make_shared<cCurve>();
        (*curve)->appendControlPoint(0, 0);
        (*curve)->appendControlPoint(127.5, 117.3);
        (*curve)->appendControlPoint(255, 255);
    }
    cVprSettings settings;
    settings.run = run;
    settings.targetToCurve = target;
    settings.outputFile = dir.filePath(QStringLiteral("out.txt"));
    settings.lambdaIn = cVprSettings::lambdaInForSmoothness(1);
    return settings;
}

// One run to its end in an event loop; true when it wrote its file.
bool runOnce(const cVprSettings& settings)
{
    NoProgress progress;
    cVirtualPressRun job;
    QEventLoop loop;
    bool written = false;
    QObject::connect(&job, &cVirtualPressRun::finished, &loop, [&](bool w) {
        written = w;
        loop.quit();
    });
    if (job.start(settings, &progress))
        loop.exec();
    return written;
}

void BM_VirtualPressRunLab(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::optional<cVprSettings> settings = labRunSettings(dir);
    if (!settings) {
        state.SkipWithError("the IT8.7/4 print could not be written");
        return;
    }
    for (auto _ : state) {
        if (!runOnce(*settings)) {
            state.SkipWithError("the run wrote nothing");
            return;
        }
    }
}

double threadMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The longest processor time the window's thread spends between two beats
// of a 5 ms timer during one run, in ms; negative when the run failed.
double longestWindowStretch()
{
    QTemporaryDir dir;
    const std::optional<cVprSettings> settings = labRunSettings(dir);
    if (!settings)
        return -1;
    double last = threadMilliseconds(), longest = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const double now = threadMilliseconds();
        longest = std::max(longest, now - last);
        last = now;
    });
    beat.start(5);
    const bool written = runOnce(*settings);
    return written ? longest : -1;
}
BENCHMARK(BM_VirtualPressRunLab)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("tonvale2.debug=false"));
    benchmark::Initialize(&argc, argv);
    TimeRecorder reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double median = reporter.milliseconds("BM_VirtualPressRunLab/iterations:1/repeats:5_median");
    if (median > 0) {
        std::printf("Virtual press run, Lab method, IT8.7/4 (1617 patches): median %.1f ms\n", median);
        benchSummary("virtual press run, Lab, 1617 patches", median, "ms");
    }
    const double stretch = longestWindowStretch();
    if (stretch >= 0) {
        std::printf("Virtual press run, Lab method: the window's thread worked at most %.1f ms between two "
                    "beats of its timer\n",
                    stretch);
        benchSummary("virtual press run, Lab: longest stretch of the window's thread", stretch, "ms");
    }
    benchmark::Shutdown();
    return 0;
}
