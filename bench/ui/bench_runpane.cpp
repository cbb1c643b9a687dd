// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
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

#include <QApplication>

#include <cstdio>

namespace {

QString sample(int sheet)
{
    return QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_highTVI_warmgray_sheet%1.txt").arg(sheet);
}

void BM_InclusionToRedraw(benchmark::State& state)
{
    const auto session = cSuperSessionDoc::create();
    const auto run = session->newSession();
    QWidget window;
    window.resize(1000, 600);
    auto pane = std::make_shared<ccG7runs>(run, &window);
    run->myContainerControl = pane;
    pane->setGeometry(160, 90, 820, 479);
    pane->show();
    window.show();
    for (int sheet = 1; sheet <= 3; ++sheet)
        run->addMeasurementFile(sample(sheet));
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
    if (pane->redrawCount() < int(state.iterations()))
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
