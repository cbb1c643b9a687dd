// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/calc/OutputCurvePoints.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Levels of percentages as the program writes them: p * 2.55, 100 % exactly 255.
std::vector<double> levels(std::vector<double> percentages)
{
    // Every level other than 100 keeps the rounding of double arithmetic. For example, 50 becomes
    // 127.49999999999999.
    for (double& p : percentages)
        p = p == 100 ? 255.0 : p * 2.55;
    return percentages;
}

} // namespace

// A positive step lists 0, then each multiple of the step below 100, then exactly 255. The values
// are compared exactly with these doubles.
TEST(OutputCurvePoints, evenStepsEndExactlyAtBothEnds)
{
    // Step 10 and 25, as double arithmetic gives p * 2.55.
    EXPECT_EQ(RunCalc::setupOutputCurvePoints(10),
              (std::vector<double>{0, 25.5, 51, 76.5, 102, 127.49999999999999, 153, 178.5, 204,
                                   229.49999999999997, 255}));
    EXPECT_EQ(RunCalc::setupOutputCurvePoints(25),
              (std::vector<double>{0, 63.74999999999999, 127.49999999999999, 191.25, 255}));
    EXPECT_EQ(RunCalc::setupOutputCurvePoints(50), (std::vector<double>{0, 127.49999999999999, 255}));

    struct Case
    {
        double step;
        std::size_t count;
        double lastInner; // percent
    };
    // The expected counts include both ends. Step 3 stops at 96, not 99, so it gives 34 levels.
    // Step 1 gives 0 to 99 plus 255, which is 101 levels.
    for (const Case& c : {Case{1, 101, 99}, Case{5, 21, 95}, Case{3, 34, 96}}) {
        SCOPED_TRACE(c.step);
        const std::vector<double> points = RunCalc::setupOutputCurvePoints(c.step);
        ASSERT_EQ(points.size(), c.count);
        EXPECT_EQ(points.front(), 0.0);
        EXPECT_EQ(points.back(), 255.0);
        // Inner levels are compared exactly with percent × 2.55. For example, 95 gives 242.25 for
        // step 5.
        EXPECT_EQ(points[points.size() - 2], c.lastInner * 2.55);
    }
    // Steps without an inner level, and unknown negative codes, give the ends only.
    for (double step : {100.0, 200.0, -5.0, -0.5})
        EXPECT_EQ(RunCalc::setupOutputCurvePoints(step), (std::vector<double>{0, 255})) << step;
    // A step too small to list in any pane gives the ends rather than billions of levels.
    EXPECT_EQ(RunCalc::setupOutputCurvePoints(1e-300), (std::vector<double>{0, 255}));
}

TEST(OutputCurvePoints, namedSets)
{
    // The code -1 gives no levels at all. 0 and -2 to -4 each give a fixed list of percentages.
    EXPECT_TRUE(RunCalc::setupOutputCurvePoints(-1).empty());
    EXPECT_EQ(RunCalc::setupOutputCurvePoints(0), levels({0,  2,  4,  6,  8,  10, 15, 20, 25, 30, 35, 40, 45,
                                                          50, 55, 60, 65, 70, 75, 80, 85, 90, 95, 98, 100}));
    EXPECT_EQ(RunCalc::setupOutputCurvePoints(-2), levels({0,  1,  3,  5,  10, 15, 20, 25, 30, 35, 40, 45, 50,
                                                           55, 60, 65, 70, 75, 80, 85, 90, 95, 97, 99, 100}));
    EXPECT_EQ(RunCalc::setupOutputCurvePoints(-3),
              levels({0, 2, 4, 6, 8, 10, 15, 20, 30, 40, 50, 60, 70, 80, 85, 90, 95, 100}));
    EXPECT_EQ(RunCalc::setupOutputCurvePoints(-4), levels({0,  1,  2,  3,  4,  5,  10, 20, 25, 30, 40, 50,
                                                           60, 70, 75, 80, 90, 95, 96, 97, 98, 99, 100}));
    // The lists differ in length: 25, 18 and 23 levels.
    EXPECT_EQ(RunCalc::setupOutputCurvePoints(0).size(), 25u);
    EXPECT_EQ(RunCalc::setupOutputCurvePoints(-3).size(), 18u);
    EXPECT_EQ(RunCalc::setupOutputCurvePoints(-4).size(), 23u);
}
