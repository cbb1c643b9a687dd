// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/graphs/cQVGraphCanvas.h"

#include "color/Curve.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

cBackingCanvas::cBackingCanvas(QWidget* parent) : QWidget(parent) {}

const QVrect& cBackingCanvas::drawRect()
{
    // The rectangle is allocated on first use and reloaded from the current size on every call, so
    // every caller's reference sees the latest values.
    if (!drawRectINT)
        drawRectINT = std::make_unique<QVrect>();
    drawRectINT->load(2, 2, width() - 2, height() - 2);
    return *drawRectINT;
}

void cBackingCanvas::paintInto(QPainter& g, int w, int h)
{
    // A disabled canvas paints neither its content nor its frame.
    if (!isEnabled())
        return;
    paintContent(g);
    g.save();
    // Antialiasing is switched off and the pen width is 0, so each frame line is one crisp pixel.
    // The white right column and bottom row are drawn after the grey top row and left column, so
    // white wins at the two shared corners.
    g.setRenderHint(QPainter::Antialiasing, false);
    g.setBrush(Qt::NoBrush);
    g.setPen(QPen(Qt::black, 0));
    g.drawRect(1, 1, w - 3, h - 3); // outlines columns 1 and w - 2
    g.setPen(QPen(QColor(0x8A, 0x8A, 0x8A), 0));
    g.drawLine(-2, 0, w - 1, 0);
    g.drawLine(0, -2, 0, h - 1);
    g.setPen(QPen(Qt::white, 0));
    g.drawLine(w - 1, -1, w - 1, h + 1);
    g.drawLine(-1, h - 1, w + 1, h - 1);
    g.restore();
}

void cBackingCanvas::paintEvent(QPaintEvent*)
{
    QPainter g(this);
    paintInto(g, width(), height());
}

cQVGraphCanvas::cQVGraphCanvas(QWidget* parent) : cBackingCanvas(parent) {}

void cQVGraphCanvas::addCurve(std::shared_ptr<cCurve> curve)
{
    if (!curve)
        return;
    // Null entries are dropped, but duplicates are kept. Setting dirty makes the next paint render
    // again.
    curves.push_back(std::move(curve));
    dirty = true;
}

void cQVGraphCanvas::addPoint(std::shared_ptr<QVpoint> point)
{
    if (!point)
        return;
    points.push_back(std::move(point));
    dirty = true;
}

void cQVGraphCanvas::removeCurve(const std::shared_ptr<cCurve>& curve)
{
    if (!curve)
        return;
    // Only the first entry equal to this pointer is removed. dirty is set even when nothing was
    // found.
    const auto it = std::find(curves.begin(), curves.end(), curve);
    if (it != curves.end())
        curves.erase(it);
    dirty = true;
}

void cQVGraphCanvas::removeAllCurves()
{
    curves.clear();
    dirty = true;
}

void cQVGraphCanvas::removeAllPoints()
{
    points.clear();
    dirty = true;
}

double cQVGraphCanvas::decimalStepBase(double range)
{
    // For example, range 37 gives 10, range 0.37 gives 0.1 and range -37 gives 10. Range 0 gives
    // pow(10, -inf) = 0, and NaN gives a non-finite result; both are answered with 1.
    const double p = std::pow(10.0, std::floor(std::log(std::abs(range)) / std::log(10.0)));
    return (p == 0 || !std::isfinite(p)) ? 1.0 : p;
}

std::vector<double> cQVGraphCanvas::gridValues(double low, double high, double divisions)
{
    std::vector<double> values;
    if (!(divisions > 0) || !std::isfinite(low) || !std::isfinite(high))
        return values;
    // For example, low 0, high 37 and 4 divisions give base 10, values 0 to 40 and step 2.5, which
    // is 17 values.
    const double p = decimalStepBase(high - low);
    const double start = p * std::floor(low / p);
    const double end = p * std::ceil(high / p);
    const double step = p / divisions;
    // A grid finer than the picture could show is no grid: stop well before
    // a loop of millions of lines.
    constexpr int kMaximumLines = 10000;
    // The !(step > 0) form also catches a NaN step.
    if (!(step > 0) || (end - start) / step > kMaximumLines)
        return values;
    for (double v = start; v <= end; v += step)
        values.push_back(v);
    return values;
}

namespace {
// A range of zero width gets some width around its value, so the scales
// stay finite (a flat curve, or nothing set at all).
void widenEmpty(double& low, double& high)
{
    if (low != high)
        return;
    // For example, 5..5 widens to 4.5..5.5 and 0..0 to -1..1.
    const double half = low == 0 ? 1.0 : std::abs(low) * 0.1;
    low -= half;
    high += half;
}
} // namespace

void cQVGraphCanvas::redraw()
{
    // The plot is rendered at twice the rectangle's size and scaled down in paintContent; every
    // pen width and pixel size below is multiplied by s.
    constexpr double s = 2;
    const QVrect R = drawRect();
    const int rw = int(R.width());
    const int rh = int(R.height());
    // The limits are recomputed before the size check, so they follow the curves even when nothing
    // can be drawn. The margin applies to Y only: a Y range of 0..1 becomes -0.05..1.05.
    if (autoscale) {
        minX = 1000000;
        maxX = -1000000;
        minY = 1000000;
        maxY = -1000000;
        for (const auto& curve : curves) {
            if (!curve)
                continue;
            minX = std::min(minX, toGraphX(curve->minVal(0)));
            maxX = std::max(maxX, toGraphX(curve->maxVal(0)));
            minY = std::min(minY, toGraphY(curve->minVal(1)));
            maxY = std::max(maxY, toGraphY(curve->maxVal(1)));
        }
        const double m = (maxY - minY) * 0.05;
        minY -= m;
        maxY += m;
    }
    // dirty is cleared here too, so a canvas without area does not retry on every paint.
    if (rw <= 0 || rh <= 0) {
        dirty = false;
        return;
    }
    // gw is kept between redraws and rebuilt only when it is null or R.sameSize reports that it no
    // longer fits the rectangle at s times its size.
    if (gw.isNull() || !R.sameSize(gw.size(), s))
        gw = QImage(int(rw * s), int(rh * s), QImage::Format_ARGB32_Premultiplied);
    const int W = gw.width();
    const int H = gw.height();
    QPainter g(&gw);
    if (!backdrop().isNull())
        g.drawImage(QRect(0, 0, W, H), backdrop());
    else
        g.fillRect(0, 0, W, H, Qt::white);
    g.setRenderHint(QPainter::Antialiasing);

    double x0 = minX, x1 = maxX, y0 = minY, y1 = maxY;
    widenEmpty(x0, x1);
    widenEmpty(y0, y1);
    // This is pixels per graph unit in the doubled image. For example, rw 200 and range 0..10 give
    // 40. px truncates (u - x0) * xDchunk to a whole pixel. py flips the axis, so y0 lands on row
    // H and y1 on row 0.
    xDchunk = rw / (x1 - x0) * s;
    yDchunk = rh / (y1 - y0) * s;
    auto px = [&](double u) { return double(int(u * xDchunk - x0 * xDchunk)); };
    auto py = [&](double v) { return double(int(H - v * yDchunk + y0 * yDchunk)); };

    if (plotGridLines) {
        g.setPen(QPen(QColor(200, 200, 200), 1.5 * s));
        for (double v : gridValues(y0, y1, yDivisions))
            g.drawLine(QPointF(0, py(v)), QPointF(px(x1), py(v)));
        for (double u : gridValues(x0, x1, xDivisions))
            g.drawLine(QPointF(px(u), py(y0)), QPointF(px(u), py(y1)));
        g.setPen(QPen(QColor(100, 100, 220), 2 * s));
        // The blue zero lines are skipped when a limit is exactly 0. Outside the image they are
        // clipped by the painter.
        if (minY != 0 && maxY != 0)
            g.drawLine(QPointF(0, py(0)), QPointF(px(x1), py(0)));
        if (minX != 0 && maxX != 0)
            g.drawLine(QPointF(px(0), py(y0)), QPointF(px(0), py(y1)));
    }
    if (plot0curveLine) {
        g.setPen(QPen(QColor(190, 190, 190), 1.5 * s));
        // The diagonal runs from the image's bottom-left corner to its top-right corner, whatever
        // the scales are.
        g.drawLine(QPointF(0, H), QPointF(W, 0));
    }
    // The width is truncated; the default 2.0 gives a 4-pixel pen.
    const double penWidth = int(curvePixelWidth * s);
    for (const auto& curve : curves) {
        if (!curve)
            continue;
        const RGBColor c = curve->curvePlotColor;
        g.setPen(QPen(QColor(c.red, c.green, c.blue), penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const int last = plotControlCurveInstead ? curve->controlCurve2DpointNum0() : curve->curve2DpointNum0();
        auto at = [&](int i) {
            const double x = plotControlCurveInstead ? curve->controlCurveArray2D(0, i) : curve->curveArray2D(0, i);
            const double y = plotControlCurveInstead ? curve->controlCurveArray2D(1, i) : curve->curveArray2D(1, i);
            return QPointF(px(toGraphX(x)), py(toGraphY(y)));
        };
        // Each line joins point i to point i + 1, so curve indices 0 through last are read.
        // Markers are 5-pixel circles that are not scaled by s.
        for (int i = 0; i < last; ++i) {
            const QPointF a = at(i);
            if (plotCurveLines)
                g.drawLine(a, at(i + 1));
            if (plotCurvePoints)
                g.drawEllipse(QRectF(a.x() - 2, a.y() - 2, 5, 5));
        }
    }
    g.setBrush(Qt::NoBrush);
    for (const auto& point : points) {
        if (!point)
            continue;
        g.setPen(QPen(QColor(point->plotColor.red, point->plotColor.green, point->plotColor.blue), 2 * s));
        const double cx = px(toGraphX(point->x));
        const double cy = py(toGraphY(point->y));
        // The default radius of 0.5 gives a 1-pixel circle, with its corner truncated to whole
        // pixels.
        const int d = int(pointRadius * s);
        g.drawEllipse(QRectF(int(cx - d / 2.0), int(cy - d / 2.0), d, d));
    }
    dirty = false;
}

void cQVGraphCanvas::paintContent(QPainter& g)
{
    // Rendering happens only while dirty. Otherwise the kept gw is scaled into the rectangle with
    // smooth filtering.
    if (dirty)
        redraw();
    const QVrect& r = drawRect();
    if (!gw.isNull()) {
        g.setRenderHint(QPainter::SmoothPixmapTransform);
        g.drawImage(QRect(int(r.x1), int(r.y1), int(r.width()), int(r.height())), gw);
    }
}
