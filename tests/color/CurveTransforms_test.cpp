// SPDX-License-Identifier: GPL-3.0-or-later
// Reversal, composition, bump, dot gain, paper scaling, reversal repair and
// the adaptation of a reference curve.
#include "color/Curve.h"
#include "foundation/Numerics.h"
#include "support/RecordingUserMessages.h"
#include "support/TestValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

std::shared_ptr<cCurve> sampled(double (*f)(double))
{
    auto c = std::make_shared<cCurve>();
    for (int i = 0; i < 256; ++i)
        c->appendControlPoint(i, f(i));
    return c;
}

std::vector<double> ys(cCurve& c)
{
    std::vector<double> out;
    for (int i = 0; i <= c.controlCurve2DpointNum0(); ++i)
        out.push_back(c.controlCurveArray2D(1, i));
    return out;
}

void expectYs(cCurve& c, const std::vector<double>& expected)
{
    const std::vector<double> got = ys(c);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], expected[i], 1e-12) << "point " << i;
}

} // namespace

TEST(CurveTransforms, reverseComposeAndBump)
{
    const auto gamma = sampled([](double x) { return 255 * std::pow(x / 255, 2.2); });
    const auto reversed = gamma->createReverseCurve();
    EXPECT_TRUE(reversed->name.isEmpty());
    const auto twice = reversed->createReverseCurve();
    for (int i = 0; i <= 255; ++i) {
        EXPECT_EQ(twice->curveArray2D(0, i), gamma->curveArray2D(0, i));
        EXPECT_EQ(twice->curveArray2D(1, i), gamma->curveArray2D(1, i));
    }
    // A curve followed by its inverse is the identity (up to interpolation).
    const auto roundTrip = gamma->operator_add(*reversed);
    for (int i = 0; i <= 255; i += 15)
        EXPECT_NEAR(roundTrip->lookup(i), i, 1e-9);

    const auto identity = curveOf({{0, 0}, {255, 255}});
    const auto same = gamma->operator_add(*identity);
    const auto sampledOther = identity->operator_add(*gamma);
    for (int i = 0; i <= 255; i += 5) {
        EXPECT_NEAR(same->lookup(i), gamma->lookup(i), 1e-12);
        EXPECT_NEAR(sampledOther->lookup(i), gamma->lookup(i), 1e-12);
    }

    auto zero = curveOf({{0, 0}, {255, 0}});
    zero->name = QStringLiteral("flat");
    const auto bumped = gamma->applyBumpCurve(*zero);
    EXPECT_EQ(bumped->name, QStringLiteral("bumped flat"));
    EXPECT_EQ(bumped->curve2DpointNum0(), 255);
    for (int i = 0; i <= 255; i += 17)
        EXPECT_EQ(bumped->curveArray2D(1, i), gamma->curveArray2D(1, i));
    const auto tent = curveOf({{0, 0}, {128, 10}, {255, 0}});
    const auto lifted = identity->applyBumpCurve(*tent);
    EXPECT_NEAR(lifted->lookup(64), 64 + 5, 1e-12);
}

TEST(CurveTransforms, dotGainAndPaperScaling)
{
    auto tvi = curveOf({{0, 0}, {128, 20}, {255, 0}});
    tvi->dotGain2absolute();
    expectYs(*tvi, {0, 148, 255});
    EXPECT_NEAR(tvi->lookup(64), 74, 1e-12);

    auto ramp = curveOf({{0, 0.8}, {128, 0.4}, {255, 0.1}});
    ASSERT_TRUE(ramp->scaleControlToPaper(1));
    expectYs(*ramp, {1.0, 0.5, 0.125});
    EXPECT_EQ(ramp->scaleFactor, 1.25);
    EXPECT_EQ(ramp->scaledMinimum, 0.0);

    auto dark = curveOf({{0, 0}, {255, 0}});
    EXPECT_FALSE(dark->scaleControlToPaper(1)); // no division by zero
    expectYs(*dark, {0, 0});
    EXPECT_EQ(dark->scaleFactor, 1.0);
}

TEST(CurveTransforms, reversalsBecomeStraightLines)
{
    struct Case
    {
        std::vector<double> in, out;
    };
    const Case cases[] = {
        {{1.0, 0.8, 0.9, 0.7}, {1.0, 0.8, 0.75, 0.7}},
        {{1.0, 0.6, 0.4, 0.45}, {1.0, 0.6, 0.525, 0.45}},
        {{1.0, 0.5, 0.5, 0.3}, {1.0, 0.5, 0.4, 0.3}},
        {{0.98, 0.8, 0.5, 0.2}, {1.0, 0.8, 0.5, 0.2}},
        {{1.0, 0.8, 0.9, 0.7, 0.75, 0.6}, {1.0, 0.8, 0.75, 0.7, 0.65, 0.6}},
        {{1.0, 0.8, 0.5, 0.6}, {1.0, 0.8, 0.7, 0.6}}, // 0.5 reaches the solid before the end
        {{1.0, 0.5}, {1.0, 0.5}},
    };
    RecordingUserMessages messages;
    ScopedUserMessages guard(messages);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.in));
        cCurve curve;
        for (std::size_t i = 0; i < c.in.size(); ++i)
            curve.appendControlPoint(static_cast<double>(i), c.in[i]);
        EXPECT_TRUE(curve.checkForReversals());
        expectYs(curve, c.out);
    }
    EXPECT_TRUE(messages.messageTexts().isEmpty());

    // A ramp that never falls below the paper cannot be repaired.
    cCurve rising;
    for (double y : {1.0, 1.1, 1.2, 1.3})
        rising.appendControlPoint(0, y);
    QString error;
    EXPECT_FALSE(rising.checkForReversals(&error));
    EXPECT_EQ(error, QStringLiteral("Error in input curve. Unable to fix curve reversals"));
    EXPECT_TRUE(messages.messageTexts().isEmpty());
}

TEST(CurveTransforms, referenceAdaptedToTheMeasuredSolid)
{
    // Reference: relative Y from 1 at paper to 0.05 at the solid, 256 points.
    auto reference = sampled([](double x) { return 1.0 - 0.95 * x / 255; });
    // Measured: a darker solid, Y 0.02.
    auto measured = curveOf({{0, 1.0}, {255, 0.02}});
    reference->calcGRACoLrefCurve(measured.get());
    const double lt = 100 + 30 * (Numerics::YasLstar(0.02) - 100) / 100;
    const double t = 100 * Numerics::LstarAsY(lt);
    for (int i = 0; i <= 255; ++i) {
        const double v = 100 * reference->controlCurveArray2D(1, i);
        if (v >= t) {
            EXPECT_NEAR(reference->curveArray2D(1, i), reference->controlCurveArray2D(1, i), 1e-15) << i;
        }
    }
    EXPECT_NEAR(reference->curveArray2D(1, 255), 0.02, 1e-12);
    EXPECT_NEAR(reference->controlCurveArray2D(1, 255), 0.05,
                1e-12); // the control points keep the plain reference

    // A reference without a span below the turning point stays as it is.
    auto flat = sampled([](double) { return 1.0; });
    flat->calcGRACoLrefCurve(measured.get());
    for (int i = 0; i <= 255; i += 51)
        EXPECT_EQ(flat->curveArray2D(1, i), 1.0);
    auto untouched = sampled([](double x) { return x; });
    untouched->calcGRACoLrefCurve(nullptr);
    EXPECT_EQ(untouched->lookup(10.5), 10.5);
    // Nor does one adapted to a measured curve without points.
    auto unmeasured = sampled([](double x) { return 1.0 - 0.95 * x / 255; });
    cCurve nothing;
    unmeasured->calcGRACoLrefCurve(&nothing);
    for (int i = 0; i <= 255; i += 15)
        EXPECT_NEAR(unmeasured->curveArray2D(1, i), unmeasured->controlCurveArray2D(1, i), 1e-15) << i;
}

TEST(CurveTransforms, grayCorrectionOfAReversedCurve)
{
    // Reversed curve: luminance 1 -> 0 against tone 0 -> 255.
    auto reversed = curveOf({{1, 0}, {0, 255}});
    auto sample = curveOf({{0.9, 30}, {0.5, 120}, {0.3, 170}, {0.1, 230}});
    auto reference = curveOf({{1, 0}, {0, 255}});
    // With smoothGray, one averaged correction at the second sample point:
    // d = y - 255 (1 - x) at the points 0, 1 and 3, weighted as below.
    const double avg = 126.99 * (4.5 / 95.013 + -7.5 / 126.99 + 0.5 / 159.987) / 3;
    const auto result = reversed->multiplyCurveWithReference(*sample, *reference);
    EXPECT_EQ(result->name, QStringLiteral("bumped "));
    EXPECT_NEAR(result->curveArray2D(1, 0), 0.0, 1e-12);
    EXPECT_NEAR(result->curveArray2D(1, 255), 255.0, 1e-9);
    // Working point 51 lies at luminance 0.8: the bump's line from (1, 0) to (0.5, avg).
    EXPECT_NEAR(result->curveArray2D(0, 51), 0.8, 1e-12);
    EXPECT_NEAR(result->curveArray2D(1, 51), 51 + avg * 0.4, 1e-9);

    // Per-point corrections with a cusp at 255 fade nothing and divide by nothing.
    reversed->smoothGray = false;
    reversed->cyanCusp = 255;
    const auto perPoint = reversed->multiplyCurveWithReference(*sample, *reference);
    for (int i = 0; i <= 255; i += 15)
        EXPECT_TRUE(std::isfinite(perPoint->curveArray2D(1, i)));
}
