// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// The chart kit: the one place that knows how charts are drawn. Callers
// describe a chart (plot area, axes, layers, marks, legend, title) in the
// kit's terms and take back a picture; the drawing engine behind it is never
// seen outside ChartKit.cpp.
//
// Colours are 0xAARRGGBB with the high byte a transparency (00 opaque, FF
// fully transparent). A few values are special: kTransparent, the palette's
// background and text colours, and kDefault (-1), "whatever the kit picks".
namespace chartkit {

using KitColor = std::int64_t;

inline constexpr KitColor kDefault = -1;
inline constexpr KitColor kTransparent = 0xFF000000;
inline constexpr KitColor kPaletteBackground = 0xFFFF0000;
inline constexpr KitColor kPaletteText = 0xFFFF0002;

// Symbol, alignment, symbol-scale and axis-at-origin codes.
inline constexpr int kSymbolCircle = 7;
inline constexpr int kAlignCentre = 5;
inline constexpr int kAlignTopRight = 9;
inline constexpr int kScaleXAxis = 1;
inline constexpr int kOriginXAxis = 1;
inline constexpr int kOriginYAxis = 2;
inline constexpr int kOriginBothAxes = 3;
inline constexpr int kSymmetricX = 1;
inline constexpr int kSymmetricY = 4;
inline constexpr int kSymmetricBoth = 16;
inline constexpr int kDirectionBoth = 2;
// The plot series' dash pattern: a solid line. Other codes give the lengths
// of their dashes and gaps in pixels, one per byte from the high end
// (plotDashPattern).
inline constexpr std::int64_t kSolidLine = 0x10000000;

// A kit colour as a Qt colour; kDefault gives `fallback`. Palette colours
// resolve to the chart's own background and text colours.
QColor toQColor(KitColor colour, const QColor& fallback = QColor(Qt::black));
// The opaque kit colour of an 8-bit red, green, blue triple.
constexpr KitColor opaque(int red, int green, int blue)
{
    return (KitColor(red & 0xFF) << 16) | (KitColor(green & 0xFF) << 8) | KitColor(blue & 0xFF);
}

// A font as the callers name it ("arial", "timesbi.ttf"): a family and
// style of the fonts installed here. Sizes are points at 96 dots per inch.
QFont kitFont(const QString& name, double points);

class XYChart;

class Layer
{
public:
    enum class Kind { Line, Scatter };

    void setXData(const std::vector<double>& x) { m_x = x; }
    void setLineWidth(int width) { m_lineWidth = width; }
    // Symbol sizes per point in axis units (scale type 1: x-axis units) or
    // pixels (0), for the symbols' width and height.
    void setSymbolScale(const std::vector<double>& widths, int widthType, const std::vector<double>& heights,
                        int heightType);

    Kind kind() const { return m_kind; }
    const QString& name() const { return m_name; }
    const std::vector<double>& xData() const { return m_x; }
    const std::vector<double>& yData() const { return m_y; }
    KitColor colour() const { return m_colour; }
    KitColor edgeColour() const { return m_edge; }
    int lineWidth() const { return m_lineWidth; }
    int symbolSize() const { return m_symbolSize; }
    std::int64_t dashPattern() const { return m_dash; }
    // The symbol's width and height in pixels for point i, given the pixels
    // per x-axis unit.
    void symbolPixels(std::size_t i, double pixelsPerXUnit, double& width, double& height) const;

private:
    friend class XYChart;
    Kind m_kind = Kind::Line;
    QString m_name;
    std::vector<double> m_x;
    std::vector<double> m_y;
    KitColor m_colour = kDefault;
    KitColor m_edge = kDefault;
    std::int64_t m_dash = kSolidLine;
    int m_lineWidth = 1;
    int m_symbol = kSymbolCircle;
    int m_symbolSize = 5;
    std::vector<double> m_symbolWidths;
    std::vector<double> m_symbolHeights;
    int m_symbolWidthType = 0;
    int m_symbolHeightType = 0;
    int m_autoColourIndex = 0;
};

// A labelled line across the plot area at one axis value.
class Mark
{
public:
    void setLineWidth(int width) { m_lineWidth = width; }
    void setBackground(KitColor colour, KitColor border, int raised);
    void setFontSize(double height, double width = 0);
    void setAlignment(int alignment) { m_alignment = alignment; }

    double value() const { return m_value; }
    KitColor lineColour() const { return m_colour; }
    const QString& text() const { return m_text; }
    int lineWidth() const { return m_lineWidth; }
    KitColor boxColour() const { return m_box; }
    double fontSize() const { return m_fontSize; }

private:
    friend class Axis;
    friend class XYChart;
    double m_value = 0;
    KitColor m_colour = 0;
    QString m_text;
    QString m_font;
    double m_fontSize = 8;
    int m_lineWidth = 1;
    KitColor m_box = kTransparent;
    KitColor m_boxBorder = kTransparent;
    int m_raised = 0;
    int m_alignment = kAlignTopRight;
};

class Axis
{
public:
    void setWidth(int width) { m_width = width; }
    void setColors(KitColor axis, KitColor label, KitColor title = kDefault, KitColor tick = kDefault);
    // Pixels between major ticks (minor: -1 for none).
    void setTickDensity(int majorSpacing, int minorSpacing = -1);
    void setLabelStyle(const QString& font, double size, KitColor colour, double angle);
    Mark* addMark(double value, KitColor lineColour, const QString& text, const QString& font = QString(),
                  double fontSize = 8);
    // Increments 0 leave the tick steps to the kit.
    void setLinearScale(double lower, double upper, double majorIncrement = 0, double minorIncrement = 0);
    void setRounding(bool roundLower, bool roundUpper);

    bool hasLinearScale() const { return m_scaleSet; }
    double scaleLower() const { return m_lower; }
    double scaleUpper() const { return m_upper; }
    int width() const { return m_width; }
    KitColor axisColour() const { return m_axisColour; }
    KitColor labelColour() const { return m_labelColour; }
    int tickSpacing() const { return m_tickSpacing; }
    double labelSize() const { return m_labelSize; }
    const std::vector<std::unique_ptr<Mark>>& marks() const { return m_marks; }

private:
    friend class XYChart;
    int m_width = 1;
    KitColor m_axisColour = 0x000000;
    KitColor m_labelColour = 0x000000;
    KitColor m_tickColour = kDefault;
    int m_tickSpacing = 30;
    QString m_labelFont = QStringLiteral("arial");
    double m_labelSize = 8;
    bool m_scaleSet = false;
    double m_lower = 0;
    double m_upper = 0;
    bool m_roundLower = true;
    bool m_roundUpper = true;
    std::vector<std::unique_ptr<Mark>> m_marks;
};

class PlotArea
{
public:
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    int left() const { return m_x; }
    int top() const { return m_y; }
    KitColor background() const { return m_background; }
    KitColor gridColour() const { return m_hGrid; }
    // A picture behind the plot; alignment 5 centres it.
    void setBackground(const QImage& picture, int alignment);
    const QImage& backgroundPicture() const { return m_picture; }

private:
    friend class XYChart;
    int m_x = 0;
    int m_y = 0;
    int m_width = 0;
    int m_height = 0;
    KitColor m_background = 0xFFFFFF;
    KitColor m_altBackground = kDefault;
    KitColor m_border = kDefault;
    KitColor m_hGrid = 0xC0C0C0;
    KitColor m_vGrid = 0xC0C0C0;
    QImage m_picture;
    int m_alignment = kAlignCentre;
};

class LegendBox
{
public:
    void setBackground(KitColor colour, KitColor border = kDefault, int raised = 0);
    void setMargin(int left, int right, int top, int bottom);
    void setPos(int x, int y);
    // Valid after the chart's layoutLegend.
    int getHeight() const { return m_height; }
    int getWidth() const { return m_width; }
    int x() const { return m_x; }
    int y() const { return m_y; }
    KitColor background() const { return m_background; }

private:
    friend class XYChart;
    int m_x = 0;
    int m_y = 0;
    bool m_vertical = false;
    QString m_font;
    double m_fontSize = 9;
    KitColor m_background = kTransparent;
    KitColor m_border = kDefault;
    int m_marginLeft = 4;
    int m_marginRight = 4;
    int m_marginTop = 3;
    int m_marginBottom = 3;
    int m_width = 0;
    int m_height = 0;
    bool m_laidOut = false;
};

class XYChart
{
public:
    XYChart(int width, int height, KitColor background = kPaletteBackground, KitColor border = kDefault,
            int raised = 0);
    ~XYChart();
    XYChart(const XYChart&) = delete;
    XYChart& operator=(const XYChart&) = delete;

    int width() const { return m_width; }
    int height() const { return m_height; }

    PlotArea* setPlotArea(int x, int y, int width, int height, KitColor background = 0xFFFFFF,
                          KitColor altBackground = kDefault, KitColor border = kDefault,
                          KitColor hGrid = 0xC0C0C0, KitColor vGrid = kTransparent);
    void setClipping(int margin) { m_clipMargin = margin; }
    Axis* xAxis() { return &m_xAxis; }
    Axis* yAxis() { return &m_yAxis; }
    Layer* addScatterLayer(const std::vector<double>& x, const std::vector<double>& y, const QString& name,
                           int symbol, int symbolSize, KitColor fill, KitColor edge);
    Layer* addLineLayer(const std::vector<double>& y, KitColor colour, const QString& name, int depth = 0);
    // Brings `layer` in front of `other`; with no other, in front of all.
    void moveFront(Layer* layer, Layer* other = nullptr);
    void setAxisAtOrigin(int mode, int option);
    void setBackground(KitColor colour, KitColor border = kDefault, int raised = 0);
    void addTitle(const QString& text, const QString& font, double size, KitColor colour,
                  KitColor box = kTransparent, KitColor border = kTransparent);
    // A colour that draws `colour` with the dash pattern `pattern`.
    KitColor dashLineColor(KitColor colour, std::int64_t pattern);
    LegendBox* addLegend(int x, int y, bool vertical, const QString& font, double size);
    LegendBox* getLegend() { return m_legend.get(); }
    LegendBox* layoutLegend();
    // Renders the chart into a picture of the chart's size.
    QImage makeChartPicture();
    // "plotarea=x,y,w,h;x=lower,upper;y=lower,upper": what a viewport manager
    // needs to map chart pixels. Valid after makeChartPicture.
    QString getChartMetrics() const;

    // What was built, for the callers that check it.
    const PlotArea* plotArea() const { return m_plotArea.get(); }
    const std::vector<std::unique_ptr<Layer>>& layers() const { return m_layers; }
    // Layers from the back to the front, as they are drawn.
    std::vector<const Layer*> drawingOrder() const;
    KitColor background() const { return m_background; }
    const QString& title() const { return m_title; }
    int originMode() const { return m_originMode; }
    // The axis ranges the picture shows (the set scales, else the kit's own).
    std::pair<double, double> xRange() const;
    std::pair<double, double> yRange() const;
    // Resolves a colour from dashLineColor to its base colour and pattern.
    KitColor baseColour(KitColor colour, std::int64_t* pattern = nullptr) const;

private:
    struct Dash
    {
        KitColor colour;
        std::int64_t pattern;
    };
    std::pair<double, double> autoRange(bool xAxis) const;

    int m_width;
    int m_height;
    KitColor m_background;
    KitColor m_border;
    std::unique_ptr<PlotArea> m_plotArea;
    int m_clipMargin = 0;
    Axis m_xAxis;
    Axis m_yAxis;
    std::vector<std::unique_ptr<Layer>> m_layers;
    std::vector<Layer*> m_front; // moved-front layers, the last one in front
    int m_originMode = 0;
    int m_originOption = 0;
    QString m_title;
    QString m_titleFont;
    double m_titleSize = 12;
    KitColor m_titleColour = kPaletteText;
    std::vector<Dash> m_dashes;
    std::unique_ptr<LegendBox> m_legend;
    int m_autoColours = 0;
    bool m_rendered = false;
};

} // namespace chartkit
