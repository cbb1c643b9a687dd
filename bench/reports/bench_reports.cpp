// SPDX-License-Identifier: GPL-3.0-or-later
// The run report of a calculated sample run rendered to a PDF file: every
// command answered, the comparison made, five pictures drawn at four times
// their printed size and written, the page laid out and written as PDF, and
// the pictures' folder removed. Goal: a median under 500 ms.
#include "compare/ColorStandardsRegistry.h"
#include "foundation/UserMessages.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "ui/reports/RunReports.h"

#include "Summary.h"
#include "QuietMessages.h"
#include "TimeRecorder.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_RunReportToPdf(benchmark::State& state)
{
    QuietMessages messages;
    ScopedUserMessages scope(messages);
    auto session = cSuperSessionDoc::create();
    auto run = session->newSession();
    if (!run->addMeasurementFile(QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_highTVI_warmgray.txt"))) {
        state.SkipWithError("the sample file is not read");
        return;
    }
    run->selectOutputCurveSet(3);
    run->calcAggregateCurve();
    if (!ColorStandardsRegistry::shared().colorStandards().empty())
        session->selectedColorStd = ColorStandardsRegistry::shared().colorStandards().front();
    session->noteCompany = QStringLiteral("Benchmark Printing");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    for (auto _ : state) {
        if (!RunReports::writePdf(RunReports::Kind::RunReport, RunReportSource{run, {}, {}, nullptr, nullptr},
                                  path)) {
            state.SkipWithError("no report");
            break;
        }
    }
}
BENCHMARK(BM_RunReportToPdf)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TimeRecorder reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (const double ms = reporter.median("BM_RunReportToPdf"); ms > 0)
        benchSummary("run report to PDF", ms, "ms");
    benchmark::Shutdown();
    return 0;
}
