// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/QVpoint.h"
#include "foundation/QVrect.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class cCurve;

// A canvas that draws its content inside a 2-pixel inset and then a sunken
// frame into that inset, so the frame lies over whatever was drawn.
class cBackingCanvas : public QWidget
{
    Q_OBJECT
public:
    explicit cBackingCanvas(QWidget* parent = nullptr);

    // The drawing rectangle: (2, 2) to (width - 2, height - 2), refreshed on
    // every read.
    const QVrect& drawRect();

    // The picture the owner gives as the canvas's background.
    void setBackdrop(const QImage& picture) { m_backdrop = picture; }
    const QImage& backdrop() const { return m_backdrop; }

    // Paints the content and the frame at the canvas's size into g; a
    // disabled canvas paints nothing.
    void paintInto(QPainter& g, int width, int height);

signals:
    void Paint(QPainter* g);

protected:
    // The content; by default the owner's Paint handler draws it.
    virtual void paintContent(QPainter& g) { emit Paint(&g); }
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<QVrect> drawRectINT;
    QImage m_backdrop;
};

// The older curve graph: curves and coloured point markers on a linear grid
// whose lines fall on decimal steps, rendered at twice the size and scaled
// down into the drawing rectangle. Lines and circles only; no text.
class cQVGraphCanvas : public cBackingCanvas
{
    Q_OBJECT
public:
    explicit cQVGraphCanvas(QWidget* parent = nullptr);

    bool antiAlias = true;
    bool autoscale = false;
    double curvePixelWidth = 2.0;
    QImage gw;
    bool labelXaxis = false;
    bool labelYaxis = false;
    double maxX = 0;
    double maxY = 0;
    double minX = 0;
    double minY = 0;
    bool plot0curveLine = false;
    bool plotBorder = true;
    bool plotControlCurveInstead = false;
    bool plotCurveLines = true;
    bool plotCurvePoints = false;
    bool plotGridLines = true;
    double pointRadius = 0.5;
    std::vector<std::shared_ptr<QVpoint>> points;
    double xDivisions = 4.0;
    double yDivisions = 4.0;

    // The owner's mapping of curve and point values to graph units; unset,
    // a value is taken as it is.
    std::function<double(double)> convertXvalueToGraph;
    std::function<double(double)> convertYvalueToGraph;

    void addCurve(std::shared_ptr<cCurve> curve);
    void addPoint(std::shared_ptr<QVpoint> point);
    void removeCurve(const std::shared_ptr<cCurve>& curve);
    void removeAllCurves();
    void removeAllPoints();
    // Renders the plot into gw now; the screen shows it at the next paint.
    void redraw();

    bool isDirty() const { return dirty; }
    const std::vector<std::shared_ptr<cCurve>>& curveList() const { return curves; }
    double xScale() const { return xDchunk; }
    double yScale() const { return yDchunk; }

    // The decimal step of the grid over a range: 10 to the power of the
    // floor of its decimal logarithm (computed as ln / ln 10), 1 for none.
    static double decimalStepBase(double range);
    // The grid values of a range: from base * floor(low / base) to
    // base * ceil(high / base) in steps of base / divisions.
    static std::vector<double> gridValues(double low, double high, double divisions);

protected:
    void paintContent(QPainter& g) override;

private:
    double toGraphX(double v) const { return convertXvalueToGraph ? convertXvalueToGraph(v) : v; }
    double toGraphY(double v) const { return convertYvalueToGraph ? convertYvalueToGraph(v) : v; }

    std::vector<std::shared_ptr<cCurve>> curves;
    bool dirty = true;
    double xDchunk = 0;
    double yDchunk = 0;
};
