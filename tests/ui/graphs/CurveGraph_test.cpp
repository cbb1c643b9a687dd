// SPDX-License-Identifier: GPL-3.0-or-later
// The framed canvases: the sunken frame over the content, the older curve
// graph's decimal grid and autoscale, and the curve colour swatch editing
// the session's colours through the colour picker seam.
#include "GraphsTests.h"

#include "color/Curve.h"
#include "session/SessionViews.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "ui/graphs/ChartSeams.h"
#include "ui/graphs/cCurveColorPatch.h"
#include "ui/graphs/cQVGraphCanvas.h"

#include <QPainter>
#include <QtTest>

#include <cmath>

namespace {

// Appends the control points in the given order; the curve keeps no other state from this helper.
std::shared_ptr<cCurve> curveOf(std::initializer_list<std::pair<double, double>> points)
{
    auto curve = std::make_shared<cCurve>();
    for (const auto& [x, y] : points)
        curve->appendControlPoint(x, y);
    return curve;
}

// Records every prompt it is shown and returns the preset answer. An empty answer acts as a
// cancelled dialog.
class FakePicker final : public iColorPicker
{
public:
    std::optional<QColor> answer;
    QStringList prompts;
    std::optional<QColor> pickColor(const QColor&, const QString& prompt) override
    {
        prompts << prompt;
        return answer;
    }
};

// The picker is declared before `previous`, so it already exists when its address is installed
// during member initialisation. The destructor puts the earlier picker back, so later tests see no
// fake.
struct PickerScope
{
    FakePicker picker;
    iColorPicker* previous = iColorPicker::install(&picker);
    ~PickerScope() { iColorPicker::install(previous); }
};

// A shown run's pane, counting the run's notices that its measurement list
// (and the curves drawn in the session's colours) must be redrawn.
class CountingPane final : public iRunPane
{
public:
    // The connection uses `m_context` as its context object. When the pane is destroyed, Qt drops
    // the connection, so the lambda never runs on a dead `this`.
    explicit CountingPane(cSessionDocCurve& run)
    {
        QObject::connect(&run, &cSessionDocRoot::setsChanged, &m_context, [this] { ++refreshes; });
    }
    int refreshes = 0;

private:
    QObject m_context;
};

// The image is filled with magenta first, so any pixel the canvas leaves unpainted stays magenta.
// The disabled-frame check relies on this.
QImage paintedImage(cBackingCanvas& canvas)
{
    QImage image(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    QPainter g(&image);
    canvas.paintInto(g, canvas.width(), canvas.height());
    return image;
}

// Clicks the centre of the widget with no modifier keys.
void click(QWidget& w)
{
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(w.width() / 2, w.height() / 2));
}

class CurveGraphTest : public QObject
{
    Q_OBJECT
private slots:
    void decimalStepBase_data()
    {
        QTest::addColumn<double>("range");
        QTest::addColumn<double>("base");
        // ln(1000) / ln(10) is just below 3 in doubles.
        QTest::newRow("1000") << 1000.0 << 100.0;
        // A range of 100 keeps base 100, 255 rounds down to 100, and an empty range of 0 falls
        // back to 1.
        QTest::newRow("100") << 100.0 << 100.0;
        QTest::newRow("0.1") << 0.1 << 0.1;
        QTest::newRow("255") << 255.0 << 100.0;
        QTest::newRow("none") << 0.0 << 1.0;
    }
    void decimalStepBase()
    {
        QFETCH(double, range);
        QFETCH(double, base);
        QCOMPARE(cQVGraphCanvas::decimalStepBase(range), base);
    }

    // The 204 x 104 widget loses 2 frame pixels on each side, leaving a 200 x 100 drawing
    // rectangle. With autoscale, x keeps the data's 0..255, while y gains 5 % of 255 = 12.75 on
    // each side.
    void autoscaleWidensYOnly()
    {
        cQVGraphCanvas graph;
        graph.resize(204, 104);
        graph.addCurve(curveOf({{0, 0}, {255, 255}}));
        graph.autoscale = true;
        graph.xDivisions = graph.yDivisions = 10;
        graph.redraw();
        QCOMPARE(graph.minX, 0.0);
        QCOMPARE(graph.maxX, 255.0);
        QCOMPARE(graph.minY, -12.75);
        QCOMPARE(graph.maxY, 267.75);
        QCOMPARE(graph.gw.size(), QSize(400, 200)); // twice the drawing rectangle
        QVERIFY(!graph.isDirty());
        // Grid lines every 10 units from 0 to 300.
        const std::vector<double> lines = cQVGraphCanvas::gridValues(0, 255, 10);
        QCOMPARE(lines.size(), std::size_t(31));
        QCOMPARE(lines.front(), 0.0);
        QCOMPARE(lines[1], 10.0);
    }

    // Without curves, the start values stay reversed, with minY 1100000 above maxY -1100000. A
    // reversed range yields no grid values.
    void emptyAndFlatRangesStayFinite()
    {
        cQVGraphCanvas graph;
        graph.resize(104, 104);
        graph.autoscale = true;
        graph.redraw(); // no curves: the start values, widened
        QCOMPARE(graph.minY, 1100000.0);
        QCOMPARE(graph.maxY, -1100000.0);
        QVERIFY(cQVGraphCanvas::gridValues(graph.minY, graph.maxY, 4).empty());
        // A flat curve: without a guard the y scale would divide by zero.
        graph.addCurve(curveOf({{0, 50}, {255, 50}}));
        graph.redraw();
        QCOMPARE(graph.minY, 50.0);
        QCOMPARE(graph.maxY, 50.0);
        QVERIFY(std::isfinite(graph.yScale()) && graph.yScale() > 0);
        // Nothing set at all: every range 0..0.
        cQVGraphCanvas unset;
        unset.resize(104, 104);
        unset.redraw();
        QVERIFY(std::isfinite(unset.xScale()) && std::isfinite(unset.yScale()));
        QVERIFY(cQVGraphCanvas::gridValues(0, 100, 0).empty()); // no divisions, no endless loop
    }

    // `removeCurve` matches by pointer, so an equal copy removes nothing, yet the graph is still
    // marked dirty. Adding a null curve is ignored.
    void curvesAreKeptByIdentity()
    {
        cQVGraphCanvas graph;
        auto a = curveOf({{0, 0}, {255, 255}});
        auto same = curveOf({{0, 0}, {255, 255}});
        graph.addCurve(a);
        graph.redraw();
        graph.removeCurve(same);
        QCOMPARE(graph.curveList().size(), std::size_t(1));
        QVERIFY(graph.isDirty());
        graph.addCurve(nullptr);
        QCOMPARE(graph.curveList().size(), std::size_t(1));
        graph.removeCurve(a);
        QVERIFY(graph.curveList().empty());
    }

    // On a 60 x 40 canvas, the outer top and left edges are grey 0x8A, the inner edge is black,
    // and the outer bottom and right edges are white. Together they give a sunken frame drawn over
    // the plot.
    void frameLiesOverTheContent()
    {
        cQVGraphCanvas graph;
        graph.resize(60, 40);
        graph.minX = graph.minY = 0;
        graph.maxX = graph.maxY = 100;
        const QImage image = paintedImage(graph);
        QCOMPARE(QColor(image.pixel(1, 10)), QColor(Qt::black));
        QCOMPARE(QColor(image.pixel(58, 10)), QColor(Qt::black));
        QCOMPARE(QColor(image.pixel(10, 0)), QColor(0x8A, 0x8A, 0x8A));
        QCOMPARE(QColor(image.pixel(0, 10)), QColor(0x8A, 0x8A, 0x8A));
        QCOMPARE(QColor(image.pixel(59, 10)), QColor(Qt::white));
        QCOMPARE(QColor(image.pixel(10, 39)), QColor(Qt::white));
        QVERIFY(QColor(image.pixel(30, 20)) != QColor(Qt::magenta)); // the plot inside
        // A disabled canvas paints nothing at all: both the frame and the plot stay magenta.
        graph.setEnabled(false);
        const QImage disabled = paintedImage(graph);
        QCOMPARE(QColor(disabled.pixel(1, 10)), QColor(Qt::magenta));
        QCOMPARE(QColor(disabled.pixel(30, 20)), QColor(Qt::magenta));
    }

    // The lower-case name "ideal curve" still maps to the session's `idealCurveColor`. The `Open`
    // handler attaches the run from inside `open()`, and the colour is read only after that.
    void swatchEditsTheSessionColour()
    {
        PickerScope picker;
        const auto session = cSuperSessionDoc::create();
        const auto run = session->newSession();
        auto pane = std::make_shared<CountingPane>(*run);
        run->myContainerControl = pane;
        session->idealCurveColor = RGBColor{10, 20, 30};

        cCurveColorPatch patch;
        patch.resize(26, 7);
        patch.patchName = QStringLiteral("ideal curve"); // letter case does not matter
        QObject::connect(&patch, &cCurveColorPatch::Open, &patch, [&](cCurveColorPatch* p) { p->mySessionDoc = run; });
        patch.open();
        QCOMPARE(patch.myColor, QColor(10, 20, 30));
        QCOMPARE(QColor(paintedImage(patch).pixel(10, 3)), QColor(10, 20, 30));

        // The picker's answer is empty, so the dialog counts as cancelled. The prompt is "Select
        // color for " followed by the patch name as written, and neither the colour nor the run
        // changes.
        click(patch); // cancelled
        QCOMPARE(picker.picker.prompts, QStringList{QStringLiteral("Select color for ideal curve")});
        QCOMPARE(patch.myColor, QColor(10, 20, 30));
        QCOMPARE(pane->refreshes, 0);

        // An accepted colour updates the swatch and the session's colour and emits `setsChanged`
        // once.
        picker.picker.answer = QColor(200, 100, 0);
        click(patch);
        QCOMPARE(patch.myColor, QColor(200, 100, 0));
        QCOMPARE(session->idealCurveColor, (RGBColor{200, 100, 0}));
        QCOMPARE(pane->refreshes, 1);

        // Another run of the same session edits the same colour.
        const auto second = session->newSession();
        // `setup()` with the run set directly reads the same session colour, using a third letter
        // case.
        cCurveColorPatch other;
        other.patchName = QStringLiteral("Ideal Curve");
        other.mySessionDoc = second;
        other.setup();
        QCOMPARE(other.myColor, QColor(200, 100, 0));
    }

    // With an empty patch name, the swatch starts white and the prompt ends after "for ". The
    // picked colour stays on the swatch only, and no session colour is touched.
    void swatchWithoutAColourOrRun()
    {
        PickerScope picker;
        picker.picker.answer = QColor(1, 2, 3);
        const auto session = cSuperSessionDoc::create();
        const auto run = session->newSession();
        auto pane = std::make_shared<CountingPane>(*run);
        run->myContainerControl = pane;
        const RGBColor before = session->averagedCurveColor;

        cCurveColorPatch unmapped;
        unmapped.mySessionDoc = run;
        unmapped.open();
        QCOMPARE(unmapped.myColor, QColor(Qt::white));
        click(unmapped);
        QCOMPARE(picker.picker.prompts.last(), QStringLiteral("Select color for "));
        QCOMPARE(unmapped.myColor, QColor(1, 2, 3));
        QCOMPARE(session->averagedCurveColor, before);
        // Even without a mapped colour, the run emits `setsChanged` once.
        QCOMPARE(pane->refreshes, 1); // the run still refreshes

        // Without a run, only the swatch takes the picked colour.
        cCurveColorPatch orphan; // no run at all: only the swatch changes
        orphan.patchName = QStringLiteral("Averaged Curve");
        orphan.open();
        click(orphan);
        QCOMPARE(orphan.myColor, QColor(1, 2, 3));
    }
};

TONVALE_QTEST(CurveGraphTest);
} // namespace

#include "CurveGraph_test.moc"
