// SPDX-License-Identifier: GPL-3.0-or-later
// Charts built from a chart model without any widget: the axis ranges each
// kind of chart takes, the plot area, the layers each series becomes, and a
// few pixels of the kit's pictures.
#include "GraphsTests.h"

#include "ui/graphs/ChartCanvasModel.h"
#include "ui/graphs/ChartKit.h"

#include <QtTest>

#include <cmath>

using namespace chartkit;

namespace {

class KindModel : public ChartCanvasModel
{
public:
    explicit KindModel(Kind kind = Kind::Plain) : m_kind(kind) {}
    Kind chartKind() const override { return m_kind; }
    // Writes `m_printing`, which is not declared here and so comes from the base model.
    // `printMarginsAndLegendPlace` sets it to get print margins and a white background.
    void setPrinting(bool printing) { m_printing = printing; }

private:
    Kind m_kind;
};

// Builds a three-point TVI series at x 0, 50 and 100, with y rising in a straight line from yLow
// to yHigh. Its x reach is therefore 0..100 and its y reach is yLow..yHigh. For example,
// `series(-2, 18)` gives y values -2, 8 and 18.
std::shared_ptr<cPlotItem> series(double yLow, double yHigh)
{
    return std::make_shared<cPlotItem_TVI>(QStringLiteral("s"), RGBColor{0, 0, 255}, std::vector<double>{0, 50, 100},
                                           std::vector<double>{yLow, (yLow + yHigh) / 2, yHigh});
}

struct Ranges
{
    double xLow, xHigh, yLow, yHigh;
};

// Lays the model out on a new chart of the given size and reads back the ranges its axes took.
// Because the chart is local, every call starts from an empty chart, even for the same model.
Ranges build(ChartCanvasModel& model, int width = 600, int height = 400)
{
    XYChart chart(width, height);
    model.buildChart(chart, width, height);
    const auto x = chart.xRange();
    const auto y = chart.yRange();
    return {x.first, x.second, y.first, y.second};
}

// Uses an absolute tolerance because expected ranges such as 82.5 come from floating arithmetic
// like -110 + 0.875 * 220.
bool near(double a, double b) { return std::abs(a - b) < 1e-9; }

class ChartKitTest : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives the chart kind, which axes run through the origin, the data's y reach, the
    // fixed limits and the four expected range ends. `kAutomatic` leaves a limit to the model. A
    // NaN dataLow means no series is added.
    void axisRanges_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("originX");
        QTest::addColumn<bool>("originY");
        QTest::addColumn<double>("dataLow");
        QTest::addColumn<double>("dataHigh");
        QTest::addColumn<double>("fixedLow");  // graphMinY and graphMinX
        QTest::addColumn<double>("fixedHigh"); // graphMaxY and graphMaxX
        QTest::addColumn<double>("xLow");
        QTest::addColumn<double>("xHigh");
        QTest::addColumn<double>("yLow");
        QTest::addColumn<double>("yHigh");
        const double a = ChartCanvasModel::kAutomatic;
        const double none = std::nan("");
        const int plain = int(ChartCanvasModel::Kind::Plain);
        const int tvi = int(ChartCanvasModel::Kind::TVI);
        const int gray = int(ChartCanvasModel::Kind::Graybal);
        const int iso = int(ChartCanvasModel::Kind::ISO);
        // With no series, both axes fall back to 0..10.
        QTest::newRow("no series") << plain << false << false << none << none << a << a << 0.0 << 10.0 << 0.0 << 10.0;
        // A TVI chart keeps x at 0..100 whatever the data. Here y 0..40 is widened to 0..42, and
        // in the next row -2..18 becomes -3..19.
        QTest::newRow("TVI 0..40") << tvi << false << false << 0.0 << 40.0 << a << a << 0.0 << 100.0 << 0.0 << 42.0;
        QTest::newRow("TVI -2..18") << tvi << false << false << -2.0 << 18.0 << a << a << 0.0 << 100.0 << -3.0 << 19.0;
        QTest::newRow("gray within 7") << gray << false << true << -6.5 << 6.9 << a << a << 0.0 << 100.0 << -7.0 << 7.0;
        // The a*b* plane takes its owner's limits; without them it shows -110..110.
        QTest::newRow("ISO with limits") << iso << true << true << -20.0 << 30.0 << -128.0 << 128.0 << -128.0 << 128.0
                                         << -128.0 << 128.0;
        QTest::newRow("ISO without limits") << iso << true << true << -20.0 << 30.0 << a << a << -110.0 << 110.0
                                            << -110.0 << 110.0;
        // A fixed lower limit is taken as given even far below the data, while the upper ends stay
        // automatic: x reaches the data's 100, y reaches 40.
        QTest::newRow("fixed -999999") << plain << false << false << 0.0 << 40.0 << -999999.0 << a << -999999.0 << 100.0
                                       << -999999.0 << 40.0;
    }
    // The fixed limits go to both axes at once, so a row cannot set x and y limits separately.
    void axisRanges()
    {
        QFETCH(int, kind);
        QFETCH(bool, originX);
        QFETCH(bool, originY);
        QFETCH(double, dataLow);
        QFETCH(double, dataHigh);
        QFETCH(double, fixedLow);
        QFETCH(double, fixedHigh);
        KindModel model(static_cast<ChartCanvasModel::Kind>(kind));
        model.axisAtOriginX = originX;
        model.axisAtOriginY = originY;
        model.graphMinX = model.graphMinY = fixedLow;
        model.graphMaxX = model.graphMaxY = fixedHigh;
        // NaN is the only value not equal to itself, so it marks the rows without data.
        if (!std::isnan(dataLow))
            model.addPlotItem(series(dataLow, dataHigh));
        const Ranges r = build(model);
        QFETCH(double, xLow);
        QFETCH(double, xHigh);
        QFETCH(double, yLow);
        QFETCH(double, yHigh);
        // On failure the message prints the range actually built, not the expected one.
        QVERIFY2(near(r.xLow, xLow) && near(r.xHigh, xHigh),
                 qPrintable(QStringLiteral("x %1..%2").arg(r.xLow).arg(r.xHigh)));
        QVERIFY2(near(r.yLow, yLow) && near(r.yHigh, yHigh),
                 qPrintable(QStringLiteral("y %1..%2").arg(r.yLow).arg(r.yHigh)));
    }

    // Data reaching 7 (`series(-3, 7)` gives y -3, 2, 7) make the model give up its own y scale
    // and leave the y axis without a linear scale. The kit then picks a range that must still
    // cover -7..7 and be symmetric about zero.
    void grayBalanceReaching7IsLeftToTheKit()
    {
        KindModel model(ChartCanvasModel::Kind::Graybal);
        model.axisAtOriginY = true;
        model.addPlotItem(series(-3, 7));
        XYChart chart(600, 400);
        model.buildChart(chart, 600, 400);
        QVERIFY(!chart.yAxis()->hasLinearScale());
        // The kit's own scale is symmetric about the axis through the origin.
        const auto y = chart.yRange();
        QVERIFY(y.first <= -7 && y.second >= 7);
        QCOMPARE(y.first, -y.second);
    }

    // The zoom window also acts on an axis drawn through the origin: on the
    // a*b* plane's fixed range, on the gray balance's -7..7, and on the range
    // the kit gives an axis of its own (symmetric about the origin). The
    // window's left fraction counts from the upper end, its top from the top.
    void viewportWindowsAnAxisThroughTheOrigin()
    {
        // Each case holds a label for the failure message, the chart kind, the data's y reach and
        // the four range ends expected after the window is applied.
        struct Case
        {
            const char* what;
            ChartCanvasModel::Kind kind;
            double dataLow, dataHigh;
            Ranges expected;
        };
        // Window: left 0.25, width 0.5, top 0.125, height 0.25.
        const Case cases[] = {
            // x: -110..110 -> upper -110 + 0.75 * 220 = 55, lower 55 - 110 = -55;
            // y: upper -110 + 0.875 * 220 = 82.5, lower 82.5 - 55 = 27.5.
            {"a*b* plane", ChartCanvasModel::Kind::ISO, -20, 30, {-55, 55, 27.5, 82.5}},
            // y: -7..7 -> upper -7 + 0.875 * 14 = 5.25, lower 5.25 - 3.5 = 1.75; x: the
            // data reach 100 -> -100..100 -> -50..50.
            {"gray balance", ChartCanvasModel::Kind::Graybal, -3, 4, {-50, 50, 1.75, 5.25}},
            // y beyond 7: -12..12 -> upper 9, lower 3; x: -100..100 -> -50..50.
            {"gray balance beyond 7", ChartCanvasModel::Kind::Graybal, -3, 12, {-50, 50, 3, 9}},
        };
        // Each case builds its own model, so the window and series of one case never reach the
        // next.
        for (const Case& c : cases) {
            KindModel model(c.kind);
            model.axisAtOriginX = model.axisAtOriginY = true;
            // The gray cases use x from -10 to 100, so the axis through the origin has data on
            // both sides. Its range -100..100 follows from the larger magnitude, 100.
            if (c.kind == ChartCanvasModel::Kind::Graybal)
                model.addPlotItem(std::make_shared<cPlotItem_TVI>(
                    QStringLiteral("s"), RGBColor{0, 0, 255}, std::vector<double>{-10, 0, 100},
                    std::vector<double>{c.dataLow, 0, c.dataHigh}));
            else
                model.addPlotItem(series(c.dataLow, c.dataHigh));
            // The viewport is set up before its fractions are written, and both happen before
            // `build`, which reads the window.
            model.setupViewPort();
            model.viewport->setViewPortLeft(0.25);
            model.viewport->setViewPortWidth(0.5);
            model.viewport->setViewPortTop(0.125);
            model.viewport->setViewPortHeight(0.25);
            const Ranges r = build(model);
            QVERIFY2(near(r.xLow, c.expected.xLow) && near(r.xHigh, c.expected.xHigh) &&
                         near(r.yLow, c.expected.yLow) && near(r.yHigh, c.expected.yHigh),
                     qPrintable(QStringLiteral("%1: x %2..%3 y %4..%5")
                                    .arg(QLatin1String(c.what))
                                    .arg(r.xLow)
                                    .arg(r.xHigh)
                                    .arg(r.yLow)
                                    .arg(r.yHigh)));
        }
    }

    // Worked example for a fixed 0..100 range: with left 0.1 counted from the upper end, the upper
    // end is 100 - 0.1 * 100 = 90. Width 0.5 spans 50, so the lower end is 40. Top 0.1 and height
    // 0.5 give y the same 40..90.
    void viewportWindowsTheRange()
    {
        KindModel model;
        model.graphMinX = model.graphMinY = 0;
        model.graphMaxX = model.graphMaxY = 100;
        model.setupViewPort();
        model.viewport->setViewPortLeft(0.1);
        model.viewport->setViewPortWidth(0.5);
        model.viewport->setViewPortTop(0.1);
        model.viewport->setViewPortHeight(0.5);
        const Ranges r = build(model);
        QVERIFY(near(r.xLow, 40) && near(r.xHigh, 90));
        QVERIFY(near(r.yLow, 40) && near(r.yHigh, 90));
    }

    void flatSeriesGetAnAxisOfSomeWidth()
    {
        // One value everywhere: without a guard the axis would be 5..5 and
        // every pixel scale a division by zero.
        KindModel model;
        // A plain `cPlotItem` rather than a TVI item, so x is not fixed to 0..100. The single x
        // value 3 must widen into a real range just as y value 5 does.
        model.addPlotItem(std::make_shared<cPlotItem>(QStringLiteral("flat"), RGBColor{}, std::vector<double>{3, 3},
                                                      std::vector<double>{5, 5}));
        const Ranges r = build(model);
        QVERIFY(std::isfinite(r.xLow) && std::isfinite(r.xHigh) && r.xHigh > r.xLow);
        QVERIFY(r.yLow < 5 && r.yHigh > 5);
        // Rendering a picture with the guarded ranges checks that drawing completes and keeps the
        // requested size.
        XYChart chart(300, 200);
        model.buildChart(chart, 300, 200);
        const QImage picture = chart.makeChartPicture();
        QCOMPARE(picture.size(), QSize(300, 200));
    }

    // On a 600 x 400 chart the plot area starts at left 30 and top 20 and is 350 high. Free, it
    // runs to 550 wide. Square, its width is cut to its height of 350.
    void plotAreaAndSquare_data()
    {
        QTest::addColumn<bool>("square");
        QTest::addColumn<QRect>("area");
        QTest::newRow("square") << true << QRect(30, 20, 350, 350);
        QTest::newRow("free") << false << QRect(30, 20, 550, 350);
    }
    void plotAreaAndSquare()
    {
        QFETCH(bool, square);
        QFETCH(QRect, area);
        KindModel model;
        model.keepSquare = square;
        XYChart chart(600, 400);
        model.buildChart(chart, 600, 400);
        const PlotArea* p = chart.plotArea();
        QCOMPARE(QRect(p->left(), p->top(), p->getWidth(), p->getHeight()), area);
    }

    // A 300 x 300 screen chart has L = 30 and T = 20, so the legend stands at x 40 and 40 pixels
    // above the bottom, minus its height.
    void printMarginsAndLegendPlace()
    {
        // On screen: a legend lh high stands at (L + 10, H - lh - (T + 20)).
        KindModel screen;
        screen.legend = true;
        screen.addPlotItem(series(0, 10));
        XYChart a(300, 300);
        screen.buildChart(a, 300, 300);
        QCOMPARE(a.getLegend()->x(), 40);
        QCOMPARE(a.getLegend()->y(), 300 - a.getLegend()->getHeight() - 40);
        // In print at factor 4 the margins are divided by 1.5 first: 30 -> 20
        // -> 80 pixels, 20 -> 13 -> 52.
        KindModel print;
        print.legend = true;
        print.addPlotItem(series(0, 10));
        // Printing at `resFactor` 4 scales margins and legend offsets by 4. The legend's x is 80 +
        // 10 * 4 = 120 and its bottom offset is 52 + 20 * 4 = 132.
        print.setPrinting(true);
        print.resFactor = 4;
        XYChart b(1200, 1200);
        print.buildChart(b, 1200, 1200);
        QCOMPARE(b.plotArea()->left(), 80);
        QCOMPARE(b.plotArea()->top(), 52);
        QCOMPARE(b.getLegend()->x(), 120);
        QCOMPARE(b.getLegend()->y(), 1200 - b.getLegend()->getHeight() - 132);
        // Print pictures get a white background; screen pictures get light grey.
        QCOMPARE(b.background(), KitColor(0xFFFFFF));
        QCOMPARE(a.background(), KitColor(0xE3E3E3));
    }

    // The first series keeps its drop shadow and the second does not, so three layers result: the
    // curve, its unnamed shadow, then the plain series. In the shadow's colour 0x77777777, the top
    // byte is transparency, as the translucent test below shows.
    void seriesBecomeLayers()
    {
        KindModel model;
        auto curve = series(0, 10);
        model.addPlotItem(curve);
        auto plain = series(0, 5);
        plain->dropShadow = false;
        model.addPlotItem(plain);
        XYChart chart(600, 400);
        model.buildChart(chart, 600, 400);
        QCOMPARE(chart.layers().size(), std::size_t(3));
        QCOMPARE(chart.layers()[0]->name(), QStringLiteral("s"));
        QCOMPARE(chart.layers()[0]->lineWidth(), 2);
        QCOMPARE(chart.layers()[1]->name(), QString()); // the shadow, added second
        QCOMPARE(chart.layers()[1]->colour(), KitColor(0x77777777));
        QCOMPARE(chart.layers()[1]->lineWidth(), 5);
        // Reading the curve's colour back through `baseColour` must give the series' blue at full
        // opacity.
        QCOMPARE(chart.baseColour(chart.layers()[0]->colour()), opaque(0, 0, 255));
        // The shadow is drawn before (under) its curve.
        const auto order = chart.drawingOrder();
        // Gives a layer's position in the drawing order; a layer that is not found gets the
        // order's length.
        const auto at = [&](const Layer* l) { return std::find(order.begin(), order.end(), l) - order.begin(); };
        QVERIFY(at(chart.layers()[1].get()) < at(chart.layers()[0].get()));
    }

    // Symbol sizes step with chart width: under 450 they are 2 and 4, from 450 they are 3 and 6,
    // and from 550 they are 4 and 8. The rows sit on both sides of each step.
    void devicePointSymbolsFollowTheChartWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("small");
        QTest::addColumn<int>("large");
        QTest::newRow("449") << 449 << 2 << 4;
        QTest::newRow("450") << 450 << 3 << 6;
        QTest::newRow("549") << 549 << 3 << 6;
        QTest::newRow("550") << 550 << 4 << 8;
    }
    void devicePointSymbolsFollowTheChartWidth()
    {
        QFETCH(int, width);
        KindModel model;
        model.addPlotItem(std::make_shared<cPlotItem_curveDevicePoints>(QStringLiteral("p"), RGBColor{1, 2, 3},
                                                                        std::vector<double>{10, 20},
                                                                        std::vector<double>{12, 25}));
        XYChart chart(width, 300);
        model.buildChart(chart, width, 300);
        // Device points become two layers: the small symbols first, then the large ones in the
        // series' colour at full opacity.
        QCOMPARE(chart.layers().size(), std::size_t(2));
        QFETCH(int, small);
        QFETCH(int, large);
        QCOMPARE(chart.layers()[0]->symbolSize(), small);
        QCOMPARE(chart.layers()[1]->symbolSize(), large);
        QCOMPARE(chart.layers()[1]->colour(), opaque(1, 2, 3));
    }

    // A mark named "Y" goes on the y axis, while "x" and a mark with an empty name both go on the
    // x axis. So letter case does not matter, and a nameless mark lands on x.
    void marksGoOnTheirAxis()
    {
        KindModel model;
        model.addMark(std::make_shared<cPlotMark>(QStringLiteral("Y"), 1.5, QStringLiteral("aim")));
        model.addMark(std::make_shared<cPlotMark>(QStringLiteral("x"), 50, QStringLiteral("mid")));
        model.addMark(std::make_shared<cPlotMark>(QString(), 20, QString()));
        XYChart chart(600, 400);
        model.buildChart(chart, 600, 400);
        QCOMPARE(chart.yAxis()->marks().size(), std::size_t(1));
        QCOMPARE(chart.xAxis()->marks().size(), std::size_t(2));
        QCOMPARE(chart.yAxis()->marks()[0]->boxColour(), KitColor(0xFFFFFF));
        QCOMPARE(chart.yAxis()->marks()[0]->lineColour(), KitColor(0xFF0000));
        // Clearing the plot items also empties the marks.
        model.clearPlotItems();
        QVERIFY(model.plotMarks.isEmpty());
    }

    // A size-40 circle at (5, 5) on a 0..10 by 0..10 scale over 100 pixels covers pixel (50, 50).
    void translucentKitColourDrawsItsAlpha()
    {
        // 0x88 of transparency leaves 255 - 0x88 = 119 of opacity.
        XYChart chart(100, 100, kTransparent);
        // Every background is transparent, so that pixel carries only the symbol's own alpha.
        chart.setPlotArea(0, 0, 100, 100, kTransparent, kDefault, kDefault, kTransparent, kTransparent);
        chart.xAxis()->setLinearScale(0, 10);
        chart.yAxis()->setLinearScale(0, 10);
        chart.addScatterLayer({5}, {5}, QString(), kSymbolCircle, 40, 0x8800FF00, kTransparent);
        const QImage picture = chart.makeChartPicture().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(picture.pixelColor(50, 50), QColor(0, 255, 0, 119));
    }

    // The size 8 given to `addScatterLayer` is replaced by 10 units of the x axis, so the drawn
    // diameter follows the axis range.
    void aimCirclesKeepTheirSizeInAxisUnits()
    {
        // A diameter of 10 x-axis units over 0..100 on 400 pixels is 40
        // pixels; over 25..75 it is 80.
        for (const auto& [lower, upper] : {std::pair{0.0, 100.0}, std::pair{25.0, 75.0}}) {
            XYChart chart(400, 400, 0xFFFFFF);
            chart.setPlotArea(0, 0, 400, 400, 0xFFFFFF, kDefault, kDefault, kTransparent, kTransparent);
            chart.xAxis()->setLinearScale(lower, upper);
            chart.yAxis()->setLinearScale(lower, upper);
            Layer* aims = chart.addScatterLayer({50}, {50}, QString(), kSymbolCircle, 8, 0x00FF00, kTransparent);
            aims->setSymbolScale({10}, kScaleXAxis, {10}, kScaleXAxis);
            const QImage picture = chart.makeChartPicture();
            int green = 0;
            // Counts pixels along the middle row whose red channel is below 128. That picks the
            // green circle (red 0) out of the white background (red 255).
            for (int x = 0; x < 400; ++x) {
                if (QColor(picture.pixel(x, 200)).red() < 128)
                    ++green;
            }
            // Converts pixels back to axis units. For example, 40 pixels * 100 / 400 = 10, and on
            // 25..75, 80 pixels * 50 / 400 = 10. Half a unit is allowed for edge pixels.
            const double units = green * (upper - lower) / 400.0;
            QVERIFY2(std::abs(units - 10) <= 0.5, qPrintable(QString::number(units)));
        }
    }
};

TONVALE_QTEST(ChartKitTest);
} // namespace

#include "ChartKit_test.moc"
