// SPDX-License-Identifier: GPL-3.0-or-later
#include "numerics/QPSolver.h"

#include "numerics/eMatrix.h"

#include <algorithm>
#include <cmath>
#include <limits>

QPSolver::Result QPSolver::getProjection(const eMatrix& M, const std::vector<std::int32_t>& rows,
                                         std::vector<double>& projection)
{
    const int cols = M.nCols() + 1;
    projection.assign(static_cast<std::size_t>(cols), 0.0);

    Result result;
    n = static_cast<int>(rows.size());
    if (n == 0) {
        // No point, no hull: nothing is near the origin.
        H.clear();
        m_x.assign(1, 0.0);
        result.distance = std::numeric_limits<double>::infinity();
        result.status = LBFGSBResult::InvalidInput;
        return result;
    }

    // The Gram matrix of the chosen rows, every entry computed in full.
    H.assign(static_cast<std::size_t>(n), std::vector<double>(static_cast<std::size_t>(n), 0.0));
    double trace = 0.0;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            double h = 0.0;
            for (int k = 0; k < cols; ++k)
                h = h + M.get(rows[i], k) * M.get(rows[j], k);
            H[i][j] = h;
        }
        trace = trace + H[i][i];
    }

    lambda = 1e6;
    if (trace == 0.0) {
        // Every chosen row has length 0: the hull is the origin itself and
        // the scale below would divide by 0. Any weights are optimal; keep the
        // start point, the centre of the simplex.
        m_x.assign(static_cast<std::size_t>(n) + 1, 1.0 / n);
        m_x[0] = 0.0;
        result.distance = 0.0;
        result.status = LBFGSBResult::ProjectedGradient;
        return result;
    }
    const double s = 100.0 / (trace / n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j)
            H[i][j] = s * H[i][j] + lambda;
        H[i][i] = H[i][i] + 1e-10;
    }

    result.status = solveQP();
    result.iterations = m_minimizer.iterations();

    // The nearest hull point, from the rows as they are (without the scale).
    for (int c = 0; c < cols; ++c) {
        double sum = 0.0;
        for (int j = 0; j < n; ++j)
            sum = sum + m_x[static_cast<std::size_t>(j) + 1] * M.get(rows[j], c);
        projection[static_cast<std::size_t>(c)] = sum;
    }
    double squares = 0.0;
    for (int c = 0; c < cols; ++c)
        squares = squares + projection[static_cast<std::size_t>(c)] * projection[static_cast<std::size_t>(c)];
    result.distance = std::sqrt(squares);
    return result;
}

LBFGSBResult QPSolver::solveQP()
{
    const int m = std::min(n, 7);
    m_x.assign(static_cast<std::size_t>(n) + 1, 0.0);
    LBFGSB::Vec l(static_cast<std::size_t>(n) + 1, 0.0);
    LBFGSB::Vec u(static_cast<std::size_t>(n) + 1, 0.0);
    LBFGSB::IVec nbd(static_cast<std::size_t>(n) + 1, 0);
    for (int i = 1; i <= n; ++i) {
        m_x[i] = 1.0 / n;
        l[i] = 0.0;
        nbd[i] = 1;
    }
    return m_minimizer.LBFGSBMinimize(
        n, m, m_x, m_settings.epsG, m_settings.epsF, m_settings.epsX, m_settings.maxIterations, nbd, l, u,
        [this](const LBFGSB::Vec& x, double& f, LBFGSB::Vec& g) { FuncGrad(x, f, g); },
        [this](int iter, const LBFGSB::Vec& x, double f, const LBFGSB::Vec& g) {
            return AdditionalLBFGSBStoppingCriterion(iter, x, f, g);
        });
}

void QPSolver::FuncGrad(const LBFGSB::Vec& x, double& f, LBFGSB::Vec& g) const
{
    // f runs through one long chain of additions; each g(i) is a short chain
    // of its own. Taking both row by row lets the g chains run alongside the
    // f chain instead of after it; each sum keeps its order.
    double fs = lambda;
    for (int i = 1; i <= n; ++i) {
        const std::vector<double>& row = H[static_cast<std::size_t>(i) - 1];
        const double xi = x[i];
        double gi = -2.0 * lambda;
        for (int j = 1; j <= n; ++j) {
            const double h = row[static_cast<std::size_t>(j) - 1];
            fs = fs + h * xi * x[j];
            gi = gi + (2.0 * h) * x[j];
        }
        fs = fs - (2.0 * lambda) * xi;
        g[i] = gi;
    }
    f = fs;
}

bool QPSolver::AdditionalLBFGSBStoppingCriterion(int /*iter*/, const LBFGSB::Vec& /*x*/, double /*f*/,
                                                 const LBFGSB::Vec& /*g*/) const
{
    return false;
}
