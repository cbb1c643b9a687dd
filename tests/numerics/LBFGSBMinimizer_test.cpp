// SPDX-License-Identifier: GPL-3.0-or-later
// The L-BFGS-B driver on problems with known answers: closed-form bounded
// minima, the optimality (KKT) conditions of random non-negative least
// squares, and the result code of every way a run can end.
#include "SolverTestProblems.h"
#include "numerics/LBFGSBMinimizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

using LBFGSB::IVec;
using LBFGSB::Vec;
using SolverTestProblems::ivec;
using SolverTestProblems::vec;

namespace {

// f = sum (x_i - c_i)^2: its minimum over a box is c clamped into the box.
LBFGSBMinimizer::Objective distanceTo(const Vec& c)
{
    return [c](const Vec& x, double& f, Vec& g) {
        f = 0.0;
        for (std::size_t i = 1; i < c.size(); ++i) {
            f += (x[i] - c[i]) * (x[i] - c[i]);
            g[i] = 2.0 * (x[i] - c[i]);
        }
    };
}

// The chained Rosenbrock function on the minimiser's 1-based vectors.
void rosenbrock(const Vec& x, double& f, Vec& g)
{
    SolverTestProblems::rosenbrock(static_cast<int>(x.size()) - 1, x.data() + 1, f, g.data() + 1);
}

} // namespace

// Every bound kind: 0 free, 1 lower, 2 both, 3 upper; centres inside, below
// and above their bounds.
TEST(LBFGSBMinimizer, boundedQuadraticEndsAtTheClampedCentre)
{
    const Vec c = vec({-3.0, 2.0, -5.0, 0.25, -1.0, 4.0, 7.0, -2.0});
    const IVec nbd = ivec({0, 1, 1, 2, 2, 2, 3, 3});
    const Vec l = vec({0.0, -1.0, -1.0, 0.0, 0.0, 0.0, 0.0, 0.0});
    const Vec u = vec({0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 3.0, 3.0});
    const Vec expected = vec({-3.0, 2.0, -1.0, 0.25, 0.0, 1.0, 3.0, -2.0});
    for (const int m : {1, 3, 7}) {
        SCOPED_TRACE(m);
        Vec x = vec({10.0, 10.0, 10.0, 0.5, 0.5, 0.5, -10.0, -10.0}); // some start outside the box
        LBFGSBMinimizer minimizer;
        const LBFGSBResult result =
            minimizer.LBFGSBMinimize(8, m, x, 1e-10, 1e-10, 1e-10, 100, nbd, l, u, distanceTo(c));
        EXPECT_TRUE(isConverged(result)) << qPrintable(resultText(result));
        for (int i = 1; i <= 8; ++i)
            EXPECT_NEAR(x[i], expected[i], 1e-8) << "variable " << i;
    }
}

// 200 seeded problems min |Ax - b|^2 subject to x >= 0, some with more
// variables than equations: at the solution x >= 0, g >= 0 where x = 0 and
// g = 0 where x > 0, up to the tolerance the stopping tests allow.
TEST(LBFGSBMinimizer, nonNegativeLeastSquaresMeetTheKktConditions)
{
    std::mt19937_64 rng(4711);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::uniform_int_distribution<int> sizePick(1, 20);
    for (int k = 0; k < 200; ++k) {
        SCOPED_TRACE(k);
        const int n = sizePick(rng);
        const int rows = std::max(1, n / 2 + sizePick(rng));
        std::vector<double> A(static_cast<std::size_t>(rows * n));
        std::vector<double> b(static_cast<std::size_t>(rows));
        for (double& a : A)
            a = normal(rng);
        for (double& v : b)
            v = 3.0 * normal(rng);
        const auto objective = [&](const Vec& x, double& f, Vec& g) {
            f = 0.0;
            std::fill(g.begin(), g.end(), 0.0);
            for (int r = 0; r < rows; ++r) {
                double residual = -b[static_cast<std::size_t>(r)];
                for (int j = 0; j < n; ++j)
                    residual += A[static_cast<std::size_t>(r * n + j)] * x[static_cast<std::size_t>(j) + 1];
                f += residual * residual;
                for (int j = 0; j < n; ++j)
                    g[static_cast<std::size_t>(j) + 1] +=
                        2.0 * A[static_cast<std::size_t>(r * n + j)] * residual;
            }
        };
        Vec x(static_cast<std::size_t>(n) + 1, 1.0);
        const Vec l(static_cast<std::size_t>(n) + 1, 0.0);
        const Vec u(static_cast<std::size_t>(n) + 1, 0.0);
        const IVec nbd(static_cast<std::size_t>(n) + 1, 1);
        LBFGSBMinimizer minimizer;
        const LBFGSBResult result =
            minimizer.LBFGSBMinimize(n, std::min(n, 5), x, 1e-10, 1e-12, 1e-12, 10000, nbd, l, u, objective);
        EXPECT_TRUE(isConverged(result)) << qPrintable(resultText(result));
        double f = 0.0;
        Vec g(static_cast<std::size_t>(n) + 1);
        objective(x, f, g);
        const double tolerance = 1e-5 * std::max(1.0, f);
        for (int i = 1; i <= n; ++i) {
            EXPECT_GE(x[i], 0.0);
            if (x[i] == 0.0)
                EXPECT_GE(g[i], -tolerance) << "variable " << i;
            else
                EXPECT_LE(std::fabs(g[i]), tolerance) << "variable " << i << " at " << x[i];
        }
    }
}

TEST(LBFGSBMinimizer, invalidInputIsRefusedBeforeAnyEvaluation)
{
    struct Case
    {
        const char* name;
        std::function<void(int& n, int& m, double& epsG, double& epsF, double& epsX, int& maxIts, IVec& nbd,
                           Vec& l, Vec& u, Vec& x)>
            spoil;
    };
    const Case cases[] = {
        {"n = 0", [](int& n, int&, double&, double&, double&, int&, IVec&, Vec&, Vec&, Vec&) { n = 0; }},
        {"m = 0", [](int&, int& m, double&, double&, double&, int&, IVec&, Vec&, Vec&, Vec&) { m = 0; }},
        {"m > n", [](int&, int& m, double&, double&, double&, int&, IVec&, Vec&, Vec&, Vec&) { m = 4; }},
        {"EpsG < 0", [](int&, int&, double& e, double&, double&, int&, IVec&, Vec&, Vec&, Vec&) { e = -1e-9; }},
        {"EpsF < 0", [](int&, int&, double&, double& e, double&, int&, IVec&, Vec&, Vec&, Vec&) { e = -1e-9; }},
        {"EpsX < 0", [](int&, int&, double&, double&, double& e, int&, IVec&, Vec&, Vec&, Vec&) { e = -1e-9; }},
        {"MaxIts < 0", [](int&, int&, double&, double&, double&, int& k, IVec&, Vec&, Vec&, Vec&) { k = -1; }},
        {"bound kind 4", [](int&, int&, double&, double&, double&, int&, IVec& b, Vec&, Vec&, Vec&) { b[2] = 4; }},
        {"bound kind -1", [](int&, int&, double&, double&, double&, int&, IVec& b, Vec&, Vec&, Vec&) { b[1] = -1; }},
        {"u < l", [](int&, int&, double&, double&, double&, int&, IVec& b, Vec& l, Vec& u, Vec&) {
             b[3] = 2;
             l[3] = 1.0;
             u[3] = 0.5;
         }},
        {"x too short", [](int&, int&, double&, double&, double&, int&, IVec&, Vec&, Vec&, Vec& x) { x.pop_back(); }},
        {"n beyond the vectors", [](int& n, int& m, double&, double&, double&, int&, IVec&, Vec&, Vec&, Vec&) {
             n = 5;
             m = 2;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int n = 3;
        int m = 2;
        double epsG = 1e-10, epsF = 1e-10, epsX = 1e-10;
        int maxIts = 100;
        IVec nbd = ivec({1, 1, 1});
        Vec l = vec({0.0, 0.0, 0.0});
        Vec u = vec({0.0, 0.0, 0.0});
        Vec x = vec({-1.0, 2.0, 3.0}); // x(1) lies outside its bound: not even projected
        c.spoil(n, m, epsG, epsF, epsX, maxIts, nbd, l, u, x);
        const Vec before = x;
        int evaluations = 0;
        LBFGSBMinimizer minimizer;
        const LBFGSBResult result = minimizer.LBFGSBMinimize(n, m, x, epsG, epsF, epsX, maxIts, nbd, l, u,
                                                             [&evaluations](const Vec&, double& f, Vec&) {
                                                                 ++evaluations;
                                                                 f = 0.0;
                                                             });
        EXPECT_EQ(result, LBFGSBResult::InvalidInput);
        EXPECT_FALSE(isConverged(result));
        EXPECT_EQ(x, before);
        EXPECT_EQ(evaluations, 0);
    }
}

TEST(LBFGSBMinimizer, howRunsEnd)
{
    // Started at the minimum: projected gradient 0 before any iteration.
    {
        Vec x = vec({1.0, 1.0});
        LBFGSBMinimizer minimizer;
        const LBFGSBResult result = minimizer.LBFGSBMinimize(
            2, 2, x, 1e-10, 1e-10, 1e-10, 0, ivec({0, 0}), vec({0, 0}), vec({0, 0}), distanceTo(vec({1, 1})));
        EXPECT_EQ(result, LBFGSBResult::ProjectedGradient);
        EXPECT_EQ(minimizer.iterations(), 0);
        EXPECT_EQ(minimizer.evaluations(), 1);
    }
    // Started below the bound of a problem whose minimum lies beyond it: the
    // start is projected onto the bound, which is the minimum.
    {
        Vec x = vec({-5.0, 3.0});
        LBFGSBMinimizer minimizer;
        const LBFGSBResult result =
            minimizer.LBFGSBMinimize(2, 1, x, 1e-10, 1e-10, 1e-10, 0, ivec({1, 3}), vec({0, 0}), vec({0, 3}),
                                     distanceTo(vec({-1, 5})));
        EXPECT_EQ(result, LBFGSBResult::ProjectedGradient);
        EXPECT_EQ(x, vec({0.0, 3.0}));
        EXPECT_EQ(minimizer.evaluations(), 1);
    }
    // The iteration limit: the run ends when the count first exceeds it.
    {
        Vec x = vec({-1.2, 1.0, -1.2, 1.0});
        LBFGSBMinimizer minimizer;
        const LBFGSBResult result = minimizer.LBFGSBMinimize(4, 3, x, 0.0, 0.0, 0.0, 3, IVec(5, 0),
                                                             Vec(5, 0.0), Vec(5, 0.0), rosenbrock);
        EXPECT_EQ(result, LBFGSBResult::IterationLimit);
        EXPECT_FALSE(isConverged(result));
        EXPECT_EQ(minimizer.iterations(), 4);
    }
    // The caller's criterion, asked once per iteration.
    {
        Vec x = vec({-1.2, 1.0, -1.2, 1.0});
        LBFGSBMinimizer minimizer;
        const LBFGSBResult result = minimizer.LBFGSBMinimize(
            4, 3, x, 0.0, 0.0, 0.0, 0, IVec(5, 0), Vec(5, 0.0), Vec(5, 0.0), rosenbrock,
            [](int iter, const Vec&, double, const Vec&) { return iter == 2; });
        EXPECT_EQ(result, LBFGSBResult::StoppedByCriterion);
        EXPECT_EQ(minimizer.iterations(), 2);
    }
    // Unbounded Rosenbrock is solved.
    {
        Vec x = vec({-1.2, 1.0, -1.2, 1.0});
        LBFGSBMinimizer minimizer;
        const LBFGSBResult result = minimizer.LBFGSBMinimize(4, 3, x, 1e-10, 0.0, 0.0, 1000, IVec(5, 0),
                                                             Vec(5, 0.0), Vec(5, 0.0), rosenbrock);
        EXPECT_TRUE(isConverged(result)) << qPrintable(resultText(result));
        for (int i = 1; i <= 4; ++i)
            EXPECT_NEAR(x[i], 1.0, 1e-8);
    }
    // A value that is not a number at the start.
    {
        Vec x = vec({1.0});
        LBFGSBMinimizer minimizer;
        const LBFGSBResult result =
            minimizer.LBFGSBMinimize(1, 1, x, 1e-10, 1e-10, 1e-10, 0, ivec({0}), vec({0}), vec({0}),
                                     [](const Vec&, double& f, Vec& g) {
                                         f = std::nan("");
                                         g[1] = 1.0;
                                     });
        EXPECT_EQ(result, LBFGSBResult::EvaluationFailed);
        EXPECT_EQ(x, vec({1.0}));
    }
    // An objective that gives no number away from the start: every trial
    // point of the first line search fails, the memory is empty, so the run
    // ends with a failed line search at the start point. The 21st trial
    // point is never evaluated.
    {
        Vec x = vec({1.0});
        int calls = 0;
        LBFGSBMinimizer minimizer;
        const LBFGSBResult result =
            minimizer.LBFGSBMinimize(1, 1, x, 1e-10, 1e-10, 1e-10, 0, ivec({0}), vec({0}), vec({0}),
                                     [&calls](const Vec& xs, double& f, Vec& g) {
                                         ++calls;
                                         f = xs[1] == 1.0 ? 4.0 : std::nan("");
                                         g[1] = xs[1] == 1.0 ? -4.0 : std::nan("");
                                     });
        EXPECT_EQ(result, LBFGSBResult::LineSearchFailed);
        EXPECT_FALSE(isConverged(result));
        EXPECT_EQ(x, vec({1.0}));
        EXPECT_EQ(calls, 21);
        EXPECT_EQ(minimizer.evaluations(), 21);
    }
}
