// SPDX-License-Identifier: GPL-3.0-or-later
// The interactive chart canvas on the offscreen platform: print pictures,
// the control bar, zoom, pan, wheel and hover tools driven by QTest, the
// tab strip binding, expanding, and sample pictures for the eye.
#include "GraphsTests.h"

#include "foundation/Log.h"
#include "foundation/UserMessages.h"
#include "ui/controls/CustomTabPanelTabs.h"
#include "ui/controls/EdgeLayout.h"
#include "ui/graphs/ChartSeams.h"
#include "ui/graphs/ChartTabBinding.h"
#include "ui/graphs/cQVGraphCanvas2.h"

#include <QDir>
#include <QLoggingCategory>
#include <QPainter>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

// Modifier keys whose state a test sets directly through the two flags. The canvas sees them once
// a KeysScope has installed them, so option and shift can steer its tools without a real keyboard.
class FakeKeys final : public iModifierKeys
{
public:
    bool option = false;
    bool shift = false;
    bool optionKey() const override { return option; }
    bool shiftKey() const override { return shift; }
};

// Installs the fake keys for one test.
struct KeysScope
{
    FakeKeys keys;
    // This member is declared after keys, so keys already exists when its address is installed
    // here. The destructor puts back whatever install returned, which restores the earlier keys
    // even when a test fails early.
    const iModifierKeys* previous = iModifierKeys::install(&keys);
    ~KeysScope() { iModifierKeys::install(previous); }
};

// A tab strip that is its own widget and only records what the canvas asks of it. The separator
// band is 6 high, and tabStripBindsToTheTopEdge expects the canvas's marginTop to become 6 once
// this strip is attached.
class FakeStrip final : public QWidget, public iChartTabStrip
{
public:
    using QWidget::QWidget;
    QWidget* stripWidget() override { return this; }
    QImage tabSeparator() const override
    {
        QImage band(10, 6, QImage::Format_ARGB32_Premultiplied);
        band.fill(QColor(0xDD, 0xDD, 0xDD));
        return band;
    }
    void setEdgeLocks(bool left, bool top, bool right, bool bottom) override
    {
        locks = {left, top, right, bottom};
    }
    // Indexed as left, top, right, bottom, in the order setEdgeLocks receives them; all false
    // until the canvas sets them.
    std::array<bool, 4> locks{};
};

// Keeps every message text in arrival order so a test can compare the exact wording. Any question
// is answered with Cancel.
class RecordingMessages final : public UserMessages
{
public:
    QStringList texts;
    void message(const QString& text, Kind) override { texts << text; }
    Answer ask(const Question&) override { return Answer::Cancel; }
};

// Gives n evenly spaced values with both ends included, so n must be at least two. (to - from) * i
// is a double before the division, so there is no integer truncation. With the default 256 the
// step is (to - from) / 255.
std::vector<double> ramp(double from, double to, int n = 256)
{
    std::vector<double> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[std::size_t(i)] = from + (to - from) * i / (n - 1);
    return v;
}

// A tone curve as a printing press makes it: a dot gain that peaks in the
// middle tones.
std::shared_ptr<cPlotItem> toneCurve(const QString& name, RGBColor colour, double gain)
{
    std::vector<double> x = ramp(0, 100);
    std::vector<double> y(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double t = x[i] / 100;
        // The gain term is zero at t = 0 and t = 1, so every curve runs from 0 to 100. At t = 0.5
        // with gain 0.25 it adds 0.25 * 0.25 * 0.85 = 0.053, giving y = 55.3.
        y[i] = 100 * (t + gain * t * (1 - t) * (1 - 0.3 * t));
    }
    return std::make_shared<cPlotItem_curveDevice>(name, colour, x, y);
}

// A canvas on its own window, opened, at the given size.
struct Fixture
{
    QWidget window;
    cQVGraphCanvas2* canvas;
    explicit Fixture(QSize size = QSize(400, 300))
    {
        // The window leaves 20 pixels left and 30 above the canvas, plus the same again on the far
        // sides. The window is never shown, so every drawing here happens offscreen.
        window.resize(size.width() + 40, size.height() + 60);
        canvas = new cQVGraphCanvas2(&window);
        canvas->setGeometry(20, 30, size.width(), size.height());
        // open creates the viewport and timers that dataY, the tool tests and the timer tests
        // reach through canvas->viewport; before it they are null, as newCanvasDefaults shows.
        canvas->open();
    }
    // The data x under canvas pixel px on the last drawing.
    double dataX(double px) const
    {
        const auto [lo, hi] = canvas->shownXRange();
        // This maps linearly across the plot area of the last drawing. For example, with a shown
        // range of 0..100, a plot area starting at 30 and 350 wide, px 205 gives 50.
        return lo + (px - canvas->plotAreaLeft()) / canvas->plotAreaWidth() * (hi - lo);
    }
    double dataY(double py) const
    {
        const auto [lo, hi] = canvas->shownYRange();
        const int top = canvas->viewport->getPlotAreaTop();
        const int h = canvas->viewport->getPlotAreaHeight();
        // Rows grow downwards, so the top row of the plot area maps to hi. For example, with
        // 0..100 on a plot area from 20 and 250 high, py 145 gives 50.
        return hi - (py - top) / h * (hi - lo);
    }
    double pixelsPerXUnit() const
    {
        const auto [lo, hi] = canvas->shownXRange();
        // The scale the pan and zoom tests use to turn a data error into pixels; halving the shown
        // width doubles it.
        return canvas->plotAreaWidth() / (hi - lo);
    }
};

// Compares only red, green and blue; alpha is ignored. Each channel may differ by up to the
// tolerance.
bool nearColour(QColor a, QColor b, int tolerance = 2)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Used only to make failure messages readable.
QString describe(QColor c) { return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue()); }

// Lines the log receives while installed.
QStringList* g_logged = nullptr;
// The message type and context are dropped; only the text is kept, and only while g_logged points
// at a list.
void captureLog(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (g_logged)
        g_logged->append(text);
}

class ChartCanvasTest : public QObject
{
    Q_OBJECT
private slots:
    void newCanvasDefaults()
    {
        cQVGraphCanvas2 canvas;
        // The canvas starts its range fields at -1000000 until a test or owner gives real bounds.
        QCOMPARE(canvas.graphMinX, -1000000.0);
        QCOMPARE(canvas.graphMaxY, -1000000.0);
        QCOMPARE(canvas.marginLeft, 30);
        QCOMPARE(canvas.marginRight, 20);
        QCOMPARE(canvas.marginTop, 20);
        QCOMPARE(canvas.resFactor, 1.0);
        QVERIFY(!canvas.legend && canvas.title.isEmpty() && !canvas.useTabPanel && !canvas.expanded);
        QVERIFY(!canvas.viewport && !canvas.myKeypressTimer);
        canvas.resize(200, 150);
        canvas.open();
        // The viewport and both timers exist only after open. A viewport width of 1.0 means the
        // whole chart is shown, as clickZoomKeepsTheValueUnderThePointer confirms after zooming
        // back out.
        QVERIFY(canvas.viewport && canvas.myKeypressTimer && canvas.myMouseMoveTimer);
        QVERIFY(!canvas.myKeypressTimer->isActive());
        QCOMPARE(canvas.viewport->getViewPortWidth(), 1.0);
    }

    void refreshEmptiesTheListsAndAsksTheOwner()
    {
        Fixture f;
        f.canvas->addPlotItem(toneCurve(QStringLiteral("old"), {0, 0, 0}, 0.2));
        f.canvas->addMark(std::make_shared<cPlotMark>(QStringLiteral("x"), 50, QStringLiteral("m")));
        int raised = 0;
        // The connection is direct because sender and receiver share a thread, so the handler runs
        // inside refreshCurves. Its check shows that both lists were emptied before the signal
        // went out. A failing QVERIFY here returns from the lambda only.
        QObject::connect(f.canvas, &cQVGraphCanvas2::refreshCurvesEvent, f.canvas, [&](cQVGraphCanvas2* c) {
            ++raised;
            QVERIFY(c->plotItems.isEmpty() && c->plotMarks.isEmpty());
            c->addPlotItem(toneCurve(QStringLiteral("new"), {0, 0, 255}, 0.1));
        });
        f.canvas->refreshCurves();
        QCOMPARE(raised, 1);
        // The curve added by the handler survives, so refreshCurves does not clear the lists again
        // after emitting.
        QCOMPARE(f.canvas->plotItems.size(), 1);
        QCOMPARE(f.canvas->plotItems[0]->name, QStringLiteral("new"));
    }

    void plotOnlyAlerts()
    {
        RecordingMessages messages;
        // While the scope lives, user messages go to the recorder instead of a dialog.
        ScopedUserMessages scope(messages);
        Fixture f;
        f.canvas->plot(true);
        // plot(true) does no drawing of its own here; it only raises this one alert, with exactly
        // this wording.
        QCOMPARE(messages.texts, QStringList{QStringLiteral("Plot function needs resolution in cQVGraphCanvas2")});
    }

    void printPicture()
    {
        Fixture f(QSize(300, 200));
        f.canvas->legend = true;
        f.canvas->showControlBar = true;
        f.canvas->addPlotItem(toneCurve(QStringLiteral("Cyan"), {0, 160, 220}, 0.25));
        f.canvas->redrawChart();
        const QImage screen = f.canvas->screenImage();
        // The last argument scales everything, so 300 x 200 at 4 gives the 1200 x 800 asserted
        // next.
        const QImage print = f.canvas->imageForPrint(300, 200, false, 4);
        QCOMPARE(print.size(), QSize(1200, 800));
        // The left margin: 30 / 1.5 = 20, times 4. The axis line stands there
        // in dark grey on a white surround.
        QVERIFY(qGray(print.pixel(80, 400)) < 100);
        QCOMPARE(QColor(print.pixel(40, 400)), QColor(Qt::white));
        // No control bar: its place (bottom centre) is plain surround.
        QVERIFY(qGray(screen.pixel(150, 190)) < 0xD0);
        QCOMPARE(QColor(print.pixel(600, 790)), QColor(Qt::white));
        // No legend: its box near the lower left of the plot area.
        const QImage withLegend = f.canvas->imageForPrint(300, 200, true, 4);
        const QRect legendArea(100, 600, 300, 120);
        bool differs = false;
        // The third argument of imageForPrint turns the legend on, so somewhere in this box the
        // two prints must differ. Every second pixel is sampled to keep the loop short, and the
        // loop stops at the first difference.
        for (int y = legendArea.top(); y < legendArea.bottom() && !differs; y += 2) {
            for (int x = legendArea.left(); x < legendArea.right(); x += 2)
                differs = differs || print.pixel(x, y) != withLegend.pixel(x, y);
        }
        QVERIFY(differs);
        // State afterwards as before.
        QVERIFY(f.canvas->legend);
        QVERIFY(!f.canvas->isPrinting());
        QCOMPARE(f.canvas->resFactor, 1.0);
        print.save(graphsSampleFolder() + QStringLiteral("/chart-print.png"));
    }

    void controlBarPlaceAndCells()
    {
        Fixture f(QSize(400, 300));
        f.canvas->showControlBar = true;
        f.canvas->redrawChart();
        QVERIFY(f.canvas->controlBarRegion.has_value());
        const QVrect r = *f.canvas->controlBarRegion;
        // The bar is 91 wide and 30 high on the 400-wide canvas. It sits centred, with x1 at 154,
        // and ends 4 pixels above the bottom edge.
        QCOMPARE(QRectF(QPointF(r.x1, r.y1), QPointF(r.x2, r.y2)), QRectF(QPointF(154, 266), QPointF(245, 296)));
        struct Case
        {
            int dx;
            bool move, zoom, expanded;
        };
        // Cells 1, 2, 2, 3: the last expands the chart over its parent.
        for (const Case c : {Case{30, true, false, false}, Case{31, false, true, false}, Case{60, false, true, false},
                             Case{61, false, true, true}}) {
            // The cells are about 30 pixels wide: offset 30 still picks the move tool, 31 to 60
            // pick zoom, and 61 expands the chart. The later cases keep the earlier state, so each
            // one also checks what the previous click left behind.
            f.canvas->controlBarHandleClick(int(r.x1) + c.dx, int(r.y1) + 5);
            QCOMPARE(f.canvas->toolMoveOn, c.move);
            QCOMPARE(f.canvas->toolZoomIn, c.zoom);
            QCOMPARE(f.canvas->expanded, c.expanded);
        }
        // Expanded, the canvas covers the whole 440 x 360 window.
        QCOMPARE(f.canvas->geometry(), QRect(QPoint(0, 0), f.window.size()));
        // The region is read again because the bar moves with the expanded canvas. A click in the
        // third cell with y 0 collapses it, so the cell here is chosen by x alone.
        f.canvas->controlBarHandleClick(int(f.canvas->controlBarRegion->x1) + 70, 0);
        QCOMPARE(f.canvas->geometry(), QRect(20, 30, 400, 300));
        QVERIFY(!f.canvas->lockLeft && !f.canvas->lockBottom);
        // The bar is more opaque under the pointer.
        f.canvas->controlBarHover = false;
        f.canvas->redrawChart();
        // The sample point lies inside the bar, near its right end.
        const int light = qGray(f.canvas->screenImage().pixel(int(r.x1) + 88, int(r.y1) + 15));
        f.canvas->controlBarHover = true;
        f.canvas->redrawChart();
        const int dark = qGray(f.canvas->screenImage().pixel(int(r.x1) + 88, int(r.y1) + 15));
        QVERIFY2(dark < light, qPrintable(QStringLiteral("%1 %2").arg(dark).arg(light)));
    }

    void zoomRectangleIsTranslucentRed()
    {
        // No modifier is held, so the drag zooms in rather than out.
        KeysScope keys;
        Fixture f;
        f.canvas->toolZoomIn = true;
        QTest::mousePress(f.canvas, Qt::LeftButton, {}, QPoint(100, 80));
        QTest::mouseMove(f.canvas, QPoint(200, 180));
        // Over the white plot area at 20 % opacity: 255, 204, 204.
        const QColor c = f.canvas->screenImage().pixelColor(150, 130);
        // A 20 % red over white keeps red at 255 and takes green and blue to 255 * 0.8 = 204.
        QVERIFY2(nearColour(c, QColor(255, 204, 204)), qPrintable(describe(c)));
        QTest::mouseRelease(f.canvas, Qt::LeftButton, {}, QPoint(200, 180));
        // The release applies the rectangle, so less than the whole chart is shown.
        QVERIFY(f.canvas->viewport->getViewPortWidth() < 1);
    }

    void dropShadowLiesUnderItsCurve()
    {
        Fixture f(QSize(300, 200));
        f.canvas->graphMinY = 0;
        f.canvas->graphMaxY = 100;
        f.canvas->addPlotItem(std::make_shared<cPlotItem_curveDevice>(QStringLiteral("flat"), RGBColor{0, 0, 255},
                                                                      std::vector<double>{0, 100},
                                                                      std::vector<double>{50, 50}));
        f.canvas->redrawChart();
        // lastPicture is the chart image itself, taken without the screen composition.
        const QImage& image = f.canvas->lastPicture();
        // The value 50 on a plot area 150 high at 20: the line's row is the
        // bluest near row 95.
        int y = 92;
        // The search picks the row with the least red, which is the most strongly blue, between 92
        // and 98. This allows for antialiasing around row 95.
        for (int row = 92; row <= 98; ++row) {
            if (image.pixelColor(150, row).red() < image.pixelColor(150, y).red())
                y = row;
        }
        const QColor centre = image.pixelColor(150, y);
        QVERIFY2(centre.blue() > 240 && centre.red() < 30, qPrintable(describe(centre)));
        // Two pixels off the line: only the grey band of the shadow.
        const QColor band = image.pixelColor(150, y + 2);
        // The shadow is a neutral grey, so red and blue are close, and it is darker than the white
        // plot area.
        QVERIFY2(std::abs(band.red() - band.blue()) < 8 && band.red() < 230, qPrintable(describe(band)));
    }

    // A canvas hidden in a shown window (a tab not in front) builds no chart
    // when asked to redraw; shown, it draws once, with what it holds then.
    void aHiddenCanvasDrawsWhenShown()
    {
        QWidget window;
        window.resize(460, 360);
        auto* pages = new QStackedWidget(&window);
        pages->setGeometry(20, 30, 400, 300);
        // The blank first page keeps the canvas off the front page, so it stays hidden inside a
        // shown window.
        pages->addWidget(new QWidget);
        auto* canvas = new cQVGraphCanvas2;
        pages->addWidget(canvas);
        canvas->graphMinX = canvas->graphMinY = 0;
        canvas->graphMaxX = canvas->graphMaxY = 100;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        canvas->open();
        // The baseline is taken after open, so any drawing done by open or the show is not
        // counted.
        const int draws = canvas->drawCount();
        canvas->addPlotItem(toneCurve(QStringLiteral("Cyan"), RGBColor{0, 0, 255}, 0.3));
        canvas->redrawChart();
        canvas->redrawChart();
        // Both redraws while hidden are skipped, not queued one by one.
        QCOMPARE(canvas->drawCount(), draws);

        pages->setCurrentWidget(canvas);
        // repaint paints at once, so the single postponed drawing has happened before the count is
        // read.
        canvas->repaint();
        QCOMPARE(canvas->drawCount(), draws + 1);
        // The curve added while hidden is drawn: blue near the middle.
        bool blue = false;
        // This scans the middle column for a pixel with strong blue and little red.
        for (int y = 0; y < canvas->height() && !blue; ++y) {
            const QColor c = canvas->screenImage().pixelColor(canvas->width() / 2, y);
            blue = c.blue() > 200 && c.red() < 80;
        }
        QVERIFY(blue);
        canvas->redrawChart(); // shown: at once
        QCOMPARE(canvas->drawCount(), draws + 2);
    }

    void dragPansByTheDraggedDistance()
    {
        KeysScope keys;
        Fixture f;
        f.canvas->graphMinX = f.canvas->graphMinY = 0;
        f.canvas->graphMaxX = f.canvas->graphMaxY = 100;
        // The canvas zooms in first so there is room to pan in every direction.
        f.canvas->viewport->zoomAt(2, 205, 145, 4.0);
        f.canvas->redrawChart();
        f.canvas->toolMoveOn = true;
        // Both values are read before the drag, from the zoomed drawing.
        const double xUnder = f.dataX(150);
        const double yUnder = f.dataY(120);
        QTest::mousePress(f.canvas, Qt::LeftButton, {}, QPoint(150, 120));
        QTest::mouseMove(f.canvas, QPoint(190, 150));
        QTest::mouseRelease(f.canvas, Qt::LeftButton, {}, QPoint(190, 150));
        // The chart point that was under the press is under the release.
        QVERIFY2(std::abs(f.dataX(190) - xUnder) * f.pixelsPerXUnit() < 1.0,
                 qPrintable(QStringLiteral("%1 %2").arg(f.dataX(190)).arg(xUnder)));
        QVERIFY(std::abs(f.dataY(150) - yUnder) < 0.5);
    }

    void panLogLineIsDiagnosticOnly()
    {
        KeysScope keys;
        Fixture f;
        f.canvas->toolMoveOn = true;
        QStringList logged;
        g_logged = &logged;
        const QtMessageHandler previous = qInstallMessageHandler(captureLog);
        // The category is returned as const; the cast lets the test switch debug output off and on
        // around the drags.
        auto& category = const_cast<QLoggingCategory&>(lcTonvale());
        const bool wasEnabled = category.isDebugEnabled();
        // Off (a release build): nothing.
        category.setEnabled(QtDebugMsg, false);
        f.canvas->mouseDownAt(100, 100);
        f.canvas->mouseDragAt(110, 95);
        // Only this drag runs with debug off, so it must log nothing.
        QVERIFY(logged.isEmpty());
        category.setEnabled(QtDebugMsg, true);
        f.canvas->mouseDragAt(120, 90);
        // The category and the handler are put back before the comparison, so a failure cannot
        // leave them installed.
        category.setEnabled(QtDebugMsg, wasEnabled);
        qInstallMessageHandler(previous);
        g_logged = nullptr;
        // The logged numbers come from the press at 100,100 and the drag at 120,90: Startx-x is
        // 100 - 120 = -20 and y-Starty is 90 - 100 = -10.
        QCOMPARE(logged, QStringList{QStringLiteral("Tonvale2: drag: x:120 y:90 Startx-x:-20 y-Starty:-10")});
    }

    void wheelPansByOneAndAHalfTimesItsTurn()
    {
        Fixture f;
        f.canvas->viewport->zoomAt(2, 205, 145, 4.0);
        // The top is read after the zoom and startDrag, so the step below is measured only from
        // the wheel.
        f.canvas->viewport->startDrag();
        const double top = f.canvas->viewport->getViewPortTop();
        // One notch towards the user: 15 degrees down, 22 pixels (1.5 x 15,
        // truncated) of content moving up.
        QWheelEvent wheel(QPointF(200, 150), f.canvas->mapToGlobal(QPointF(200, 150)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(f.canvas, &wheel);
        // A delta of -120 eighths of a degree is one notch of 15 degrees. 1.5 * 15 = 22.5 is
        // truncated to 22, and the sign is kept.
        QCOMPARE(f.canvas->mouseWheelY, -22);
        QCOMPARE(f.canvas->mouseWheelX, 0);
        const int h = f.canvas->viewport->getPlotAreaHeight();
        // The 22 pixels are a fraction of the plot area height, scaled by the 0.25 of the chart
        // shown after the zoom.
        QVERIFY(std::abs(f.canvas->viewport->getViewPortTop() - (top + 22.0 / h * 0.25)) < 1e-9);
        // A wheel that would leave the chart changes nothing.
        Fixture full;
        // At the full view there is nowhere to go, so the call reports false and leaves the stored
        // wheel value at 0.
        QCOMPARE(full.canvas->mouseWheelBy(0, 0, 0, 10), false);
        QCOMPARE(full.canvas->mouseWheelY, 0);
    }

    void clickZoomKeepsTheValueUnderThePointer_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::newRow("left") << QPoint(80, 100);
        // With margins of 30 left, 20 right, 20 top and 30 below, the 400 x 300 plot area spans x
        // 30..380 and y 20..270. (205, 145) is its middle; the other rows lie near its left and
        // right sides.
        QTest::newRow("centre") << QPoint(205, 145);
        QTest::newRow("right") << QPoint(330, 200);
    }
    void clickZoomKeepsTheValueUnderThePointer()
    {
        QFETCH(QPoint, at);
        KeysScope keys;
        Fixture f;
        f.canvas->graphMinX = f.canvas->graphMinY = 0;
        f.canvas->graphMaxX = f.canvas->graphMaxY = 100;
        f.canvas->redrawChart();
        f.canvas->toolZoomIn = true;
        const double x = f.dataX(at.x());
        const double y = f.dataY(at.y());
        const double before = f.pixelsPerXUnit();
        // A single click with the zoom tool halves the shown width and keeps the value under the
        // pointer in place.
        QTest::mouseClick(f.canvas, Qt::LeftButton, {}, at);
        QCOMPARE(f.canvas->viewport->getViewPortWidth(), 0.5);
        QVERIFY(std::abs(f.pixelsPerXUnit() - 2 * before) < 1e-9);
        QVERIFY2(std::abs(f.dataX(at.x()) - x) * f.pixelsPerXUnit() <= 1.0,
                 qPrintable(QStringLiteral("x %1 became %2").arg(x).arg(f.dataX(at.x()))));
        // The y error is scaled by the x scale factor.
        QVERIFY(std::abs(f.dataY(at.y()) - y) * f.pixelsPerXUnit() <= 1.0);
        // Option held at the release zooms out again, back to the full chart.
        keys.keys.option = true;
        // Option is read when the mouse is released, so the same click now zooms out by the same
        // factor of two and lands exactly on the full 0..100 range.
        QTest::mouseClick(f.canvas, Qt::LeftButton, {}, at);
        QCOMPARE(f.canvas->viewport->getViewPortWidth(), 1.0);
        QCOMPARE(f.canvas->shownXRange(), std::make_pair(0.0, 100.0));
    }

    void hoverToolsFollowTheModifierKeys_data()
    {
        QTest::addColumn<bool>("option");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<bool>("zoomToolPicked");
        QTest::addColumn<int>("expected"); // 0 none, 1 move, 2 zoom in, 3 zoom out
        QTest::newRow("no keys") << false << false << false << 0;
        // Option alone gives zoom in, unless the zoom tool is already picked; then it gives zoom
        // out, as the next row shows.
        QTest::newRow("option") << true << false << false << 2;
        QTest::newRow("option, zoom tool") << true << false << true << 3;
        QTest::newRow("option shift") << true << true << false << 3;
        QTest::newRow("shift") << false << true << false << 1;
    }
    void hoverToolsFollowTheModifierKeys()
    {
        QFETCH(bool, option);
        QFETCH(bool, shift);
        QFETCH(bool, zoomToolPicked);
        QFETCH(int, expected);
        KeysScope keys;
        keys.keys.option = option;
        keys.keys.shift = shift;
        Fixture f;
        f.canvas->toolZoomIn = zoomToolPicked;
        // A known cursor lets the no-keys row check that the tool cursor is left as it is.
        f.canvas->currentToolCursor = QCursor(Qt::CrossCursor);
        f.canvas->mouseEnter();
        QVERIFY(f.canvas->myKeypressTimer->isActive());
        // tick runs the key check at once instead of waiting for the timer.
        f.canvas->myKeypressTimer->tick();
        QCOMPARE(f.canvas->hoverToolMove, expected == 1);
        QCOMPARE(f.canvas->hoverToolZoomIn, expected == 2);
        QCOMPARE(f.canvas->hoverToolZoomOut, expected == 3);
        if (expected == 0)
            QCOMPARE(f.canvas->cursor().shape(), Qt::CrossCursor);
        if (expected == 1)
            QCOMPARE(f.canvas->cursor().shape(), Qt::OpenHandCursor);
        // Leaving the canvas stops the key polling.
        f.canvas->mouseExit();
        QVERIFY(!f.canvas->myKeypressTimer->isActive());
    }

    void controlBarShowsAndFades()
    {
        Fixture f;
        f.canvas->mouseEnter();
        cTimerMouseMove& timer = *f.canvas->myMouseMoveTimer;
        // The same timer serves two stages: 700 ms before the bar shows, then 1500 ms before it
        // fades.
        QVERIFY(timer.waitingToShow && timer.isActive());
        QCOMPARE(timer.interval(), 700);
        timer.tick();
        QVERIFY(f.canvas->showControlBar && timer.waitingToFade);
        QCOMPARE(timer.interval(), 1500);
        // Any movement restarts the fade countdown, so the bar stays while the pointer moves.
        f.canvas->mouseMoveAt(10, 10); // restarts the countdown
        QVERIFY(timer.isActive() && timer.waitingToFade);
        // Over the bar: hover, more opaque; leaving it puts the tool cursor back.
        const QVrect r = *f.canvas->controlBarRegion;
        f.canvas->mouseMoveAt(int(r.x1) + 5, int(r.y1) + 5);
        QVERIFY(f.canvas->controlBarHover);
        QCOMPARE(f.canvas->cursor().shape(), Qt::PointingHandCursor);
        // A press on the bar is handed to it and not taken.
        QVERIFY(!f.canvas->mouseDownAt(int(r.x1) + 40, int(r.y1) + 5));
        QVERIFY(f.canvas->toolZoomIn);
        f.canvas->mouseMoveAt(5, 5);
        QVERIFY(!f.canvas->controlBarHover);
        // This tick is the fade, because the earlier tick already moved the timer to its fade
        // stage.
        timer.tick();
        QVERIFY(!f.canvas->showControlBar);
        f.canvas->mouseEnter();
        // A bar that has not been shown yet is not shown on exit, and the countdown stops.
        f.canvas->mouseExit();
        QVERIFY(!f.canvas->showControlBar && !timer.isActive());
    }

    void tabStripBindsToTheTopEdge()
    {
        QWidget window;
        window.resize(700, 500);
        auto* strip = new FakeStrip(&window);
        auto* canvas = new cQVGraphCanvas2(&window);
        canvas->setGeometry(100, 50, 400, 300);
        canvas->open();
        canvas->attachTabPanel(strip);
        QVERIFY(canvas->useTabPanel);
        // The canvas moves down by the strip's 20-pixel height and keeps its size.
        QCOMPARE(canvas->geometry(), QRect(100, 70, 400, 300));
        // The strip starts at marginLeft (130 = 100 + 30). It is as wide as the plot area: 400 -
        // 30 - 20 = 350.
        QCOMPARE(strip->geometry(), QRect(130, 50, 350, 20));
        // The strip is locked to the left, top and right edges, so it stretches with the chart but
        // not downwards.
        QCOMPARE(strip->locks, (std::array<bool, 4>{true, true, true, false}));
        QCOMPARE(canvas->marginTop, 6);
        // The strip follows the chart through expanding and back.
        canvas->expand(true);
        // While expanded, the strip stays directly above the chart, and the chart is locked on
        // every side.
        QCOMPARE(strip->y(), canvas->y() - 20);
        QVERIFY(canvas->lockLeft && canvas->lockTop && canvas->lockRight && canvas->lockBottom);
        canvas->expand(false);
        QCOMPARE(canvas->geometry(), QRect(100, 70, 400, 300));
        QCOMPARE(strip->geometry(), QRect(130, 50, 350, 20));
        QVERIFY(!canvas->lockLeft && !canvas->lockTop && !canvas->lockRight && !canvas->lockBottom);
        // The separator joins the strip to the chart: grey band at the top.
        canvas->redrawChart();
        // Row 3 lies inside the 6-row margin, which holds the strip's separator band.
        QCOMPARE(QColor(canvas->screenImage().pixel(200, 3)), QColor(0xDD, 0xDD, 0xDD));
    }

    void realTabStripFollowsThePane()
    {
        QWidget pane;
        pane.resize(600, 400);
        EdgeLayout layout(&pane, QSize(600, 400));
        auto* strip = new CustomTabPanelTabs(&pane);
        for (const char* name : {"All", "Cyan", "Magenta", "Yellow", "Black"})
            strip->appendTab(QString::fromLatin1(name));
        strip->setValue(0);
        auto* canvas = new cQVGraphCanvas2(&pane);
        canvas->setGeometry(20, 40, 560, 340);
        canvas->open();
        ChartTabBinding binding(strip, &layout);
        canvas->attachTabPanel(&binding);
        // The layout takes the canvas geometry after attachTabPanel has moved it, so it records
        // the post-attachment place.
        layout.add(canvas, canvas->geometry(), EdgeLayout::LockAll);
        QCOMPARE(canvas->marginTop, binding.tabSeparator().height());
        // 50 = 20 + 30 and 510 = 560 - 30 - 20, the same plot-area rule as with the fake strip.
        QCOMPARE(strip->geometry(), QRect(50, 40, 510, 20));
        // Wider and taller: the strip stretches with the chart, its top stays.
        pane.resize(700, 500);
        layout.apply(); // a hidden pane gets its resize event only when shown
        QCOMPARE(strip->geometry(), QRect(50, 40, 610, 20));
        // The pane grew by 100 in each direction. With all edges locked, the chart grows by 100 in
        // each direction and the strip grows in width only.
        QCOMPARE(canvas->geometry(), QRect(20, 60, 660, 440));
        canvas->addPlotItem(std::make_shared<cPlotItem_curveDevice>(QStringLiteral("Cyan"), RGBColor{0, 160, 220},
                                                                    std::vector<double>{0, 50, 100},
                                                                    std::vector<double>{0, 42, 100}));
        canvas->flatCurveLine = true;
        canvas->redrawChart();
        QVERIFY(pane.grab().save(graphsSampleFolder() + QStringLiteral("/chart-with-tabs.png")));
    }

    void backdropStaysInMemory()
    {
        // A temporary folder of this test's own, so no other program's files
        // come and go in it.
        QTemporaryDir temporary;
        const QByteArray previousTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", temporary.path().toLocal8Bit());
        // On this platform QDir::tempPath follows TMPDIR, and the check makes sure of that before
        // the test relies on it.
        QCOMPARE(QDir::tempPath(), temporary.path());
        Fixture f(QSize(300, 250));
        QImage picture(64, 64, QImage::Format_ARGB32_Premultiplied);
        picture.fill(QColor(0x40, 0x90, 0xE0));
        f.canvas->setBackdrop(picture);
        f.canvas->setupBackdrop(0, 0);
        QVERIFY(f.canvas->backdropPictureAvailable);
        f.canvas->redrawChart();
        // The prepared backdrop is sized to the plot area of the 300 x 250 canvas: 300 - 30 - 20
        // by 250 - 20 - 30.
        QCOMPARE(f.canvas->backdropGworld.size(), QSize(250, 200));
        const QImage prepared = f.canvas->backdropGworld;
        f.canvas->redrawChart(); // same size: the prepared picture is kept
        // An unchanged cacheKey shows that the same image data was kept, not rebuilt.
        QCOMPARE(f.canvas->backdropGworld.cacheKey(), prepared.cacheKey());
        f.canvas->setupBackdrop(0, 120); // one side zero: nothing
        QCOMPARE(f.canvas->backdropGworld.cacheKey(), prepared.cacheKey());
        // The blue fill shows through at a point inside the plot area, within a tolerance of 40
        // per channel.
        QVERIFY(nearColour(f.canvas->lastPicture().pixelColor(100, 100), QColor(0x40, 0x90, 0xE0), 40));
        // The backdrop is prepared in memory only: the private temporary folder is still empty.
        QCOMPARE(QDir(temporary.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
        qputenv("TMPDIR", previousTmp);
    }

    void disabledCanvasPaintsNothing()
    {
        Fixture f;
        f.canvas->setEnabled(false);
        QImage target(f.canvas->size(), QImage::Format_ARGB32_Premultiplied);
        target.fill(Qt::magenta);
        // The canvas is rendered over magenta, so any painting by the canvas would show as a
        // changed pixel.
        f.canvas->render(&target, QPoint(), QRegion(), QWidget::DrawChildren);
        QCOMPARE(QColor(target.pixel(100, 100)), QColor(Qt::magenta));
        // A disabled canvas also refuses mouse presses.
        QVERIFY(!f.canvas->mouseDownAt(10, 10));
    }
};

TONVALE_QTEST(ChartCanvasTest);
} // namespace

#include "ChartCanvas_test.moc"
