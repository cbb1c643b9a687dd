// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/graphs/wSliceView.h"

#include "foundation/NumberText.h"
#include "foundation/Numerics.h"
#include "numerics/cSurface.h"
#include "session/cSessionDocRoot.h"
#include "ui/graphs/SurfaceChart.h"
#include "ui/shell/MenuBarCurve.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {
// draw reads each slice as a kGrid by kGrid mesh, so 5 gives the 25 points of a slice, and a slice
// is drawn only when pointNum0() reaches kGrid * kGrid - 1 = 24.
constexpr int kGrid = 5;
} // namespace

wSliceView::wSliceView(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("SliceView"));
    // setWindowFlags replaces the flags given to the base constructor, so Qt::Window is repeated.
    // With CustomizeWindowHint only the title, close and minimize decorations appear, which suits
    // a window whose size is fixed.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                   Qt::CustomizeWindowHint);
    setFixedSize(kWidth, kHeight);
    // The picture goes below the bar; the bar's Close and Quit work here too.
    MenuBarCurve::installAbove(this);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::OpenHandCursor);
    // paintEvent fills the whole rectangle itself, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A white picture at full size means a paint before the first draw, or with no run, shows a
    // blank area rather than garbage.
    m_picture = QImage(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    m_picture.fill(Qt::white);
}

wSliceView* wSliceView::openOn(const std::shared_ptr<cSessionDocRoot>& run)
{
    auto* view = new wSliceView;
    view->show();
    // The middle slice is (size - 1) / 2: 7 slices give index 3 (the fourth) and 8 slices also
    // give 3. Without a run or slices the window stays blank.
    if (run && !run->sliceSet.empty())
        view->setRun(run, (int(run->sliceSet.size()) - 1) / 2);
    return view;
}

void wSliceView::setRun(const std::shared_ptr<cSessionDocRoot>& run, int index)
{
    m_run = run;
    curSliceNum = index;
    draw();
}

const std::vector<std::shared_ptr<cSurface>>* wSliceView::slices() const
{
    // The run is only watched through a weak pointer, so once it is gone every reader sees no list
    // and the count is 0.
    const std::shared_ptr<cSessionDocRoot> run = m_run.lock();
    return run ? &run->sliceSet : nullptr;
}

int wSliceView::sliceCount() const
{
    const auto* list = slices();
    return list ? int(list->size()) : 0;
}

void wSliceView::draw()
{
    chartkit::SurfaceChart chart(kWidth, kHeight, 0xFFFFFF);
    chart.setViewAngle(elevation, rotation);
    chart.setAxisTitles(QStringLiteral("a*"), QStringLiteral("b*"), QStringLiteral("L*"));
    // Reset first, so showsSurface() describes only this drawing, also when the slice below is
    // skipped.
    m_showsSurface = false;
    const auto* list = slices();
    const int count = list ? int(list->size()) : 0;
    // The list may have shrunk since the index was set (a recalculation).
    if (count > 0)
        curSliceNum = std::clamp(curSliceNum, 0, count - 1);
    const cSurface* slice = count > 0 ? (*list)[std::size_t(curSliceNum)].get() : nullptr;
    // A slice with fewer points is drawn as an empty chart, with no mesh and no title.
    if (slice && slice->pointNum0() >= kGrid * kGrid - 1) {
        std::vector<double> xs, ys, zs;
        for (int i = 0; i < kGrid; ++i) {
            for (int j = 0; j < kGrid; ++j) {
                xs.push_back(slice->pointValxy(cSurface::RowA, i, j));
                ys.push_back(slice->pointValxy(cSurface::RowB, i, j));
                // The height axis is L*, converted from the slice's CIE Y values.
                zs.push_back(Numerics::YasLstar(slice->pointValxy(cSurface::RowCIEY, i, j)));
            }
        }
        chart.setMesh(kGrid, kGrid, xs, ys, zs);
        m_showsSurface = chart.hasSurface();
        chart.setTitle(QStringLiteral("Slice %1 of %2  \u00B7  cyan %3 %")
                           .arg(curSliceNum + 1)
                           .arg(count)
                           .arg(NumberText::format(slice->cyan / 2.55, u"#0.0")));
    }
    m_picture = chart.makeChartPicture();
    // The hint is painted into the picture itself, so picture() carries it too.
    if (count > 0) {
        QPainter p(&m_picture);
        p.setPen(QColor(0x77, 0x77, 0x77));
        p.drawText(QRect(0, kHeight - 24, kWidth - 12, 20), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("Arrow keys: previous / next slice    Drag: turn the view"));
    }
    update();
}

void wSliceView::keyDown(int key)
{
    int n = curSliceNum;
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        n = curSliceNum - 1;
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        n = curSliceNum + 1;
        break;
    default:
        // Other keys change nothing and cause no redraw.
        return;
    }
    const int count = sliceCount();
    // With no slices there is nothing to step to, and std::clamp would get an upper bound of -1,
    // below its lower bound of 0.
    if (count == 0)
        return;
    // At either end the index stays put, for example Left on slice 0, yet the chart is still
    // redrawn.
    curSliceNum = std::clamp(n, 0, count - 1);
    draw();
}

void wSliceView::mouseDownAt(int x, int y)
{
    xStart = x;
    yStart = y;
    m_dragging = true;
    setCursor(Qt::ClosedHandCursor);
}

void wSliceView::mouseDragAt(int x, int y)
{
    // Each pixel moved is one degree. Dragging 10 px to the right lowers the rotation by 10, and
    // dragging 10 px down raises the elevation by 10.
    rotation += xStart - x;
    elevation += y - yStart;
    // The start moves along, so the next move adds only its own step and not the whole drag again.
    xStart = x;
    yStart = y;
    draw();
}

void wSliceView::mouseUpAt(int x, int y)
{
    xStart = x;
    yStart = y;
    m_dragging = false;
    setCursor(Qt::OpenHandCursor);
    draw();
}

void wSliceView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // The picture is placed below the menu bar, at its content top. The white fill covers the
    // strip the picture leaves, since the widget is marked opaque.
    painter.drawImage(0, MenuBarCurve::contentTop(this), m_picture);
}

bool wSliceView::menuAction(const QString& item, QAction*)
{
    // Other items return false, so some other handler can take them.
    if (item != u"FileClose")
        return false;
    close();
    return true;
}

void wSliceView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        keyDown(event->key());
        // Accepted, so the arrows do not also reach the parent or move focus.
        event->accept();
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void wSliceView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    mouseDownAt(p.x(), p.y());
}

void wSliceView::mouseMoveEvent(QMouseEvent* event)
{
    // Moves count only during a drag begun here with the left button. A move whose left button is
    // no longer down is ignored, even while m_dragging is still set.
    if (!m_dragging || !event->buttons().testFlag(Qt::LeftButton))
        return;
    const QPoint p = event->position().toPoint();
    mouseDragAt(p.x(), p.y());
}

void wSliceView::mouseReleaseEvent(QMouseEvent* event)
{
    // A release without a drag begun here leaves the view and cursor as they are.
    if (event->button() != Qt::LeftButton || !m_dragging)
        return;
    const QPoint p = event->position().toPoint();
    mouseUpAt(p.x(), p.y());
}
