// SPDX-License-Identifier: GPL-3.0-or-later
// The stand-alone kernels of the minimiser: breakpoint heap, LINPACK's
// Cholesky factorisation and triangular solve, and the line search.
#include "SolverTestProblems.h"
#include "numerics/LBFGSBKernels.h"
#include "numerics/LBFGSBLineSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

using namespace LBFGSB;
using SolverTestProblems::ivec;
using SolverTestProblems::vec;

namespace {

// R = [[2, 1, -1], [0, 3, 2], [0, 0, 1]] and A = R'R = [[4, 2, -2], [2, 10, 5], [-2, 5, 6]],
// worked out by hand; the unused triangle holds a marker.
constexpr double kMarker = 99.0;

Matrix upperR()
{
    Matrix t(3, 3);
    const double r[3][3] = {{2, 1, -1}, {kMarker, 3, 2}, {kMarker, kMarker, 1}};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            t(i, j) = r[i - 1][j - 1];
    return t;
}

Matrix lowerRt()
{
    Matrix t(3, 3);
    const double r[3][3] = {{2, kMarker, kMarker}, {1, 3, kMarker}, {-1, 2, 1}};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            t(i, j) = r[i - 1][j - 1];
    return t;
}

} // namespace

TEST(LBFGSBhpsolb, smallCases)
{
    struct Case
    {
        const char* name;
        int n;
        int iheap;
        Vec t;
        IVec order;
        Vec expectedT;
        IVec expectedOrder;
    };
    const Case cases[] = {
        {"one breakpoint", 1, 0, vec({3.0}), ivec({7}), vec({3.0}), ivec({7})},
        {"two, lesser second", 2, 0, vec({5.0, 2.0}), ivec({1, 2}), vec({5.0, 2.0}), ivec({1, 2})},
        {"two, lesser first", 2, 0, vec({2.0, 5.0}), ivec({1, 2}), vec({5.0, 2.0}), ivec({2, 1})},
        {"two equal: the first comes out", 2, 0, vec({4.0, 4.0}), ivec({1, 2}), vec({4.0, 4.0}),
         ivec({2, 1})},
        {"three", 3, 0, vec({5.0, 2.0, 4.0}), ivec({1, 2, 3}), vec({4.0, 5.0, 2.0}), ivec({3, 1, 2})},
        {"a heap already", 2, 1, vec({4.0, 5.0}), ivec({3, 1}), vec({5.0, 4.0}), ivec({1, 3})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vec t = c.t;
        IVec order = c.order;
        LBFGSBhpsolb(c.n, t, order, c.iheap);
        EXPECT_EQ(t, c.expectedT);
        EXPECT_EQ(order, c.expectedOrder);
    }
}

// Used the way the Cauchy point search uses it, the heap hands out every
// breakpoint in increasing order, each with its own variable.
TEST(LBFGSBhpsolb, extractsInIncreasingOrder)
{
    std::mt19937_64 rng(3);
    std::uniform_int_distribution<int> value(0, 20); // with repeats
    for (int size : {2, 3, 8, 33}) {
        Vec t(static_cast<std::size_t>(size) + 1, 0.0);
        IVec order(static_cast<std::size_t>(size) + 1, 0);
        for (int i = 1; i <= size; ++i) {
            t[i] = value(rng);
            order[i] = i;
        }
        const Vec original = t;
        for (int nleft = size, call = 0; nleft >= 1; --nleft, ++call)
            LBFGSBhpsolb(nleft, t, order, call);
        // Each extraction parks the least remaining value at the end of the
        // shrinking range, so the vector ends sorted in decreasing order.
        for (int i = 1; i < size; ++i)
            EXPECT_GE(t[i], t[i + 1]);
        for (int i = 1; i <= size; ++i)
            EXPECT_EQ(t[i], original[order[i]]);
        Vec sortedT(t.begin() + 1, t.end());
        Vec sortedOriginal(original.begin() + 1, original.end());
        std::sort(sortedT.begin(), sortedT.end());
        std::sort(sortedOriginal.begin(), sortedOriginal.end());
        EXPECT_EQ(sortedT, sortedOriginal);
    }
}

TEST(LBFGSBdpofa, factorsAndRefuses)
{
    Matrix a(3, 3);
    const double values[3][3] = {{4, 2, -2}, {kMarker, 10, 5}, {kMarker, kMarker, 6}};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            a(i, j) = values[i - 1][j - 1];
    ASSERT_TRUE(LBFGSBdpofa(a, 3));
    const Matrix r = upperR();
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            EXPECT_EQ(a(i, j), r(i, j)) << i << "," << j; // exact: every step is integral

    // Order 0 touches nothing.
    Matrix untouched(2, 2);
    untouched(1, 1) = -1.0;
    EXPECT_TRUE(LBFGSBdpofa(untouched, 0));
    EXPECT_EQ(untouched(1, 1), -1.0);

    // A pivot of 0, a negative pivot and a pivot that is not a number.
    struct Case
    {
        const char* name;
        double a11, a12, a22;
    };
    const Case failing[] = {
        {"singular", 1.0, 1.0, 1.0},
        {"indefinite", 1.0, 2.0, 1.0},
        {"negative first pivot", -4.0, 0.0, 1.0},
        {"not a number", 1.0, 0.0, std::nan("")},
    };
    for (const Case& c : failing) {
        SCOPED_TRACE(c.name);
        Matrix m(2, 2);
        m(1, 1) = c.a11;
        m(1, 2) = c.a12;
        m(2, 2) = c.a22;
        EXPECT_FALSE(LBFGSBdpofa(m, 2));
    }
}

// All four jobs on R and R' (from the same hand-worked factor) with the
// solution x = (1, -2, 3): R x = (-3, 0, 3) and R'x = (2, -5, -2).
TEST(LBFGSBdtrsl, allFourJobs)
{
    struct Case
    {
        int job;
        bool upper;
        Vec b;
    };
    const Case cases[] = {
        {0, false, vec({2, -5, -2})}, // lower t, t x = b    (t = R')
        {1, true, vec({-3, 0, 3})},   // upper t, t x = b    (t = R)
        {10, false, vec({-3, 0, 3})}, // lower t, t'x = b    (t' = R)
        {11, true, vec({2, -5, -2})}, // upper t, t'x = b    (t' = R')
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.job);
        const Matrix t = c.upper ? upperR() : lowerRt();
        Vec b = c.b;
        int info = -1;
        LBFGSBdtrsl(t, 3, b, c.job, info);
        EXPECT_EQ(info, 0);
        EXPECT_EQ(b, vec({1, -2, 3}));
    }

    // A zero on the diagonal: its position, and b as it came.
    Matrix singular = upperR();
    singular(2, 2) = 0.0;
    singular(3, 3) = 0.0;
    for (const int job : {0, 1, 10, 11}) {
        Vec b = vec({2, -5, -2});
        int info = 0;
        LBFGSBdtrsl(singular, 3, b, job, info);
        EXPECT_EQ(info, 2);
        EXPECT_EQ(b, vec({2, -5, -2}));
    }
}

// The (1,2) block of the subspace matrix is solved column by column in place;
// each column must come out exactly as its own dtrsl job 11 call gives it.
TEST(LBFGSBdtrslColumns, matchesOneSolvePerColumnExactly)
{
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> value(-2.0, 2.0);
    for (int n : {1, 2, 5, 7}) {
        SCOPED_TRACE(n);
        Matrix t(2 * n, 2 * n);
        for (int i = 1; i <= 2 * n; ++i)
            for (int j = 1; j <= 2 * n; ++j)
                t(i, j) = value(rng);
        for (int i = 1; i <= n; ++i)
            t(i, i) = 0.5 + std::fabs(t(i, i));
        Matrix expected = t;
        for (int c = n + 1; c <= 2 * n; ++c) {
            Vec b(static_cast<std::size_t>(n) + 1, 0.0);
            for (int i = 1; i <= n; ++i)
                b[i] = expected(i, c);
            int info = -1;
            LBFGSBdtrsl(expected, n, b, 11, info);
            ASSERT_EQ(info, 0);
            for (int i = 1; i <= n; ++i)
                expected(i, c) = b[i];
        }
        LBFGSBdtrslColumns(t, n, n + 1, 2 * n);
        for (int i = 1; i <= 2 * n; ++i)
            for (int j = 1; j <= 2 * n; ++j)
                EXPECT_EQ(t(i, j), expected(i, j)) << i << "," << j;
    }
}

// A trial step that would leave the box makes the step search refuse its
// input. The search then ends as failed: no trial point, x unchanged.
TEST(LBFGSBlnsrlb, refusedStepEndsTheSearch)
{
    const Vec l = vec({0.0, 0.0});
    const Vec u = vec({0.0, 0.0});
    const IVec nbd = ivec({1, 1});
    const Vec g = vec({1.0, 1.0});
    const Vec d = vec({-0.5, -0.5});
    struct Case
    {
        const char* name;
        Vec x;
        int info;
        int task;
    };
    const Case cases[] = {
        // x(1) sits on its bound and d(1) < 0: the largest step is 0.
        {"variable on its bound moving out", vec({0.0, 1.0}), kStepSearchError, kTaskStart},
        // Room for the full step: the first trial point is z.
        {"room for the step", vec({0.5, 1.0}), 0, FG_LNSRCH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vec x = c.x;
        Vec z(3);
        for (int i = 1; i <= 2; ++i)
            z[i] = x[i] + d[i];
        Vec r(3), t(3);
        int nfgv = 1;
        int info = 0;
        int task = kTaskStart;
        LineSearchState ls;
        LBFGSBlnsrlb(2, l, u, nbd, x, 2.0, g, d, r, t, z, 1, nfgv, info, task, false, true, ls);
        EXPECT_EQ(info, c.info);
        EXPECT_EQ(task, c.task);
        if (c.info != 0) {
            EXPECT_EQ(x, c.x);
            EXPECT_EQ(nfgv, 1);
            EXPECT_EQ(ls.ifun, 0);
        } else {
            EXPECT_EQ(x, z);
            EXPECT_EQ(nfgv, 2);
        }
    }

    // Not a descent direction.
    Vec x = vec({1.0, 1.0});
    Vec z = vec({0.5, 0.5});
    Vec r(3), t(3);
    int nfgv = 1;
    int info = 0;
    int task = kTaskStart;
    LineSearchState ls;
    LBFGSBlnsrlb(2, l, u, nbd, x, 2.0, vec({-1.0, -1.0}), d, r, t, z, 1, nfgv, info, task, false, true, ls);
    EXPECT_EQ(info, kAscentDirection);
    EXPECT_EQ(x, vec({1.0, 1.0}));
}

// phi(a) = -a / (a^2 + 2), the first function of Moré and Thuente: from
// starting steps far on either side of its minimiser sqrt(2), the search
// ends at a step meeting the strong Wolfe conditions.
TEST(LBFGSBdcsrch, strongWolfeConditions)
{
    constexpr double beta = 2.0;
    const auto phi = [](double a) { return -a / (a * a + beta); };
    const auto dphi = [](double a) { return (a * a - beta) / ((a * a + beta) * (a * a + beta)); };
    constexpr double ftol = 1e-3;
    constexpr double gtol = 0.1;
    for (const double start : {1e-3, 1e-1, 1e1, 1e3}) {
        SCOPED_TRACE(start);
        double stp = start;
        int task = kSearchStart;
        std::array<int, 3> isave{};
        std::array<double, 14> dsave{};
        double f = phi(0.0);
        double g = dphi(0.0);
        int evaluations = 0;
        for (;;) {
            LBFGSBdcsrch(f, g, stp, ftol, gtol, 0.1, 0.0, 1e10, task, isave, dsave);
            if (task != kSearchFG)
                break;
            ASSERT_LT(++evaluations, 30);
            f = phi(stp);
            g = dphi(stp);
        }
        EXPECT_EQ(task, kSearchConvergence);
        EXPECT_LE(phi(stp), phi(0.0) + ftol * stp * dphi(0.0));
        EXPECT_LE(std::fabs(dphi(stp)), gtol * std::fabs(dphi(0.0)));
    }
}
