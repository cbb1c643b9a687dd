// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/RunChartSeries.h"

#include "color/Curve.h"
#include "foundation/NumberText.h"
#include "foundation/Numerics.h"
#include "measurement/AggregateList.h"
#include "measurement/QVcolorList.h"
#include "session/cSessionDocRoot.h"
#include "session/cSuperSessionDoc.h"

namespace RunChartSeries {

namespace {

// The session's curve colours; a run without a session draws in the
// colours a new session starts with.
struct CurveColours
{
    // These defaults are replaced as a set: a run with a session takes all three colours from it,
    // and a run without one keeps all three of these.
    RGBColor selected{0, 0, 255};
    RGBColor averaged{255, 0, 0};
    RGBColor ideal{0, 255, 0};
};

CurveColours coloursOf(const cSessionDocRoot& run)
{
    CurveColours colours;
    // superDoc() is read only once. A null session skips the whole block.
    if (const std::shared_ptr<cSuperSessionDoc> session = run.superDoc()) {
        colours.selected = session->selectedCurveColor;
        colours.averaged = session->averagedCurveColor;
        colours.ideal = session->idealCurveColor;
    }
    return colours;
}

// The aggregate's curve `index`, coloured; null without an aggregate.
std::shared_ptr<cCurve> aggregateCurve(cSessionDocRoot& run, int index, RGBColor colour)
{
    // Both the flag and the pointer must hold. Otherwise nullptr is returned, and callers skip the
    // entry instead of plotting an empty curve.
    if (!run.agListAvailable || !run.agList)
        return nullptr;
    std::shared_ptr<cCurve> curve = run.agList->grayBalcurves(index);
    // grayBalcurves may itself return null, and then no colour is written.
    if (curve)
        curve->curvePlotColor = colour;
    return curve;
}

// A null curve is skipped without a message. A missing selected ramp or aim leaves a gap, and the
// other items keep their own colours.
void addDensity(ChartSeries& series, const std::shared_ptr<cCurve>& curve, RGBColor colour)
{
    if (!curve)
        return;
    // The colour is written onto the shared curve itself, before wrapping it, because the plot
    // item takes its colour from the curve.
    curve->curvePlotColor = colour;
    series.items.append(std::make_shared<cPlotItem_curveDens>(curve));
}

} // namespace

QString maxDensityCaption(double density)
{
    return QStringLiteral("Max Density: ") + NumberText::format(density, u"#.0##");
}

ChartSeries density(cSessionDocRoot& run, QStringView which)
{
    ChartSeries series;
    // The comparison ignores case, so "k", "K" and "cMy" all match. Any other string returns the
    // empty series before the session colours are read.
    const bool black = which.compare(u"K", Qt::CaseInsensitive) == 0;
    const bool cmy = which.compare(u"CMY", Qt::CaseInsensitive) == 0;
    if (!black && !cmy)
        return series;
    const CurveColours colours = coloursOf(run);
    if (run.selectedMeas)
        addDensity(series, run.selectedMeas->grayBalcurves(black ? 7 : 6), colours.selected);
    const std::shared_ptr<cCurve> aggregate = black ? run.agCurveK : run.agCurveCMY;
    const std::shared_ptr<cCurve> aim = black ? run.referenceCurveK : run.referenceCurveCMY;
    // The aggregate and the aim are drawn only together. If agListAvailable is false, neither is
    // drawn, even when the curves exist, so the aim never appears without the aggregate.
    if (run.agListAvailable && aggregate) {
        addDensity(series, aggregate, colours.averaged);
        // The mark is added only when curve2DpointNum0 is not negative. The line's position and
        // its caption both use the same d, so the drawn value and its text agree.
        if (aggregate->curve2DpointNum0() >= 0) {
            const double d = Numerics::YasDensity(aggregate->minVal(1));
            series.marks.append(std::make_shared<cPlotMark>(QStringLiteral("y"), d, maxDensityCaption(d)));
        }
        // The aim is appended after the aggregate, so in drawing order it comes last.
        addDensity(series, aim, colours.ideal);
    }
    return series;
}

ChartSeries output(cSessionDocRoot& run, int mode)
{
    ChartSeries series;
    // Only the flag is checked here. The curves below are read from the run's own display members,
    // not from agList.
    if (!run.agListAvailable)
        return series;
    constexpr RGBColor black{0, 0, 0}, cyan{0, 255, 255}, magenta{255, 0, 255}, yellow{255, 255, 0};
    // Each call appends two items, the point markers first and then the line. It also overwrites
    // the curve's plot colour on every call.
    auto points = [&](const std::shared_ptr<cCurve>& curve, RGBColor colour) {
        if (!curve)
            return;
        curve->curvePlotColor = colour;
        series.items.append(std::make_shared<cPlotItem_curveDevicePoints>(curve, run.outputCurvePoints));
        series.items.append(std::make_shared<cPlotItem_curveDevice>(curve));
    };
    // A line only, with no markers. It always overwrites the curve's colour with kFullCurveGray.
    auto full = [&](const std::shared_ptr<cCurve>& curve) {
        if (!curve)
            return;
        curve->curvePlotColor = kFullCurveGray;
        series.items.append(std::make_shared<cPlotItem_curveDevice>(curve));
    };
    // Without gray balance only the cyan curve is computed for the colours.
    const bool gray = run.options().doGrayBalance;
    // These are references to the run's members. Without gray balance, mPts and yPts both alias
    // CgrayCurvePtsDisplay, so mode 2 recolours that cyan curve magenta and mode 3 recolours it
    // yellow.
    const std::shared_ptr<cCurve>& mPts = gray ? run.MgrayCurvePtsDisplay : run.CgrayCurvePtsDisplay;
    const std::shared_ptr<cCurve>& mFull = gray ? run.MgrayCurveDisplay : run.CgrayCurveDisplay;
    const std::shared_ptr<cCurve>& yPts = gray ? run.YgrayCurvePtsDisplay : run.CgrayCurvePtsDisplay;
    const std::shared_ptr<cCurve>& yFull = gray ? run.YgrayCurveDisplay : run.CgrayCurveDisplay;
    switch (mode) {
    case 0:
        points(run.KgrayCurvePtsDisplay, black);
        points(run.CgrayCurvePtsDisplay, cyan);
        // Without gray balance, mode 0 draws only black and cyan; cyan is not repeated for the
        // other two channels.
        if (gray) {
            points(run.MgrayCurvePtsDisplay, magenta);
            points(run.YgrayCurvePtsDisplay, yellow);
        }
        break;
    case 1:
        points(run.CgrayCurvePtsDisplay, cyan);
        full(run.CgrayCurveDisplay);
        break;
    case 2:
        points(mPts, magenta);
        full(mFull);
        break;
    case 3:
        points(yPts, yellow);
        full(yFull);
        break;
    case 4:
        points(run.KgrayCurvePtsDisplay, black);
        full(run.KgrayCurveDisplay);
        break;
    // Any mode outside 0 ... 4 returns the empty series.
    default:
        break;
    }
    return series;
}

ChartSeries grayBalance(cSessionDocRoot& run, bool black)
{
    ChartSeries series;
    const std::pair<int, RGBColor> ramps[] = {
        {8, {242, 8, 132}}, {9, {0, 0, 212}}, {14, kBlackAstarGray}, {15, kBlackBstarGray}};
    for (const auto& [index, colour] : ramps) {
        // The two black entries sit last, so break (not continue) drops both when black is false.
        // Reordering the array would change which entries are skipped.
        if (index >= 14 && !black)
            break;
        // aggregateCurve returns null without an aggregate, so each entry is skipped on its own.
        if (auto curve = aggregateCurve(run, index, colour))
            series.items.append(std::make_shared<cPlotItem_grayRamp>(curve));
    }
    return series;
}

ChartSeries tvi(cSessionDocRoot& run)
{
    ChartSeries series;
    const std::pair<int, RGBColor> channels[] = {
        {13, {0, 0, 0}}, {10, {0, 255, 255}}, {11, {255, 0, 255}}, {12, {255, 255, 0}}};
    // Array order is drawing order: black (13) first, then cyan (10), magenta (11) and yellow
    // (12).
    for (const auto& [index, colour] : channels)
        if (auto curve = aggregateCurve(run, index, colour))
            series.items.append(std::make_shared<cPlotItem_TVI>(curve));
    return series;
}

ChartSeries inkPlane(cSessionDocRoot& run, const QVcolorList* reference)
{
    ChartSeries series;
    // The pointer is checked here as well, because primariesSecondaries is called on agList
    // directly below.
    if (!run.agListAvailable || !run.agList)
        return series;
    // The secondaries' and primaries' a*b* ramps; cyan a little darker than
    // its pure colour, so that it reads on the light backdrop.
    const std::pair<int, RGBColor> ramps[] = {{3, {255, 0, 0}},   {4, {0, 255, 0}},   {5, {0, 0, 255}},
                                              {0, {0, 225, 225}}, {1, {255, 0, 255}}, {2, {255, 255, 0}}};
    for (const auto& [index, colour] : ramps)
        if (auto curve = aggregateCurve(run, index, colour))
            series.items.append(std::make_shared<cPlotItem_colorRampAB>(curve));
    // The solids come after all six ramps, and the aims after the solids, so each draws over the
    // one before it.
    if (auto solids = run.agList->primariesSecondaries())
        series.items.append(std::make_shared<cPlotItem_points>(solids));
    // A null reference, or a reference with no primaries and secondaries, only leaves out the
    // aims.
    if (reference)
        if (auto aims = reference->primariesSecondaries())
            series.items.append(std::make_shared<cPlotItem_pointAims>(aims));
    return series;
}

} // namespace RunChartSeries
