// SPDX-License-Identifier: GPL-3.0-or-later
// 1000 seeded convex-hull problems (2-4 dimensions, 3-30 points), each
// minimised by our L-BFGS-B and by Debian's reference L-BFGS-B on the same
// objective with the stopping values the regression uses (projected gradient
// 1e-10, relative reduction 1e-10; ours also stops on a step of 1e-10).
// Prints the median time per solve of each and their ratio, how many solves
// of each end above the problem's minimum, then runs the same solves as
// Google Benchmark cases.
#include "HullProblems.h"
#include "ReferenceLBFGSB.h"
#include "Summary.h"
#include "numerics/QPSolver.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

namespace {

// Also the divisor of every printed mean.
constexpr int kProblems = 1000;
// Ours gets this value for all three of its stopping values. The reference gets it as its
// projected-gradient tolerance and, scaled, as its reduction factor.
constexpr double kTolerance = 1e-10;

// One generated problem, together with the production solver's own result on it.
struct Posed
{
    std::unique_ptr<QPSolver> qp; // holds n, H and lambda of the problem
    // The result of the one getProjection call at setup. It is used for the status counts and the
    // not-converged count, and is never timed.
    QPSolver::Result production;
};

// A fixed seed gives the same 1000 problems on each run. The projection computed at setup is
// thrown away; only the solver state and the result are kept.
const std::vector<Posed>& problems()
{
    static const std::vector<Posed> posed = [] {
        std::vector<Posed> all;
        std::mt19937_64 rng(20240607);
        for (int k = 0; k < kProblems; ++k) {
            HullProblems::Problem problem = HullProblems::make(rng);
            Posed p{std::make_unique<QPSolver>(), {}};
            std::vector<double> projection;
            p.production = p.qp->getProjection(problem.points, problem.rows, projection);
            all.push_back(std::move(p));
        }
        return all;
    }();
    return posed;
}

// One minimisation's final f, its counts, and whether it ended in a failed line search.
struct Solve
{
    double f = 0.0;
    int iterations = 0;
    int evaluations = 0;
    bool lineSearchFailed = false;
};

// The vectors have n + 1 slots because the minimiser and FuncGrad use elements 1..n. In nbd, the
// value 1 with l = 0 bounds each weight below by 0 only. Memory is min(n, 7) corrections, as in
// the reference call.
Solve solveOurs(const QPSolver& qp, LBFGSBMinimizer& minimizer)
{
    const int n = qp.n;
    // The start gives every weight 1/n, so the weights sum to 1; n = 4 gives 0.25 each.
    LBFGSB::Vec x(static_cast<std::size_t>(n) + 1, 1.0 / n);
    const LBFGSB::Vec l(static_cast<std::size_t>(n) + 1, 0.0);
    const LBFGSB::Vec u(static_cast<std::size_t>(n) + 1, 0.0);
    const LBFGSB::IVec nbd(static_cast<std::size_t>(n) + 1, 1);
    const LBFGSBResult result = minimizer.LBFGSBMinimize(
        n, std::min(n, 7), x, kTolerance, kTolerance, kTolerance, 10000, nbd, l, u,
        [&qp](const LBFGSB::Vec& xs, double& f, LBFGSB::Vec& g) { qp.FuncGrad(xs, f, g); });
    // The value and counts are read from the minimiser after the call rather than from the
    // returned code.
    return {minimizer.value(), minimizer.iterations(), minimizer.evaluations(),
            result == LBFGSBResult::LineSearchFailed};
}

// Zero-based vectors of length n. The callback copies them into the one-based x1 and g1 so that
// FuncGrad sees the same layout as in solveOurs.
Solve solveReference(const QPSolver& qp)
{
    const int n = qp.n;
    std::vector<double> x(static_cast<std::size_t>(n), 1.0 / n);
    const std::vector<double> l(static_cast<std::size_t>(n), 0.0);
    const std::vector<double> u(static_cast<std::size_t>(n), 0.0);
    const std::vector<int> nbd(static_cast<std::size_t>(n), 1);
    LBFGSB::Vec x1(static_cast<std::size_t>(n) + 1);
    LBFGSB::Vec g1(static_cast<std::size_t>(n) + 1);
    // L-BFGS-B's reduction test is factr times machine epsilon. Dividing by DBL_EPSILON makes the
    // reference stop at the same relative reduction of 1e-10 as ours.
    const ReferenceLBFGSB::Outcome outcome =
        ReferenceLBFGSB::minimize(n, std::min(n, 7), x, l, u, nbd, kTolerance / 2.220446049250313e-16,
                                  kTolerance, 10000, [&](const double* xs, double& f, double* g) {
                                      // These copies happen at every evaluation and count in the
                                      // reference's measured time.
                                      std::copy(xs, xs + n, x1.begin() + 1);
                                      qp.FuncGrad(x1, f, g1);
                                      std::copy(g1.begin() + 1, g1.end(), g);
                                  });
    // rfind with position 0 is a starts-with test on the reference's task text.
    return {outcome.f, outcome.iterations, outcome.evaluations,
            outcome.task.rfind("ABNORMAL_TERMINATION_IN_LNSRCH", 0) == 0};
}

// The problem's minimum, as near as the reference can reach it: every
// tolerance 0, on the cancellation-free form x'(H - lambda)x + lambda*(1 -
// sum x)^2 of the objective, restarted from its own result (memory emptied)
// until a run no longer lowers f. Iteration counts mean little without it:
// a run that stops early at a poor point is cheap.
double bestKnownMinimum(const QPSolver& qp)
{
    const int n = qp.n;
    const auto objective = HullProblems::cancellationFreeObjective(qp);
    std::vector<double> x(static_cast<std::size_t>(n), 1.0 / n);
    const std::vector<double> l(static_cast<std::size_t>(n), 0.0);
    const std::vector<double> u(static_cast<std::size_t>(n), 0.0);
    const std::vector<int> nbd(static_cast<std::size_t>(n), 1);
    // The first run starts from 1/n; the loop adds at most 50 more runs.
    double best = ReferenceLBFGSB::minimize(n, std::min(n, 7), x, l, u, nbd, 0.0, 0.0, 10000, objective).f;
    for (int again = 0; again < 50; ++again) {
        const double f = ReferenceLBFGSB::minimize(n, std::min(n, 7), x, l, u, nbd, 0.0, 0.0, 10000, objective).f;
        // A run counts as lower only if it beats best by more than 1e-14 relative, or absolute
        // when |best| < 1; for best = 2 it must go below 2 − 2e-14. The negated comparison also
        // stops on a NaN f, and std::min then returns best.
        if (!(f < best - 1e-14 * std::max(1.0, std::fabs(best))))
            return std::min(best, f);
        best = f;
    }
    return best;
}

// Runs the work three times and keeps the fastest. Results captured inside run come from the last
// repetition.
template <typename Run> double bestOfThreeMicroseconds(Run run)
{
    double best = 1e300;
    for (int rep = 0; rep < 3; ++rep) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const auto stop = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::micro>(stop - start).count());
    }
    return best;
}

// Sorts a copy. An odd count gives the middle value; an even one the mean of the two middle ones:
// {1, 3, 5, 7} gives (3 + 5) / 2 = 4.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : 0.5 * (values[mid - 1] + values[mid]);
}

void printSummary()
{
    std::vector<double> oursTime, referenceTime;
    double oursIterations = 0, referenceIterations = 0, oursEvaluations = 0, referenceEvaluations = 0;
    int oursLower = 0, referenceLower = 0, same = 0;
    std::map<QString, int> statuses;
    int failedInside = 0;
    int oursAbove = 0, referenceAbove = 0;
    int oursFailed = 0, referenceFailed = 0, oursFailedAtMinimum = 0, referenceFailedAtMinimum = 0;
    // One minimiser is reused for every problem and repetition.
    LBFGSBMinimizer minimizer;
    // Held only through the solve loop and released before anything is printed.
    auto quiet = std::make_unique<ReferenceLBFGSB::QuietOutput>();
    for (const Posed& p : problems()) {
        Solve ours, reference;
        oursTime.push_back(bestOfThreeMicroseconds([&] { ours = solveOurs(*p.qp, minimizer); }));
        referenceTime.push_back(bestOfThreeMicroseconds([&] { reference = solveReference(*p.qp); }));
        oursIterations += ours.iterations;
        referenceIterations += reference.iterations;
        oursEvaluations += ours.evaluations;
        referenceEvaluations += reference.evaluations;
        // The comparison threshold is relative to the reference's f, with a floor of 1e-8:
        // reference.f = −3 gives 3e-8.
        const double tolerance = 1e-8 * std::max(1.0, std::fabs(reference.f));
        if (ours.f < reference.f - tolerance)
            ++oursLower;
        else if (reference.f < ours.f - tolerance)
            ++referenceLower;
        else
            ++same;
        // Includes both solvers' results, so a run that beats the restarted reference sets the
        // minimum itself.
        const double minimum = std::min({bestKnownMinimum(*p.qp), ours.f, reference.f});
        // The looser 1e-5 threshold separates runs that truly stopped short from those that differ
        // only in rounding.
        const double above = 1e-5 * std::max(1.0, std::fabs(minimum));
        oursAbove += ours.f - minimum > above ? 1 : 0;
        referenceAbove += reference.f - minimum > above ? 1 : 0;
        // A failed line search is mostly the objective's rounding floor: the
        // penalty's terms of 1e6 cancel to an f near the minimum, and no
        // step lowers f any more.
        oursFailed += ours.lineSearchFailed ? 1 : 0;
        referenceFailed += reference.lineSearchFailed ? 1 : 0;
        // Counts failed line searches whose f is still within that threshold of the minimum.
        oursFailedAtMinimum += ours.lineSearchFailed && ours.f - minimum <= above ? 1 : 0;
        referenceFailedAtMinimum += reference.lineSearchFailed && reference.f - minimum <= above ? 1 : 0;
        // The map is keyed by the result's text, so the codes print in sorted order of that text.
        ++statuses[resultText(p.production.status)];
        if (!p.production.converged() && p.qp->objectiveValue() < 1e-6)
            ++failedInside;
    }
    quiet.reset();
    const double oursMedian = median(oursTime);
    const double referenceMedian = median(referenceTime);
    std::printf("L-BFGS-B on %d convex-hull problems (2-4 dimensions, 3-30 points), best of 3 runs each\n",
                kProblems);
    std::printf("  median time per solve: ours %.2f us, reference %.2f us, ratio ours/reference %.2f\n",
                oursMedian, referenceMedian, oursMedian / referenceMedian);
    std::printf("  mean iterations: ours %.1f, reference %.1f; mean evaluations: ours %.1f, reference %.1f\n",
                oursIterations / kProblems, referenceIterations / kProblems, oursEvaluations / kProblems,
                referenceEvaluations / kProblems);
    std::printf("  final f (1e-8 relative): same %d, ours lower %d, reference lower %d\n", same, oursLower,
                referenceLower);
    std::printf("  ending above the minimum (1e-5 relative): ours %d, reference %d\n", oursAbove, referenceAbove);
    std::printf("  failed line searches: ours %d (%d of them at the minimum), reference %d (%d at the minimum)\n",
                oursFailed, oursFailedAtMinimum, referenceFailed, referenceFailedAtMinimum);
    std::printf("  our result codes:");
    for (const auto& [text, count] : statuses)
        std::printf(" %s %d;", qPrintable(text), count);
    std::printf("\n  of which not converged with the origin inside the hull (f < 1e-6): %d\n", failedInside);
    std::fflush(stdout);
    benchSummary("hull solve (L-BFGS-B), median time", oursMedian, "us", "reference L-BFGS-B",
                 referenceMedian);
    benchSummary("hull solve, mean iterations", oursIterations / kProblems, "iter", "reference L-BFGS-B",
                 referenceIterations / kProblems);
    benchSummary("hull solve, mean evaluations", oursEvaluations / kProblems, "eval", "reference L-BFGS-B",
                 referenceEvaluations / kProblems);
    benchSummary("hull solves ending above the minimum (of 1000)", oursAbove, "count", "reference L-BFGS-B",
                 referenceAbove);
    benchSummary("hull solves ending in a failed line search (of 1000)", oursFailed, "count",
                 "reference L-BFGS-B", referenceFailed);
    // Recounted from the stored production results, not from the timed runs.
    int notConverged = 0;
    for (const Posed& p : problems())
        notConverged += p.production.converged() ? 0 : 1;
    benchSummary("hull solves not converged (of 1000)", notConverged, "count");
}

// Cycles through the problems in order and wraps, so successive iterations solve different
// problems.
void BM_HullSolveOurs(benchmark::State& state)
{
    LBFGSBMinimizer minimizer;
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(solveOurs(*problems()[k].qp, minimizer).f);
        k = (k + 1) % problems().size();
    }
}
BENCHMARK(BM_HullSolveOurs);

void BM_HullSolveReference(benchmark::State& state)
{
    // Held for the whole benchmark, around every reference solve.
    const ReferenceLBFGSB::QuietOutput quiet;
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(solveReference(*problems()[k].qp).f);
        k = (k + 1) % problems().size();
    }
}
BENCHMARK(BM_HullSolveReference);

} // namespace

int main(int argc, char** argv)
{
    printSummary();
    benchmark::Initialize(&argc, argv);
    // The summary has already printed by now, so an unknown flag still yields the summary before
    // the exit code 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
