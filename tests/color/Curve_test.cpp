// SPDX-License-Identifier: GPL-3.0-or-later
// Tone curves: control points, the 256-sample working curve, lookups with
// flat ends, extremes and copies.
#include "color/Curve.h"
#include "color/QVcolor.h"

#include "foundation/Numerics.h"
#include "support/TestValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

TEST(Curve, emptyCurveAnswersItsMissingValues)
{
    cCurve plain;
    cCurve table(u"2y"); // a spectral table has no tone curve
    for (cCurve* curve : {&plain, &table}) {
        EXPECT_TRUE(curve->empty());
        EXPECT_EQ(curve->lookup(12), -1.0);
        EXPECT_EQ(curve->curve2DpointNum0(), -1);
        EXPECT_EQ(curve->maxVal(0), -1000000.0);
        EXPECT_EQ(curve->minVal(0), 1000000.0);
        EXPECT_EQ(curve->maxLookup(), 0.0);
        EXPECT_EQ(curve->lookupControl(5, false), -1.0);
    }
}

TEST(Curve, lookupWithFlatEndsInEitherDirection)
{
    struct Case
    {
        std::shared_ptr<cCurve> curve;
        double x, y;
    };
    const auto rising = curveOf({{0, 0}, {255, 255}});
    const auto falling = curveOf({{255, 0}, {0, 255}});
    const auto single = curveOf({{100, 40}});
    const auto unsorted = curveOf({{50, 100}, {0, 0}, {255, 200}, {100, 150}}); // 4 points, not in x order
    const Case cases[] = {
        {rising, 127.5, 127.5}, {rising, -10, 0},  {rising, 300, 255},
        {falling, 55, 200},     {falling, 300, 0}, {falling, -5, 255},
        {single, -50, 40},      {single, 1e6, 40}, {rising, std::nan(""), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_NEAR(c.curve->lookup(c.x), c.y, 1e-12);
    }
    // Unsorted control points: the working curve runs from the first to the
    // last control x; lookups interpolate the first segment that brackets x.
    EXPECT_EQ(unsorted->curveArray2D(0, 0), 50.0);
    EXPECT_NEAR(unsorted->curveArray2D(0, 255), 100.0, 1e-9);
    EXPECT_NEAR(unsorted->lookupControl(25, false), 50.0, 1e-12);               // (50, 100) to (0, 0)
    EXPECT_NEAR(unsorted->lookupControl(175, false), 175 * 200 / 255.0, 1e-12); // (0, 0) to (255, 200)
    EXPECT_NEAR(unsorted->lookupControl(175, true), 175.0, 1e-12);
    EXPECT_EQ(unsorted->lookupControl(-1, true), 0.0); // flat: the y at the smallest x
    EXPECT_EQ(unsorted->maxLookup(), 200.0);
}

TEST(Curve, workingCurveHas256Samples)
{
    const auto identity = curveOf({{0, 0}, {255, 255}});
    ASSERT_EQ(identity->curve2DpointNum0(), 255);
    for (int i = 0; i <= 255; ++i) {
        EXPECT_EQ(identity->curveArray2D(0, i), i);
        EXPECT_NEAR(identity->curveArray2D(1, i), i, 1e-12);
    }
    const auto single = curveOf({{100, 40}});
    EXPECT_EQ(single->curve2DpointNum0(), 255);
    EXPECT_EQ(single->curveArray2D(0, 200), 100.0);

    // Points that share an x: a lookup at that x answers the first of them.
    const auto step = curveOf({{0, 0}, {100, 40}, {100, 60}, {255, 255}});
    EXPECT_EQ(step->curveArray2D(0, 100), 100.0);
    EXPECT_EQ(step->curveArray2D(1, 100), 40.0);
    EXPECT_EQ(step->curveArray2D(0, 101), 101.0);
    EXPECT_NEAR(step->curveArray2D(1, 101), 60 + 195.0 / 155, 1e-12);
    // A zero-width first bracket inside the range answers a number, not NaN.
    const auto zeroWidth = curveOf({{50, 5}, {50, 7}, {0, 0}, {255, 20}});
    EXPECT_EQ(zeroWidth->lookupControl(50, false), 5.0);

    // Exactly 256 control points are taken over as they stand, unsorted too;
    // 255 and 257 are resampled.
    for (const int count : {255, 256, 257}) {
        SCOPED_TRACE(count);
        cCurve c;
        for (int i = 0; i < count; ++i)
            c.appendControlPoint(i % 2 ? i * 0.5 : i * 2.0, i);
        EXPECT_EQ(c.curve2DpointNum0(), 255);
        if (count == 256) {
            EXPECT_EQ(c.curveArray2D(0, 3), 1.5);
            EXPECT_EQ(c.curveArray2D(0, 4), 8.0);
        } else {
            const double last = (count - 1) % 2 ? (count - 1) * 0.5 : (count - 1) * 2.0;
            EXPECT_NEAR(c.curveArray2D(0, 255), last, 1e-9);
            EXPECT_NEAR(c.curveArray2D(0, 1), last / 255, 1e-12);
        }
    }
}

TEST(Curve, lookupOnFallingAndUnevenCurves)
{
    // A straight line y = 3x + 7 sampled at unevenly spaced, falling x (with
    // repeated x): every lookup inside is on the line, outside it is flat.
    // Reversed measured curves look like this.
    cCurve line;
    double x = 255.0;
    for (int i = 0; i < 256; ++i) {
        line.appendControlPoint(x, 3 * x + 7);
        if (i % 3 != 1) // every third step repeats its x
            x -= 0.5 + (i % 7) * 0.1;
    }
    const double xLast = line.controlCurveArray2D(0, 255);
    for (const double at : {254.9, 200.0, 150.25, xLast + 1e-9, xLast + 0.3}) {
        SCOPED_TRACE(at);
        EXPECT_NEAR(line.lookup(at), 3 * at + 7, 1e-9);
    }
    EXPECT_EQ(line.lookup(300), 3 * 255.0 + 7);
    EXPECT_EQ(line.lookup(xLast - 1), 3 * xLast + 7);
    EXPECT_EQ(line.maxLookup(), 3 * 255.0 + 7);
    EXPECT_EQ(line.minLookup(), 3 * xLast + 7);

    // Points in descending x that share an x: a lookup at that x answers the
    // first of them, just past it the line to the next point.
    const auto step = curveOf({{255, 0}, {100, 40}, {100, 60}, {0, 255}});
    EXPECT_EQ(step->curveArray2D(0, 155), 100.0);
    EXPECT_EQ(step->curveArray2D(1, 155), 40.0);
    EXPECT_EQ(step->curveArray2D(0, 156), 99.0);
    EXPECT_NEAR(step->curveArray2D(1, 156), 60 + 195.0 / 100, 1e-12);
    EXPECT_EQ(step->lookupControl(100, false), 40.0);
    EXPECT_NEAR(step->lookupControl(177.5, false), 20.0, 1e-12);
}

TEST(Curve, changesRebuildTheWorkingCurve)
{
    const auto c = curveOf({{0, 0}, {255, 255}});
    EXPECT_EQ(c->lookup(100), 100.0);
    c->appendControlPoint(300, 0);
    EXPECT_NEAR(c->lookup(100), 100.0, 1e-9);
    EXPECT_NEAR(c->lookup(290), 255.0 * 10.0 / 45.0, 1e-9);
    c->setControlCurveArray2D(1, 0, 10);
    EXPECT_NEAR(c->lookup(0), 10.0, 1e-12);
    c->setCurveArray2D(1, 5, 999); // a written sample lasts until the next read
    EXPECT_NE(c->curveArray2D(1, 5), 999.0);
    EXPECT_THROW(c->controlCurveArray2D(2, 0), std::out_of_range);
    EXPECT_THROW(c->controlCurveArray2D(0, 3), std::out_of_range);
    EXPECT_THROW(c->setControlCurveArray2D(1, -1, 0), std::out_of_range);
    EXPECT_THROW(c->item(0), std::out_of_range);
}

TEST(Curve, extremesAndPatches)
{
    auto patch = std::make_shared<QVcolor>(50, 0, 0);
    cCurve c;
    c.appendControlPoint(10, 5, patch);
    c.appendControlPoint(200, 9, nullptr);
    c.appendControlPoint(200, 1, patch);
    EXPECT_EQ(c.maxValControl(0), 200.0);
    EXPECT_EQ(c.maxLookup(), 9.0); // the first of equal extremes
    EXPECT_EQ(c.minValControl(1), 1.0);
    EXPECT_EQ(c.minLookup(), 1.0);
    EXPECT_EQ(c.controlCurveColorN0(0), patch);
    EXPECT_EQ(c.controlCurveColorN0(1), nullptr);
    EXPECT_EQ(c.controlCurveColorN0(9), nullptr);
    EXPECT_THROW(c.controlCurveColorN0(-1), std::out_of_range);
}

TEST(Curve, copiesAndClearing)
{
    auto c = std::make_shared<cCurve>(u"d65");
    c->name = QStringLiteral("daylight");
    c->appendControlPoint(0, 1);
    c->appendControlPoint(10, 2);
    const auto copy = c->clone();
    EXPECT_TRUE(copy->empty());
    EXPECT_EQ(copy->lookup(5), -1.0);
    EXPECT_EQ(copy->name, QStringLiteral("daylight"));
    EXPECT_EQ(copy->curveArray1D, c->curveArray1D);
    EXPECT_EQ(copy->curveType, 3);
    EXPECT_EQ(copy->initialValue, 380.0);
    const auto copy2D = c->clone2D();
    EXPECT_TRUE(copy2D->curveArray1D.empty());
    EXPECT_EQ(copy2D->controlCurve2DpointNum0(), 1);
    EXPECT_EQ(copy2D->lookup(5), 1.5);

    c->clearCurve();
    EXPECT_TRUE(c->empty());
    EXPECT_TRUE(c->curveArray1D.empty());
    EXPECT_EQ(c->lookup(5), -1.0);
    EXPECT_EQ(c->name, QStringLiteral("daylight"));
    EXPECT_EQ(c->spacing, 10.0);

    const cCurve none(u"A");
    EXPECT_EQ(none.curveType, 3);
    EXPECT_EQ(none.initialValue, 380.0);
    EXPECT_TRUE(none.curveArray1D.empty());
    EXPECT_EQ(cCurve(u"D65").curveArray1D, cCurve(u"d65").curveArray1D);
    EXPECT_EQ(cCurve(u"WEIGHTED10Y").curveArray1D, cCurve(u"weighted10y").curveArray1D);
}

TEST(Curve, lookupFindsTheSegmentOnAnySpacing)
{
    // Working curves of 256 points whose x rise or fall with every kind of
    // spacing: even, power-law (a reversed tone curve), clustered at one end,
    // with runs of repeated x. Every lookup must land on the last point before
    // x (bisection over the whole row says which) and interpolate from there.
    std::mt19937_64 random(20261213);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto spacings = {0.0, 0.3, 3.0, 12.0};
    for (const bool rising : {true, false}) {
        for (const double power : spacings) {
            cCurve c;
            std::vector<double> xs, ys;
            for (int i = 0; i < 256; ++i) {
                double t = i / 255.0;
                t = power == 0.0 ? t : std::pow(t, power);
                // Every 17th point repeats the one before.
                const double x = i % 17 == 5 ? xs.back() : rising ? 100.0 * t : 100.0 * (1.0 - t);
                xs.push_back(x);
                ys.push_back(std::sin(i * 0.1) * 50.0 + i);
                c.appendControlPoint(x, ys.back());
            }
            ASSERT_EQ(c.curve2DpointNum0(), 255);
            const auto expected = [&](double x) {
                const double lo = rising ? xs.front() : xs.back();
                const double hi = rising ? xs.back() : xs.front();
                if (!(lo < x))
                    return rising ? ys.front() : ys.back();
                if (!(x < hi))
                    return rising ? ys.back() : ys.front();
                const auto after = rising ? std::lower_bound(xs.begin(), xs.end(), x, std::less<>())
                                          : std::lower_bound(xs.begin(), xs.end(), x, std::greater<>());
                const std::size_t i = static_cast<std::size_t>(after - xs.begin()) - 1;
                return Numerics::interpolateLPW(xs[i], xs[i + 1], x, ys[i], ys[i + 1]);
            };
            std::vector<double> at(xs);
            for (int k = 0; k < 20000; ++k)
                at.push_back(-1.0 + 102.0 * unit(random));
            for (std::size_t k = 0; k + 1 < xs.size(); ++k)
                at.push_back(std::nextafter(xs[k], xs[k + 1]));
            for (const double x : at) {
                SCOPED_TRACE(testing::Message() << (rising ? "rising" : "falling") << " power " << power << " x " << x);
                ASSERT_EQ(c.lookup(x), expected(x));
            }
        }
    }
}
