// SPDX-License-Identifier: GPL-3.0-or-later
// Six hundred measurement files dropped on the verification pane and on the
// Ink Test pane of a shown session window: how long the window's thread is
// kept from its event loop at the worst moment (the longest gap between two
// passes of the loop, seen by a zero-interval timer), and how long until the
// last file is listed. The goal is a longest block under 100 ms.
#include "QuietMessages.h"
#include "Summary.h"

#include "session/cSuperSessionDoc.h"
#include "ui/controls/QVlistBox.h"
#include "ui/session/ccPreQual.h"
#include "ui/session/wTonvale2.h"
#include "ui/verify/ccPostQual.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kDroppedFiles = 600;

struct DropFigures
{
    double longestBlockMs = 0;
    double allListedMs = 0;
    int listed = 0;
};

DropFigures figures[2];

QStringList copiesOfTheSampleSheets(const QTemporaryDir& dir)
{
    QStringList files;
    for (int i = 0; i < kDroppedFiles; ++i) {
        const QString file = dir.filePath(QStringLiteral("print%1.txt").arg(i + 1, 3, 10, QLatin1Char('0')));
        QFile::copy(QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_highTVI_warmgray_sheet%1.txt").arg(i % 3 + 1), file);
        files << file;
    }
    return files;
}

// Drops the files on the pane and runs the event loop until the pane is idle.
template <class Pane>
DropFigures dropAndWait(Pane* pane, const QStringList& files)
{
    DropFigures result;
    QElapsedTimer clock;
    QElapsedTimer sinceLastPass;
    QEventLoop loop;
    QTimer pass;
    pass.setInterval(0);
    QObject::connect(&pass, &QTimer::timeout, &loop, [&] {
        result.longestBlockMs = std::max(result.longestBlockMs, sinceLastPass.nsecsElapsed() / 1e6);
        sinceLastPass.start();
        if (!pane->isReading())
            loop.quit();
    });
    clock.start();
    sinceLastPass.start();
    pane->addSampleFiles(files);
    // The drop's own work counts as a block too.
    result.longestBlockMs = sinceLastPass.nsecsElapsed() / 1e6;
    sinceLastPass.start();
    pass.start();
    loop.exec();
    result.allListedMs = clock.nsecsElapsed() / 1e6;
    result.listed = pane->listSamples()->rowCount();
    return result;
}

void BM_DroppedFiles(benchmark::State& state, bool verification)
{
    QuietMessages quiet;
    ScopedUserMessages scope(quiet);
    wTonvale2::setScreenWidthProvider([](const QWidget*) { return 1000; });
    QTemporaryDir dir;
    const QStringList files = copiesOfTheSampleSheets(dir);
    DropFigures& figure = figures[verification ? 0 : 1];
    for (auto _ : state) {
        const auto session = cSuperSessionDoc::create();
        session->newSession();
        wTonvale2 w(session);
        w.show();
        w.selectPane(verification ? 4 : 2);
        QApplication::processEvents();
        figure = verification ? dropAndWait(w.postQualPane(), files) : dropAndWait(w.preQualPane(), files);
        state.SetIterationTime(figure.allListedMs / 1000.0);
        w.close();
        session->setDirty(false);
    }
    state.counters["longest_block_ms"] = figure.longestBlockMs;
    state.counters["listed"] = figure.listed;
    if (figure.listed != kDroppedFiles)
        state.SkipWithError("not every dropped file was listed");
}
BENCHMARK_CAPTURE(BM_DroppedFiles, verification_pane, true)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DroppedFiles, ink_test_pane, false)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const char* names[2] = {"verification pane", "Ink Test pane"};
    for (int i = 0; i < 2; ++i) {
        if (figures[i].listed == 0)
            continue;
        std::printf("%d files dropped on the %s: longest block %.1f ms (goal under 100 ms), all listed after %.0f ms\n",
                    kDroppedFiles, names[i], figures[i].longestBlockMs, figures[i].allListedMs);
        char what[96];
        std::snprintf(what, sizeof what, "%s: %d files dropped, longest block", names[i], kDroppedFiles);
        benchSummary(what, figures[i].longestBlockMs, "ms");
        std::snprintf(what, sizeof what, "%s: %d files dropped, all listed", names[i], kDroppedFiles);
        benchSummary(what, figures[i].allListedMs, "ms");
    }
    benchmark::Shutdown();
    return 0;
}
