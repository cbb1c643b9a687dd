// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "numerics/QPSolver.h"
#include "numerics/eMatrix.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

// Seeded convex-hull distance problems as the regression's neighbour search
// poses them: random points in a few dimensions minus a query point, which
// lies inside the points' hull for some problems and outside for others.
namespace HullProblems {

struct Problem
{
    eMatrix points; // one row per point, already relative to the query point
    std::vector<std::int32_t> rows;
};

// dims 2..4 and 3..30 points unless given.
inline Problem make(std::mt19937_64& rng, int dims = 0, int count = 0)
{
    std::uniform_int_distribution<int> dimPick(2, 4);
    std::uniform_int_distribution<int> countPick(3, 30);
    std::uniform_real_distribution<double> coordinate(0.0, 100.0);
    std::uniform_real_distribution<double> spread(-20.0, 120.0);
    if (dims <= 0)
        dims = dimPick(rng);
    if (count <= 0)
        count = countPick(rng);

    std::vector<double> query(static_cast<std::size_t>(dims));
    for (double& q : query)
        q = spread(rng);

    Problem problem{eMatrix(count - 1, dims - 1), {}};
    for (int r = 0; r < count; ++r) {
        for (int c = 0; c < dims; ++c)
            problem.points.set(r, c, coordinate(rng) - query[static_cast<std::size_t>(c)]);
        problem.rows.push_back(r);
    }
    std::shuffle(problem.rows.begin(), problem.rows.end(), rng);
    return problem;
}

// The objective of a posed problem in the form x'(H - lambda)x +
// lambda*(1 - sum x)^2, free of the cancellation of the large penalty terms,
// for finding the problem's true minimum (0-based x and g).
inline std::function<void(const double*, double&, double*)> cancellationFreeObjective(const QPSolver& qp)
{
    return [&qp](const double* x, double& f, double* g) {
        const int n = qp.n;
        const double lambda = qp.lambda;
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += x[i];
        const double e = 1.0 - sum;
        f = lambda * e * e;
        for (int i = 0; i < n; ++i) {
            double hx = 0.0;
            for (int j = 0; j < n; ++j)
                hx += (qp.H[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] - lambda) * x[j];
            f += x[i] * hx;
            g[i] = 2.0 * hx - 2.0 * lambda * e;
        }
    };
}

} // namespace HullProblems
