// SPDX-License-Identifier: GPL-3.0-or-later
// The plot series against hand-computed samples, the dash codes against the
// patterns worked out by hand, and the run charts' series by mode.
#include "plot/PlotItems.h"
#include "plot/RunChartSeries.h"

#include "color/ColorDefRecord.h"
#include "color/Curve.h"
#include "color/QVcolor.h"
#include "foundation/REALEasyPrefs.h"
#include "measurement/QVcolorList.h"
#include "session/cSessionDocCurve.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Builds a named curve whose control points are appended in the given order. The default name is
// "c".
std::shared_ptr<cCurve> curveThrough(std::initializer_list<std::pair<double, double>> points,
                                     const QString& name = QStringLiteral("c"))
{
    auto curve = std::make_shared<cCurve>();
    curve->name = name;
    for (const auto& [x, y] : points)
        curve->appendControlPoint(x, y);
    return curve;
}

// Two control points mapping 0 to 0 and 255 to 255.
std::shared_ptr<cCurve> identity() { return curveThrough({{0, 0}, {255, 255}}); }

TEST(CurveSeries, identityDeviceCurveRunsCornerToCornerInPercentSteps)
{
    // The device series samples all 256 inputs 0 ... 255 and divides both axes by 2.55 to give
    // percent. For example, input 1 becomes 0.392 and input 128 becomes 50.196.
    const cPlotItem_curveDevice series(identity());
    ASSERT_EQ(series.dataX.size(), 256u);
    ASSERT_EQ(series.dataY.size(), 256u);
    EXPECT_DOUBLE_EQ(series.dataX.front(), 0);
    EXPECT_DOUBLE_EQ(series.dataY.front(), 0);
    EXPECT_DOUBLE_EQ(series.dataX.back(), 100);
    EXPECT_DOUBLE_EQ(series.dataY.back(), 100);
    EXPECT_NEAR(series.dataX[1], 1 / 2.55, 1e-12);
    EXPECT_NEAR(series.dataY[128], 128 / 2.55, 1e-9);
    // The x extent is 0 ... 100 percent.
    EXPECT_EQ(series.minValX, 0);
    EXPECT_EQ(series.maxValX, 100);
    EXPECT_EQ(series.minValY, 0);
    EXPECT_DOUBLE_EQ(series.maxValY, 100);
}

TEST(CurveSeries, extentsByKind)
{
    // TVI below zero everywhere: the y extent keeps 0 as its top.
    const cPlotItem_TVI negative(curveThrough({{0, -10.2}, {255, -5.1}}));
    EXPECT_EQ(negative.maxValY, 0);
    EXPECT_NEAR(negative.minValY, -4, 1e-9); // -10.2 / 2.55
    // Gray ramps keep their own units, widened from 0.
    const cPlotItem_grayRamp ab(curveThrough({{0, -3}, {255, 2}}));
    EXPECT_DOUBLE_EQ(ab.minValY, -3);
    EXPECT_DOUBLE_EQ(ab.maxValY, 2);
    // With every value positive, the bottom of the extent is 0 rather than the smallest value 1.
    const cPlotItem_grayRamp positive(curveThrough({{0, 1}, {255, 4}}));
    EXPECT_EQ(positive.minValY, 0);
    EXPECT_DOUBLE_EQ(positive.maxValY, 4);
    // Density of Y = 0.1 is 1, of Y = 0.01 is 2 (log10 1 / Y).
    const cPlotItem_curveDens dens(curveThrough({{0, 1}, {255, 0.01}}));
    EXPECT_NEAR(dens.dataY.front(), 0, 1e-12);
    EXPECT_NEAR(dens.dataY.back(), 2, 1e-12);
    EXPECT_NEAR(dens.maxValY, 2, 1e-12);
    EXPECT_EQ(dens.minValY, 0);
}

TEST(CurveSeries, colorRampTakesTheControlPointsAndTheOrigin)
{
    // The ramp plots the control points themselves without resampling. Its extents are widened to
    // take in 0, which shows only for the single point (5, 7): 0 ... 5 and 0 ... 7.
    const cPlotItem_colorRampAB ramp(curveThrough({{-2, 3}, {40, -60}}));
    EXPECT_EQ(ramp.dataX, (std::vector<double>{-2, 40}));
    EXPECT_EQ(ramp.dataY, (std::vector<double>{3, -60}));
    EXPECT_EQ(ramp.minValX, -2);
    EXPECT_EQ(ramp.maxValX, 40);
    EXPECT_EQ(ramp.minValY, -60);
    EXPECT_EQ(ramp.maxValY, 3);
    const cPlotItem_colorRampAB one(curveThrough({{5, 7}}));
    EXPECT_EQ(one.minValX, 0);
    EXPECT_EQ(one.maxValX, 5);
    EXPECT_EQ(one.minValY, 0);
    EXPECT_EQ(one.maxValY, 7);
}

TEST(CurveSeries, devicePointsSkipTheEndsOfTheToneScale)
{
    // Inputs 0 and 255 are dropped. Only 64 and 191 remain, scaled to percent like the device
    // series.
    const cPlotItem_curveDevicePoints inner(identity(), {0, 64, 191, 255});
    ASSERT_EQ(inner.dataX.size(), 2u);
    EXPECT_NEAR(inner.dataX[0], 64 / 2.55, 1e-12);
    EXPECT_NEAR(inner.dataX[1], 191 / 2.55, 1e-12);
    EXPECT_NEAR(inner.dataY[1], 191 / 2.55, 1e-9);
    // With only the ends given, no points remain. The x extent is still 0 ... 100 and the y top
    // stays 0.
    const cPlotItem_curveDevicePoints ends(identity(), {0, 255});
    EXPECT_TRUE(ends.dataX.empty());
    EXPECT_EQ(ends.minValX, 0);
    EXPECT_EQ(ends.maxValX, 100);
    EXPECT_EQ(ends.maxValY, 0);
}

TEST(CurveSeries, noCurveOrAnEmptyOneGivesAnEmptySeries)
{
    // A null curve gives an empty series with no name. An empty curve still passes on its name and
    // plot colour.
    const cPlotItem_TVI none(nullptr);
    EXPECT_TRUE(none.dataX.empty());
    EXPECT_TRUE(none.name.isEmpty());
    EXPECT_EQ(none.maxValX, 0);
    auto empty = std::make_shared<cCurve>();
    empty->name = QStringLiteral("nothing");
    empty->curvePlotColor = RGBColor{1, 2, 3};
    const cPlotItem_curveDevice device(empty);
    EXPECT_TRUE(device.dataX.empty());
    EXPECT_EQ(device.name, QStringLiteral("nothing"));
    EXPECT_EQ(device.plotColor, (RGBColor{1, 2, 3}));
    const cPlotItem_curveDens dens(nullptr);
    EXPECT_TRUE(dens.dataY.empty());
}

TEST(CurveSeries, aSeriesKeepsItsSamplesWhenTheCurveChanges)
{
    const auto curve = identity();
    const cPlotItem_curveDevice series(curve);
    // The series holds its own samples taken at construction, so changing the curve afterwards
    // leaves dataY's last value at 100.
    curve->setControlCurveArray2D(1, 1, 0);
    EXPECT_DOUBLE_EQ(series.dataY.back(), 100);
}

// Builds a list named "aims" of colours made with 50 as the first argument. The second and third
// arguments become the point series' x and y, as the next test checks.
std::shared_ptr<QVcolorList> labList(std::initializer_list<std::pair<double, double>> ab)
{
    auto list = std::make_shared<QVcolorList>();
    list->name = QStringLiteral("aims");
    for (const auto& [a, b] : ab) {
        auto colour = std::make_shared<QVcolor>(50, a, b);
        list->append(colour);
    }
    return list;
}

TEST(PointSeries, aStarAndBStarInListOrderWithFixedExtents)
{
    // The extents stay at 0 ... 100 in x and 0 in y whatever the points are.
    const cPlotItem_points points(labList({{60, -30}, {-35, 50}}));
    EXPECT_EQ(points.dataX, (std::vector<double>{60, -35}));
    EXPECT_EQ(points.dataY, (std::vector<double>{-30, 50}));
    EXPECT_EQ(points.plotColors.size(), 2u);
    EXPECT_EQ(points.minValX, 0);
    EXPECT_EQ(points.maxValX, 100);
    EXPECT_EQ(points.minValY, 0);
    EXPECT_EQ(points.maxValY, 0);
}

TEST(PointSeries, aimDiametersAreTwiceTheThresholdsOfThePreferences)
{
    // The preferences file lives in a temporary folder. Both keys are deleted before and after, so
    // the defaults do not depend on other tests or leave values behind.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(REALEasyPrefs::InitPrefFileIn(folder.path(), QStringLiteral("prefs")));
    REALEasyPrefs::DeletePref(u"MeasurementWarning");
    REALEasyPrefs::DeletePref(u"MeasurementCritical");
    const cPlotItem_pointAims defaults(labList({{1, 2}, {3, 4}}));
    EXPECT_EQ(defaults.aimSizesGood, (std::vector<double>{5, 5}));
    EXPECT_EQ(defaults.aimSizesWarn, (std::vector<double>{10, 10}));
    // Warning 3 doubles to a good diameter of 6, and critical 6 doubles to a warning diameter of
    // 12. The defaults 5 and 10 match thresholds of 2.5 and 5.
    REALEasyPrefs::SetPrefString(QStringLiteral("MeasurementWarning"), QStringLiteral("3"));
    REALEasyPrefs::SetPrefString(QStringLiteral("MeasurementCritical"), QStringLiteral("6"));
    const cPlotItem_pointAims stored(labList({{1, 2}}));
    EXPECT_EQ(stored.aimSizesGood, (std::vector<double>{6}));
    EXPECT_EQ(stored.aimSizesWarn, (std::vector<double>{12}));
    // An empty list gives no sizes but keeps the list's name.
    const cPlotItem_pointAims none(labList({}));
    EXPECT_TRUE(none.aimSizesGood.empty());
    EXPECT_EQ(none.name, QStringLiteral("aims"));
    REALEasyPrefs::DeletePref(u"MeasurementWarning");
    REALEasyPrefs::DeletePref(u"MeasurementCritical");
}

TEST(PlotMark, onlyYInEitherCaseIsTheYAxis)
{
    // Only a single y, in either case, counts as the y axis; empty and longer strings do not.
    for (const char* axis : {"y", "Y"})
        EXPECT_TRUE(cPlotMark(QString::fromLatin1(axis), 1, QString()).onYAxis()) << axis;
    for (const char* axis : {"x", "X", "", "yy", "z"})
        EXPECT_FALSE(cPlotMark(QString::fromLatin1(axis), 1, QString()).onYAxis()) << axis;
}

TEST(DashCode, patternsAndOffsetsAtPenWidthTwo)
{
    // Worked out by hand: bytes from the top are dash, gap, dash, gap in
    // pixels; zero lengths vanish and neighbouring runs join; the pattern
    // starts with a dash and the offset puts the code's start in place, all
    // in pen widths (2 pixels).
    struct Case
    {
        std::int64_t code;
        QList<double> pattern;
        double offset;
    };
    const Case cases[] = {
        {0x10000000, {}, 0},          // solid
        {0x10100000, {8, 8}, 0},      // 16 on, 16 off
        {0x00101000, {8, 8}, 8},      // the same in opposite phase
        {0x10100010, {8, 16}, 0},     // the two gaps join
        {0x00101010, {8, 16}, 16},    // gap 16, dash 16, gap 16: starts mid-gap
        {0x10101000, {16, 8}, 8},     // the last dash joins the first
        {0x04020402, {2, 1, 2, 1}, 0}, // short dashes
        {0x10001000, {}, 0},          // dashes only: solid
        {0x00100010, {}, 0},          // gaps only: solid
        {0, {}, 0},
    };
    for (const Case& c : cases) {
        // Pen width 2 turns pixels into pen widths. Worked case 0x10101000: dash 16, gap 16, dash
        // 16, gap 0. The last dash wraps onto the first, giving a 32-pixel dash and a 16-pixel
        // gap, so the pattern is {16, 8}. The code starts 16 pixels into that dash, so the offset
        // is 8.
        const PlotDashPattern dash = plotDashPattern(c.code, 2);
        EXPECT_EQ(dash.pattern, c.pattern) << std::hex << c.code;
        EXPECT_DOUBLE_EQ(dash.offset, c.offset) << std::hex << c.code;
    }
    // Two series in opposite phase cover the line once between them: the
    // second's dashes begin where the first's end.
    const PlotDashPattern a = plotDashPattern(0x10100000, 1);
    const PlotDashPattern b = plotDashPattern(0x00101000, 1);
    EXPECT_DOUBLE_EQ(b.offset, a.pattern[0]);
}

// --- the run's charts ----------------------------------------------------------------

std::shared_ptr<cSessionDocCurve> computedRun(bool grayBalance)
{
    // Sets up a run with the aggregate marked available, five output control points, and two sets
    // of CMYK curves. The "pts" curves and the full curves get slightly different middle values
    // and their own names, so each chart series can be told apart by name.
    auto run = std::make_shared<cSessionDocCurve>();
    cRunOptions options;
    options.doGrayBalance = grayBalance;
    run->setOptions(options); // before the curves: the run has no sets to recalculate them from
    run->agListAvailable = true;
    run->outputCurvePoints = {0, 64, 128, 191, 255};
    auto curve = [](const char* name, double mid) {
        return curveThrough({{0, 0}, {128, mid}, {255, 255}}, QString::fromLatin1(name));
    };
    run->CgrayCurvePtsDisplay = curve("C pts", 120);
    run->MgrayCurvePtsDisplay = curve("M pts", 110);
    run->YgrayCurvePtsDisplay = curve("Y pts", 105);
    run->KgrayCurvePtsDisplay = curve("K pts", 125);
    run->CgrayCurveDisplay = curve("C", 121);
    run->MgrayCurveDisplay = curve("M", 111);
    run->YgrayCurveDisplay = curve("Y", 106);
    run->KgrayCurveDisplay = curve("K", 126);
    return run;
}

// What a chart item shows: its name, its colour, and whether it is a marker series.
struct Shown
{
    QString name;
    RGBColor colour;
    bool markers;
};

std::vector<Shown> shown(const ChartSeries& series)
{
    std::vector<Shown> out;
    for (const auto& item : series.items)
        out.push_back({item->name, item->plotColor, dynamic_cast<cPlotItem_curveDevicePoints*>(item.get()) != nullptr});
    return out;
}

TEST(OutputChart, seriesByModeWithAndWithoutGrayBalance)
{
    constexpr RGBColor black{0, 0, 0}, cyan{0, 255, 255}, magenta{255, 0, 255}, yellow{255, 255, 0};
    constexpr RGBColor gray{0x7F, 0x7F, 0x7F};
    struct Case
    {
        bool grayBalance;
        int mode;
        // Each lines entry stands for a marker series followed by the line of the same curve, as
        // expanded below. The fulls entries come after all of these.
        std::vector<std::pair<const char*, RGBColor>> lines; // each points entry gives markers + line
        std::vector<std::pair<const char*, RGBColor>> fulls;
    };
    const Case cases[] = {
        {true, 0, {{"K pts", black}, {"C pts", cyan}, {"M pts", magenta}, {"Y pts", yellow}}, {}},
        {false, 0, {{"K pts", black}, {"C pts", cyan}}, {}},
        {true, 1, {{"C pts", cyan}}, {{"C", gray}}},
        {false, 1, {{"C pts", cyan}}, {{"C", gray}}},
        {true, 2, {{"M pts", magenta}}, {{"M", gray}}},
        // Without gray balance magenta and yellow show the cyan curve, its
        // full curve grey as in every single-channel view.
        {false, 2, {{"C pts", magenta}}, {{"C", gray}}},
        {true, 3, {{"Y pts", yellow}}, {{"Y", gray}}},
        {false, 3, {{"C pts", yellow}}, {{"C", gray}}},
        {true, 4, {{"K pts", black}}, {{"K", gray}}},
        {true, 5, {}, {}},
        {true, -1, {}, {}},
    };
    for (const Case& c : cases) {
        const auto run = computedRun(c.grayBalance);
        // Modes 5 and -1 are expected to give no series at all.
        const std::vector<Shown> got = shown(RunChartSeries::output(*run, c.mode));
        std::vector<Shown> want;
        for (const auto& [name, colour] : c.lines) {
            want.push_back({QString::fromLatin1(name), colour, true});
            want.push_back({QString::fromLatin1(name), colour, false});
        }
        for (const auto& [name, colour] : c.fulls)
            want.push_back({QString::fromLatin1(name), colour, false});
        ASSERT_EQ(got.size(), want.size()) << "gray " << c.grayBalance << " mode " << c.mode;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].name, want[i].name) << "mode " << c.mode << " series " << i;
            EXPECT_EQ(got[i].colour, want[i].colour) << "mode " << c.mode << " series " << i;
            EXPECT_EQ(got[i].markers, want[i].markers) << "mode " << c.mode << " series " << i;
        }
    }
    // Markers sit at the inner control points only.
    const auto run = computedRun(true);
    const ChartSeries four = RunChartSeries::output(*run, 4);
    // The five output points 0, 64, 128, 191 and 255 leave three inner markers, while the full
    // line has all 256 samples.
    EXPECT_EQ(four.items[0]->dataX.size(), 3u);
    EXPECT_EQ(four.items[1]->dataX.size(), 256u);
}

TEST(OutputChart, nothingWithoutTheAggregate)
{
    const auto run = computedRun(true);
    // Clearing the aggregate flag alone empties the output chart.
    run->agListAvailable = false;
    EXPECT_TRUE(RunChartSeries::output(*run, 0).items.isEmpty());
}

TEST(DensityChart, maxDensityCaptionAndSeries)
{
    // The caption keeps at least one decimal and rounds to three: 2 gives "2.0" and 1.23456 gives
    // "1.235".
    EXPECT_EQ(RunChartSeries::maxDensityCaption(1.65), QStringLiteral("Max Density: 1.65"));
    EXPECT_EQ(RunChartSeries::maxDensityCaption(2), QStringLiteral("Max Density: 2.0"));
    EXPECT_EQ(RunChartSeries::maxDensityCaption(1.23456), QStringLiteral("Max Density: 1.235"));

    auto run = std::make_shared<cSessionDocCurve>();
    // Y of 10^-1.65 at the solid: density 1.65.
    run->agCurveK = curveThrough({{0, 1}, {255, std::pow(10.0, -1.65)}}, QStringLiteral("kBlack"));
    run->referenceCurveK = curveThrough({{0, 1}, {255, 0.02}}, QStringLiteral("k|Yi"));
    // Until the aggregate is flagged available, the density chart is empty even with both curves
    // set.
    EXPECT_TRUE(RunChartSeries::density(*run, u"K").items.isEmpty());
    run->agListAvailable = true;
    // The channel name is matched in either case. The aggregate curve comes first in red, then the
    // reference curve in green.
    for (const char* which : {"K", "k"}) {
        const ChartSeries series = RunChartSeries::density(*run, QString::fromLatin1(which));
        ASSERT_EQ(series.items.size(), 2) << which;
        EXPECT_EQ(series.items[0]->name, QStringLiteral("kBlack"));
        EXPECT_EQ(series.items[0]->plotColor, (RGBColor{255, 0, 0}));
        EXPECT_EQ(series.items[1]->plotColor, (RGBColor{0, 255, 0}));
        ASSERT_EQ(series.marks.size(), 1);
        EXPECT_TRUE(series.marks[0]->onYAxis());
        EXPECT_NEAR(series.marks[0]->lineValue, 1.65, 1e-12);
        EXPECT_EQ(series.marks[0]->caption, QStringLiteral("Max Density: 1.65"));
    }
    // No CMY curves are set in this run, so that channel gives nothing.
    EXPECT_TRUE(RunChartSeries::density(*run, u"CMY").items.isEmpty()); // no CMY curves
}

} // namespace
