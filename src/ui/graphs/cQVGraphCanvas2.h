// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/QVrect.h"
#include "ui/graphs/ChartCanvasModel.h"
#include "ui/graphs/HoverClock.h"

#include <QCursor>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

class cQVGraphCanvas2;
class iChartTabStrip;

// The hover-tool timer of a chart: while it repeats, every 200 ms tick reads
// the modifier keys into the chart's hover tools. Timers come from the
// installed hover clock.
class cTimerKeypress
{
public:
    static constexpr int kPeriodMs = 200;

    explicit cTimerKeypress(cQVGraphCanvas2* canvas);
    void start() { m_timer->start(kPeriodMs); }
    void stop() { m_timer->stop(); }
    bool isActive() const { return m_timer->isActive(); }
    void tick();

private:
    QPointer<cQVGraphCanvas2> m_canvas;
    std::unique_ptr<iHoverTimer> m_timer;
};

// The control-bar timer: shows the bar some time after the pointer comes
// over the chart and hides it 1500 ms after the pointer last moved.
class cTimerMouseMove
{
public:
    static constexpr int kFadeAfterMs = 1500;

    explicit cTimerMouseMove(cQVGraphCanvas2* canvas);
    bool waitingToShow = false;
    bool waitingToFade = false;

    // Arms one tick after ms milliseconds that shows the bar.
    void waitToShow(int ms);
    // Arms a single tick again with the full period: while the bar is shown
    // this restarts its countdown.
    void restart() { m_timer->start(m_timer->interval()); }
    void stop() { m_timer->stop(); }
    bool isActive() const { return m_timer->isActive(); }
    int interval() const { return m_timer->interval(); }
    void tick();

private:
    QPointer<cQVGraphCanvas2> m_canvas;
    std::unique_ptr<iHoverTimer> m_timer;
};

// The interactive chart control: the chart model of ChartCanvasModel drawn
// through the chart kit on every paint, with zoom, pan and hover tools, a
// floating control bar, expanding over its parent, and an optional tab
// strip bound to its top edge.
class cQVGraphCanvas2 : public QWidget, public ChartCanvasModel
{
    Q_OBJECT
public:
    explicit cQVGraphCanvas2(QWidget* parent = nullptr);
    ~cQVGraphCanvas2() override;

    // --- properties beyond the chart model ---------------------------------
    bool controlBarHover = false;
    QImage controlBarImage;
    std::optional<QVrect> controlBarRegion;
    QCursor currentToolCursor;
    bool expanded = false;
    bool hoverToolMove = false;
    bool hoverToolZoomIn = false;
    bool hoverToolZoomOut = false;
    int mouseWheelX = 0;
    int mouseWheelY = 0;
    std::unique_ptr<cTimerKeypress> myKeypressTimer;
    std::unique_ptr<cTimerMouseMove> myMouseMoveTimer;
    std::optional<QVrect> preExpandPosition;
    bool showControlBar = false;
    int StartX = 0;
    int StartX2 = 0;
    int StartY = 0;
    int StartY2 = 0;
    bool toolMoveOn = false;
    bool toolZoomIn = false;
    bool useTabPanel = false;
    // Edge locks of the canvas: a locked edge keeps its distance to the
    // parent's edge when the parent is resized.
    bool lockLeft = false;
    bool lockTop = false;
    bool lockRight = false;
    bool lockBottom = false;

    // --- methods -------------------------------------------------------------
    void attachTabPanel(iChartTabStrip* strip);
    void bondTabPanel();
    void controlBarHandleClick(int x, int y);
    // Builds the chart and paints it into g, at g's size.
    void draw(bool flag, QImage& g);
    void drawControlBar(QPainter& g, int gWidth, int gHeight, int w);
    void expand(bool b);
    void hoverToolCheck();
    // The chart for a printed report at factor times the size, without the
    // control bar and the tab separator.
    QImage imageForPrint(int width, int height, bool showLegend, double factor);
    // Shows the alert that plotting needs resolution; nothing else.
    void plot(bool flag);
    // Rebuilds the chart now ("redraw" of the canvas).
    void redrawChart();
    virtual void refreshCurves();
    void setupViewPort() override;

    // Runs the opening once: timers, backdrop, cursor, viewport, the Open
    // signal and the first drawing. Showing the canvas opens it.
    void open();
    bool isOpened() const { return m_opened; }

    const QImage& lastPicture() const { return lastpicture; }
    // How often the chart was built (drawn) since the canvas was made.
    int drawCount() const { return m_draws; }
    // What the canvas shows now (the chart with bar and separator).
    const QImage& screenImage() const { return m_screen; }
    iChartTabStrip* tabPanel() const { return myTabPanel; }
    // The plot-area pixel edges of the last drawing.
    int plotAreaLeft() const { return m_plotLeft; }
    int plotAreaWidth() const { return m_plotWidth; }
    // The axis ranges of the last drawing.
    std::pair<double, double> shownXRange() const { return m_shownX; }
    std::pair<double, double> shownYRange() const { return m_shownY; }

    // A canvas whose expansion leaves room for its own tab strip and buttons.
    virtual bool isOutputCurveCanvas() const { return false; }

    // What the user set on the chart: its zoom window (fractions of the full
    // chart), the tool picked on the control bar and whether it is grown
    // over its parent. A plain value, kept apart from the canvas.
    struct ViewState
    {
        double left = 0;
        double top = 0;
        double width = 1;
        double height = 1;
        bool moveTool = false;
        bool zoomTool = false;
        bool expanded = false;
        bool operator==(const ViewState&) const = default;
    };
    ViewState viewState() const;
    // Shows the chart as the state says: the window and tool at once, the
    // growing through expand() (so the owner lays out around it).
    void showViewState(const ViewState& state);

signals:
    void Open(cQVGraphCanvas2* canvas);
    void expanding(cQVGraphCanvas2* canvas, bool expanded);
    void refreshCurvesEvent(cQVGraphCanvas2* canvas);
    void nextSubGraph(cQVGraphCanvas2* canvas);
    void prevSubGraph(cQVGraphCanvas2* canvas);

protected:
    QImage lastpicture;
    QImage rectanglePictureImage() const { return rectanglePicture; }

    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

public:
    // The seven mouse handlers in the chart's own terms; the Qt events call
    // them. They answer whether the press was taken.
    bool mouseDownAt(int x, int y);
    void mouseDragAt(int x, int y);
    void mouseUpAt(int x, int y);
    void mouseMoveAt(int x, int y);
    bool mouseWheelBy(int x, int y, int deltaX, int deltaY);
    void mouseEnter();
    void mouseExit();

private:
    bool panMode() const { return toolMoveOn || hoverToolMove; }
    bool rectangleMode() const { return !panMode() && (toolZoomIn || hoverToolZoomIn || hoverToolZoomOut); }
    // The mirror of a pointer x about the plot area, for the zoom window whose
    // horizontal fraction runs from the x range's right end.
    int mirroredX(int x) const;
    void showScreen();

    iChartTabStrip* myTabPanel = nullptr;
    QImage m_screen;
    bool m_screenCurrent = false;
    int m_draws = 0;
    bool m_opened = false;
    bool m_pressTaken = false;
    int m_plotLeft = 0;
    int m_plotWidth = 0;
    std::pair<double, double> m_shownX{0, 0};
    std::pair<double, double> m_shownY{0, 0};
};
