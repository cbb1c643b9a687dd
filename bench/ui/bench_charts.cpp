// SPDX-License-Identifier: GPL-3.0-or-later
// One frame of an interactive chart: 8 curves of 256 points with their drop
// shadows, a backdrop and a legend, built from the model and drawn, as each
// paint, pan step and zoom does. The goal is a median under 5 ms a frame.
#include "Summary.h"
#include "TimeRecorder.h"

#include "ui/graphs/Backdrops.h"
#include "ui/graphs/cQVGraphCanvas2.h"

#include <QApplication>

#include <cmath>
#include <cstdio>

namespace {

void fill(cQVGraphCanvas2& canvas)
{
    for (int s = 0; s < 8; ++s) {
        std::vector<double> x(256), y(256);
        for (int i = 0; i < 256; ++i) {
            x[std::size_t(i)] = i / 2.55;
            y[std::size_t(i)] = x[std::size_t(i)] - (6 + 2 * s) * std::sin(i / 255.0 * 3.14159);
        }
        canvas.addPlotItem(std::make_shared<cPlotItem_curveDevice>(
            QStringLiteral("Curve %1").arg(s + 1),
            RGBColor{std::uint8_t(30 * s), 90, std::uint8_t(200 - 20 * s)}, x, y));
    }
}

void BM_ChartFrame(benchmark::State& state)
{
    QWidget window;
    window.resize(700, 500);
    cQVGraphCanvas2 canvas(&window);
    canvas.setGeometry(0, 0, 560, 380);
    canvas.setBackdrop(backdrops::density());
    canvas.open();
    canvas.legend = true;
    canvas.flatCurveLine = true;
    fill(canvas);
    QImage frame(560, 380, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        canvas.draw(false, frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_ChartFrame)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TimeRecorder reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double median = reporter.milliseconds("BM_ChartFrame/repeats:10_median");
    if (median > 0) {
        std::printf(
            "chart frame, 8 x 256 points with backdrop and legend: median %.2f ms (goal under 5 ms)\n",
            median);
        benchSummary("chart frame, 8 x 256 points", median, "ms");
    }
    benchmark::Shutdown();
    return 0;
}
