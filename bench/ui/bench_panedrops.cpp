// SPDX-License-Identifier: GPL-3.0-or-later
// Six hundred measurement files dropped on the verification pane, on the Ink
// Test pane and on a calibration run's measurement list of a shown session
// window, and three hundred dropped on the window's header strip while a
// run's pane is shown: how long the window's thread is kept from its event
// loop at the worst moment (the longest gap between two passes of the loop,
// seen by a zero-interval timer), and how long until the last file is
// listed. The goal is a longest block under 100 ms.
#include "QuietMessages.h"
#include "Summary.h"

#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "ui/controls/QVlistBox.h"
#include "ui/runpane/ccG7runs.h"
#include "ui/session/ccPreQual.h"
#include "ui/session/wTonvale2.h"
#include "ui/verify/ccPostQual.h"

#include "support/PlatformDrag.h"
#include "support/SessionWindowViews.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kDroppedFiles = 600;
constexpr int kDroppedSheets = 600;
constexpr int kSheetsOffTheList = 300;

struct DropFigures
{
    double longestBlockMs = 0;
    double allListedMs = 0;
    int listed = 0;
};

DropFigures figures[4];

QStringList copiesOfTheSampleSheets(const QTemporaryDir& dir, int count = kDroppedFiles)
{
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString file = dir.filePath(QStringLiteral("print%1.txt").arg(i + 1, 3, 10, QLatin1Char('0')));
        QFile::copy(QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_highTVI_warmgray_sheet%1.txt").arg(i % 3 + 1), file);
        files << file;
    }
    return files;
}

// Starts the drop, then runs the event loop until `busy` says the pane is
// idle.
template <class Drop, class Busy>
DropFigures dropAndWaitFor(Drop&& drop, Busy&& busy)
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
        if (!busy())
            loop.quit();
    });
    clock.start();
    sinceLastPass.start();
    drop();
    // The drop's own work counts as a block too.
    result.longestBlockMs = sinceLastPass.nsecsElapsed() / 1e6;
    sinceLastPass.start();
    pass.start();
    loop.exec();
    result.allListedMs = clock.nsecsElapsed() / 1e6;
    return result;
}

// Drops the files on the pane and runs the event loop until the pane is idle.
template <class Pane>
DropFigures dropAndWait(Pane* pane, const QStringList& files)
{
    DropFigures result = dropAndWaitFor([&] { pane->addSampleFiles(files); }, [&] { return pane->isReading(); });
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

// The sheets dropped on the measurement list of a session's run shown in
// its pane: read, placed on their layout, added to the run and listed, the
// run recalculated.
void BM_DroppedSheetsOnARun(benchmark::State& state)
{
    QuietMessages quiet;
    ScopedUserMessages scope(quiet);
    sessionwindowtest::PaneViews views;
    ScopedSessionViews scopedViews(views);
    wTonvale2::setRunPaneMaker(&ccG7runs::make);
    wTonvale2::setScreenWidthProvider([](const QWidget*) { return 1000; });
    QTemporaryDir dir;
    const QStringList files = copiesOfTheSampleSheets(dir, kDroppedSheets);
    DropFigures& figure = figures[2];
    for (auto _ : state) {
        const auto session = cSuperSessionDoc::create();
        session->display();
        if (!views.last) {
            state.SkipWithError("no session window");
            return;
        }
        wTonvale2* window = views.last;
        window->show();
        window->selectPane(3);
        const auto run = session->mySessRunDocs.front();
        auto* pane = dynamic_cast<ccG7runs*>(window->runPane(run.get()).get());
        if (!pane) {
            state.SkipWithError("no run pane");
            return;
        }
        QApplication::processEvents();
        figure = dropAndWaitFor([&] { pane->addMeasurementFiles(files); }, [&] { return pane->isLoading(); });
        figure.listed = pane->listMeasurements()->rowCount();
        state.SetIterationTime(figure.allListedMs / 1000.0);
        window->close();
        session->setDirty(false);
        delete views.last.data();
    }
    wTonvale2::setRunPaneMaker({});
    state.counters["longest_block_ms"] = figure.longestBlockMs;
    state.counters["listed"] = figure.listed;
    if (figure.listed != kDroppedSheets)
        state.SkipWithError("not every dropped sheet was listed");
}
BENCHMARK(BM_DroppedSheetsOnARun)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The sheets dropped on the session window's header strip (the company and
// press labels) while a run's pane is shown: the platform's enter, move and
// drop through the window, which hands them to the run.
void BM_DroppedSheetsOffTheRunsList(benchmark::State& state)
{
    QuietMessages quiet;
    ScopedUserMessages scope(quiet);
    sessionwindowtest::PaneViews views;
    ScopedSessionViews scopedViews(views);
    wTonvale2::setRunPaneMaker(&ccG7runs::make);
    wTonvale2::setScreenWidthProvider([](const QWidget*) { return 1000; });
    QTemporaryDir dir;
    const QStringList files = copiesOfTheSampleSheets(dir, kSheetsOffTheList);
    QMimeData data;
    data.setUrls(localFileUrls(files));
    DropFigures& figure = figures[3];
    for (auto _ : state) {
        const auto session = cSuperSessionDoc::create();
        session->display();
        if (!views.last) {
            state.SkipWithError("no session window");
            return;
        }
        wTonvale2* window = views.last;
        window->show();
        window->selectPane(3);
        const auto run = session->mySessRunDocs.front();
        auto* pane = dynamic_cast<ccG7runs*>(window->runPane(run.get()).get());
        if (!pane) {
            state.SkipWithError("no run pane");
            return;
        }
        QApplication::processEvents();
        const QPoint header = window->textCompany()->mapTo(window, window->textCompany()->rect().center());
        figure = dropAndWaitFor(
            [&] {
                sendWindowDrag(window, QEvent::DragEnter, header, data);
                sendWindowDrag(window, QEvent::DragMove, header + QPoint(2, 1), data);
                sendWindowDrag(window, QEvent::Drop, header + QPoint(2, 1), data);
            },
            [&] { return pane->isLoading(); });
        figure.listed = int(run->measLists.size());
        state.SetIterationTime(figure.allListedMs / 1000.0);
        window->close();
        session->setDirty(false);
        delete views.last.data();
    }
    wTonvale2::setRunPaneMaker({});
    state.counters["longest_block_ms"] = figure.longestBlockMs;
    state.counters["listed"] = figure.listed;
    if (figure.listed != kSheetsOffTheList)
        state.SkipWithError("not every dropped sheet was added");
}
BENCHMARK(BM_DroppedSheetsOffTheRunsList)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const char* names[4] = {"verification pane", "Ink Test pane", "run's measurement list",
                            "session window's header strip, a run shown"};
    const int counts[4] = {kDroppedFiles, kDroppedFiles, kDroppedSheets, kSheetsOffTheList};
    for (int i = 0; i < 4; ++i) {
        if (figures[i].listed == 0)
            continue;
        std::printf("%d files dropped on the %s: longest block %.1f ms (goal under 100 ms), all listed after %.0f ms\n",
                    counts[i], names[i], figures[i].longestBlockMs, figures[i].allListedMs);
        char what[128];
        std::snprintf(what, sizeof what, "%s: %d files dropped, longest block", names[i], counts[i]);
        benchSummary(what, figures[i].longestBlockMs, "ms");
        std::snprintf(what, sizeof what, "%s: %d files dropped, all listed", names[i], counts[i]);
        benchSummary(what, figures[i].allListedMs, "ms");
    }
    benchmark::Shutdown();
    return 0;
}
