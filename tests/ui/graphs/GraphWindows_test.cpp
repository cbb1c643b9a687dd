// SPDX-License-Identifier: GPL-3.0-or-later
// The five chart kinds on a run printed by the simulated press, the hover
// timers on a stepped clock, the curve view fed by a G7 calculation, the
// slice view, and the combined-target dialog driven through its buttons.
// Pictures of each go to the build folder for the eye.
#include "GraphsTests.h"

#include "color/Curve.h"
#include "color/QVcolor.h"
#include "foundation/AppServices.h"
#include "foundation/NumberText.h"
#include "measurement/AggregateList.h"
#include "measurement/QVcolorList.h"
#include "numerics/cSurface.h"
#include "plot/RunChartSeries.h"
#include "session/SessionViews.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/RecordingUserMessages.h"
#include "support/TargetPrinter.h"
#include "support/TestPaths.h"
#include "support/TestWait.h"
#include "ui/shell/MenuBarCurve.h"
#include "ui/controls/QVlistBox.h"
#include "ui/graphs/Backdrops.h"
#include "ui/graphs/GraphCanvases.h"
#include "ui/graphs/HoverClock.h"
#include "ui/graphs/cQVGraphCanvas.h"
#include "ui/graphs/wCurveView.h"
#include "ui/graphs/wSinglaneExtract.h"
#include "ui/graphs/wSliceView.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

// The session side of the windows: a chooser, a curve view, Alt held.
class Views final : public SessionViews
{
public:
    iCurveView* view = nullptr;
    iSinglaneExtractChooser* chooser = nullptr;
    bool curveViewWanted = false;
    std::shared_ptr<iSessionWindow> createSessionWindow(cSuperSessionDoc&) override { return nullptr; }
    iCurveView* curveView() override { return view; }
    iSinglaneExtractChooser* singlaneChooser() override { return chooser; }
    void processEvents(int) override {}
    std::unique_ptr<iOpenProgress> openProgress() override { return nullptr; }
    QString chooseSessionSaveFile(const QString&, QObject*) override { return {}; }
    bool curveViewRequested() override { return curveViewWanted; }
};

struct Scratch
{
    QTemporaryDir dir;
    RecordingUserMessages messages;
    ScopedUserMessages messagesScope{messages};
    Views views;
    ScopedSessionViews viewsScope{views};

    QString path(const QString& name) const { return dir.filePath(name); }
    QString printed(const QString& name, std::initializer_list<TargetPrinter::PrintedTarget> targets)
    {
        const auto sheet = TargetPrinter::printCombined(targets);
        if (!sheet || !TargetPrinter::write(*sheet, path(name)))
            return {};
        return path(name);
    }
};

// A session with one run computed from a P2P25 print.
struct ComputedRun
{
    std::shared_ptr<cSuperSessionDoc> session = cSuperSessionDoc::create();
    std::shared_ptr<cSessionDocCurve> run = std::make_shared<cSessionDocCurve>();

    explicit ComputedRun(Scratch& scratch)
    {
        run->mySuperDoc = session;
        session->mySessRunDocs.push_back(run);
        Q_UNUSED(scratch);
        // A press printing well off the aims, so aim, aggregate and curves
        // part.
        if (run->addMeasurementFile(QStringLiteral(TONVALE_REFERENCE_DATA_DIR "/../samples/P2P25_highTVI_warmgray.txt")))
            run->selectedMeas = run->measLists.front();
        run->calcAggregateCurve();
        run->selectOutputCurveSet(2); // every 5 %
    }
};

// How many pixels lie within `tolerance` of the colour in every channel.
int pixelsNear(const QImage& image, QColor colour, int tolerance = 12)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance &&
                 std::abs(c.blue() - colour.blue()) <= tolerance;
        }
    }
    return n;
}

std::shared_ptr<cSurface> slice(double cyan, double tilt)
{
    auto s = std::make_shared<cSurface>();
    s->cyan = cyan;
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            const double a = (x - 2) * 3.0 + tilt;
            const double b = (y - 2) * 3.5 - tilt;
            const double L = 80 - cyan / 4 - 0.6 * (x + y) + 0.15 * a * b / 10;
            const double Y = L > 8 ? std::pow((L + 16) / 116, 3) : L / 903.3;
            s->addPoint(a, b, cyan, 0, 0, Y);
        }
    }
    return s;
}

class GraphWindowsTest : public QObject
{
    Q_OBJECT
private slots:
    void outputChartSeriesAndColours()
    {
        Scratch scratch;
        ComputedRun computed(scratch);
        QVERIFY2(computed.run->agListAvailable, qPrintable(computed.run->lastCalculationError));
        QWidget window;
        window.resize(700, 500);
        cOutputCurveCanvas chart(&window);
        chart.setGeometry(0, 0, 560, 400);
        chart.setBackdrop(backdrops::density());
        chart.flatCurveLine = true;
        chart.open();
        chart.refreshCurves(); // no run yet: nothing changes
        QVERIFY(chart.plotItems.isEmpty());
        chart.mySessionDoc = computed.run;
        chart.myCurve = QStringLiteral("Output Curves");

        chart.refreshCurves();
        QCOMPARE(chart.plotItems.size(), 8);
        const QImage all = chart.screenImage();
        QVERIFY(all.save(graphsSampleFolder() + QStringLiteral("/output-all.png")));
        // The first series lies on top: black over the colours.
        QVERIFY(pixelsNear(all, QColor(0, 0, 0), 20) > 40);
        // Each ink's own view shows its colour.
        const QColor inks[] = {QColor(0, 255, 255), QColor(255, 0, 255), QColor(255, 255, 0), QColor(0, 0, 0)};
        for (int mode = 1; mode <= 4; ++mode) {
            chart.mode = mode;
            chart.refreshCurves();
            QCOMPARE(chart.plotItems.size(), 3);
            const QImage picture = chart.screenImage();
            QVERIFY2(pixelsNear(picture, inks[mode - 1], 20) > 40, qPrintable(inks[mode - 1].name()));
            QVERIFY(picture.save(graphsSampleFolder() + QStringLiteral("/output-mode%1.png").arg(mode)));
        }
        chart.mode = 0;
        cRunOptions toneOnly = computed.run->options();
        toneOnly.doGrayBalance = false;
        QVERIFY(computed.run->setOptions(toneOnly)); // recalculates the tone-only curves
        chart.refreshCurves();
        QCOMPARE(chart.plotItems.size(), 4);

        // Without gray balance the yellow view shows the cyan curve's
        // markers and line in yellow over its full curve in grey.
        chart.mode = 3;
        chart.refreshCurves();
        QCOMPARE(chart.plotItems.size(), 3);
        QCOMPARE(chart.plotItems[2]->plotColor, RunChartSeries::kFullCurveGray);
        const QImage yellowView = chart.screenImage();
        QVERIFY(yellowView.save(graphsSampleFolder() + QStringLiteral("/output-yellow-no-graybalance.png")));
        QVERIFY(pixelsNear(yellowView, QColor(255, 255, 0), 20) > 40);
        chart.mode = 5;
        chart.refreshCurves();
        QVERIFY(chart.plotItems.isEmpty());
    }

    void densityChartWithItsMark()
    {
        Scratch scratch;
        ComputedRun computed(scratch);
        QWidget window;
        window.resize(700, 500);
        for (const char* which : {"K", "cmy"}) {
            cCurveCanvas chart(&window);
            chart.setGeometry(0, 0, 560, 400);
            chart.setBackdrop(backdrops::density());
            chart.legend = true;
            chart.open();
            chart.myCurve = QString::fromLatin1(which);
            chart.mySessionDoc = computed.run;
            chart.refreshCurves();
            QCOMPARE(chart.plotItems.size(), 3); // selected set, aggregate, aim
            QCOMPARE(chart.plotMarks.size(), 1);
            QVERIFY(chart.plotMarks[0]->caption.startsWith(QStringLiteral("Max Density: ")));
            // The session's colours: blue, red, green.
            QCOMPARE(chart.plotItems[0]->plotColor, (RGBColor{0, 0, 255}));
            QCOMPARE(chart.plotItems[1]->plotColor, (RGBColor{255, 0, 0}));
            QCOMPARE(chart.plotItems[2]->plotColor, (RGBColor{0, 255, 0}));
            const QImage picture = chart.screenImage();
            QVERIFY(picture.save(graphsSampleFolder() + QStringLiteral("/density-%1.png").arg(QString::fromLatin1(which))));
            QVERIFY(pixelsNear(picture, QColor(0, 255, 0), 20) > 40);
            QVERIFY(pixelsNear(picture, QColor(255, 0, 0), 30) > 40);
        }
        // A changed averaged-curve colour shows at the next refresh.
        computed.session->averagedCurveColor = RGBColor{128, 0, 128};
        cCurveCanvas chart(&window);
        chart.mySessionDoc = computed.run;
        chart.myCurve = QStringLiteral("K");
        chart.refreshCurves();
        QCOMPARE(chart.plotItems[1]->plotColor, (RGBColor{128, 0, 128}));
    }

    void ownerFilledChartsKeepTheirKinds()
    {
        Scratch scratch;
        ComputedRun computed(scratch);
        QWidget window;
        window.resize(700, 500);
        const QString folder = graphsSampleFolder();

        cGraybalCanvas gray(&window);
        QVERIFY(!gray.showBlackCurve);
        QCOMPARE(gray.chartKind(), ChartCanvasModel::Kind::Graybal);
        gray.setGeometry(0, 0, 560, 300);
        gray.setBackdrop(backdrops::grayBalance());
        gray.axisAtOriginY = true;
        gray.legend = true;
        connect(&gray, &cQVGraphCanvas2::refreshCurvesEvent, &gray, [&](cQVGraphCanvas2* c) {
            // What the run pane plots: the aggregate's gray-balance a* and b*.
            auto a = computed.run->agList ? computed.run->agList->grayBalcurves(8) : nullptr;
            auto b = computed.run->agList ? computed.run->agList->grayBalcurves(9) : nullptr;
            if (a) {
                a->curvePlotColor = RGBColor{200, 30, 90};
                c->addPlotItem(std::make_shared<cPlotItem_grayRamp>(a));
            }
            if (b) {
                b->curvePlotColor = RGBColor{30, 90, 200};
                c->addPlotItem(std::make_shared<cPlotItem_grayRamp>(b));
            }
        });
        gray.open();
        gray.refreshCurves();
        QVERIFY(gray.screenImage().save(folder + QStringLiteral("/graybalance.png")));

        cTVIcurveCanvas tvi(&window);
        QCOMPARE(tvi.chartKind(), ChartCanvasModel::Kind::TVI);
        tvi.setGeometry(0, 0, 560, 380);
        tvi.setBackdrop(backdrops::toneValueIncrease());
        tvi.legend = true;
        tvi.open();
        const RGBColor inks[] = {{0, 174, 239}, {236, 0, 140}, {240, 200, 0}, {0, 0, 0}};
        const char* names[] = {"Cyan", "Magenta", "Yellow", "Black"};
        for (int i = 0; i < 4; ++i) {
            auto curve = std::make_shared<cCurve>();
            curve->name = QString::fromLatin1(names[i]);
            curve->curvePlotColor = inks[i];
            // A TVI curve in device units: 0 at the ends, most in the middle.
            for (int x = 0; x <= 255; x += 5)
                curve->appendControlPoint(x, (34 + 4 * i) * 4 * (x / 255.0) * (1 - x / 255.0));
            tvi.addPlotItem(std::make_shared<cPlotItem_TVI>(curve));
        }
        tvi.redrawChart();
        const QImage tviPicture = tvi.screenImage();
        QVERIFY(tviPicture.save(folder + QStringLiteral("/tvi.png")));
        QVERIFY(pixelsNear(tviPicture, QColor(236, 0, 140), 20) > 40);

        cISOcurveCanvas iso(&window);
        QCOMPARE(iso.chartKind(), ChartCanvasModel::Kind::ISO);
        iso.setGeometry(0, 0, 420, 420);
        iso.setBackdrop(backdrops::abPlane());
        iso.axisAtOriginX = iso.axisAtOriginY = true;
        iso.keepSquare = true;
        iso.open();
        auto measured = computed.run->measLists.front()->primariesSecondaries();
        iso.addPlotItem(std::make_shared<cPlotItem_pointAims>(measured));
        iso.addPlotItem(std::make_shared<cPlotItem_points>(measured));
        iso.redrawChart();
        QVERIFY(iso.screenImage().save(folder + QStringLiteral("/iso.png")));
        QCOMPARE(iso.shownXRange(), std::make_pair(-110.0, 110.0));
    }

    void hoverTimersOnASteppedClock()
    {
        SteppedHoverClock clock;
        ScopedHoverClock scope(clock);
        QWidget window;
        window.resize(500, 400);
        cQVGraphCanvas2 chart(&window);
        chart.setGeometry(0, 0, 400, 300);
        chart.open();

        // Enter and stay still: shown at 700 ms, hidden 1500 ms later.
        chart.mouseEnter();
        clock.advance(699);
        QVERIFY(!chart.showControlBar);
        chart.mouseMoveAt(10, 10); // moving meanwhile does not bring it forward
        clock.advance(1);
        QVERIFY(chart.showControlBar);
        clock.advance(1499);
        QVERIFY(chart.showControlBar);
        clock.advance(1);
        QVERIFY(!chart.showControlBar);

        // Faded: the next movement shows it at once; it stays while the
        // pointer moves and fades 1500 ms after the last movement.
        chart.mouseMoveAt(20, 20);
        clock.advance(0);
        QVERIFY(chart.showControlBar);
        for (int i = 0; i < 5; ++i) {
            clock.advance(1000);
            chart.mouseMoveAt(30 + i, 30);
        }
        clock.advance(1499);
        QVERIFY(chart.showControlBar);
        clock.advance(1);
        QVERIFY(!chart.showControlBar);

        // Enter and leave within 700 ms: never shown.
        chart.mouseExit();
        chart.mouseEnter();
        clock.advance(500);
        chart.mouseExit();
        clock.advance(5000);
        QVERIFY(!chart.showControlBar);

        // Leaving while shown hides it at once.
        chart.mouseEnter();
        clock.advance(700);
        QVERIFY(chart.showControlBar);
        chart.mouseExit();
        QVERIFY(!chart.showControlBar);

        // The hover check runs every 200 ms between enter and exit only.
        chart.mouseEnter();
        chart.hoverToolMove = true;
        clock.advance(200);
        QVERIFY(!chart.hoverToolMove); // checked: no keys held
        chart.mouseExit();
        chart.hoverToolMove = true;
        clock.advance(1000);
        QVERIFY(chart.hoverToolMove);

        // A disabled chart leaves its timers alone.
        chart.setEnabled(false);
        chart.mouseEnter();
        clock.advance(2000);
        QVERIFY(!chart.showControlBar);
    }

    void curveViewFedByAG7Calculation()
    {
        Scratch scratch;
        ComputedRun computed(scratch);
        scratch.views.curveViewWanted = true;
        QPointer<wCurveView> view = wCurveView::instance();
        scratch.views.view = view;
        computed.run->calcAggregateCurve();
        QVERIFY(view);
        const int fed = int(view->curves().size());
        QCOMPARE(view->curveList()->rowCount(), fed);
        QVERIFY2(fed >= 10 && fed <= 19, qPrintable(QString::number(fed)));
        QCOMPARE(view->curveList()->item(0, 0)->text(), QStringLiteral("k|Yi"));
        QVERIFY(view->curveList()->selectedItems().isEmpty());
        // A recalculation clears the view and feeds it again.
        computed.run->calcAggregateCurve();
        QCOMPARE(int(view->curves().size()), fed);

        view->curveList()->selectRow(0);
        QCOMPARE(view->valueTable()->rowCount(), view->curves().front()->curve2DpointNum0() + 1);
        QCOMPARE(view->valueTable()->horizontalHeaderItem(1)->text(), QStringLiteral("k"));
        QCOMPARE(view->valueTable()->horizontalHeaderItem(2)->text(), QStringLiteral("Yi"));
        QCOMPARE(view->graph()->curveList().size(), std::size_t(1));
        view->resize(900, 600);
        QCoreApplication::processEvents();
        QVERIFY(view->grab().save(graphsSampleFolder() + QStringLiteral("/curveview.png")));
        view->close();
        QTRY_VERIFY(!view);
    }

    void curveViewRowsAndControlPoints()
    {
        QPointer<wCurveView> view = wCurveView::instance();
        QCOMPARE(wCurveView::instance(), view.data()); // one at a time
        // 19 curves in, 19 rows, none selected.
        std::vector<std::shared_ptr<cCurve>> curves;
        for (int i = 0; i < 19; ++i) {
            auto curve = std::make_shared<cCurve>();
            curve->appendControlPoint(0, 0);
            curve->appendControlPoint(255, 255 - i);
            view->addCurve(curve, QStringLiteral("curve %1").arg(i), QStringLiteral("in"), QStringLiteral("out"));
            curves.push_back(curve);
        }
        QCOMPARE(view->curveList()->rowCount(), 19);
        QCOMPARE(curves[3]->name, QStringLiteral("curve 3")); // named in place
        // A tone curve from its control points lists its 256 working points.
        auto tone = std::make_shared<cCurve>();
        for (int x = 0; x <= 255; x += 51)
            tone->appendControlPoint(x, x * 0.9);
        view->addCurve(tone, QStringLiteral("tone"), QString(), QString());
        view->curveList()->selectRow(19);
        QCOMPARE(view->valueTable()->rowCount(), 256);
        QCOMPARE(view->valueTable()->item(255, 0)->text(), QStringLiteral("255"));
        QCOMPARE(view->valueTable()->horizontalHeaderItem(1)->text(), QString());
        // Show Control lists the control points only.
        view->showControlBox()->click();
        QCOMPARE(view->valueTable()->rowCount(), 6);
        // Adding clears the selection; the table keeps its rows.
        view->addCurve(curves[0]);
        QCOMPARE(view->curveList()->rowCount(), 21);
        QVERIFY(view->curveList()->selectedItems().isEmpty());
        QCOMPARE(view->valueTable()->rowCount(), 6);
        QVERIFY(view->graph()->curveList().empty());
        // clearAllCurves alone leaves the rows working.
        view->clearAllCurves();
        view->curveList()->selectRow(1);
        QCOMPARE(view->valueTable()->rowCount(), 2);
        view->close();
        QTRY_VERIFY(!view);
        QVERIFY(wCurveView::existing() == nullptr);
        wCurveView* fresh = wCurveView::instance();
        QCOMPARE(fresh->curveList()->rowCount(), 0);
        fresh->close();
    }

    // Every cell of the value table shows its whole text, the value in its
    // shortest exact form, at the widths the table gives it: values of 17
    // digits, negative and tiny ones, the working points and the control
    // points, under long and short headings alike.
    void curveViewValuesShowWhole()
    {
        QPointer<wCurveView> view = wCurveView::instance();
        auto curve = std::make_shared<cCurve>();
        const double ys[] = {-0.1 / 3, 1.0 / 7, 12.345678901234567, 100.0 / 3, 2e-9, 254.99999999999997};
        for (int i = 0; i < 6; ++i)
            curve->appendControlPoint(i == 5 ? 255.0 : 51.0 * i + (i % 2) / 3.0, ys[i]);
        view->addCurve(curve, QStringLiteral("long"), QStringLiteral("C input, percent of 255"),
                       QStringLiteral("Y"));
        view->curveList()->selectRow(0);
        QVlistBox* table = view->valueTable();
        const QStyle* style = table->style();
        // The room the style leaves a cell's text (QVlistBox's tips measure it so).
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
        const auto expectWhole = [&](const QString& what) {
            QCoreApplication::processEvents();
            const QFontMetrics metrics(table->font());
            int longest = 0;
            for (int row = 0; row < table->rowCount(); ++row)
                for (int column = 0; column < 3; ++column) {
                    const QString text = table->item(row, column)->text();
                    const int room = table->visualRect(table->model()->index(row, column)).width() - 2 * margin;
                    longest = std::max(longest, int(text.size()));
                    QVERIFY2(metrics.horizontalAdvance(text) <= room,
                             qPrintable(QStringLiteral("%1 row %2 column %3: \"%4\" in %5 pixels")
                                            .arg(what)
                                            .arg(row)
                                            .arg(column)
                                            .arg(text)
                                            .arg(room)));
                }
            // Some value ran long, or this shows nothing.
            QVERIFY2(longest >= 17, qPrintable(what));
            const QFontMetrics heading(table->horizontalHeader()->font());
            for (int column = 0; column < 3; ++column)
                QVERIFY(heading.horizontalAdvance(table->horizontalHeaderItem(column)->text()) <
                        table->horizontalHeader()->sectionSize(column));
        };
        // The working curve: 256 points.
        QCOMPARE(table->rowCount(), 256);
        for (int i = 0; i < 256; i += 17) {
            QCOMPARE(table->item(i, 1)->text(), NumberText::toText(curve->curveArray2D(0, i)));
            QCOMPARE(table->item(i, 2)->text(), NumberText::toText(curve->curveArray2D(1, i)));
        }
        expectWhole(QStringLiteral("working"));
        // The control points, their own values.
        view->showControlBox()->click();
        QCOMPARE(table->rowCount(), 6);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(table->item(i, 2)->text(), NumberText::toText(ys[i]));
        expectWhole(QStringLiteral("control"));
        view->close();
        QTRY_VERIFY(!view);
    }

    void sliceViewStepsAndTurns()
    {
        auto run = std::make_shared<cSessionDocCurve>();
        for (int i = 0; i < 9; ++i)
            run->sliceSet.push_back(slice(20 + 25 * i, 0.3 * i));
        QPointer<wSliceView> view = wSliceView::openOn(run);
        QCOMPARE(view->windowTitle(), QStringLiteral("SliceView"));
        // The 900 x 667 picture below the window's menu bar.
        QCOMPARE(view->size(), QSize(900, 667 + MenuBarCurve::contentTop(view)));
        QCOMPARE(view->picture().size(), QSize(900, 667));
        QCOMPARE(view->curSliceNum, 4);
        QVERIFY(view->showsSurface());
        QVERIFY(view->picture().save(graphsSampleFolder() + QStringLiteral("/sliceview.png")));

        struct Step
        {
            Qt::Key key;
            int from, to;
        };
        const Step steps[] = {{Qt::Key_Up, 4, 3}, {Qt::Key_Left, 4, 3}, {Qt::Key_Down, 4, 5},
                              {Qt::Key_Right, 4, 5}, {Qt::Key_Up, 1, 0}, {Qt::Key_Up, 0, 0},
                              {Qt::Key_Down, 7, 8}, {Qt::Key_Down, 8, 8}, {Qt::Key_A, 6, 6}};
        for (const Step& s : steps) {
            view->curSliceNum = s.from;
            QTest::keyClick(view, s.key);
            QCOMPARE(view->curSliceNum, s.to);
        }

        // One degree a pixel, unbounded: right lowers the rotation, down
        // raises the elevation.
        const QImage before = view->picture();
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(400, 300));
        QTest::mouseMove(view, QPoint(430, 310));
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(430, 310));
        QCOMPARE(view->rotation, 0.0);
        QCOMPARE(view->elevation, 30.0);
        QVERIFY(view->picture() != before);
        view->mouseDownAt(0, 0);
        view->mouseDragAt(-400, 0);
        QCOMPARE(view->rotation, 400.0);
        view->mouseUpAt(-400, 0);
        // A click without movement redraws the same view.
        const QImage still = view->picture();
        view->mouseDownAt(10, 10);
        view->mouseUpAt(10, 10);
        QCOMPARE(view->picture(), still);

        // The run's list shrinks in a recalculation: the window follows.
        view->curSliceNum = 8;
        run->sliceSet.resize(2);
        QTest::keyClick(view, Qt::Key_Down);
        QCOMPARE(view->curSliceNum, 1);
        run->sliceSet.resize(1);
        QTest::keyClick(view, Qt::Key_Up);
        QCOMPARE(view->curSliceNum, 0);
        view->close();
        QTRY_VERIFY(!view);
    }

    void sliceViewWithoutSlicesStaysBlank()
    {
        QPointer<wSliceView> empty = wSliceView::openOn(std::make_shared<cSessionDocCurve>());
        QVERIFY(!empty->showsSurface());
        QTest::keyClick(empty, Qt::Key_Down);
        QTest::mousePress(empty, Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mouseMove(empty, QPoint(140, 100));
        QTest::mouseRelease(empty, Qt::LeftButton, {}, QPoint(140, 100));
        QCOMPARE(empty->curSliceNum, 0);
        QVERIFY(!empty->showsSurface());
        // A slice short of its 25 patches draws no surface either.
        auto run = std::make_shared<cSessionDocCurve>();
        run->sliceSet.push_back(std::make_shared<cSurface>());
        QPointer<wSliceView> broken = wSliceView::openOn(run);
        QVERIFY(!broken->showsSurface());
        empty->close();
        broken->close();
        QTRY_VERIFY(!empty && !broken);
    }

    void combinedTargetDialog()
    {
        Scratch scratch;
        const QString combined = scratch.printed(QStringLiteral("combined.txt"), {TargetPrinter::PrintedTarget::P2P25,
                                                                                  TargetPrinter::PrintedTarget::IT874});
        QVERIFY(!combined.isEmpty());
        SinglaneExtractChooser chooser;
        scratch.views.chooser = &chooser;
        int shown = 0;
        QStringList offered;
        std::function<void(wSinglaneExtract&)> press;
        chooser.runModal = [&](wSinglaneExtract& dialog) {
            ++shown;
            dialog.chooseSaveFile = [&](QWidget*, const QString& suggested) {
                offered << suggested;
                return scratch.path(suggested == u"Untitled P2P.txt" ? QStringLiteral("p2p-part.txt")
                                                                        : QStringLiteral("it8-part.txt"));
            };
            press(dialog);
        };

        // Save both parts, then continue: the run gets the P2P part.
        auto run = std::make_shared<cSessionDocCurve>();
        press = [&](wSinglaneExtract& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Singlane Extraction"));
            QCOMPARE(dialog.saveProfilingButton()->text(), QStringLiteral("Save IT8 to disk..."));
            QVERIFY(dialog.continueButton()->isDefault());
            QVERIFY(dialog.grab().save(graphsSampleFolder() + QStringLiteral("/singlane-extraction.png")));
            dialog.saveProfilingButton()->click();
            dialog.saveP2PButton()->click();
            dialog.saveP2PButton()->click(); // any number of times
            QTest::keyClick(&dialog, Qt::Key_Escape); // Escape answers nothing
            QVERIFY(!dialog.cancelled());
            dialog.continueButton()->click();
        };
        QVERIFY(run->addMeasurementFile(combined));
        QCOMPARE(shown, 1);
        QCOMPARE(offered, (QStringList{QStringLiteral("Untitled IT8.txt"), QStringLiteral("Untitled P2P.txt"),
                                       QStringLiteral("Untitled P2P.txt")}));
        QCOMPARE(run->measLists.size(), std::size_t(1));
        QCOMPARE(run->measLists[0]->colorCount0(), 299);
        QCOMPARE(run->measLists[0]->name, QStringLiteral("combined.txt"));
        // The saved parts read back with their targets' patch counts.
        for (const auto& [file, count] : {std::pair{QStringLiteral("p2p-part.txt"), 300},
                                          std::pair{QStringLiteral("it8-part.txt"), 1617}}) {
            QVcolorList back;
            QString error;
            QVERIFY2(back.readFile(scratch.path(file), &error), qPrintable(error));
            QCOMPARE(back.colorCount0() + 1, count);
        }
        QVERIFY(scratch.messages.messageTexts().isEmpty());

        // Cancel: nothing added, nothing said.
        auto untouched = std::make_shared<cSessionDocCurve>();
        press = [](wSinglaneExtract& dialog) { dialog.cancelButton()->click(); };
        QVERIFY(!untouched->addMeasurementFile(combined));
        QVERIFY(untouched->measLists.empty());
        QVERIFY(scratch.messages.messageTexts().isEmpty());

        // A write that fails is reported; the dialog stays and continues.
        press = [&](wSinglaneExtract& dialog) {
            dialog.chooseSaveFile = [&](QWidget*, const QString&) {
                return scratch.path(QStringLiteral("no such folder/p2p.txt"));
            };
            dialog.saveP2PButton()->click();
            QVERIFY(dialog.isVisible() || !dialog.cancelled());
            dialog.continueButton()->click();
        };
        auto failing = std::make_shared<cSessionDocCurve>();
        QVERIFY(failing->addMeasurementFile(combined));
        QCOMPARE(scratch.messages.messageTexts().size(), 1);
        QCOMPARE(failing->measLists[0]->name, QStringLiteral("combined.txt"));
        scratch.messages.clear();

        // A P2P part short of one patch: the run's message, no dialog.
        const auto sheet = TargetPrinter::printCombined(
            {TargetPrinter::PrintedTarget::P2P25, TargetPrinter::PrintedTarget::IT874});
        auto partial = std::make_shared<QVcolorList>();
        partial->myCDR = sheet->myCDR;
        for (int i = 0; i <= sheet->colorCount0(); ++i) {
            if (i != 132) // a patch of a gray-balance slice, printed nowhere else
                partial->append(sheet->colorN(i));
        }
        QString error;
        QVERIFY2(partial->saveToDisk(scratch.path(QStringLiteral("partial.txt")), true, QStringLiteral("CMYK"), true,
                                     QStringLiteral("Lab "), false, &error),
                 qPrintable(error));
        shown = 0;
        auto refused = std::make_shared<cSessionDocCurve>();
        QVERIFY(!refused->addMeasurementFile(scratch.path(QStringLiteral("partial.txt"))));
        QCOMPARE(shown, 0);
        QVERIFY(refused->measLists.empty());
        QVERIFY(!scratch.messages.messageTexts().isEmpty());
    }

    // With a VL2052F definition of the user's (a stand-in made for the
    // tests): the first button is named after that target and still proposes
    // "Untitled IT8.txt"; with every patch of both profiling targets the
    // VL2052F part is the one offered. Without the definition the same file
    // is a P2P target with extra patches, as before.
    void combinedTargetDialogWithAUsersVL2052F()
    {
        AppServices services = AppServices::current();
        services.targetDefinitionFolders =
            QStringList{TestPaths::testData(QStringLiteral("measurement/target-definitions"))};
        ScopedAppServices installed(services);
        Scratch scratch;
        const auto definition = cSinglaneExtraction::targetDefinition(QStringLiteral("targ_VL2052Fv"));
        QVERIFY(definition);
        SinglaneExtractChooser chooser;
        scratch.views.chooser = &chooser;
        QStringList captions, offered, saved;
        chooser.runModal = [&](wSinglaneExtract& dialog) {
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            captions << dialog.saveProfilingButton()->text();
            dialog.chooseSaveFile = [&](QWidget*, const QString& suggested) {
                offered << suggested;
                saved << scratch.path(QStringLiteral("profiling-%1.txt").arg(saved.size()));
                return saved.last();
            };
            QTest::mouseClick(dialog.saveProfilingButton(), Qt::LeftButton);
            QVERIFY(dialog.isVisible());
            QTest::mouseClick(dialog.continueButton(), Qt::LeftButton);
        };

        using Target = TargetPrinter::PrintedTarget;
        const QString withVL = scratch.printed(QStringLiteral("p2p-vl.txt"), {Target::P2P25, Target::VL2052F});
        const QString withBoth =
            scratch.printed(QStringLiteral("it8-p2p-vl.txt"), {Target::IT874, Target::P2P25, Target::VL2052F});
        QVERIFY(!withVL.isEmpty() && !withBoth.isEmpty());
        for (const QString& file : {withVL, withBoth}) {
            auto run = std::make_shared<cSessionDocCurve>();
            QVERIFY(run->addMeasurementFile(file));
            QCOMPARE(run->measLists.size(), std::size_t(1));
            QCOMPARE(run->measLists[0]->colorCount0(), 299);
            // The part saved is the VL2052F's, in its definition's order.
            QVcolorList back;
            QString error;
            QVERIFY2(back.readFile(saved.last(), &error), qPrintable(error));
            QCOMPARE(back.colorCount0(), definition->colorCount0());
            for (int i = 0; i <= back.colorCount0(); ++i)
                QCOMPARE(back.colorN(i)->asUPC(0), definition->colorN(i)->asUPC(0));
        }
        QCOMPARE(captions, (QStringList{QStringLiteral("VL2052F"), QStringLiteral("VL2052F")}));
        QCOMPARE(offered, (QStringList{QStringLiteral("Untitled IT8.txt"), QStringLiteral("Untitled IT8.txt")}));
        // The readings of every whole target the program knows are placed;
        // nothing is left out, so nothing is said.
        QVERIFY2(scratch.messages.messageTexts().isEmpty(), qPrintable(scratch.messages.messageTexts().join(u'\n')));

        {
            AppServices without = AppServices::current();
            without.targetDefinitionFolders = QStringList();
            ScopedAppServices none(without);
            auto run = std::make_shared<cSessionDocCurve>();
            QVERIFY(run->addMeasurementFile(withVL));
            QCOMPARE(captions.size(), 2); // no dialog
            QCOMPARE(run->measLists.size(), std::size_t(1));
            QCOMPARE(run->measLists[0]->colorCount0(), 299);
        }
        // Without its definition the VL2052F is no target: its readings,
        // which the P2P25 sheet has no place for, are named as left out.
        const QStringList texts = scratch.messages.messageTexts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.front().startsWith(u"\"p2p-vl.txt\": ") && texts.front().contains(u"(ID 1, row 301)") &&
                     texts.front().contains(u"(ID 8, row 308) match no patch of the P2P25 layout") &&
                     texts.front().contains(u"left out"),
                 qPrintable(texts.front()));
    }

    void partsOfUnknownSizeAreRefused()
    {
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        auto source = TargetPrinter::print(TargetPrinter::PrintedTarget::P2P25);
        cSinglaneExtraction extraction(*source);
        QVERIFY(extraction.extractedP2P);
        // A profiling part that is not the size of its target.
        extraction.extractedProfTarg = std::make_shared<QVcolorList>();
        extraction.extractedProfTarg->append(source->colorN(0));
        extraction.profTargName = QStringLiteral("IT8.7/4");
        SinglaneExtractChooser chooser;
        bool shown = false;
        chooser.runModal = [&](wSinglaneExtract&) { shown = true; };
        QCOMPARE(chooser.chooseSinglane(extraction), iSinglaneExtractChooser::Choice::Cancel);
        QVERIFY(!shown);
        QCOMPARE(messages.messageTexts().size(), 1);
        // An empty P2P part never passes.
        extraction.extractedP2P = std::make_shared<QVcolorList>();
        QCOMPARE(chooser.chooseSinglane(extraction), iSinglaneExtractChooser::Choice::Cancel);
        QVERIFY(!shown);
    }
};

TONVALE_QTEST(GraphWindowsTest);
} // namespace

#include "GraphWindows_test.moc"
