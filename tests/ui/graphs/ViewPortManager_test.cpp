// SPDX-License-Identifier: GPL-3.0-or-later
// The zoom window's arithmetic, without any widget: the chart point under a
// pixel stays there through a zoom, drags move by pixel distances from the
// recorded origin, rectangles map to fractions and the window never leaves
// the chart.
#include "GraphsTests.h"

#include "ui/graphs/ViewPortManager.h"

#include <QtTest>

namespace {

// A plot area 200 x 100 pixels at (30, 20).
ViewPortManager plotArea()
{
    ViewPortManager v;
    v.setChartMetrics(QStringLiteral("plotarea=30,20,200,100;x=0,10;y=0,10"));
    return v;
}

class ViewPortManagerTest : public QObject
{
    Q_OBJECT
private slots:
    void metricsAreRead()
    {
        ViewPortManager v = plotArea();
        QCOMPARE(v.getPlotAreaLeft(), 30);
        QCOMPARE(v.getPlotAreaTop(), 20);
        QCOMPARE(v.getPlotAreaWidth(), 200);
        QCOMPARE(v.getPlotAreaHeight(), 100);
        QVERIFY(!v.setChartMetrics(QStringLiteral("garbage")));
        QCOMPARE(v.getPlotAreaWidth(), 200);
    }

    void zoomAtKeepsThePointUnderThePixel_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<double>("width");
        QTest::newRow("in at centre") << 130 << 70 << 2.0 << 0.5;
        QTest::newRow("in off centre") << 80 << 40 << 2.0 << 0.5;
        QTest::newRow("in by four") << 150 << 90 << 4.0 << 0.25;
    }
    void zoomAtKeepsThePointUnderThePixel()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(double, ratio);
        QFETCH(double, width);
        ViewPortManager v = plotArea();
        // The fraction under pixel x of the full window is (x - 30) / 200.
        const double fx = (x - 30) / 200.0;
        const double fy = (y - 20) / 100.0;
        QVERIFY(v.zoomAt(2, x, y, ratio));
        QCOMPARE(v.getViewPortWidth(), width);
        QCOMPARE(v.getViewPortHeight(), width);
        QVERIFY(qAbs(v.getViewPortLeft() + (x - 30) / 200.0 * v.getViewPortWidth() - fx) < 1e-12);
        QVERIFY(qAbs(v.getViewPortTop() + (y - 20) / 100.0 * v.getViewPortHeight() - fy) < 1e-12);
    }

    void zoomingOutStopsAtTheFullChart()
    {
        ViewPortManager v = plotArea();
        QVERIFY(!v.canZoomOut(2));
        QVERIFY(v.canZoomIn(2));
        QVERIFY(v.zoomAt(2, 230, 120, 2.0)); // at the bottom-right corner
        QCOMPARE(v.getViewPortLeft(), 0.5);
        QCOMPARE(v.getViewPortTop(), 0.5);
        QVERIFY(v.canZoomOut(2));
        QVERIFY(v.zoomAt(2, 30, 20, 0.25)); // far past the full chart
        QCOMPARE(v.getViewPortWidth(), 1.0);
        QCOMPARE(v.getViewPortLeft(), 0.0);
        QVERIFY(!v.zoomAt(2, 30, 20, 0.5));
    }

    void zoomToTakesCornersInEitherOrder()
    {
        ViewPortManager a = plotArea();
        ViewPortManager b = plotArea();
        QVERIFY(a.zoomTo(2, 80, 30, 130, 80));
        QVERIFY(b.zoomTo(2, 130, 80, 80, 30));
        for (const ViewPortManager* v : {&a, &b}) {
            QCOMPARE(v->getViewPortLeft(), 0.25);
            QCOMPARE(v->getViewPortWidth(), 0.25);
            QCOMPARE(v->getViewPortTop(), 0.1);
            QCOMPARE(v->getViewPortHeight(), 0.5);
        }
        ViewPortManager flat = plotArea();
        QVERIFY(!flat.zoomTo(2, 80, 50, 130, 50)); // no height
        QCOMPARE(flat.getViewPortWidth(), 1.0);
    }

    void dragMovesFromTheRecordedOrigin()
    {
        ViewPortManager v = plotArea();
        QVERIFY(!v.dragTo(2, 10, 10)); // the full chart cannot move
        v.zoomAt(2, 130, 70, 2.0);     // window 0.25..0.75 both ways
        v.startDrag();
        QVERIFY(v.dragTo(2, 40, 0));
        QCOMPARE(v.getViewPortLeft(), 0.25 - 40 / 200.0 * 0.5);
        // A second drag measures from the same origin, not from the first.
        QVERIFY(v.dragTo(2, 20, -20));
        QCOMPARE(v.getViewPortLeft(), 0.25 - 20 / 200.0 * 0.5);
        QCOMPARE(v.getViewPortTop(), 0.25 + 20 / 100.0 * 0.5);
        // Far past the edge: clamped inside the chart.
        QVERIFY(v.dragTo(2, 100000, -100000));
        QCOMPARE(v.getViewPortLeft(), 0.0);
        QCOMPARE(v.getViewPortTop(), 0.5);
    }

    void validateBringsTheWindowIntoTheChart()
    {
        ViewPortManager v;
        v.setViewPortLeft(0.9);
        v.setViewPortWidth(0.5);
        v.setViewPortTop(-1);
        v.setViewPortHeight(3);
        QVERIFY(v.validateViewPort());
        QCOMPARE(v.getViewPortLeft(), 0.5);
        QCOMPARE(v.getViewPortTop(), 0.0);
        QCOMPARE(v.getViewPortHeight(), 1.0);
        QVERIFY(!v.validateViewPort());
    }
};

TONVALE_QTEST(ViewPortManagerTest);
} // namespace

#include "ViewPortManager_test.moc"
