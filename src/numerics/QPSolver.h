// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "numerics/LBFGSBMinimizer.h"

#include <cstdint>
#include <vector>

class eMatrix;

// The distance of the origin from the convex hull of chosen rows of a
// matrix, for the neighbour search of the local regression (each row there
// is a training point minus the query point).
//
// The problem is posed in convex-combination weights x >= 0 as
//     f(x) = x'Hx - 2*lambda*sum(x) + lambda,   H = s*G + lambda + 1e-10*I,
// with G the Gram matrix of the rows and s = 100 / (trace(G)/n): the squared
// length of the combination (rescaled so that the mean squared row length is
// 100), a penalty lambda*(1 - sum(x))^2 on weights that do not sum to 1, and
// a tiny ridge for linearly dependent rows. L-BFGS-B solves it with lower
// bounds 0 from the centre of the simplex.
//
// Because the sum-to-one condition is a penalty, the distance is slightly
// short of the exact one: a single row r gives 0.9999...*|r|.
class QPSolver
{
public:
    // The outcome of one projection. The distance is only meaningful for a
    // converged solve; encloses() is the neighbour search's test and is never
    // true for a solve that failed or did not converge.
    struct Result
    {
        double distance = 0.0;
        LBFGSBResult status = LBFGSBResult::InvalidInput;
        int iterations = 0;

        bool converged() const { return isConverged(status); }
        bool encloses(double within) const { return converged() && distance < within; }
    };

    // Stopping values of the minimiser; the defaults are the ones the
    // regression uses.
    struct Settings
    {
        double epsG = 1e-10;
        double epsF = 1e-10;
        double epsX = 1e-10;
        int maxIterations = 10000;
    };

    QPSolver() = default;
    explicit QPSolver(const Settings& settings) : m_settings(settings) {}

    // Distance of the origin from the convex hull of rows `rows` of M (row
    // indices from 0; a row may be listed twice). `projection` is resized to
    // one entry per column of M and receives the nearest hull point found.
    // An empty `rows` gives an infinite distance with status InvalidInput.
    // A row index outside M raises the matrix's exception.
    [[nodiscard]] Result getProjection(const eMatrix& M, const std::vector<std::int32_t>& rows,
                                       std::vector<double>& projection);

    // The weights of the last projection, x(1..n) (element 0 unused).
    const LBFGSB::Vec& weights() const { return m_x; }
    // The objective at the last weights, as the minimiser saw it.
    double objectiveValue() const { return m_minimizer.value(); }

    // The problem of the last projection, for tests and diagnostics.
    int n = 0;
    std::vector<std::vector<double>> H; // n x n, indexed from 0
    double lambda = 0.0;

    // f(x) and its gradient; x and g indexed from 1, two different vectors.
    void FuncGrad(const LBFGSB::Vec& x, double& f, LBFGSB::Vec& g) const;
    // The extra stopping test handed to the minimiser: never stops.
    bool AdditionalLBFGSBStoppingCriterion(int iter, const LBFGSB::Vec& x, double f,
                                           const LBFGSB::Vec& g) const;

private:
    // Runs the minimiser on the stored problem; leaves the weights in m_x.
    LBFGSBResult solveQP();

    Settings m_settings;
    LBFGSBMinimizer m_minimizer;
    LBFGSB::Vec m_x;
};
