// SPDX-License-Identifier: GPL-3.0-or-later
// Distance of the origin from the convex hull of matrix rows. The expected
// values are closed forms of the penalised problem
//     min x'(s*G + 1e-10*I)x + lambda*(1 - sum x)^2,  x >= 0,  lambda = 1e6:
// one row r: x = lambda / (100 + lambda + 1e-10), distance x*|r|;
// rows (1, 1), (1, -1): by symmetry x1 = x2 = lambda / (100 + 2*lambda + 1e-10),
// the combination (2*x1, 0).
#include "HullProblems.h"
#include "numerics/QPSolver.h"
#include "numerics/eMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

eMatrix rowsMatrix(const std::vector<std::vector<double>>& rows)
{
    eMatrix M(static_cast<std::int32_t>(rows.size()) - 1, static_cast<std::int32_t>(rows.front().size()) - 1);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            M.set(static_cast<std::int32_t>(r), static_cast<std::int32_t>(c), rows[r][c]);
    return M;
}

std::vector<std::int32_t> allRows(const eMatrix& M)
{
    std::vector<std::int32_t> rows;
    for (std::int32_t r = 0; r <= M.nRows(); ++r)
        rows.push_back(r);
    return rows;
}

constexpr double kLambda = 1e6;

} // namespace

TEST(HullDistance, closedForms)
{
    const double single = kLambda / (100.0 + kLambda + 1e-10); // 0.99990001
    const double pair = 2.0 * kLambda / (100.0 + 2.0 * kLambda + 1e-10);
    struct Case
    {
        const char* name;
        std::vector<std::vector<double>> rows;
        double distance;
        std::vector<double> projection;
    };
    const Case cases[] = {
        {"one row (3, 4)", {{3, 4}}, 5.0 * single, {3.0 * single, 4.0 * single}},
        {"one row (1, 2, -2)", {{1, 2, -2}}, 3.0 * single, {single, 2.0 * single, -2.0 * single}},
        {"rows (1, 1), (1, -1)", {{1, 1}, {1, -1}}, pair, {pair, 0.0}},
        {"r and -r", {{3, 4}, {-3, -4}}, 0.0, {0.0, 0.0}},
        {"r and -r in 3-D, listed twice", {{1, -2, 5}, {-1, 2, -5}, {1, -2, 5}}, 0.0, {0.0, 0.0, 0.0}},
        {"rows of length 0", {{0, 0}, {0, 0}}, 0.0, {0.0, 0.0}},
    };
    EXPECT_NEAR(5.0 * single, 4.99950005, 1e-8);
    EXPECT_NEAR(pair, 0.999950002, 1e-9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const eMatrix M = rowsMatrix(c.rows);
        QPSolver solver;
        std::vector<double> projection(7, 42.0); // resized and overwritten
        const QPSolver::Result result = solver.getProjection(M, allRows(M), projection);
        EXPECT_TRUE(result.converged()) << qPrintable(resultText(result.status));
        if (c.distance == 0.0)
            EXPECT_LT(result.distance, 1e-6);
        else
            EXPECT_NEAR(result.distance, c.distance, 1e-9 * c.distance);
        ASSERT_EQ(projection.size(), c.projection.size());
        for (std::size_t i = 0; i < projection.size(); ++i)
            EXPECT_NEAR(projection[i], c.projection[i], 1e-6);
    }
}

// The nearest point of the segment from (1, 0) to (1, 1) is its end (1, 0).
TEST(HullDistance, nearestPointAtAVertex)
{
    const eMatrix M = rowsMatrix({{1, 0}, {1, 1}});
    QPSolver solver;
    std::vector<double> projection;
    const QPSolver::Result result = solver.getProjection(M, {0, 1}, projection);
    EXPECT_TRUE(result.converged());
    EXPECT_NEAR(result.distance, 1.0, 1e-3);
    EXPECT_NEAR(projection[0], 1.0, 1e-3);
    EXPECT_NEAR(projection[1], 0.0, 1e-3);
    EXPECT_FALSE(result.encloses(0.1));
}

// Multiplying every row by k leaves the problem as it is (the scale s removes
// k), so the minimiser takes the same path and the distance is k times as long.
TEST(HullDistance, scalingTheRowsScalesTheDistance)
{
    std::mt19937_64 rng(7);
    for (int k = 0; k < 20; ++k) {
        SCOPED_TRACE(k);
        const HullProblems::Problem problem = HullProblems::make(rng, 3, 6);
        QPSolver solver;
        std::vector<double> projection;
        const QPSolver::Result base = solver.getProjection(problem.points, problem.rows, projection);
        for (const double factor : {0.01, 7.5, 1000.0}) {
            const eMatrix scaled = problem.points * factor;
            std::vector<double> scaledProjection;
            const QPSolver::Result result = solver.getProjection(scaled, problem.rows, scaledProjection);
            EXPECT_EQ(result.status, base.status);
            EXPECT_NEAR(result.distance, factor * base.distance, 1e-9 * factor * base.distance);
        }
    }
}

// One solver serves a whole neighbour search: every call starts afresh.
TEST(HullDistance, callsAreIndependent)
{
    const eMatrix M = rowsMatrix({{3, 4}, {-3, -4}, {6, 8}, {1, 0}});
    QPSolver reused;
    std::vector<double> projection;
    (void)reused.getProjection(M, {0, 1, 3}, projection);
    const QPSolver::Result second = reused.getProjection(M, {2}, projection);
    QPSolver fresh;
    std::vector<double> freshProjection;
    const QPSolver::Result alone = fresh.getProjection(M, {2}, freshProjection);
    EXPECT_EQ(second.distance, alone.distance);
    EXPECT_EQ(projection, freshProjection);
    EXPECT_NEAR(second.distance, 10.0 * kLambda / (100.0 + kLambda + 1e-10), 1e-8);
}

// A solve that failed or did not converge never counts as enclosed, whatever
// distance its weights give.
TEST(HullDistance, failedSolvesAreNeverEnclosed)
{
    // Twenty points within 0.05 of the origin: any weights give a distance
    // below 0.1, but two iterations do not reach the minimum.
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> near(-0.05, 0.05);
    eMatrix tiny(19, 1);
    for (std::int32_t r = 0; r <= 19; ++r) {
        tiny.set(r, 0, near(rng));
        tiny.set(r, 1, near(rng));
    }
    QPSolver::Settings oneIteration;
    oneIteration.maxIterations = 1;
    QPSolver limited(oneIteration);
    std::vector<double> projection;
    const QPSolver::Result cut = limited.getProjection(tiny, allRows(tiny), projection);
    EXPECT_EQ(cut.status, LBFGSBResult::IterationLimit);
    EXPECT_LT(cut.distance, 0.1);
    EXPECT_FALSE(cut.encloses(0.1));
    // The same problem solved to the end is enclosed.
    QPSolver full;
    EXPECT_TRUE(full.getProjection(tiny, allRows(tiny), projection).encloses(0.1));

    // No rows: no hull.
    const QPSolver::Result none = full.getProjection(tiny, {}, projection);
    EXPECT_EQ(none.status, LBFGSBResult::InvalidInput);
    EXPECT_EQ(none.distance, std::numeric_limits<double>::infinity());
    EXPECT_FALSE(none.encloses(0.1));
    EXPECT_EQ(projection, std::vector<double>(2, 0.0));

    // A value that is not a number in a row.
    eMatrix broken = rowsMatrix({{1, 0}, {-1, 0}});
    broken.set(1, 1, std::nan(""));
    const QPSolver::Result nan = full.getProjection(broken, {0, 1}, projection);
    EXPECT_EQ(nan.status, LBFGSBResult::EvaluationFailed);
    EXPECT_FALSE(nan.encloses(0.1));

    // A row index outside the matrix is the caller's fault and raises.
    EXPECT_THROW((void)full.getProjection(broken, {0, 2}, projection), NumericsError);
}
