// SPDX-License-Identifier: GPL-3.0-or-later
// Colour-space descriptor and regression solver: affine data is reproduced
// exactly by every path, inside and outside the training data; condensing,
// enclosure and the errors of the class.
#include "RegressionFixtures.h"

#include "numerics/ColorSpaceInfo.h"
#include "numerics/NumericsError.h"
#include "numerics/RegressionSolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace RegressionFixtures;

namespace {

// Returns the message of a NumericsError thrown by f, or an empty string if f returns normally.
// Other exception types pass through to the test.
QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const NumericsError& e) {
        return e.message();
    }
    return QString();
}

// Trains on `training`, solves `tests` and returns the exported values of
// the output side.
std::vector<std::vector<double>> solve(const QString& sourceSpace, const QString& destSpace,
                                       const QString& direction, const std::vector<Sample>& training,
                                       const std::vector<Sample>& tests, double lambdaIn, double lambdaOut,
                                       RegressionSolver::Statistics* stats = nullptr)
{
    auto train = makeList(sourceSpace, destSpace, training);
    auto test = makeList(sourceSpace, destSpace, tests);
    RegressionSolver solver(*train, direction);
    solver.AddTestSet(*test, direction);
    solver.SolveTestSet(lambdaIn, lambdaOut);
    QVcolorList& out = solver.ExportTestSet(direction);
    // The export must write into the list handed to AddTestSet, not into a copy of it.
    EXPECT_EQ(&out, test.get());
    if (stats)
        *stats = solver.statistics();
    // The direction is matched without regard to case. "src2dest" predicts the dest side (index
    // 1), and any other accepted direction predicts the source side (index 0).
    const bool forward = direction.compare(u"src2dest", Qt::CaseInsensitive) == 0;
    const int side = forward ? 1 : 0;
    // The channel count comes from the first test sample, so callers pass at least one test
    // sample.
    const std::size_t channels = forward ? tests.front().dest.size() : tests.front().source.size();
    std::vector<std::vector<double>> result;
    // colorCount0 is the last index, not a count, so the loop is inclusive; an empty list gives
    // -1.
    for (int i = 0; i <= out.colorCount0(); ++i) {
        std::vector<double> y;
        for (std::size_t c = 0; c < channels; ++c)
            y.push_back(out.colorN(i)->c(side, static_cast<int>(c) + 1));
        result.push_back(y);
    }
    return result;
}

// Absolute tolerance 1e-8 per channel. The channel count is taken from want, so extra channels in
// got are not checked.
void expectExact(const std::vector<std::vector<double>>& got, const std::vector<std::vector<double>>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        for (std::size_t c = 0; c < want[i].size(); ++c)
            EXPECT_NEAR(got[i][c], want[i][c], 1e-8) << "point " << i << " channel " << c;
}

// Rows are the L, a and b outputs. kLabToCmy is used for dest2src: there x plays Lab and f(x) is
// the CMY source side.
const Affine kCmyToLab{{{-0.30, -0.25, -0.20}, {0.10, 0.60, -0.15}, {-0.40, 0.05, 0.70}}, {95.0, -1.0, 3.0}};
const Affine kLabToCmy{{{-1.20, 0.30, -0.20}, {-0.90, -0.80, 0.10}, {-1.00, 0.20, -0.95}},
                       {120.0, 100.0, 110.0}};
// The same as kCmyToLab, with a fourth column for black.
const Affine kCmykToLab{{{-0.30, -0.25, -0.20, -0.45}, {0.10, 0.60, -0.15, 0.02}, {-0.40, 0.05, 0.70, 0.03}},
                        {95.0, -1.0, 3.0}};

} // namespace

TEST(ColorSpaceInfo, sidesCountsAndCodes)
{
    cColorDefRecord cdr;
    cdr.sourceSpace = QStringLiteral("CMYK");
    cdr.destSpace = QStringLiteral("Lab ");
    // The direction text is matched regardless of case. dSrc and dDest are one less than the
    // channel count: CMYK gives 3 and Lab gives 2.
    const ColorSpaceInfo forward(cdr, QStringLiteral("SRC2DEST"));
    EXPECT_EQ(forward.indexSrc, 0);
    EXPECT_EQ(forward.dSrc, 3);
    EXPECT_EQ(forward.csSrc, 0);
    EXPECT_EQ(forward.indexDest, 1);
    EXPECT_EQ(forward.dDest, 2);
    EXPECT_EQ(forward.csDest, 3);
    // The backward direction swaps every index, count and code of the two sides.
    const ColorSpaceInfo backward(cdr, QStringLiteral("dest2src"));
    EXPECT_EQ(backward.indexSrc, 1);
    EXPECT_EQ(backward.dSrc, 2);
    EXPECT_EQ(backward.csSrc, 3);
    EXPECT_EQ(backward.indexDest, 0);
    EXPECT_EQ(backward.dDest, 3);
    EXPECT_EQ(backward.csDest, 0);
    EXPECT_FALSE(forward.Compatible(backward));

    // The unknown direction is quoted in the message, and the constructor throws instead of
    // building an object.
    EXPECT_EQ(errorOf([&] { ColorSpaceInfo(cdr, QStringLiteral("sideways")); }),
              QStringLiteral("[ColorSpaceInfo:Constructor] Unknown transformdir 'sideways'"));

    // Names are matched regardless of case, and "dLab" maps to the Lab code. Unlisted names such
    // as "CMY " and "LCH ", and the empty name, give -1.
    struct Code
    {
        const char16_t* space;
        int code;
    } codes[] = {{u"Lab ", 3}, {u"lab ", 3},  {u"dLab", 3},  {u"RGB ", 6}, {u"XYZ ", 7},
                 {u"CMYK", 0}, {u"CMY ", -1}, {u"LCH ", -1}, {u"", -1},    {u"6CLR", -1}};
    for (const Code& c : codes)
        EXPECT_EQ(ColorSpaceInfo::getCSCode(QString::fromUtf16(c.space)), c.code);
    EXPECT_EQ(ColorSpaceInfo::getString(4), QStringLiteral("LCH"));
    EXPECT_EQ(ColorSpaceInfo::getString(3), QStringLiteral("Lab "));
    // Codes outside the known table, 9 and -1 here, map to an empty string.
    EXPECT_EQ(ColorSpaceInfo::getString(9), QString());
    EXPECT_EQ(ColorSpaceInfo::getString(-1), QString());
}

// For y = A x + b the global trend is A, every local plane is A, and the
// ridge pulls towards A: the prediction is exact whatever lambda, enclosed
// or not.
TEST(RegressionSolver, affineDataIsReproducedExactly)
{
    std::mt19937_64 rng(81);
    struct Direction
    {
        const char* name;
        QString direction;
        const Affine* f;
        // lo and hi bound the input x of f, whichever side of the sample x lands on.
        double lo, hi; // range of the inputs
    } directions[] = {
        {"CMY to Lab", QStringLiteral("src2dest"), &kCmyToLab, 0, 100},
        {"Lab to CMY", QStringLiteral("dest2src"), &kLabToCmy, -40, 90},
    };
    for (const Direction& d : directions) {
        std::vector<Sample> training;
        for (int i = 0; i < 120; ++i) {
            const std::vector<double> x = uniformPoint(rng, 3, d.lo, d.hi);
            // In src2dest x is the source and f(x) the destination. In dest2src x is the
            // destination and the solver must recover the source f(x).
            training.push_back(d.direction == QStringLiteral("src2dest") ? Sample{x, (*d.f)(x)}
                                                                         : Sample{(*d.f)(x), x});
        }
        // For CMY, span 100 puts inner points in [30, 70) and outer points in [110, 140) per
        // channel. For Lab, span 130 gives [-1, 51) and [103, 142).
        const double span = d.hi - d.lo;
        std::vector<Sample> tests;
        std::vector<std::vector<double>> expected;
        for (int i = 0; i < 12; ++i) {
            // Half well inside the data, half beyond its range.
            const std::vector<double> x = i < 6 ? uniformPoint(rng, 3, d.lo + 0.3 * span, d.hi - 0.3 * span)
                                                : uniformPoint(rng, 3, d.hi + 0.1 * span, d.hi + 0.4 * span);
            // The predicted side starts at zero and is overwritten by the export.
            const std::vector<double> placeholder(3, 0.0);
            tests.push_back(d.direction == QStringLiteral("src2dest") ? Sample{x, placeholder}
                                                                      : Sample{placeholder, x});
            expected.push_back((*d.f)(x));
        }
        for (double lambdaIn : {0.1, 1.0, 10.0}) {
            SCOPED_TRACE(std::string(d.name) + ", lambdaIn " + std::to_string(lambdaIn));
            RegressionSolver::Statistics stats;
            expectExact(solve(QStringLiteral("CMY "), QStringLiteral("Lab "), d.direction, training, tests,
                              lambdaIn, 10.0, &stats),
                        expected);
            // Together with the next check, this demands exactly six enclosed points for every
            // lambdaIn.
            EXPECT_GE(stats.enclosed, 6); // the inner points
            EXPECT_LE(stats.enclosed, 6); // the outer points are not enclosed
        }
    }
}

TEST(RegressionSolver, cmykByBlackLevelReproducesAffineData)
{
    std::mt19937_64 rng(4711);
    std::vector<Sample> training;
    // Six black levels, 0 to 100 in steps of 20, with 30 points each: 180 training points.
    for (double k : {0.0, 20.0, 40.0, 60.0, 80.0, 100.0}) {
        for (int i = 0; i < 30; ++i) {
            std::vector<double> x = uniformPoint(rng, 3, 0, 100);
            x.push_back(k);
            training.push_back({x, kCmykToLab(x)});
        }
    }
    std::vector<Sample> tests;
    std::vector<std::vector<double>> expected;
    // `level` is the black the prediction follows.
    const auto add = [&](std::vector<double> cmy, double k, double level) {
        std::vector<double> x = cmy;
        x.push_back(k);
        tests.push_back({x, {0, 0, 0}});
        cmy.push_back(level);
        expected.push_back(kCmykToLab(cmy));
    };
    for (double k : {0.0, 40.0, 100.0}) {
        add(uniformPoint(rng, 3, 35, 65), k, k);   // inside its level's C, M, Y
        // [115, 140) in every channel lies beyond the [0, 100) of every level.
        add(uniformPoint(rng, 3, 115, 140), k, k); // beyond every level
    }
    // 30 lies 10 from the levels 20 and 40, so no level is within 0.1 of it.
    add(uniformPoint(rng, 3, 40, 60), 30.0, 30.0); // between two levels: four channels
    // Within 0.1 of a level: solved on that level's C, M and Y alone, so it
    // follows the level's black, not its own.
    add(uniformPoint(rng, 3, 40, 60), 40.05, 40.0);

    for (double lambdaIn : {0.1, 1.0, 10.0}) {
        SCOPED_TRACE(lambdaIn);
        RegressionSolver::Statistics stats;
        expectExact(solve(QStringLiteral("CMYK"), QStringLiteral("Lab "), QStringLiteral("src2dest"),
                          training, tests, lambdaIn, 10.0, &stats),
                    expected);
        // Both roads were taken: black-level solves and the four-channel fallback.
        EXPECT_GE(stats.blackLevelSolved, 3);
        EXPECT_LT(stats.blackLevelSolved, stats.testPoints);
    }
}

// lambdaOut keeps its fraction on the CMYK path: a point outside the data
// is drawn towards the trend by 2.5, not by 2.
TEST(RegressionSolver, lambdaOutIsNotTruncated)
{
    std::mt19937_64 rng(99);
    std::vector<Sample> training;
    for (int i = 0; i < 150; ++i) {
        std::vector<double> x = uniformPoint(rng, 4, 0, 100);
        // i % 6 puts every training point on one of the levels 0, 20, ..., 100.
        x[3] = 20.0 * (i % 6);
        const double c = x[0] / 100, m = x[1] / 100, y = x[2] / 100, k = x[3] / 100;
        // The quadratic terms make the data curved, so the trend and the local fit differ and
        // lambdaOut changes the answer.
        training.push_back(
            {x, {95 - 40 * c * m - 30 * y * y - 50 * k, 60 * m * m - 20 * c, 70 * y - 10 * c * y}});
    }
    // C, M and Y lie beyond 100, and the black of 50 falls between the levels 40 and 60.
    const std::vector<Sample> outside{{{130, 125, 140, 50}, {0, 0, 0}}};
    const auto at = [&](double lambdaOut) {
        return solve(QStringLiteral("CMYK"), QStringLiteral("Lab "), QStringLiteral("src2dest"), training,
                     outside, 1.0, lambdaOut)[0];
    };
    const std::vector<double> two = at(2.0), twoAndAHalf = at(2.5), three = at(3.0);
    double fromTwo = 0.0, fromThree = 0.0;
    for (std::size_t c = 0; c < 3; ++c) {
        fromTwo += std::fabs(twoAndAHalf[c] - two[c]);
        fromThree += std::fabs(twoAndAHalf[c] - three[c]);
    }
    // The result for 2.5 must differ from the results for both 2 and 3. A lambdaOut cut to an
    // integer would match one of them.
    EXPECT_GT(fromTwo, 1e-6);
    EXPECT_GT(fromThree, 1e-6);
}

// Training points within 0.1 in every source channel merge into their mean;
// a chain of such points forms one group per head, and a point within 0.1 of
// two heads counts in both.
TEST(RegressionSolver, condensesNearlyEqualTrainingPoints)
{
    std::mt19937_64 rng(5);
    // Each neighbouring pair differs by 0.08 in channel 0 and so merges. The ends differ by 0.16,
    // so 0.08 joins both groups: (0 + 0.08) / 2 = 0.04 with dest 15, and (0.08 + 0.16) / 2 = 0.12
    // with dest 25.
    std::vector<Sample> training{
        {{0.00, 50, 50}, {10, 0, 0}},
        {{0.08, 50, 50}, {20, 0, 0}},
        {{0.16, 50, 50}, {30, 0, 0}},
    };
    for (int i = 0; i < 40; ++i) {
        // Channel 0 is drawn from [5, 100), which keeps the random points more than 0.1 from the
        // chain near 0.
        const std::vector<double> x = uniformPoint(rng, 3, 5, 100);
        training.push_back({x, kCmyToLab(x)});
    }
    auto train = makeList(QStringLiteral("CMY "), QStringLiteral("Lab "), training);
    auto test = makeList(QStringLiteral("CMY "), QStringLiteral("Lab "), {{{50, 50, 50}, {0, 0, 0}}});
    RegressionSolver solver(*train, QStringLiteral("src2dest"));
    solver.AddTestSet(*test, QStringLiteral("src2dest"));
    solver.SolveTestSet(1.0, 10.0);
    // trainSrc holds the condensed training sources after the solve. nRows() returns the last row
    // index, hence the + 1.
    ASSERT_TRUE(solver.trainSrc);
    EXPECT_EQ(solver.trainSrc->nRows() + 1, 42); // 43 points, the chain of three gives two
    EXPECT_NEAR(solver.trainSrc->get(0, 0), 0.04, 1e-15);
    EXPECT_NEAR(solver.trainDest->get(0, 0), 15.0, 1e-15);
    EXPECT_NEAR(solver.trainSrc->get(1, 0), 0.12, 1e-15);
    EXPECT_NEAR(solver.trainDest->get(1, 0), 25.0, 1e-15);
    // The first random point is not merged with anything and appears unchanged after the two
    // merged rows.
    EXPECT_EQ(solver.trainSrc->get(2, 0), training[3].source[0]);
}

TEST(RegressionSolver, testPointOnATrainingPointIsEnclosed)
{
    std::mt19937_64 rng(17);
    std::vector<Sample> training;
    for (int i = 0; i < 60; ++i) {
        const std::vector<double> x = uniformPoint(rng, 3, 0, 100);
        training.push_back({x, kCmyToLab(x)});
    }
    RegressionSolver::Statistics stats;
    const auto got = solve(QStringLiteral("CMY "), QStringLiteral("Lab "), QStringLiteral("src2dest"),
                           training, {{training[7].source, {0, 0, 0}}}, 1.0, 10.0, &stats);
    EXPECT_EQ(stats.enclosed, 1);
    EXPECT_EQ(stats.hullSolves, 0); // no hull point was needed
    expectExact(got, {training[7].dest});
}

TEST(RegressionSolver, indexedSortKeepsTiesInOrderAndPutsNaNLast)
{
    // In-place ascending sort that returns original indices: {3, 1, NaN, 2, 1} becomes {1, 1, 2,
    // 3, NaN}. The two 1s keep their order, giving the indices 1 and 4.
    std::vector<double> values{3, 1, std::numeric_limits<double>::quiet_NaN(), 2, 1};
    const std::vector<std::int32_t> index = RegressionSolver::IndexedSort(values);
    EXPECT_EQ(index, (std::vector<std::int32_t>{1, 4, 3, 0, 2}));
    EXPECT_EQ(values[0], 1.0);
    EXPECT_EQ(values[3], 3.0);
    EXPECT_TRUE(std::isnan(values[4]));
}

TEST(RegressionSolver, emptyTestListIsLeftAsItWas)
{
    std::vector<Sample> training;
    std::mt19937_64 rng(3);
    for (int i = 0; i < 20; ++i) {
        const std::vector<double> x = uniformPoint(rng, 3, 0, 100);
        training.push_back({x, kCmyToLab(x)});
    }
    auto train = makeList(QStringLiteral("CMY "), QStringLiteral("Lab "), training);
    // With no test samples, solving throws nothing and the export leaves the list empty.
    auto test = makeList(QStringLiteral("CMY "), QStringLiteral("Lab "), {});
    RegressionSolver solver(*train, QStringLiteral("src2dest"));
    solver.AddTestSet(*test, QStringLiteral("src2dest"));
    solver.SolveTestSet(1.0, 10.0);
    EXPECT_EQ(solver.ExportTestSet(QStringLiteral("src2dest")).colorCount0(), -1);
}

TEST(RegressionSolver, misuseAndBadDataRaiseTheClassException)
{
    std::mt19937_64 rng(11);
    std::vector<Sample> training;
    for (int i = 0; i < 20; ++i) {
        const std::vector<double> x = uniformPoint(rng, 3, 0, 100);
        training.push_back({x, kCmyToLab(x)});
    }
    auto cmy = makeList(QStringLiteral("CMY "), QStringLiteral("Lab "), training);
    auto cmyk = makeList(QStringLiteral("CMYK"), QStringLiteral("Lab "), {{{1, 2, 3, 4}, {50, 0, 0}}});

    RegressionSolver solver(*cmy, QStringLiteral("src2dest"));
    // The training set is CMY and the test set CMYK, so their descriptors do not match.
    EXPECT_EQ(errorOf([&] { solver.AddTestSet(*cmyk, QStringLiteral("src2dest")); }),
              QStringLiteral("[RegressionSolver:AddTestSet] Incompatible Train/Test Data!"));
    // A refused test set leaves testSrc unset, so the following solve and export both fail.
    EXPECT_FALSE(solver.testSrc); // nothing loaded
    EXPECT_EQ(errorOf([&] { solver.SolveTestSet(1, 10); }),
              QStringLiteral("[RegressionSolver:SolveTestSet] No test set loaded!"));
    EXPECT_EQ(errorOf([&] { solver.ExportTestSet(QStringLiteral("src2dest")); }),
              QStringLiteral("[RegressionSolver:ExportTestSet] No test set loaded!"));
    EXPECT_EQ(errorOf([&] { solver.AddTrainingSet(*cmy, QStringLiteral("up")); }),
              QStringLiteral("[ColorSpaceInfo:Constructor] Unknown transformdir 'up'"));

    // Each case builds a new solver. Loading succeeds, and the failure appears only in
    // SolveTestSet.
    const auto failure = [](std::vector<Sample> train, std::vector<Sample> test) {
        auto trainList = makeList(QStringLiteral("CMY "), QStringLiteral("Lab "), train);
        auto testList = makeList(QStringLiteral("CMY "), QStringLiteral("Lab "), test);
        RegressionSolver s(*trainList, QStringLiteral("src2dest"));
        s.AddTestSet(*testList, QStringLiteral("src2dest"));
        return errorOf([&] { s.SolveTestSet(1, 10); });
    };
    const std::vector<Sample> one{{{50, 50, 50}, {0, 0, 0}}};
    EXPECT_EQ(failure({}, one),
              QStringLiteral("[RegressionSolver:GetGlobalTrend] Not enough training points!"));
    // Three points are already refused for three source channels.
    EXPECT_EQ(failure({training.begin(), training.begin() + 3}, one),
              QStringLiteral("[RegressionSolver:GetGlobalTrend] Not enough training points!"));
    std::vector<Sample> flat = training;
    // Source channel 1 fixed at 50 for every point.
    for (Sample& s : flat)
        s.source[1] = 50;
    EXPECT_EQ(failure(flat, one),
              QStringLiteral(
                  "[RegressionSolver:GetGlobalTrend] A source channel does not vary in the training set!"));
    std::vector<Sample> broken = training;
    broken[4].dest[1] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(
        failure(broken, one),
        QStringLiteral("[RegressionSolver:SolveTestSet] Training data holds values that are not numbers!"));
    // An infinite input gets the same "not numbers" message as a NaN.
    EXPECT_EQ(failure(training, {{{50, std::numeric_limits<double>::infinity(), 50}, {0, 0, 0}}}),
              QStringLiteral("[RegressionSolver:SolveTestSet] Test data holds values that are not numbers!"));
    // Finite values so large that the sums of the fit overflow: no prediction
    // that is not a number reaches the test list.
    std::vector<Sample> huge = training;
    // 1.7e308 is close to the largest double, so sums of such values overflow to infinity. The
    // failure comes from SolveTikhonov, not from the input check.
    for (Sample& s : huge)
        s.dest = {1.7e308, -1.7e308, 1.7e308};
    EXPECT_EQ(failure(huge, one),
              QStringLiteral("[RegressionSolver:SolveTikhonov] The prediction is not a finite number!"));
}

namespace {

// Reports nothing and never cancels; a solve that reports goes point after
// point on its own thread.
class SilentProgress final : public RegressionProgress
{
public:
    // Empty overrides. cancelRequested keeps the base behaviour, yet setting this object still
    // forces the one-thread path.
    void setMaximum(int) override {}
    void setValue(double) override {}
};

} // namespace

// The test points of a solve that reports no progress are shared among
// threads: every prediction and every count is the one the solve on one
// thread makes, bit for bit, and a failure is the first point's failure.
TEST(RegressionSolver, pointsSharedAmongThreadsGiveTheSameSolve)
{
    std::mt19937_64 rng(5);
    // A curved relation, so that every point has its own neighbourhood.
    const auto lab = [](const std::vector<double>& x) {
        const std::vector<double> y = kCmyToLab(x);
        return std::vector<double>{y[0] - 0.002 * x[0] * x[1], y[1] + 0.01 * x[2] * std::sin(x[0] / 20),
                                   y[2] + 0.003 * x[1] * x[2]};
    };
    std::vector<Sample> training;
    for (int i = 0; i < 200; ++i) {
        const std::vector<double> x = uniformPoint(rng, 3, 0, 100);
        training.push_back({x, lab(x)});
    }
    std::vector<Sample> tests;
    for (int i = 0; i < 60; ++i) {
        // Every third point is drawn from [90, 130), partly beyond the training range [0, 100).
        // The others come from [5, 95), which yields both enclosed and unenclosed points.
        const std::vector<double> x = uniformPoint(rng, 3, i % 3 == 0 ? 90 : 5, i % 3 == 0 ? 130 : 95);
        // dest2src: the destination holds the Lab input, and the CMY source, zero here, is
        // predicted.
        tests.push_back({{0, 0, 0}, lab(x)});
    }
    const auto run = [&](bool reporting, RegressionSolver::Statistics& stats) {
        auto train = makeList(QStringLiteral("CMY "), QStringLiteral("Lab "), training);
        auto test = makeList(QStringLiteral("CMY "), QStringLiteral("Lab "), tests);
        RegressionSolver solver(*train, QStringLiteral("dest2src"));
        SilentProgress progress;
        if (reporting)
            solver.progress = &progress;
        solver.AddTestSet(*test, QStringLiteral("dest2src"));
        solver.SolveTestSet(1.0, 10.0);
        solver.ExportTestSet(QStringLiteral("dest2src"));
        stats = solver.statistics();
        std::vector<double> out;
        for (int i = 0; i <= test->colorCount0(); ++i)
            for (int c = 1; c <= 3; ++c)
                out.push_back(test->colorN(i)->c(0, c));
        return out;
    };
    RegressionSolver::Statistics alone, shared;
    const std::vector<double> one = run(true, alone);
    // Three shared runs, each compared with EXPECT_EQ on doubles, so any difference in scheduling
    // has to leave every bit unchanged.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(run(false, shared), one);
        EXPECT_EQ(shared.enclosed, alone.enclosed);
        EXPECT_EQ(shared.hullSolves, alone.hullSolves);
        EXPECT_EQ(shared.hullSolvesNotConverged, alone.hullSolvesNotConverged);
        EXPECT_EQ(shared.testPoints, alone.testPoints);
    }
    EXPECT_GT(alone.enclosed, 0);
    EXPECT_LT(alone.enclosed, 60);

    // A reporting solve asked to stop after three points: those three are
    // reported done, and the solve ends with "Abort".
    {
        class Stopping final : public RegressionProgress
        {
        public:
            // setMaximum receives the last index, 59 for 60 points. setValue receives each
            // finished point's index, and cancel is asked for once three have been reported.
            void setMaximum(int m) override { maximum = m; }
            void setValue(double v) override { done.push_back(v); }
            bool cancelRequested() const override { return done.size() >= 3; }
            int maximum = -1;
            std::vector<double> done;
        } stopping;
        auto train = makeList(QStringLiteral("CMY "), QStringLiteral("Lab "), training);
        auto test = makeList(QStringLiteral("CMY "), QStringLiteral("Lab "), tests);
        RegressionSolver solver(*train, QStringLiteral("dest2src"));
        solver.progress = &stopping;
        solver.AddTestSet(*test, QStringLiteral("dest2src"));
        EXPECT_EQ(errorOf([&] { solver.SolveTestSet(1.0, 10.0); }),
                  QStringLiteral("[RegressionSolver:SolveTestSet] Abort"));
        EXPECT_EQ(stopping.maximum, 59);
        EXPECT_EQ(stopping.done, (std::vector<double>{0, 1, 2}));
    }

    // Sums that overflow on every point: the solve fails as on one thread.
    std::vector<Sample> huge = training;
    for (Sample& s : huge)
        s.source = {1.7e308, -1.7e308, 1.7e308};
    auto train = makeList(QStringLiteral("CMY "), QStringLiteral("Lab "), huge);
    auto test = makeList(QStringLiteral("CMY "), QStringLiteral("Lab "), tests);
    RegressionSolver solver(*train, QStringLiteral("dest2src"));
    solver.AddTestSet(*test, QStringLiteral("dest2src"));
    EXPECT_EQ(errorOf([&] { solver.SolveTestSet(1.0, 10.0); }),
              QStringLiteral("[RegressionSolver:SolveTikhonov] The prediction is not a finite number!"));
}
