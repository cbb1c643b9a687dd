// SPDX-License-Identifier: GPL-3.0-or-later
// One press-matching curve: the series quadratics, the fitted tone curve on
// the 0 ... 255 scale, and the refused magnitudes.
#include "pressmatch/MarovelCurve.h"
#include "pressmatch/PressMatch.h"

#include "support/RecordingUserMessages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(MarovelCurve, seriesValuesAtTenAndSeventyFivePercent)
{
    // a m^2 + b m + c of the series table, worked by hand for one code of
    // every series.
    struct Case
    {
        std::int32_t series;
        int number;
        double at10, at75;
    };
    const Case cases[] = {
        {1, 50, 0.14755, 0.698475},  {2, 30, 0.076934, 0.494207}, {3, 60, 0.152412, 0.814928},
        {4, 50, 0.106, 0.73205},     {5, 20, 0.028956, 0.426972}, {6, 40, 0.053352, 0.661692},
        {7, 70, 0.128317, 0.912158}, {8, 50, 0.049975, 0.77715},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << char('A' + c.series - 1) << c.number);
        cMarovelCurve curve(c.number / 100.0, c.series);
        EXPECT_EQ(curve.series, c.series);
        EXPECT_EQ(curve.magnitude, c.number / 100.0);
        EXPECT_NEAR(curve.calc10pcDerivation(), c.at10, 1e-12);
        EXPECT_NEAR(curve.calc75pcDerivation(), c.at75, 1e-12);
        // The fitted curve passes through all five points.
        EXPECT_EQ(curve.lookup(0.0), 0.0);
        EXPECT_NEAR(curve.lookup(25.5), 255.0 * c.at10, 1e-9);
        EXPECT_NEAR(curve.lookup(127.5), c.number * 2.55, 1e-9);
        EXPECT_NEAR(curve.lookup(191.25), 255.0 * c.at75, 1e-9);
        EXPECT_NEAR(curve.lookup(255.0), 255.0, 1e-9);
        EXPECT_FALSE(curve.empty());
    }
}

TEST(MarovelCurve, lookupEvaluatesTheFittedPolynomial)
{
    // Values of the exact rational fit through D50's points.
    cMarovelCurve d50(0.5, 4);
    EXPECT_NEAR(d50.lookup(64.0), 66.58921053262996, 1e-9);
    EXPECT_NEAR(d50.lookup(128.0), 127.96244979819612, 1e-9);
    ASSERT_TRUE(d50.myPolynomial);
    EXPECT_TRUE(d50.myPolynomial->derived);
    EXPECT_EQ(d50.myPolynomial->order(), 4);
    EXPECT_EQ(d50.controlCurve2DpointNum0(), -1); // no table of points behind it

    // No clamping: H20 dips below 0 in the highlights (exact fit: -0.354758
    // at input 8), and inputs past 255 extrapolate.
    cMarovelCurve h20(0.2, 8);
    EXPECT_NEAR(h20.lookup(8.0), -0.35475842835309696, 1e-9);
    EXPECT_GT(h20.lookup(300.0), 255.0);

    // Outside series 1 ... 8 the 10 % and 75 % points are 0; the exact fit is
    // 260/9 x^4 - 49 x^3 + 413/18 x^2 - 11/6 x.
    cMarovelCurve odd(0.5, 9);
    EXPECT_EQ(odd.calc10pcDerivation(), 0.0);
    EXPECT_EQ(odd.calc75pcDerivation(), 0.0);
    EXPECT_NEAR(odd.lookup(25.5), 0.0, 1e-9);
    EXPECT_NEAR(odd.lookup(191.25), 0.0, 1e-9);
    const double x = 0.25;
    EXPECT_NEAR(odd.lookup(255.0 * x),
                255.0 * (260.0 / 9.0 * std::pow(x, 4) - 49.0 * std::pow(x, 3) + 413.0 / 18.0 * x * x -
                         11.0 / 6.0 * x),
                1e-9);
}

TEST(MarovelCurve, magnitudeOutsideTheScaleIsRefused)
{
    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);

    cMarovelCurve full(1.0, 1);
    cMarovelCurve none(0.0, 1);
    EXPECT_TRUE(full.myPolynomial);
    EXPECT_TRUE(none.myPolynomial);
    EXPECT_NEAR(full.lookup(127.5), 255.0, 1e-9);
    EXPECT_TRUE(messages.messageTexts().isEmpty());

    for (double bad : {1.0001, -0.0001, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(bad);
        messages.clear();
        cMarovelCurve curve(bad, 4);
        EXPECT_EQ(messages.messageTexts(),
                  QStringList{QStringLiteral("Assertion: Marovel magnitude must be between 0.0 and 1.0")});
        EXPECT_FALSE(curve.myPolynomial);
        EXPECT_EQ(curve.magnitude, 0.0); // nothing stored
        EXPECT_EQ(curve.series, 0);
        EXPECT_EQ(curve.lookup(127.5), 0.0);
        EXPECT_EQ(messages.messageTexts().size(), 1); // the lookup itself stays quiet
        EXPECT_EQ(PressMatch::makeCurve(bad, 4), nullptr);
    }
}
