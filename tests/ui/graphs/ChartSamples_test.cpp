// SPDX-License-Identifier: GPL-3.0-or-later
// The backdrops against values known without our code, and sample charts
// of every kind written as pictures into the build folder for the eye.
#include "GraphsTests.h"

#include "ui/graphs/Backdrops.h"
#include "ui/graphs/SurfaceChart.h"
#include "ui/graphs/cQVGraphCanvas2.h"

#include <QtTest>

#include <cmath>

namespace {

class KindCanvas : public cQVGraphCanvas2
{
public:
    explicit KindCanvas(Kind kind, QWidget* parent = nullptr) : cQVGraphCanvas2(parent), m_kind(kind) {}
    Kind chartKind() const override { return m_kind; }

private:
    Kind m_kind;
};

std::vector<double> percent(int n = 256)
{
    std::vector<double> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[std::size_t(i)] = 100.0 * i / (n - 1);
    return v;
}

// Tone value increase of a press: largest in the middle tones.
std::vector<double> tvi(double peak, double skew)
{
    std::vector<double> y;
    for (double x : percent()) {
        const double t = x / 100;
        y.push_back(peak * 4 * t * (1 - t) * (1 + skew * (t - 0.5)));
    }
    return y;
}

class ChartSamplesTest : public QObject
{
    Q_OBJECT
private slots:
    void abPlaneMatchesCielab()
    {
        // L* 80 with a* = b* = 0 is a neutral grey: Y = (96 / 116)^3 = 0.5668,
        // sRGB 1.055 * Y^(1 / 2.4) - 0.055 = 0.7778, that is 198.
        const QImage plane = backdrops::abPlane(221, 80, 110, 0, 1);
        const QColor centre = plane.pixelColor(110, 110);
        QVERIFY2(std::abs(centre.red() - 198) <= 2 && std::abs(centre.green() - 198) <= 2 &&
                     std::abs(centre.blue() - 198) <= 2,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(centre.red()).arg(centre.green()).arg(centre.blue())));
        // +a* (right) is red, -a* green, +b* (top) yellow, -b* blue.
        const QColor right = plane.pixelColor(200, 110), left = plane.pixelColor(20, 110);
        const QColor top = plane.pixelColor(110, 20), bottom = plane.pixelColor(110, 200);
        QVERIFY(right.red() > right.green() + 60);
        QVERIFY(left.green() > left.red() + 60);
        QVERIFY(top.red() > top.blue() + 60 && top.green() > top.blue() + 60);
        QVERIFY(bottom.blue() > bottom.red() + 60);
        // Washed halfway to white, the neutral centre is (198 + 255) / 2.
        QVERIFY(std::abs(backdrops::abPlane(221, 80, 110, 0.5, 1).pixelColor(110, 110).red() - 227) <= 2);
    }

    void surfaceProjection()
    {
        using chartkit::SurfaceChart;
        SurfaceChart chart(400, 300);
        chart.setData({0, 1}, {0, 1}, {0, 0, 0, 1});
        QVERIFY(chart.hasSurface());
        // Seen from the side (elevation 0, no turn): x runs to the right, z
        // upwards, y straight at the viewer and so without effect.
        chart.setViewAngle(0, 0);
        QVERIFY(chart.project(1, 0, 0).x() > chart.project(0, 0, 0).x());
        QVERIFY(chart.project(0, 0, 1).y() < chart.project(0, 0, 0).y());
        QVERIFY(std::abs(chart.project(0, 1, 0).x() - chart.project(0, 0, 0).x()) < 1e-9);
        QVERIFY(std::abs(chart.project(0, 1, 0).y() - chart.project(0, 0, 0).y()) < 1e-9);
        // From straight above: z has no effect, y runs up the picture.
        chart.setViewAngle(90, 0);
        QVERIFY(chart.project(0, 0, 1).toPoint() == chart.project(0, 0, 0).toPoint());
        QVERIFY(chart.project(0, 1, 0).y() < chart.project(0, 0, 0).y());
        // Turned a quarter round, x runs into the picture instead.
        chart.setViewAngle(0, 90);
        QVERIFY(std::abs(chart.project(1, 0, 0).x() - chart.project(0, 0, 0).x()) < 1e-9);
        // Sizes that do not make a grid give no surface; a flat one draws.
        chart.setData({0, 1, 2}, {0, 1}, {0, 0, 0, 0});
        QVERIFY(!chart.hasSurface());
        chart.setData({0, 1}, {0, 1}, {5, 5, 5, 5});
        QCOMPARE(chart.makeChartPicture().size(), QSize(400, 300));
    }

    void sampleCharts()
    {
        QWidget window;
        window.resize(1300, 900);
        const QString folder = graphsSampleFolder();

        // Tone value increase of the four inks, with the reference standard.
        KindCanvas tviChart(ChartCanvasModel::Kind::TVI, &window);
        tviChart.setGeometry(0, 0, 560, 380);
        tviChart.setBackdrop(backdrops::toneValueIncrease());
        tviChart.open();
        tviChart.legend = true;
        const struct
        {
            const char* name;
            RGBColor colour;
            double peak, skew;
        } inks[] = {{"Cyan", {0, 160, 220}, 14, 0.2}, {"Magenta", {220, 0, 130}, 16, 0.1},
                    {"Yellow", {230, 190, 0}, 13, -0.1}, {"Black", {30, 30, 30}, 18, 0.3}};
        for (const auto& ink : inks)
            tviChart.addPlotItem(std::make_shared<cPlotItem_TVI>(QString::fromLatin1(ink.name), ink.colour, percent(),
                                                                 tvi(ink.peak, ink.skew)));
        auto reference = std::make_shared<cPlotItem_TVI>(QStringLiteral("Reference"), RGBColor{170, 170, 170},
                                                         percent(), tvi(15, 0));
        reference->dropShadow = false;
        tviChart.addPlotItem(reference);
        tviChart.addMark(std::make_shared<cPlotMark>(QStringLiteral("x"), 50, QStringLiteral("50 %")));
        tviChart.showControlBar = true;
        tviChart.redrawChart();
        QVERIFY(tviChart.screenImage().save(folder + QStringLiteral("/chart-tvi.png")));
        QVERIFY(tviChart.imageForPrint(560, 380, true, 4).save(folder + QStringLiteral("/chart-tvi-print.png")));

        // Gray balance: a* and b* of the gray ramp, the y axis through zero.
        KindCanvas gray(ChartCanvasModel::Kind::Graybal, &window);
        gray.setGeometry(0, 0, 560, 300);
        gray.setBackdrop(backdrops::grayBalance());
        gray.open();
        gray.axisAtOriginY = true;
        gray.legend = true;
        std::vector<double> a, b;
        for (double x : percent()) {
            a.push_back(1.8 * std::sin(x / 100 * 3.1) - 0.4);
            b.push_back(-3.2 * std::sin(x / 100 * 2.6) + 0.8 * x / 100);
        }
        gray.addPlotItem(std::make_shared<cPlotItem_grayRamp>(QStringLiteral("a*"), RGBColor{200, 40, 90}, percent(), a));
        gray.addPlotItem(std::make_shared<cPlotItem_grayRamp>(QStringLiteral("b*"), RGBColor{40, 90, 200}, percent(), b));
        gray.addMark(std::make_shared<cPlotMark>(QStringLiteral("y"), 1.5, QStringLiteral("tolerance")));
        gray.redrawChart();
        QVERIFY(gray.screenImage().save(folder + QStringLiteral("/chart-graybalance.png")));

        // a*b* plane: aims with their tolerance circles and measured points.
        KindCanvas iso(ChartCanvasModel::Kind::ISO, &window);
        iso.setGeometry(0, 0, 420, 420);
        iso.setBackdrop(backdrops::abPlane());
        iso.open();
        iso.axisAtOriginX = iso.axisAtOriginY = true;
        iso.keepSquare = true;
        iso.marginLeft = iso.marginRight = iso.marginTop = 2;
        iso.graphMinX = iso.graphMinY = -128;
        iso.graphMaxX = iso.graphMaxY = 128;
        const std::vector<double> aimA{-37, 74, -3, 0, 68, -80, 16};
        const std::vector<double> aimB{-50, -3, 93, 0, 47, 26, -46};
        iso.addPlotItem(std::make_shared<cPlotItem_pointAims>(aimA, aimB));
        std::vector<double> measA, measB;
        for (std::size_t i = 0; i < aimA.size(); ++i) {
            measA.push_back(aimA[i] + 2.5 * std::cos(double(i)));
            measB.push_back(aimB[i] + 3.0 * std::sin(double(i) * 1.7));
        }
        iso.addPlotItem(std::make_shared<cPlotItem_points>(measA, measB));
        iso.addPlotItem(std::make_shared<cPlotItem_colorRampAB>(QStringLiteral("Gray ramp"), RGBColor{60, 60, 60},
                                                                std::vector<double>{0, 1, 2, 1.5, 0.5},
                                                                std::vector<double>{0, -1, -3, -2, -0.5}));
        iso.redrawChart();
        QVERIFY(iso.screenImage().save(folder + QStringLiteral("/chart-ab.png")));

        // Output curves: eight device curves with the linear reference line.
        cQVGraphCanvas2 output(&window);
        output.setGeometry(0, 0, 560, 380);
        output.setBackdrop(backdrops::density());
        output.open();
        output.flatCurveLine = true;
        output.legend = true;
        const RGBColor colours[] = {{0, 160, 220}, {220, 0, 130}, {230, 190, 0}, {30, 30, 30},
                                    {0, 110, 160}, {160, 0, 90},  {170, 140, 0}, {110, 110, 110}};
        const char* names[] = {"C", "M", "Y", "K", "C aim", "M aim", "Y aim", "K aim"};
        for (int s = 0; s < 8; ++s) {
            std::vector<double> y;
            for (double x : percent())
                y.push_back(x - (8 + s) * std::sin(x / 100 * 3.14159) * (s < 4 ? 1.0 : 0.6));
            auto curve = std::make_shared<cPlotItem_curveDevice>(QString::fromLatin1(names[s]), colours[s], percent(), y);
            if (s >= 4)
                curve->plotLineStyle = 0x0404;
            output.addPlotItem(curve);
        }
        output.redrawChart();
        QVERIFY(output.screenImage().save(folder + QStringLiteral("/chart-output.png")));

        // A 9 x 9 slice of gray-balance errors as a surface.
        chartkit::SurfaceChart surface(480, 360);
        std::vector<double> grid;
        for (int i = 0; i < 9; ++i)
            grid.push_back(-4 + i);
        std::vector<double> z;
        for (double v : grid) {
            for (double u : grid)
                z.push_back(std::sqrt((u - 0.8) * (u - 0.8) + (v + 0.6) * (v + 0.6)) * 0.9);
        }
        surface.setData(grid, grid, z);
        surface.setViewAngle(32, 35);
        surface.setAxisTitles(QStringLiteral("a*"), QStringLiteral("b*"), QStringLiteral("dE"));
        QVERIFY(surface.makeChartPicture().save(folder + QStringLiteral("/chart-surface.png")));
    }
};

TONVALE_QTEST(ChartSamplesTest);
} // namespace

#include "ChartSamples_test.moc"
