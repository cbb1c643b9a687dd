// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "numerics/LBFGSBTypes.h"

#include <initializer_list>

// Small helpers of the minimiser's tests: 1-based vectors written as lists,
// and the chained Rosenbrock function (minimum 0 at (1, ..., 1)).
namespace SolverTestProblems {

// The values at 1..n; element 0 is the unused 0.
inline LBFGSB::Vec vec(std::initializer_list<double> values)
{
    LBFGSB::Vec v{0.0};
    v.insert(v.end(), values);
    return v;
}

inline LBFGSB::IVec ivec(std::initializer_list<std::int32_t> values)
{
    LBFGSB::IVec v{0};
    v.insert(v.end(), values);
    return v;
}

// f and g of n variables; x and g 0-based.
inline void rosenbrock(int n, const double* x, double& f, double* g)
{
    f = 0.0;
    for (int i = 0; i < n; ++i)
        g[i] = 0.0;
    for (int i = 0; i + 1 < n; ++i) {
        const double a = x[i + 1] - x[i] * x[i];
        const double b = 1.0 - x[i];
        f += 100.0 * a * a + b * b;
        g[i] += -400.0 * x[i] * a - 2.0 * b;
        g[i + 1] += 200.0 * a;
    }
}

} // namespace SolverTestProblems
