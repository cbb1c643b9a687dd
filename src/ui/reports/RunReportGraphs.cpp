// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/reports/RunReportGraphs.h"

#include "color/Curve.h"
#include "compare/CompTestG7.h"
#include "foundation/Numerics.h"
#include "compare/CompToolDatum.h"
#include "measurement/QVcolorList.h"
#include "plot/RunChartSeries.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "ui/compare/ccCurveCompTool.h"
#include "ui/graphs/Backdrops.h"
#include "ui/graphs/GraphCanvases.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

iReportGraphs::~iReportGraphs() = default;

namespace {

struct Series
{
    std::vector<QPointF> points;
    QColor color;
    QString name;
    bool dashed = false;
};

struct Axes
{
    double xMin = 0, xMax = 100, yMin = 0, yMax = 1;
    QString xTitle, yTitle;
};

// Rounds span / wanted up to 1, 2, 2.5, 5 or 10 times a power of ten. For a span of 3.5 with
// wanted 5, raw is 0.7 and magnitude is 0.1; the first m with 0.7 <= m × 0.1 is 10, giving a step
// of 1. For a span of 100, raw is 20 and the step is 20.
double niceStep(double span, int wanted)
{
    const double raw = span / std::max(1, wanted);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (raw <= m * magnitude)
            return m * magnitude;
    return 10.0 * magnitude;
}

QString tick(double v, double step)
{
    // The decimal places follow the step size: a step of 20 gives "40", a step of 0.5 gives "1.5",
    // and 0.25 or smaller gives two decimals.
    const int decimals = step >= 1.0 ? 0 : step >= 0.1 ? 1 : 2;
    return QString::number(v, 'f', decimals);
}

// A plain line chart in the reports' colours: white ground, light grid,
// axis numbers, optional legend. Sizes are in points times factor.
QImage plot(int width, int height, double factor, const Axes& axes, const std::vector<Series>& series,
            bool legend, double leftMargin = 30)
{
    // The pixel size is the point size times factor, never below 1×1. The painter is then scaled,
    // so all later coordinates are in points.
    const int w = std::max(1, static_cast<int>(std::lround(width * factor)));
    const int h = std::max(1, static_cast<int>(std::lround(height * factor)));
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(factor, factor);

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(7);
    p.setFont(font);
    // The plot area leaves leftMargin for the y labels, 8 points on the right, 6 points on top,
    // and 20 points below for the x labels and the x title.
    const QRectF area(leftMargin, 6, width - leftMargin - 8, height - 26);
    const QColor ink(0x1d, 0x27, 0x31), grid(0xdd, 0xe4, 0xeb), frame(0x9a, 0xa8, 0xb6);

    const double yStep = niceStep(axes.yMax - axes.yMin, 5);
    const double xStep = niceStep(axes.xMax - axes.xMin, 5);
    // Both lambdas map data values to points inside the area; y is inverted, so yMin sits at the
    // bottom edge.
    const auto toX = [&](double x) { return area.left() + (x - axes.xMin) / (axes.xMax - axes.xMin) * area.width(); };
    const auto toY = [&](double y) {
        return area.bottom() - (y - axes.yMin) / (axes.yMax - axes.yMin) * area.height();
    };
    p.setPen(QPen(grid, 0.5));
    // Grid lines start at the first multiple of the step at or above the minimum. The 1e-9 keeps
    // the line at the maximum despite rounding while the step accumulates.
    for (double y = std::ceil(axes.yMin / yStep) * yStep; y <= axes.yMax + 1e-9; y += yStep) {
        p.drawLine(QPointF(area.left(), toY(y)), QPointF(area.right(), toY(y)));
        p.save();
        p.setPen(ink);
        p.drawText(QRectF(0, toY(y) - 5, area.left() - 3, 10), Qt::AlignRight | Qt::AlignVCenter, tick(y, yStep));
        p.restore();
    }
    for (double x = std::ceil(axes.xMin / xStep) * xStep; x <= axes.xMax + 1e-9; x += xStep) {
        p.drawLine(QPointF(toX(x), area.top()), QPointF(toX(x), area.bottom()));
        // Pictures set side by side lose their last label rather than overlap.
        if (leftMargin < 30 && toX(x) > area.right() - 10)
            continue;
        p.save();
        p.setPen(ink);
        // The first label of such a picture sits inside its plot area, clear
        // of the columns the side-by-side picture crops.
        if (leftMargin < 30 && x == axes.xMin)
            p.drawText(QRectF(toX(x) + 1.5, area.bottom() + 2, 30, 9), Qt::AlignLeft | Qt::AlignVCenter,
                       tick(x, xStep));
        else
            p.drawText(QRectF(toX(x) - 15, area.bottom() + 2, 30, 9), Qt::AlignCenter, tick(x, xStep));
        p.restore();
    }
    p.setPen(QPen(frame, 0.75));
    p.drawRect(area);
    p.setPen(ink);
    p.drawText(QRectF(area.left(), area.bottom() + 11, area.width(), 9), Qt::AlignCenter, axes.xTitle);
    p.save();
    p.translate(7, area.center().y());
    p.rotate(-90);
    p.drawText(QRectF(-area.height() / 2, -6, area.height(), 9), Qt::AlignCenter, axes.yTitle);
    p.restore();

    // Clipping keeps curves that leave the axis range inside the frame. It is switched off again
    // before the legend is drawn.
    p.setClipRect(area);
    for (const Series& s : series) {
        // A series with fewer than two points draws no line, but it still gets a legend entry if
        // it has a name.
        if (s.points.size() < 2)
            continue;
        QPainterPath path;
        path.moveTo(toX(s.points.front().x()), toY(s.points.front().y()));
        for (std::size_t i = 1; i < s.points.size(); ++i)
            path.lineTo(toX(s.points[i].x()), toY(s.points[i].y()));
        QPen pen(s.color, 1.4);
        if (s.dashed)
            pen.setStyle(Qt::DashLine);
        p.setPen(pen);
        p.drawPath(path);
    }
    p.setClipping(false);

    if (legend) {
        // Legend entries stack down from the area's top left, 9 points apart. Series without a
        // name, such as the lower tolerance line, are skipped.
        double y = area.top() + 4;
        for (const Series& s : series) {
            if (s.name.isEmpty())
                continue;
            QPen pen(s.color, 1.4);
            if (s.dashed)
                pen.setStyle(Qt::DashLine);
            p.setPen(pen);
            p.drawLine(QPointF(area.left() + 5, y + 4), QPointF(area.left() + 17, y + 4));
            p.setPen(ink);
            p.drawText(QRectF(area.left() + 20, y, 120, 9), Qt::AlignLeft | Qt::AlignVCenter, s.name);
            y += 9;
        }
    }
    return image;
}

// Samples a curve over its whole working range, x and y scaled.
std::vector<QPointF> samples(cCurve* curve, double xScale, double yScale,
                             const std::function<double(double)>& transform = nullptr)
{
    std::vector<QPointF> out;
    if (!curve)
        return out;
    // curve2DpointNum0 is taken as the last index, inclusive. Points whose transformed y is not
    // finite are dropped, and the path joins their neighbours across the gap.
    const int last = curve->curve2DpointNum0();
    for (int i = 0; i <= last; ++i) {
        double y = curve->curveArray2D(1, i);
        if (transform)
            y = transform(y);
        if (std::isfinite(y))
            out.emplace_back(curve->curveArray2D(0, i) * xScale, y * yScale);
    }
    return out;
}

// yMin is never above 0, and yMax is at least minimumSpan above yMin. Example: data from 0.1 to
// 1.6 with a minimum span of 0.5 gives pad = 1.5 × 0.08 = 0.12, yMin = -0.02 and yMax = 1.72. With
// no points and a minimum span of 3, the axis runs from -0.24 to 3.24.
void fitY(Axes& axes, const std::vector<Series>& series, double minimumSpan)
{
    double lo = 0.0, hi = 0.0;
    bool any = false;
    for (const Series& s : series)
        for (const QPointF& pt : s.points) {
            lo = any ? std::min(lo, pt.y()) : pt.y();
            hi = any ? std::max(hi, pt.y()) : pt.y();
            any = true;
        }
    if (!any)
        hi = minimumSpan;
    const double pad = std::max(minimumSpan, hi - lo) * 0.08;
    axes.yMin = std::min(0.0, lo - pad);
    axes.yMax = std::max(hi + pad, axes.yMin + minimumSpan);
}

const QColor kCyan(0x00, 0x9f, 0xdf), kMagenta(0xe0, 0x1f, 0x7e), kYellow(0xe8, 0xc2, 0x00),
    kBlack(0x23, 0x23, 0x23), kAim(0x7f, 0x8c, 0x99);

} // namespace

RunReportGraphs::RunReportGraphs(std::shared_ptr<cSessionDocCurve> run,
                                 std::function<std::shared_ptr<cCompTest_G7>()> g7Test)
    : m_run(std::move(run)), m_g7Test(std::move(g7Test))
{
}

QImage RunReportGraphs::imageForPrint(ReportGraph graph, int width, int height, bool legend, double factor)
{
    Axes axes;
    axes.xTitle = QStringLiteral("Tone value %");
    std::vector<Series> series;
    // Non-positive readings become NaN, so samples() leaves them out instead of plotting an
    // undefined density.
    const auto density = [](double y) { return y > 0 ? Numerics::YasDensity(y) : std::nan(""); };
    switch (graph) {
    case ReportGraph::NpdcCmy:
    case ReportGraph::NpdcK: {
        const bool black = graph == ReportGraph::NpdcK;
        axes.yTitle = QStringLiteral("Neutral print density");
        if (m_run) {
            // As the run pane draws them, so that the report's caption holds
            // for either picture: solid lines in the session's curve colours.
            RGBColor averaged{255, 0, 0}, ideal{0, 255, 0};
            if (const std::shared_ptr<cSuperSessionDoc> session = m_run->superDoc()) {
                averaged = session->averagedCurveColor;
                ideal = session->idealCurveColor;
            }
            cCurve* aim = (black ? m_run->referenceCurveK : m_run->referenceCurveCMY).get();
            cCurve* measured = (black ? m_run->agCurveK : m_run->agCurveCMY).get();
            // The x scale 1/2.55 maps the curve's 0–255 input range onto 0–100 tone percent.
            series.push_back({samples(measured, 1 / 2.55, 1, density), QColor(averaged.red, averaged.green, averaged.blue),
                              QStringLiteral("Measured"), false});
            series.push_back({samples(aim, 1 / 2.55, 1, density), QColor(ideal.red, ideal.green, ideal.blue),
                              QStringLiteral("G7 aim"), false});
        }
        fitY(axes, series, 0.5);
        // Setting yMin after fitting removes the negative padding, so density always starts at
        // zero.
        axes.yMin = 0;
        break;
    }
    case ReportGraph::GrayBal:
    case ReportGraph::DeltaL: {
        // The test is fetched through the callback on every drawing, and a missing test leaves the
        // graph with only its tolerance lines.
        const std::shared_ptr<cCompTest_G7> test = m_g7Test ? m_g7Test() : nullptr;
        if (graph == ReportGraph::GrayBal) {
            axes.yTitle = QStringLiteral("Weighted \u0394F*");
            if (test)
                series.push_back({samples(test->CMYdeltaFcurve.get(), 1 / 2.55, 1), kCyan, QStringLiteral("CMY \u0394F*")});
        } else {
            axes.yTitle = QStringLiteral("Weighted \u0394L*");
            if (test) {
                series.push_back({samples(test->CMYdeltaLcurve.get(), 1 / 2.55, 1), kCyan, QStringLiteral("CMY \u0394L*")});
                series.push_back({samples(test->KdeltaLcurve.get(), 1 / 2.55, 1), kBlack, QStringLiteral("K \u0394L*")});
            }
        }
        // The range is fitted before the tolerance lines are added, so their fixed ±3 values do
        // not stretch it. yMax is then raised to at least 3.5 so the +3 line stays visible.
        fitY(axes, series, 3.0);
        // The G7 tolerance as a band edge.
        series.push_back({{QPointF(0, 3.0), QPointF(100, 3.0)}, kAim, QStringLiteral("Maximum tolerance"), true});
        // The -3 line is drawn only when the fitted range reaches below -0.5, that is, when some
        // data is negative enough to need it.
        if (axes.yMin < -0.5)
            series.push_back({{QPointF(0, -3.0), QPointF(100, -3.0)}, kAim, QString(), true});
        axes.yMax = std::max(axes.yMax, 3.5);
        break;
    }
    case ReportGraph::Iso:
    case ReportGraph::Tvi:
        // These two kinds are drawn by the pane's canvases; the axes and series built above are
        // not used for them.
        return chartOfRun(graph, width, height, legend, factor);
    }
    return plot(width, height, factor, axes, series, legend);
}

QImage RunReportGraphs::chartOfRun(ReportGraph graph, int width, int height, bool legend, double factor)
{
    // The run pane's own chart kinds with the series its comparison shows:
    // the a*b* plane against the session's colour standard, and the TVI.
    std::unique_ptr<cQVGraphCanvas2> canvas;
    if (graph == ReportGraph::Iso) {
        auto iso = std::make_unique<cISOcurveCanvas>();
        iso->setupInkPlane(ccCurveCompTool::kISORange);
        const std::shared_ptr<cSuperSessionDoc> session = m_run ? m_run->superDoc() : nullptr;
        const std::shared_ptr<QVcolorList> reference =
            session && session->selectedColorStd ? session->selectedColorStd->asColorList() : nullptr;
        if (m_run)
            for (const auto& item : RunChartSeries::inkPlane(*m_run, reference.get()).items)
                iso->addPlotItem(item);
        canvas = std::move(iso);
    } else {
        canvas = std::make_unique<cTVIcurveCanvas>();
        canvas->setBackdrop(backdrops::toneValueIncrease());
        canvas->setupBackdrop(0, 0);
        if (m_run)
            for (const auto& item : RunChartSeries::tvi(*m_run).items)
                canvas->addPlotItem(item);
    }
    // The canvas prints itself at the same size, legend setting and factor as the plain charts.
    return canvas->imageForPrint(width, height, legend, factor);
}

QImage RunReportGraphs::outputCurveImageForPrint(int width, int height, bool legend, double factor)
{
    Axes axes;
    axes.xTitle = QStringLiteral("Input %");
    // No axis title: the report says what the axes are.
    axes.yMax = 100;
    std::vector<Series> series;
    // The dashed, unnamed diagonal marks a linear curve and is left out of the legend.
    series.push_back({{QPointF(0, 0), QPointF(100, 100)}, kAim, QString(), true});
    if (m_run) {
        const std::shared_ptr<cCurve> curves[] = {m_run->CgrayCurveDisplay, m_run->MgrayCurveDisplay,
                                                  m_run->YgrayCurveDisplay, m_run->KgrayCurveDisplay};
        const QColor colours[] = {kCyan, kMagenta, kYellow, kBlack};
        const QString names[] = {QStringLiteral("Cyan"), QStringLiteral("Magenta"), QStringLiteral("Yellow"),
                                 QStringLiteral("Black")};
        // Mode 0 draws all four channels, and mode n draws only channel n; composeOutputChannels
        // steps through modes 1 to 4. Both axes are scaled from 0–255 to percent.
        for (int ch = 0; ch < 4; ++ch)
            if (m_mode == 0 || m_mode == ch + 1)
                series.push_back({samples(curves[ch].get(), 1 / 2.55, 1 / 2.55), colours[ch], names[ch]});
    }
    // A narrow axis margin: the four-channel picture crops the leftmost 81
    // pixels (about 20 points at print size) of every channel but the first.
    return plot(width, height, factor, axes, series, legend, 20);
}
