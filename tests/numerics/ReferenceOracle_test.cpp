// SPDX-License-Identifier: GPL-3.0-or-later
// Our minimiser against Debian's reference L-BFGS-B (version 3.0).
#include "HullProblems.h"
#include "ReferenceLBFGSB.h"
#include "SolverTestProblems.h"
#include "numerics/QPSolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using SolverTestProblems::rosenbrock;

// Where the two versions of the method agree (no variable is stopped by a
// bound), the iterates must be the same: f after each of the first 20
// iterations equal up to rounding, without bounds and inside a wide box.
TEST(ReferenceOracle, rosenbrockIteratesMatchTheReference)
{
    constexpr int n = 10;
    constexpr int m = 5;
    constexpr int iterations = 20;
    for (const int kind : {0, 2}) {
        SCOPED_TRACE(kind);
        std::vector<double> x0(n);
        for (int i = 0; i < n; ++i)
            x0[static_cast<std::size_t>(i)] = (i % 2) ? 1.0 : -1.2;

        std::vector<double> referenceF;
        {
            std::vector<double> x = x0;
            const std::vector<double> l(n, -2.0);
            const std::vector<double> u(n, 2.0);
            const std::vector<int> nbd(n, kind);
            ReferenceLBFGSB::minimize(
                n, m, x, l, u, nbd, 0.0, 0.0, iterations,
                [](const double* xs, double& f, double* g) { rosenbrock(n, xs, f, g); },
                [&referenceF](double f) { referenceF.push_back(f); });
        }

        // Ours, recording f at every accepted iterate.
        std::vector<double> oursF;
        LBFGSB::Vec x(n + 1);
        const LBFGSB::Vec l(n + 1, -2.0);
        const LBFGSB::Vec u(n + 1, 2.0);
        const LBFGSB::IVec nbd(n + 1, kind);
        for (int i = 0; i < n; ++i)
            x[static_cast<std::size_t>(i) + 1] = x0[static_cast<std::size_t>(i)];
        LBFGSBMinimizer minimizer;
        const LBFGSBResult result = minimizer.LBFGSBMinimize(
            n, m, x, 0.0, 0.0, 0.0, iterations, nbd, l, u,
            [](const LBFGSB::Vec& xs, double& f, LBFGSB::Vec& g) {
                rosenbrock(n, xs.data() + 1, f, g.data() + 1);
            },
            [&oursF](int, const LBFGSB::Vec&, double f, const LBFGSB::Vec&) {
                oursF.push_back(f);
                return false;
            });
        EXPECT_EQ(result, LBFGSBResult::IterationLimit);
        ASSERT_EQ(oursF.size(), referenceF.size());
        for (std::size_t k = 0; k < oursF.size(); ++k)
            EXPECT_NEAR(oursF[k], referenceF[k], 1e-10 * std::fabs(referenceF[k])) << "iteration " << k + 1;
    }
}

// The convex-hull problems of the regression: 200 seeded problems in 2 to 4
// dimensions with 3 to 30 points, posed by getProjection and minimised by
// both methods from the same start with the same bounds and memory size.
//
// The problems are badly conditioned (a sum-to-one penalty of 1e6 next to a
// Gram matrix of rank <= 4). Both methods therefore run on the cancellation-
// free form x'(H - lambda)x + lambda*(1 - sum x)^2 of the same objective, with
// every tolerance 0 so that only "no further progress" ends a run, and each is
// restarted from its own result (memory emptied) until a run no longer lowers
// f: the reference's version-3.0 subspace step ends some runs early with an
// abnormal line search. The minima must agree within 1e-8 relative to
// max(|f|, 1). getProjection's own run, with the production stopping values
// and the production form of f, must land within 1e-5 of that minimum.
TEST(ReferenceOracle, hullProblemsReachTheReferenceMinimum)
{
    const ReferenceLBFGSB::QuietOutput quiet;
    std::mt19937_64 rng(20240607);
    for (int k = 0; k < 200; ++k) {
        SCOPED_TRACE(k);
        HullProblems::Problem problem = HullProblems::make(rng);
        QPSolver qp;
        std::vector<double> projection;
        const QPSolver::Result production = qp.getProjection(problem.points, problem.rows, projection);
        ASSERT_NE(production.status, LBFGSBResult::InvalidInput);
        const int n = qp.n;
        const int m = std::min(n, 7);
        const auto objective = HullProblems::cancellationFreeObjective(qp);
        const auto restartUntilStalled = [](auto run) {
            double best = run();
            for (int again = 0; again < 50; ++again) {
                const double f = run();
                if (!(f < best - 1e-14 * std::max(1.0, std::fabs(best))))
                    return std::min(best, f);
                best = f;
            }
            return best;
        };

        LBFGSB::Vec x(static_cast<std::size_t>(n) + 1, 1.0 / n);
        const LBFGSB::Vec l(static_cast<std::size_t>(n) + 1, 0.0);
        const LBFGSB::Vec u(static_cast<std::size_t>(n) + 1, 0.0);
        const LBFGSB::IVec nbd(static_cast<std::size_t>(n) + 1, 1);
        LBFGSBMinimizer minimizer;
        const double ours = restartUntilStalled([&] {
            minimizer.LBFGSBMinimize(n, m, x, 0.0, 0.0, 0.0, 10000, nbd, l, u,
                                     [&](const LBFGSB::Vec& xs, double& f, LBFGSB::Vec& g) {
                                         objective(xs.data() + 1, f, g.data() + 1);
                                     });
            return minimizer.value();
        });

        std::vector<double> xr(static_cast<std::size_t>(n), 1.0 / n);
        const std::vector<double> lr(static_cast<std::size_t>(n), 0.0);
        const std::vector<double> ur(static_cast<std::size_t>(n), 0.0);
        const std::vector<int> nbdr(static_cast<std::size_t>(n), 1);
        const double reference = restartUntilStalled(
            [&] { return ReferenceLBFGSB::minimize(n, m, xr, lr, ur, nbdr, 0.0, 0.0, 10000, objective).f; });

        const double scale = std::max(1.0, std::fabs(reference));
        EXPECT_LE(std::fabs(ours - reference), 1e-8 * scale) << "ours " << ours << " reference " << reference;
        EXPECT_LE(std::fabs(qp.objectiveValue() - reference), 1e-5 * scale)
            << "production " << qp.objectiveValue() << " reference " << reference;
    }
}
