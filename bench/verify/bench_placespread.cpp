// SPDX-License-Identifier: GPL-3.0-or-later
// A sheet with many readings of one place against a sheet with as many
// ordinary rows: sample sheet 2 with 50,000 more readings of its K 50 place
// whose colours spread (each L*a*b* 55.10/-0.58/-2.04 +-3, uniform), and
// sample sheet 2 with 50,000 more rows that repeat its own readings (each
// within a few tenths of the reading it repeats). Each is read as a reader
// reads a file off the window's thread (QVcolorList::readText and
// prepareColourSpreads), then taken by G7 Verify and by a calibration run on
// the window's thread. The summary gives the sheet of one place against the
// ordinary sheet, for the whole and for the window's part; the goal is a
// ratio of at most 3.
#include "measurement/QVcolorList.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "verify/VerificationSamples.h"

#include "QuietMessages.h"
#include "SampleSheet.h"
#include "Summary.h"
#include "TimeRecorder.h"

#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

constexpr int kMoreRows = 50000;

QByteArray sheetWithMoreRows(bool onePlace)
{
    const SampleSheet sheet = SampleSheet::read();
    const QList<QList<QByteArray>>& rows = sheet.rows;
    const qsizetype L = sheet.L;
    std::mt19937 random(95);
    std::uniform_real_distribution<double> spread(-3.0, 3.0);
    std::uniform_real_distribution<double> repeat(-0.2, 0.2);
    const double centre[3] = {55.10, -0.58, -2.04};
    QList<QList<QByteArray>> more;
    for (int i = 0; i < kMoreRows; ++i) {
        QList<QByteArray> row = rows[onePlace ? sheet.k50 : i % rows.size()];
        for (int c = 0; c < 3; ++c)
            row[L + c] = QByteArray::number(
                onePlace ? centre[c] + spread(random) : row[L + c].toDouble() + repeat(random), 'f', 2);
        more << row;
    }
    return sheet.withMoreRows(more);
}

const QByteArray& sheet(bool onePlace)
{
    static const QByteArray ordinary = sheetWithMoreRows(false);
    static const QByteArray spread = sheetWithMoreRows(true);
    return onePlace ? spread : ordinary;
}

// Read as a reader reads it, off the window's thread.
std::shared_ptr<QVcolorList> readAsAReaderDoes(const QByteArray& bytes)
{
    auto list = std::make_shared<QVcolorList>();
    QString error;
    if (!list->readText(bytes, QStringLiteral("sheet.txt"), &error)) {
        std::fprintf(stderr, "the sheet cannot be read: %s\n", qPrintable(error));
        std::exit(1);
    }
    list->prepareColourSpreads();
    return list;
}

void BM_ReadOffTheWindow(benchmark::State& state)
{
    const QByteArray& bytes = sheet(state.range(0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(readAsAReaderDoes(bytes));
}

// G7 Verify and a calibration run take the sheet read, on the window's thread.
void BM_TakeOnTheWindow(benchmark::State& state)
{
    const QByteArray& bytes = sheet(state.range(0) != 0);
    QuietMessages quiet;
    ScopedUserMessages scope(quiet);
    for (auto _ : state) {
        state.PauseTiming();
        std::shared_ptr<QVcolorList> forVerify = readAsAReaderDoes(bytes);
        std::shared_ptr<QVcolorList> forRun = readAsAReaderDoes(bytes);
        cVerificationSamples samples;
        const auto session = cSuperSessionDoc::create();
        const std::shared_ptr<cSessionDocCurve> run = session->newSession();
        state.ResumeTiming();
        if (!samples.addSampleSet(forVerify, QStringLiteral("sheet.txt")))
            state.SkipWithError("G7 Verify refused the sheet");
        if (!run->addMeasurementSet(forRun))
            state.SkipWithError("the run refused the sheet");
        state.PauseTiming();
        forVerify.reset();
        forRun.reset();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_ReadOffTheWindow)->ArgName("onePlace")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TakeOnTheWindow)->ArgName("onePlace")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TimeRecorder reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double readOrdinary = reporter.milliseconds("BM_ReadOffTheWindow/onePlace:0");
    const double readOnePlace = reporter.milliseconds("BM_ReadOffTheWindow/onePlace:1");
    const double takeOrdinary = reporter.milliseconds("BM_TakeOnTheWindow/onePlace:0");
    const double takeOnePlace = reporter.milliseconds("BM_TakeOnTheWindow/onePlace:1");
    if (readOrdinary > 0 && readOnePlace > 0 && takeOrdinary > 0 && takeOnePlace > 0) {
        benchSummary("50,000 readings of one place, read and taken", readOnePlace + takeOnePlace, "ms",
                     "50,000 ordinary rows", readOrdinary + takeOrdinary);
        benchSummary("50,000 readings of one place, window's part", takeOnePlace, "ms",
                     "50,000 ordinary rows", takeOrdinary);
    }
    benchmark::Shutdown();
    return 0;
}
