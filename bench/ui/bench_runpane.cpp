// SPDX-License-Identifier: GPL-3.0-or-later
// What a press operator waits for after ticking a measurement set in or out
// of a run: the run recalculates (average, gray curves, G7 solve, final
// curves) and the calibration pane redraws its list and graphs. Measured
// from the check box's change to the pane painted, on the offscreen
// platform, with three sheets of the sample target. The goal is a median
// under 50 ms.
#include "Summary.h"
#include "TimeRecorder.h"

#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "ui/controls/QVlistBox.h"
#include "ui/runpane/ccG7runs.h"
#include "ui/session/wTonvale2.h"

#include "support/SessionWindowViews.h"

#include <QApplication>

#include <cstdio>

namespace {

using sessionwindowtest::sample;

void BM_InclusionToRedraw(benchmark::State& state)
{
    sessionwindowtest::PaneViews views;
    ScopedSessionViews scopedViews(views);
    wTonvale2::setRunPaneMaker(&ccG7runs::make);
    const auto session = cSuperSessionDoc::create();
    session->display();
    const auto run = session->mySessRunDocs.front();
    for (int sheet = 1; sheet <= 3; ++sheet)
        run->addMeasurementFile(sample(sheet));
    if (!views.last) {
        state.SkipWithError("no session window");
        return;
    }
    views.last->show();
    views.last->selectPane(3);
    auto* pane = dynamic_cast<ccG7runs*>(views.last->runPane(run.get()).get());
    if (!pane) {
        state.SkipWithError("no run pane");
        return;
    }
    pane->flushPendingRedraw();
    QApplication::processEvents();
    QTableWidgetItem* check = pane->listMeasurements()->item(0, 0);
    if (!check) {
        state.SkipWithError("the sample sets were not added");
        return;
    }
    bool included = true;
    for (auto _ : state) {
        included = !included;
        check->setCheckState(included ? Qt::Checked : Qt::Unchecked);
        pane->repaint();
    }
    const bool redrawnEveryTime = pane->redrawCount() >= int(state.iterations());
    views.last->close();
    session->setDirty(false);
    if (!redrawnEveryTime)
        state.SkipWithError("the pane did not redraw after every change");
}
BENCHMARK(BM_InclusionToRedraw)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TimeRecorder reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double median = reporter.milliseconds("BM_InclusionToRedraw/repeats:5_median");
    if (median > 0) {
        std::printf("set included or excluded to run pane redrawn: median %.2f ms (goal under 50 ms)\n",
                    median);
        benchSummary("run pane: set inclusion toggled to pane redrawn", median, "ms");
    }
    benchmark::Shutdown();
    return 0;
}
