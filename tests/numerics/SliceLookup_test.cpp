// SPDX-License-Identifier: GPL-3.0-or-later
// Neutral-point lookup of a gray-balance slice by every method name.
#include "SliceFixtures.h"

#include "foundation/AppServices.h"
#include "numerics/SliceMethod.h"
#include "numerics/cSurface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using SliceFixtures::affineAt;
using SliceFixtures::affineSlice;
using SliceFixtures::pinwheelSlice;

namespace {

constexpr double kCallerC = -7.0; // what the caller put into C before the call

struct Result
{
    SliceLookupStatus status;
    double C, M, Y, cieY;
};

Result look(cSurface& s, QStringView method, double a, double b)
{
    Result r{SliceLookupStatus::Ok, kCallerC, -8.0, -9.0, -10.0};
    const std::optional<SliceMethod> parsed = SliceMethods::parse(method);
    EXPECT_TRUE(parsed) << method.toString().toStdString();
    r.status = s.lookup(parsed.value_or(SliceMethod::Pinwheel), a, b, r.C, r.M, r.Y, r.cieY);
    return r;
}

void expectUntouched(const Result& r)
{
    EXPECT_EQ(r.C, kCallerC);
    EXPECT_EQ(r.M, -8.0);
    EXPECT_EQ(r.Y, -9.0);
    EXPECT_EQ(r.cieY, -10.0);
}

} // namespace

// On an affine slice every method reproduces the affine values at the point
// it answers for: the interpolating methods at the request and "centerPatch"
// at the centre patch. The pinwheel writes no C.
TEST(SliceLookup, everyMethodNameOnAnAffineSlice)
{
    const double a = 3.0, b = 4.0; // inside the cell (0,0)-(10,10) of the grid
    const SliceFixtures::Values atRequest = affineAt(a, b);
    const SliceFixtures::Values atCentre = affineAt(0, 0);
    struct Case
    {
        const char16_t* method;
        SliceFixtures::Values expected;
        bool writesC;
        bool blended;
    } cases[] = {
        {u"halfAverage", atRequest, true, false},
        {u"HALFAVERAGE", atRequest, true, false},
        {u"extremes", atRequest, true, false},
        {u"Extremes", atRequest, true, false},
        {u"centerPatch", atCentre, true, false},
        {u"CENTERPATCH", atCentre, true, false},
        {u"closest", atRequest, true, false},
        {u"cLoSeSt", atRequest, true, false},
        {u"quads", atRequest, true, false},
        {u"QUADS", atRequest, true, false},
        {u"pinwheel", atRequest, false, false},
        {u"PinWheel", atRequest, false, true},
        {u"pinwheelAvg", atRequest, false, false},
        {u"PINWHEELAVG", atRequest, false, true},
    };
    for (const Case& c : cases) {
        const QString method = QString::fromUtf16(c.method);
        SCOPED_TRACE(method.toStdString() + (c.blended ? " blended" : ""));
        cSurface s = affineSlice();
        s.avgPinwheel = c.blended;
        const Result r = look(s, method, a, b);
        ASSERT_EQ(r.status, SliceLookupStatus::Ok);
        EXPECT_NEAR(r.C, c.writesC ? c.expected.C : kCallerC, 1e-9);
        EXPECT_NEAR(r.M, c.expected.M, 1e-9);
        EXPECT_NEAR(r.Y, c.expected.Y, 1e-9);
        EXPECT_NEAR(r.cieY, c.expected.cieY, 1e-12);
    }
}

// A name no method has is refused with its message where the text enters;
// it never reaches a lookup (which used to answer with patch 0).
TEST(SliceLookup, unknownMethodNamesAreRefusedWithAMessage)
{
    for (const char16_t* text : {u"", u"bogus", u"pinwheel ", u"quad", u"centre"}) {
        QString error;
        EXPECT_FALSE(SliceMethods::parse(QStringView(text), &error)) << QString::fromUtf16(text).toStdString();
        EXPECT_EQ(error, QStringLiteral("Unknown gray-slice lookup method \"%1\".").arg(QString::fromUtf16(text)));
    }
    // Every accepted name parses, and a method's name parses to it again.
    for (const QString& name : SliceMethods::names())
        EXPECT_TRUE(SliceMethods::parse(name)) << name.toStdString();
    for (SliceMethod m : {SliceMethod::Pinwheel, SliceMethod::HalfAverage, SliceMethod::Extremes,
                          SliceMethod::CenterPatch, SliceMethod::Closest, SliceMethod::Quads})
        EXPECT_EQ(SliceMethods::parse(SliceMethods::name(m)), m);
}

TEST(SliceLookup, theApplicationDefaultIsPartOfTheServices)
{
    EXPECT_EQ(SliceMethods::applicationDefault(), SliceMethod::Pinwheel);
    {
        AppServices services = AppServices::current();
        services.sliceMethod = SliceMethod::Quads;
        const ScopedAppServices scope(services);
        EXPECT_EQ(SliceMethods::applicationDefault(), SliceMethod::Quads);
        SliceMethods::setApplicationDefault(SliceMethod::Closest);
        EXPECT_EQ(SliceMethods::applicationDefault(), SliceMethod::Closest);
    }
    EXPECT_EQ(SliceMethods::applicationDefault(), SliceMethod::Pinwheel);
}

// Hub (0, 0) with M 100; lower spoke (10, 0) with M 140; upper spoke
// (0, 10) with M 120; request (2, 2). The chord point is (5, 5) with M 130,
// k = |R| / |X| = 0.4, so M = 100 + 30 * 0.4 = 112.
TEST(SliceLookup, pinwheelWorkedExample)
{
    cSurface s = pinwheelSlice({10, 0, 50, 140, 60, 0.3}, {0, 10, 50, 120, 100, 0.1});
    const Result r = look(s, u"pinwheel", 2, 2);
    ASSERT_EQ(r.status, SliceLookupStatus::Ok);
    EXPECT_NEAR(r.M, 112.0, 1e-12);
    EXPECT_NEAR(r.Y, 80 + (80 - 80) * 0.4, 1e-12); // chord Y = (60 + 100) / 2 = 80
    EXPECT_NEAR(r.cieY, 0.2 + (0.2 - 0.2) * 0.4, 1e-15);
    EXPECT_EQ(r.C, kCallerC);

    struct Case
    {
        double a, b, M;
    } cases[] = {
        {0, 0, 100},   // at the hub: k = 0
        {5, 0, 120},   // on the lower spoke's direction: the chord point is the lower spoke
        {10, 10, 160}, // twice as far as the chord point: k = 2, extrapolated
        {0.5, 0.5, 103},
    };
    for (const Case& c : cases) {
        const Result q = look(s, u"pinwheel", c.a, c.b);
        ASSERT_EQ(q.status, SliceLookupStatus::Ok) << c.a << "," << c.b;
        EXPECT_NEAR(q.M, c.M, 1e-12) << c.a << "," << c.b;
    }
}

// Triangles whose angle at the upper spoke is obtuse or right: the chord
// point must be where the ray from the hub meets the chord. Lower spoke
// P = (10, 0), M 140; request (1, 1) on the ray y = x.
//  - Q = (1, 2), M 120: angle at Q obtuse ((-1,-2).(9,-2) = -5). The chord
//    (10 - 9t, 2t) meets y = x at t = 10/11: X = (20/11, 20/11) with
//    M = 140 - 20 * 10/11; k = sqrt(2) / (20/11 sqrt(2)) = 0.55, so
//    M = 100 + (40 - 200/11) * 0.55 = 112. (Taking the angle at Q from an
//    arcsine would give its acute supplement and M = 112.16.)
//  - Q = (2, 4) or (1, 3), M 120: right angles ((-2,-4).(8,-4) = 0,
//    (-1,-3).(9,-3) = 0). (10 - 8t, 4t) meets y = x at t = 5/6:
//    X = (10/3, 10/3), M = 140 - 20 * 5/6, k = 0.3, so M = 100 + 70/3 * 0.3
//    = 107; (10 - 9t, 3t) at t = 5/6: X = (2.5, 2.5), k = 0.4, so
//    M = 100 + 70/3 * 0.4 = 328/3. (For (2, 4) the sine of the angle at Q
//    computed from the sides rounds to just above 1, where an arcsine has no
//    value.)
TEST(SliceLookup, pinwheelObtuseAndRightAnglesMeetTheChordExactly)
{
    struct Case
    {
        const char* name;
        double qa, qb, M, Y;
    } cases[] = {
        {"obtuse", 1, 2, 112.0, 80 + (100 - 80) * (10.0 / 11) * 0.55},
        {"right angle (2, 4)", 2, 4, 107.0, 80 + (100 - 80) * (5.0 / 6) * 0.3},
        {"right angle (1, 3)", 1, 3, 328.0 / 3, 80 + (100 - 80) * (5.0 / 6) * 0.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cSurface s = pinwheelSlice({10, 0, 50, 140, 80, 0.2}, {c.qa, c.qb, 50, 120, 100, 0.2});
        const Result r = look(s, u"pinwheel", 1, 1);
        ASSERT_EQ(r.status, SliceLookupStatus::Ok);
        EXPECT_TRUE(std::isfinite(r.M) && std::isfinite(r.Y) && std::isfinite(r.cieY));
        EXPECT_NEAR(r.M, c.M, 1e-12);
        EXPECT_NEAR(r.Y, c.Y, 1e-12);
        EXPECT_EQ(r.C, kCallerC);
    }
}

// With single patches the pinwheel reads only the ring patches; with
// blending, the hub is the mean of the inner 3x3 block.
TEST(SliceLookup, pinwheelBlendingChoosesItsPoints)
{
    cSurface s = pinwheelSlice({10, 0, 50, 140, 60, 0.3}, {0, 10, 50, 120, 100, 0.1});
    EXPECT_EQ(look(s, u"pinwheel", 0, 0).M, 100.0); // the off-ring 1e6 values are never read

    // M 90 on the eight patches around the centre, 0 elsewhere (centre too).
    cSurface ring;
    for (int i = 0; i < 25; ++i) {
        const bool inner = i != 12 && i % 5 >= 1 && i % 5 <= 3 && i / 5 >= 1 && i / 5 <= 3;
        ring.addPoint(10.0 * (i % 5 - 2), 10.0 * (i / 5 - 2), 0, inner ? 90 : 0, 0, 0.2);
    }
    ring.avgPinwheel = true;
    // The hub is the mean of patches 6..8, 11..13, 16..18: 8 * 90 / 9.
    EXPECT_NEAR(look(ring, u"pinwheelAvg", 0, 0).M, 80.0, 1e-12);
    ring.avgPinwheel = false;
    EXPECT_EQ(look(ring, u"pinwheelAvg", 0, 0).M, 0.0); // patch 12 alone
}

// Linear slice: a* = 10 (x - 2), b* = 10 (y - 2), C 50, M = 100 + 20 x,
// Y = 100 + 20 y, CIE Y 0.2. At (5, -5): x = 2.5, y = 1.5, so C 50, M 150,
// Y 130, CIE Y 0.2, inside the grid and by extrapolation beyond it.
TEST(SliceLookup, quadsLinearSlice)
{
    cSurface s;
    for (int i = 0; i < 25; ++i) {
        const int x = i % 5, y = i / 5;
        s.addPoint(10.0 * (x - 2), 10.0 * (y - 2), 50, 100 + 20.0 * x, 100 + 20.0 * y, 0.2);
    }
    Result r = look(s, u"quads", 5, -5);
    ASSERT_EQ(r.status, SliceLookupStatus::Ok);
    EXPECT_NEAR(r.C, 50.0, 1e-12);
    EXPECT_NEAR(r.M, 150.0, 1e-12);
    EXPECT_NEAR(r.Y, 130.0, 1e-12);
    EXPECT_NEAR(r.cieY, 0.2, 1e-15);

    r = look(s, u"quads", 60, -40); // x = 8, y = -2: far outside
    ASSERT_EQ(r.status, SliceLookupStatus::Ok);
    EXPECT_NEAR(r.M, 260.0, 1e-9);
    EXPECT_NEAR(r.Y, 60.0, 1e-9);

    // All 25 patches equal: every fraction falls back to 0.
    cSurface same;
    for (int i = 0; i < 25; ++i)
        same.addPoint(1, 2, 30, 40, 50, 0.3);
    r = look(same, u"quads", 9, 9);
    ASSERT_EQ(r.status, SliceLookupStatus::Ok);
    EXPECT_EQ(r.C, 30.0);
    EXPECT_EQ(r.M, 40.0);
    EXPECT_EQ(r.Y, 50.0);
    EXPECT_DOUBLE_EQ(r.cieY, 0.3); // ten times 0.3, divided by ten
}

// A slice that is not affine: on the grid a* = 10 (x - 2), b* = 10 (y - 2),
// C = a*^2 + b*, M = b*^2 - a*, Y = a* b* + 50, CIE Y = 0.2 + 1e-4 a*^2 b*.
// On an affine slice any four corners give the affine value (interpolating
// an affine value along any line is exact), so a wrong corner goes unseen
// there; on these values it changes the answer. Each quad is an
// axis-aligned rectangle [a0, a1] x [b0, b1] of patches, over which the
// interpolation along b* and then a* is bilinear: a* b* and the linear
// terms come out exact, and a*^2 becomes (a0 + a1) a* - a0 a1, a straight
// line through the rectangle's two edges. The ten rectangles' a* ranges,
// in patches of the grid: the whole grid (-20, 20), the inner 3x3 block
// (-10, 10), the 3x3 corner blocks (-20, 0) and (0, 20) twice each, the 4x4
// blocks (-20, 10) and (-10, 20) twice each; their b* ranges are the same.
// The mean over the ten of (a0 + a1) a* - a0 a1: the slopes a0 + a1 sum to
// 0 and the products -a0 a1 to 400 + 100 + 0 + 0 + 4 * 200 = 1300, so
// a*^2 becomes 130 wherever the request lies, and so does b*^2; a*^2 b*
// becomes 130 b*.
TEST(SliceLookup, quadsOnASliceThatIsNotAffine)
{
    cSurface s;
    for (int i = 0; i < 25; ++i) {
        const double a = 10.0 * (i % 5 - 2), b = 10.0 * (i / 5 - 2);
        s.addPoint(a, b, a * a + b, b * b - a, a * b + 50, 0.2 + 1e-4 * a * a * b);
    }
    struct Case
    {
        double a, b;
    } cases[] = {{3, 4}, {-7, 12}, {0, 0}, {20, -20}, {35, -25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + ", " + std::to_string(c.b));
        const Result r = look(s, u"quads", c.a, c.b);
        ASSERT_EQ(r.status, SliceLookupStatus::Ok);
        EXPECT_NEAR(r.C, 130 + c.b, 1e-9);
        EXPECT_NEAR(r.M, 130 - c.a, 1e-9);
        EXPECT_NEAR(r.Y, c.a * c.b + 50, 1e-9);
        EXPECT_NEAR(r.cieY, 0.2 + 1e-4 * 130 * c.b, 1e-12);
    }
}

TEST(SliceLookup, closestRanksByDistanceAndNeverFallsBackToPatchZero)
{
    cSurface s = affineSlice();
    // On a patch: that patch's values (patch 18 at (10, 10)).
    Result r = look(s, u"closest", 10, 10);
    ASSERT_EQ(r.status, SliceLookupStatus::Ok);
    EXPECT_NEAR(r.M, affineAt(10, 10).M, 1e-12);

    // Far from every patch (squared distances over 1000): the four nearest
    // patches (24, 19, 23, 18) still take the places, and their pairs
    // extrapolate the affine values, instead of answering with patch 0.
    r = look(s, u"closest", 100, 100);
    ASSERT_EQ(r.status, SliceLookupStatus::Ok);
    EXPECT_NEAR(r.M, affineAt(100, 100).M, 1e-9);
    EXPECT_NEAR(r.C, affineAt(100, 100).C, 1e-9);

    // A slice of two patches: the empty places repeat the last filled one.
    cSurface two;
    two.addPoint(0, 0, 10, 10, 10, 0.1);
    two.addPoint(0, 10, 20, 30, 40, 0.5);
    r = look(two, u"closest", 0, 2.5);
    ASSERT_EQ(r.status, SliceLookupStatus::Ok);
    EXPECT_NEAR(r.M, 15.0, 1e-12);
}

TEST(SliceLookup, halfAverageNotesEmptyQuadrants)
{
    cSurface s;
    s.addPoint(0, 0, 10, 10, 10, 0.1);
    s.addPoint(10, 0, 20, 20, 20, 0.2);
    s.addPoint(0, -10, 30, 30, 30, 0.3);
    s.addPoint(10, -10, 40, 40, 40, 0.4);
    // Mean (5, -5): UL gets (0, 0), UR (10, 0), LL (0, -10), LR (10, -10).
    Result r = look(s, u"halfAverage", 5, -5);
    ASSERT_EQ(r.status, SliceLookupStatus::Ok);
    EXPECT_NEAR(r.M, 25.0, 1e-12);
    EXPECT_TRUE(s.comments.isEmpty());

    // A patch exactly on the mean a* counts as right, on the mean b* as lower.
    cSurface onMean;
    onMean.addPoint(0, 0, 10, 10, 10, 0.1);
    onMean.addPoint(10, 10, 20, 20, 20, 0.2);
    onMean.addPoint(5, 5, 30, 30, 30, 0.3);
    // Mean (5, 5): (0, 0) LL, (10, 10) UR, (5, 5) LR; UL is empty.
    r = look(onMean, u"halfAverage", 5, 5);
    ASSERT_EQ(r.status, SliceLookupStatus::Ok);
    EXPECT_EQ(onMean.comments, QStringLiteral(" | surface missing points in UL quadrant"));
    (void)look(onMean, u"halfAverage", 5, 5);
    EXPECT_EQ(onMean.comments, QStringLiteral(" | surface missing points in UL quadrant | surface missing "
                                              "points in UL quadrant"));
    EXPECT_TRUE(std::isfinite(r.M));
}

// No method returns infinities or not-a-numbers, and no failure passes
// silently: a failed lookup writes nothing and says why.
TEST(SliceLookup, failuresAreReportedAndWriteNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    cSurface small;
    for (int i = 0; i < 12; ++i)
        small.addPoint(i, i, i, i, i, 0.1);
    cSurface empty;
    cSurface equal;
    for (int i = 0; i < 25; ++i)
        equal.addPoint(1, 1, 10, 20, 30, 0.4);

    struct Case
    {
        const char* name;
        cSurface slice;
        const char16_t* method;
        double a, b;
        SliceLookupStatus status;
    } cases[] = {
        {"extremes, 12 patches", small, u"extremes", 0, 0, SliceLookupStatus::TooFewPatches},
        {"centerPatch, 12 patches", small, u"centerPatch", 0, 0, SliceLookupStatus::TooFewPatches},
        {"quads, 12 patches", small, u"quads", 0, 0, SliceLookupStatus::TooFewPatches},
        {"pinwheel, 12 patches", small, u"pinwheel", 0, 0, SliceLookupStatus::TooFewPatches},
        {"closest, empty", empty, u"closest", 0, 0, SliceLookupStatus::TooFewPatches},
        {"halfAverage, empty", empty, u"halfAverage", 0, 0, SliceLookupStatus::TooFewPatches},
        {"pinwheel, NaN", affineSlice(), u"pinwheel", nan, 0, SliceLookupStatus::NoEnclosingSpokes},
        {"extremes, NaN", affineSlice(), u"extremes", nan, 0, SliceLookupStatus::NotFinite},
        {"closest, NaN", affineSlice(), u"closest", 0, nan, SliceLookupStatus::NotFinite},
        {"quads, NaN", affineSlice(), u"quads", nan, nan, SliceLookupStatus::NotFinite},
        {"halfAverage, NaN", affineSlice(), u"halfAverage", nan, 0, SliceLookupStatus::NotFinite},
        // Every spoke on the hub: no chord to meet away from the hub.
        {"pinwheel, equal patches", equal, u"pinwheel", 5, 5, SliceLookupStatus::NoChordIntersection},
        {"quads, infinite", affineSlice(), u"quads", std::numeric_limits<double>::infinity(), 0,
         SliceLookupStatus::NotFinite},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = look(c.slice, c.method, c.a, c.b);
        EXPECT_EQ(r.status, c.status);
        expectUntouched(r);
        EXPECT_FALSE(sliceLookupStatusText(r.status).isEmpty());
    }

    // The equal slice still answers at its hub, and every corner method
    // falls back to a fraction of 0 on its level pairs.
    for (const char16_t* method : {u"pinwheel", u"extremes", u"closest", u"quads", u"halfAverage"}) {
        SCOPED_TRACE(QString::fromUtf16(method).toStdString());
        const Result r = look(equal, method, 1, 1);
        ASSERT_EQ(r.status, SliceLookupStatus::Ok);
        EXPECT_EQ(r.M, 20.0);
    }
    // A slice holding a value that is not a number cannot be ordered into a pinwheel.
    cSurface broken = affineSlice();
    broken.correctSlice(12, nan, 0, 0, 0, 0);
    EXPECT_EQ(look(broken, u"pinwheel", 1, 1).status, SliceLookupStatus::NotFinite);
}
