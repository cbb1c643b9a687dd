// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/graphs/cQVGraphCanvas2.h"

#include "foundation/Log.h"
#include "foundation/UserMessages.h"
#include "ui/graphs/ChartArtwork.h"
#include "ui/graphs/ChartSeams.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <cmath>

// --- timers -------------------------------------------------------------------

cTimerKeypress::cTimerKeypress(cQVGraphCanvas2* canvas)
    : m_canvas(canvas), m_timer(iHoverClock::current().makeTimer(true, [this] { tick(); }))
{
}

void cTimerKeypress::tick()
{
    // Runs while the pointer is inside the canvas: mouseEnter starts this timer and mouseExit
    // stops it. Each tick rereads the modifier keys to set the hover tool and cursor.
    if (m_canvas)
        m_canvas->hoverToolCheck();
}

cTimerMouseMove::cTimerMouseMove(cQVGraphCanvas2* canvas)
    : m_canvas(canvas), m_timer(iHoverClock::current().makeTimer(false, [this] { tick(); }))
{
}

void cTimerMouseMove::waitToShow(int ms)
{
    // Any pending fade is cancelled, so a new show wait replaces it. A negative delay is treated
    // as 0.
    waitingToFade = false;
    waitingToShow = true;
    m_timer->start(std::max(0, ms));
}

void cTimerMouseMove::tick()
{
    if (!m_canvas)
        return;
    // A two-phase cycle: the show tick shows the bar and schedules a fade kFadeAfterMs later.
    // While the fade is pending, mouseMoveAt restarts the timer, so the bar stays up while the
    // pointer moves.
    if (waitingToShow) {
        waitingToShow = false;
        m_canvas->showControlBar = true;
        m_canvas->redrawChart();
        waitingToFade = true;
        m_timer->start(kFadeAfterMs);
    } else if (waitingToFade) {
        waitingToFade = false;
        m_canvas->showControlBar = false;
        m_canvas->redrawChart();
    }
}

// --- canvas ---------------------------------------------------------------------

namespace {
// The bar holds three buttons drawn at offsets 2, 31 and 60. The strip is the tab row placed above
// the canvas.
constexpr int kBarWidth = 91;
constexpr int kBarHeight = 30;
constexpr int kStripHeight = 20;
} // namespace

cQVGraphCanvas2::cQVGraphCanvas2(QWidget* parent) : QWidget(parent)
{
    // Tracking delivers moves without a button to mouseMoveAt for the control bar and hover. The
    // paint is marked opaque because paintEvent covers the widget with m_screen.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

cQVGraphCanvas2::~cQVGraphCanvas2() = default;

void cQVGraphCanvas2::open()
{
    if (m_opened)
        return;
    m_opened = true;
    // Both timers exist only from here on. Mouse handlers test for them, so events before open
    // skip the timing.
    myKeypressTimer = std::make_unique<cTimerKeypress>(this);
    myMouseMoveTimer = std::make_unique<cTimerMouseMove>(this);
    setupBackdrop(0, 0);
    setCursor(Qt::ArrowCursor);
    currentToolCursor = QCursor(Qt::ArrowCursor);
    if (!viewport)
        setupViewPort();
    // Open is raised after the viewport exists and before the first redrawChart.
    emit Open(this);
    redrawChart();
}

void cQVGraphCanvas2::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    open();
}

void cQVGraphCanvas2::setupViewPort() { ChartCanvasModel::setupViewPort(); }

void cQVGraphCanvas2::plot(bool)
{
    UserMessages::show(QStringLiteral("Plot function needs resolution in cQVGraphCanvas2"),
                       UserMessages::Kind::Caution);
}

void cQVGraphCanvas2::refreshCurves()
{
    // Items are cleared first, refreshCurvesEvent handlers add the curves again, and then the
    // chart is rebuilt.
    clearPlotItems();
    emit refreshCurvesEvent(this);
    redrawChart();
    update();
}

void cQVGraphCanvas2::redrawChart()
{
    if (width() <= 0 || height() <= 0)
        return;
    // A canvas hidden in a shown window (another tab, a pane not shown) is
    // drawn when it is next painted: a paint without a fresh picture builds
    // the chart. A window never shown (a report's, a test's) draws at once.
    if (!isVisible() && window()->isVisible()) {
        // The picture is marked stale, so the next paintEvent draws the chart instead of showing
        // the old m_screen.
        m_screenCurrent = false;
        return;
    }
    if (m_screen.size() != size())
        m_screen = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    // After drawing, showScreen marks the picture current, so the paint it requests does not draw
    // the chart a second time.
    draw(false, m_screen);
    showScreen();
}

void cQVGraphCanvas2::showScreen()
{
    m_screenCurrent = true;
    update();
}

void cQVGraphCanvas2::paintEvent(QPaintEvent*)
{
    if (!isEnabled())
        return;
    // A redraw or a zoom rectangle just made the screen picture; any other
    // paint rebuilds the chart from the model.
    if (!m_screenCurrent || m_screen.size() != size()) {
        if (m_screen.size() != size())
            m_screen = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        if (!m_screen.isNull())
            draw(false, m_screen);
    }
    // Only the first paint after a redraw or rectangle update reuses m_screen; later paints
    // rebuild it.
    m_screenCurrent = false;
    QPainter painter(this);
    painter.drawImage(0, 0, m_screen);
}

void cQVGraphCanvas2::draw(bool, QImage& g)
{
    if (g.isNull())
        return;
    ++m_draws;
    // lastpicture keeps the bare chart. Overlays are painted only onto g, and mouseDragAt restores
    // m_screen from lastpicture.
    chartkit::XYChart chart(g.width(), g.height(), chartkit::kPaletteBackground, chartkit::kTransparent, 0);
    const Built built = buildChart(chart, g.width(), g.height());
    lastpicture = chart.makeChartPicture();
    // The target shares the chart's pixels until something is drawn over it.
    if (g.size() == lastpicture.size() && g.format() == lastpicture.format()) {
        g = lastpicture;
    } else {
        QPainter copy(&g);
        copy.setCompositionMode(QPainter::CompositionMode_Source);
        copy.drawImage(0, 0, lastpicture);
    }
    // The chart's own plot-area metrics go to the viewport, so pointer pixels map onto the picture
    // just drawn. Zoom and pan depend on this.
    viewport->setChartMetrics(chart.getChartMetrics());
    m_plotLeft = viewport->getPlotAreaLeft();
    m_plotWidth = viewport->getPlotAreaWidth();
    m_shownX = chart.xRange();
    m_shownY = chart.yRange();
    const bool separator = useTabPanel && myTabPanel && myTabPanel->stripWidget();
    if (!showControlBar && !separator)
        return;
    QPainter painter(&g);
    if (showControlBar)
        drawControlBar(painter, g.width(), g.height(), int(built.plotWidth));
    if (separator) {
        const int tw = myTabPanel->stripWidget()->width();
        QImage band = myTabPanel->tabSeparator();
        if (band.isNull())
            band = chartart::tabSeparator();
        const int L = built.marginLeft;
        const int sh = band.height();
        // The separator band is drawn at the left margin, as wide as the tab strip widget, with a
        // grey line at each end.
        painter.drawImage(QRect(L, 0, tw, sh), band);
        painter.setPen(QColor(0xAA, 0xAA, 0xAA));
        painter.drawLine(L, 0, L, sh);
        painter.drawLine(L + tw - 1, 0, L + tw - 1, sh);
    }
}

QImage cQVGraphCanvas2::imageForPrint(int width, int height, bool showLegend, double factor)
{
    const bool wasLegend = legend;
    // Scale, legend and the printing flag are changed only for this draw and put back afterwards.
    // The scratch image is at least 1 by 1.
    m_printing = true;
    QImage scratch(std::max(1, int(factor * width)), std::max(1, int(factor * height)),
                   QImage::Format_ARGB32_Premultiplied);
    resFactor = factor;
    legend = showLegend;
    draw(true, scratch);
    m_printing = false;
    resFactor = 1.0;
    legend = wasLegend;
    // The result is the bare chart from lastpicture, without the control bar or separator that
    // draw may paint onto scratch.
    const QImage printed = lastpicture;
    // The screen's metrics again, so zooming keeps working on the screen chart.
    if (!m_screen.isNull())
        redrawChart();
    return printed;
}

// --- control bar ---------------------------------------------------------------

void cQVGraphCanvas2::drawControlBar(QPainter& g, int gWidth, int gHeight, int w)
{
    if (controlBarImage.isNull()) {
        controlBarImage = QImage(kBarWidth, kBarHeight, QImage::Format_ARGB32_Premultiplied);
        controlBarImage.fill(Qt::transparent);
        if (!controlBarRegion)
            controlBarRegion = QVrect(0, 0, 0, 0);
    }
    // The bar sits 4 pixels above the bottom edge. In a short picture it is drawn flush at the
    // bottom, or at 0 when the picture is shorter than the bar. For example, height 32 gives top
    // 2.
    int top = gHeight - (kBarHeight + 4);
    if (top < 0)
        top = gHeight < kBarHeight ? 0 : gHeight - kBarHeight;
    // The bar is centred over the plot width for a square chart, otherwise over the whole width.
    // For example, width 400 gives left 154.
    int left = int((double(keepSquare ? w : gWidth) - kBarWidth) * 0.5);
    if (left < 0)
        left = 0;
    // Grey at two thirds opacity under the pointer, one third otherwise.
    controlBarImage.fill(Qt::transparent);
    {
        QPainter bar(&controlBarImage);
        bar.setRenderHint(QPainter::Antialiasing);
        bar.setPen(Qt::NoPen);
        bar.setBrush(QColor(0x77, 0x77, 0x77, controlBarHover ? 255 - 0x55 : 255 - 0xAA));
        bar.drawRoundedRect(QRectF(0, 0, kBarWidth, kBarHeight), 2.5, 2.5);
    }
    g.drawImage(left, top, controlBarImage);
    const QImage& third = chartart::controlBarButton(expanded ? chartart::Button::Contract : chartart::Button::Expand);
    g.drawImage(left + 2, top + 1, chartart::controlBarButton(chartart::Button::Move));
    g.drawImage(left + 31, top + 1, chartart::controlBarButton(chartart::Button::ZoomIn));
    g.drawImage(left + 60, top + 1, third);
    // The stored region is what mouseMoveAt hit-tests and what controlBarHandleClick divides into
    // cells.
    controlBarRegion->load(left, top, left + kBarWidth, top + kBarHeight);
}

void cQVGraphCanvas2::controlBarHandleClick(int x, int)
{
    if (!preExpandPosition)
        preExpandPosition = QVrect();
    int cell = 0;
    if (controlBarRegion && controlBarRegion->width() > 0)
        cell = int(std::ceil((x - controlBarRegion->x1) * 3 / controlBarRegion->width()));
    switch (cell) {
    case 1:
        toolMoveOn = true;
        toolZoomIn = false;
        currentToolCursor = QCursor(Qt::OpenHandCursor);
        break;
    case 2:
        toolMoveOn = false;
        toolZoomIn = true;
        currentToolCursor = chartart::magnifierCursor(true);
        break;
    case 3:
        // The third cell toggles expansion; expanding requires a parent widget to fill.
        if (expanded)
            expand(false);
        else if (parentWidget())
            expand(true);
        break;
    default:
        break;
    }
    redrawChart();
}

// --- expanding and the tab strip ---------------------------------------------

void cQVGraphCanvas2::expand(bool b)
{
    if (b) {
        // The old geometry is saved in parent coordinates for the restore below.
        preExpandPosition = QVrect(x(), y(), x() + width(), y() + height());
        if (QWidget* parent = parentWidget()) {
            QRect r(0, 0, parent->width(), parent->height());
            if (isOutputCurveCanvas())
                r.adjust(0, 57, 0, 57 - 72);
            setGeometry(r);
        }
    } else if (preExpandPosition) {
        const QVrect& p = *preExpandPosition;
        setGeometry(int(p.x1), int(p.y1), int(p.x2 - p.x1), int(p.y2 - p.y1));
    }
    if (useTabPanel)
        bondTabPanel();
    // controlBarHover is cleared because the bar moves with the new geometry and the pointer is no
    // longer known to be over it.
    lockLeft = lockTop = lockRight = lockBottom = b;
    expanded = b;
    emit expanding(this, b);
    controlBarHover = false;
}

cQVGraphCanvas2::ViewState cQVGraphCanvas2::viewState() const
{
    // Without a viewport, the window fields keep ViewState's defaults.
    ViewState state;
    if (viewport) {
        state.left = viewport->getViewPortLeft();
        state.top = viewport->getViewPortTop();
        state.width = viewport->getViewPortWidth();
        state.height = viewport->getViewPortHeight();
    }
    state.moveTool = toolMoveOn;
    state.zoomTool = toolZoomIn;
    state.expanded = expanded;
    return state;
}

void cQVGraphCanvas2::showViewState(const ViewState& state)
{
    // A chart never drawn has its full window still to come.
    const bool full = state.left == 0 && state.top == 0 && state.width == 1 && state.height == 1;
    if (!viewport && !full)
        setupViewPort();
    if (viewport) {
        viewport->setViewPortLeft(state.left);
        viewport->setViewPortTop(state.top);
        viewport->setViewPortWidth(state.width);
        viewport->setViewPortHeight(state.height);
        // Restored values are brought back into range before use.
        viewport->validateViewPort();
    }
    toolMoveOn = state.moveTool;
    toolZoomIn = state.zoomTool;
    if (state.expanded != expanded)
        expand(state.expanded);
    redrawChart();
}

void cQVGraphCanvas2::attachTabPanel(iChartTabStrip* strip)
{
    if (!strip)
        return;
    myTabPanel = strip;
    useTabPanel = true;
    // The canvas moves down by the strip height, leaving room for the strip that bondTabPanel
    // places above it.
    move(x(), y() + kStripHeight);
    bondTabPanel();
}

void cQVGraphCanvas2::bondTabPanel()
{
    if (!myTabPanel)
        return;
    QImage separator = myTabPanel->tabSeparator();
    if (separator.isNull())
        separator = chartart::tabSeparator();
    // marginTop follows the separator's height.
    marginTop = separator.height();
    // Geometry only: no events are pumped while the strip is half placed.
    if (QWidget* strip = myTabPanel->stripWidget())
        strip->setGeometry(x() + marginLeft, y() - kStripHeight, width() - marginLeft - marginRight, kStripHeight);
    // The strip is placed directly above the canvas, spanning the canvas minus its side margins.
    myTabPanel->setEdgeLocks(true, true, true, false);
}

// --- interaction -------------------------------------------------------------------

int cQVGraphCanvas2::mirroredX(int x) const
{
    // About the real plot area: its left edge maps to its right edge.
    return 2 * viewport->getPlotAreaLeft() + viewport->getPlotAreaWidth() - x;
}

bool cQVGraphCanvas2::mouseDownAt(int x, int y)
{
    if (!isEnabled())
        return false;
    setFocus(Qt::MouseFocusReason);
    if (controlBarHover) {
        // Answering false means the press is not taken, so no drag or release follows a control
        // bar click.
        controlBarHandleClick(x, y);
        return false;
    }
    if (!viewport)
        setupViewPort();
    StartX = x;
    StartY = y;
    if (panMode()) {
        setCursor(Qt::ClosedHandCursor);
        // The pan origin is recorded at the press, because dragTo measures totals from it.
        viewport->startDrag();
    } else if (rectangleMode()) {
        StartX2 = x;
        StartY2 = y;
    }
    return true;
}

void cQVGraphCanvas2::mouseDragAt(int x, int y)
{
    if (panMode()) {
        // For example, moving the pointer 40 pixels right on a 400-pixel plot with window width
        // 0.5 raises the window's left by 0.05.
        if (viewport->dragTo(chartkit::kDirectionBoth, StartX - x, y - StartY))
            redrawChart();
        App::debugLog(QStringLiteral("drag: x:%1 y:%2 Startx-x:%3 y-Starty:%4")
                          .arg(x)
                          .arg(y)
                          .arg(StartX - x)
                          .arg(y - StartY));
    } else if (rectangleMode()) {
        StartX2 = x;
        StartY2 = y;
        // Each move restores m_screen from the bare chart before stretching rectanglePicture over
        // the new corners, so only one rectangle shows. showScreen keeps the paint from rebuilding
        // the chart.
        if (m_screen.size() != size() || lastpicture.isNull())
            return;
        QPainter painter(&m_screen);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, lastpicture);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(QRect(std::min(StartX, StartX2), std::min(StartY, StartY2), std::abs(StartX2 - StartX),
                                std::abs(StartY2 - StartY)),
                          rectanglePicture);
        showScreen();
    }
}

void cQVGraphCanvas2::mouseUpAt(int x, int y)
{
    if (!isEnabled())
        return;
    if (panMode()) {
        setCursor(Qt::OpenHandCursor);
        return;
    }
    const bool option = iModifierKeys::current().optionKey();
    // Option reverses the zoom tool. The hover flags from hoverToolCheck take their own direction.
    // If none of these applies, the release does nothing.
    const bool zoomIn = (toolZoomIn && !option) || hoverToolZoomIn;
    const bool zoomOut = !zoomIn && (hoverToolZoomOut || (toolZoomIn && option));
    constexpr int both = chartkit::kDirectionBoth;
    if (zoomIn) {
        if (!viewport->canZoomIn(both)) {
            // The redraw still runs when no zoom is possible, which wipes the rectangle drawn
            // during the drag.
            redrawChart();
            return;
        }
        // A release within 3 pixels of the press on both axes counts as a click and halves the
        // window around the point. Otherwise the dragged rectangle is shown. Only x is mirrored.
        const bool click = std::abs(x - StartX) < 3 && std::abs(y - StartY) < 3;
        const bool changed = click ? viewport->zoomAt(both, mirroredX(x), y, 2.0)
                                   : viewport->zoomTo(both, mirroredX(x), y, mirroredX(StartX), StartY);
        if (changed)
            redrawChart();
    } else if (zoomOut) {
        if (!viewport->canZoomOut(both)) {
            redrawChart();
            return;
        }
        // Ratio 0.5 doubles the window around the pointer, clamped at the chart's edges.
        if (viewport->zoomAt(both, mirroredX(x), y, 0.5))
            redrawChart();
    }
}

void cQVGraphCanvas2::mouseMoveAt(int x, int y)
{
    if (!isEnabled())
        return;
    if (myMouseMoveTimer) {
        // Movement keeps the bar up by restarting the fade wait. Otherwise, if no bar is showing
        // or pending, it is shown at once.
        if (myMouseMoveTimer->waitingToFade)
            myMouseMoveTimer->restart();
        else if (!showControlBar && !myMouseMoveTimer->waitingToShow)
            myMouseMoveTimer->waitToShow(0);
    }
    if (controlBarRegion && controlBarRegion->isIn(x, y)) {
        // Hover changes redraw only on entry to or exit from the bar, not on every move.
        if (!controlBarHover) {
            controlBarHover = true;
            setCursor(Qt::PointingHandCursor);
            redrawChart();
        }
    } else if (controlBarHover) {
        controlBarHover = false;
        setCursor(currentToolCursor);
        redrawChart();
    }
}

bool cQVGraphCanvas2::mouseWheelBy(int, int, int deltaX, int deltaY)
{
    if (!viewport)
        setupViewPort();
    // The offsets are running totals, because dragTo counts from the last startDrag origin. They
    // grow only when the window moved, so at a clamped edge turning the wheel back moves at once.
    // The factor 1.5 turns a 15-degree notch into 22 pixels.
    const int nx = int(mouseWheelX + 1.5 * deltaX);
    const int ny = int(mouseWheelY - 1.5 * deltaY);
    if (viewport->dragTo(chartkit::kDirectionBoth, nx, ny)) {
        mouseWheelX = nx;
        mouseWheelY = ny;
        redrawChart();
    }
    return false;
}

void cQVGraphCanvas2::mouseEnter()
{
    if (!isEnabled())
        return;
    // The bar appears 700 ms after entry, and the key timer starts polling the modifiers.
    if (myMouseMoveTimer)
        myMouseMoveTimer->waitToShow(700);
    if (myKeypressTimer)
        myKeypressTimer->start();
}

void cQVGraphCanvas2::mouseExit()
{
    if (!isEnabled())
        return;
    if (myMouseMoveTimer)
        myMouseMoveTimer->stop();
    showControlBar = false;
    redrawChart();
    if (myKeypressTimer)
        myKeypressTimer->stop();
}

void cQVGraphCanvas2::hoverToolCheck()
{
    hoverToolMove = hoverToolZoomIn = hoverToolZoomOut = false;
    const iModifierKeys& keys = iModifierKeys::current();
    // Option with the zoom tool, or with Shift, means zoom out; Option alone means zoom in; Shift
    // alone means move. This runs on every tick, so releasing the keys restores the tool's cursor.
    if (keys.optionKey()) {
        if (toolZoomIn || keys.shiftKey()) {
            hoverToolZoomOut = true;
            setCursor(chartart::magnifierCursor(false));
        } else {
            hoverToolZoomIn = true;
            setCursor(chartart::magnifierCursor(true));
        }
    } else if (keys.shiftKey()) {
        hoverToolMove = true;
        setCursor(Qt::OpenHandCursor);
    }
    if (!hoverToolMove && !hoverToolZoomIn && !hoverToolZoomOut)
        setCursor(currentToolCursor);
}

void cQVGraphCanvas2::mousePressEvent(QMouseEvent* event)
{
    // Other buttons are ignored so they pass on to the parent.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPoint p = event->position().toPoint();
    // m_pressTaken gates the drag and release handling, so a press on the control bar or a
    // disabled canvas leads to neither.
    m_pressTaken = mouseDownAt(p.x(), p.y());
    if (m_pressTaken)
        event->accept();
    else
        event->ignore();
}

void cQVGraphCanvas2::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (m_pressTaken && event->buttons().testFlag(Qt::LeftButton))
        mouseDragAt(p.x(), p.y());
    else
        mouseMoveAt(p.x(), p.y());
}

void cQVGraphCanvas2::mouseReleaseEvent(QMouseEvent* event)
{
    // Only the left button's release ends a taken press.
    if (!m_pressTaken || event->button() != Qt::LeftButton)
        return;
    m_pressTaken = false;
    const QPoint p = event->position().toPoint();
    mouseUpAt(p.x(), p.y());
}

void cQVGraphCanvas2::wheelEvent(QWheelEvent* event)
{
    // Degrees of wheel turn (15 a notch), or the pixels a touchpad reports;
    // positive down and right, as the pan arithmetic counts them.
    const QPoint pixels = event->pixelDelta();
    // Dividing by 8 turns a 120-unit notch into 15 degrees. The signs are flipped to match the pan
    // arithmetic, and the event is ignored so it propagates to the parent.
    const QPoint delta = pixels.isNull() ? event->angleDelta() / 8 : pixels;
    const QPoint p = event->position().toPoint();
    mouseWheelBy(p.x(), p.y(), -delta.x(), -delta.y());
    event->ignore();
}

void cQVGraphCanvas2::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    mouseEnter();
}

void cQVGraphCanvas2::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    mouseExit();
}
